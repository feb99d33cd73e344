// The SDL machine's window (see sdl_window.h): the picture is converted through a table of
// 256 colours straight into a streaming texture, enlarged by whole numbers with sharp
// pixels into a second texture, and that is scaled smoothly to the fit in the window.
#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_loaded_objects.h"

namespace tarvelix::sdl_machine {
namespace {

constexpr const char* kWindowTitle = "Tarvelix 32";
// Room kept free around a new window's default size for the title bar and frame that the
// desktop adds, so that the whole window fits on the screen.
constexpr int kDecorationRoom = 64;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
constexpr Uint32 kFallbackFormat = SDL_PIXELFORMAT_ARGB8888;
constexpr unsigned kGlRenderer = 0x1F01;  // glGetString's name for the rasteriser
constexpr const char* kCpuRasterisers[] = {"llvmpipe", "softpipe", "Software Rasterizer"};

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;   // the picture in its own size, streaming
    SDL_Texture* enlarged = nullptr;  // the sharp enlargement, a render target
    SDL_PixelFormat* format = nullptr;
    Uint32 format_code = kFallbackFormat;
    bool render_targets = false;
    Size picture_size = {0, 0};
    int enlarge_x = 0;
    int enlarge_y = 0;
    bool cursor_hidden = false;
    SDL_Texture* overlay = nullptr;  // the front end's layer, blended over the picture
    Size overlay_size = {0, 0};
    std::int64_t vsync_period_ns = 0;  // see vsync_period_ns()
    Size windowed = {0, 0};            // the size while not full screen
};

WindowState g_state;
Placement g_wanted = {{0, 0}, false};  // asked for the windows opened from now on
std::string g_status;
bool g_vsync_wanted = false;

std::string window_title() {
    if (g_status.empty()) return kWindowTitle;
    return std::string(kWindowTitle) + " - " + g_status;
}

// 6-bit colour register components as 8 bits: 63 becomes 255.
Uint8 widen(std::uint8_t v) {
    v &= platform::kColourComponentMask;
    return static_cast<Uint8>(v << 2 | v >> 4);
}

void destroy_overlay() {
    if (g_state.overlay != nullptr) SDL_DestroyTexture(g_state.overlay);
    g_state.overlay = nullptr;
    g_state.overlay_size = {0, 0};
}

void destroy_textures() {
    destroy_overlay();
    if (g_state.enlarged != nullptr) SDL_DestroyTexture(g_state.enlarged);
    if (g_state.picture != nullptr) SDL_DestroyTexture(g_state.picture);
    g_state.enlarged = nullptr;
    g_state.picture = nullptr;
    g_state.enlarge_x = 0;
    g_state.enlarge_y = 0;
}

// The window's own pixel format when the renderer takes textures in it (so copies need no
// conversion), else one every renderer takes.
Uint32 choose_texture_format() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(g_state.renderer, &info) != 0) return kFallbackFormat;
    g_state.render_targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    const Uint32 window_format = SDL_GetWindowPixelFormat(g_state.window);
    if (SDL_BYTESPERPIXEL(window_format) != 4 || SDL_ISPIXELFORMAT_INDEXED(window_format)) {
        return kFallbackFormat;
    }
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        if (info.texture_formats[i] == window_format) return window_format;
    }
    return kFallbackFormat;
}

// Whether the renderer's OpenGL is rasterised by the CPU (Mesa's llvmpipe, softpipe or
// swrast, as on machines without a graphics driver and under Xvfb).
bool renders_on_cpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    const char* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
    if (name == nullptr) return false;
    for (const char* rasteriser : kCpuRasterisers) {
        if (std::strstr(name, rasteriser) != nullptr) return true;
    }
    return false;
}

// Whether the user chose how SDL draws, through SDL's own variables.
bool user_chose_renderer() {
    return SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr ||
           SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) != nullptr;
}

// The display's refresh period while the renderer presents at its refreshes, else 0.
std::int64_t find_vsync_period() {
    if (!g_vsync_wanted || g_state.renderer == nullptr) return 0;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(g_state.renderer, &info) != 0) return 0;
    if ((info.flags & SDL_RENDERER_PRESENTVSYNC) == 0 || std::strcmp(info.name, "software") == 0)
        return 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(g_state.window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return 0;
    return kNanosecondsPerSecond / mode.refresh_rate;
}

Uint32 renderer_flags() {
    return g_vsync_wanted ? SDL_RENDERER_PRESENTVSYNC : 0;
}

bool create_renderer() {
    const std::set<std::string> loaded_before = loaded_objects();
    // The hint decides over the flag; the user's own SDL_RENDER_VSYNC still decides over both.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, g_vsync_wanted ? "1" : "0");
    g_state.renderer = SDL_CreateRenderer(g_state.window, -1, renderer_flags());
    if (g_state.renderer == nullptr) {
        g_state.renderer = SDL_CreateRenderer(g_state.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (g_state.renderer == nullptr) return false;
    // OpenGL drawn by the CPU costs several times what SDL's own software renderer does,
    // which then writes straight to the window system's shared memory.
    if (!user_chose_renderer() && renders_on_cpu(g_state.renderer)) {
        // A renderer tried and given up unloads the OpenGL driver it brought in.
        keep_loaded_since(loaded_before);
        SDL_DestroyRenderer(g_state.renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        g_state.renderer = SDL_CreateRenderer(g_state.window, -1, SDL_RENDERER_SOFTWARE);
        if (g_state.renderer == nullptr) return false;
    }
    g_state.vsync_period_ns = find_vsync_period();
    g_state.format_code = choose_texture_format();
    g_state.format = SDL_AllocFormat(g_state.format_code);
    return g_state.format != nullptr;
}

Size window_room() {
    int display = g_state.window != nullptr ? SDL_GetWindowDisplayIndex(g_state.window) : 0;
    if (display < 0) display = 0;
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0) return {0, 0};
    return {bounds.w - kDecorationRoom, bounds.h - kDecorationRoom};
}

Size default_window_size(Size picture) {
    const Size shown = displayed_size(picture);
    const int scale = default_scale(shown, window_room());
    return {shown.width * scale, shown.height * scale};
}

bool full_screen_now() {
    return (SDL_GetWindowFlags(g_state.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void set_full_screen(bool full) {
    if (full != full_screen_now())
        SDL_SetWindowFullscreen(g_state.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool create_window(Size size) {
    if (g_wanted.size.width > 0 && g_wanted.size.height > 0) size = g_wanted.size;
    // Hidden until the renderer is settled: making it may create the window anew.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    g_state.window = SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
    if (g_state.window == nullptr) return false;
    if (!create_renderer()) {
        close_picture_window();
        return false;
    }
    SDL_ShowWindow(g_state.window);
    // The window may have started text input; keys must not wait for an input method.
    SDL_StopTextInput();
    g_state.windowed = size;
    if (g_wanted.full_screen) set_full_screen(true);
    return true;
}

void resize_window(Size size) {
    if (full_screen_now()) return;
    g_state.windowed = size;
    SDL_SetWindowSize(g_state.window, size.width, size.height);
    SDL_SetWindowPosition(g_state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

Size output_size() {
    Size output{0, 0};
    if (SDL_GetRendererOutputSize(g_state.renderer, &output.width, &output.height) != 0) {
        SDL_GetWindowSize(g_state.window, &output.width, &output.height);
    }
    return output;
}

// The enlargement texture for the layout's factors; null when the layout needs none or the
// renderer cannot draw into textures (the picture is then scaled smoothly in one step).
SDL_Texture* enlargement_for(const Layout& layout) {
    if (!g_state.render_targets) return nullptr;
    if (layout.enlarge_x == 1 && layout.enlarge_y == 1) return nullptr;
    if (layout.enlarge_x == g_state.enlarge_x && layout.enlarge_y == g_state.enlarge_y) {
        return g_state.enlarged;
    }
    if (g_state.enlarged != nullptr) SDL_DestroyTexture(g_state.enlarged);
    g_state.enlarged =
        SDL_CreateTexture(g_state.renderer, g_state.format_code, SDL_TEXTUREACCESS_TARGET,
                          g_state.picture_size.width * layout.enlarge_x,
                          g_state.picture_size.height * layout.enlarge_y);
    g_state.enlarge_x = layout.enlarge_x;
    g_state.enlarge_y = layout.enlarge_y;
    if (g_state.enlarged != nullptr) {
        SDL_SetTextureBlendMode(g_state.enlarged, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(g_state.enlarged, SDL_ScaleModeLinear);
    }
    return g_state.enlarged;
}

// Blackens the output around the fit, and only there: the picture covers the rest.
void fill_borders(const Rect& fit, Size output) {
    const SDL_Rect borders[] = {
        {0, 0, output.width, fit.y},
        {0, fit.y + fit.height, output.width, output.height - fit.y - fit.height},
        {0, fit.y, fit.x, fit.height},
        {fit.x + fit.width, fit.y, output.width - fit.x - fit.width, fit.height},
    };
    SDL_SetRenderDrawColor(g_state.renderer, 0, 0, 0, 255);
    for (const SDL_Rect& border : borders) {
        if (border.w > 0 && border.h > 0) SDL_RenderFillRect(g_state.renderer, &border);
    }
}

// The overlay over the whole output, when it was drawn for the output's present size.
void draw_overlay(Size output) {
    if (g_state.overlay == nullptr) return;
    if (g_state.overlay_size.width != output.width || g_state.overlay_size.height != output.height)
        return;
    SDL_RenderCopy(g_state.renderer, g_state.overlay, nullptr, nullptr);
}

void draw_picture_in(Size output) {
    const Layout layout = lay_out(g_state.picture_size, output);
    const SDL_Rect fit = {layout.fit.x, layout.fit.y, layout.fit.width, layout.fit.height};
    fill_borders(layout.fit, output);
    if (is_exact_multiple(layout, g_state.picture_size)) {
        SDL_SetTextureScaleMode(g_state.picture, SDL_ScaleModeNearest);
        SDL_RenderCopy(g_state.renderer, g_state.picture, nullptr, &fit);
        return;
    }
    SDL_Texture* enlarged = enlargement_for(layout);
    if (enlarged == nullptr) {
        SDL_SetTextureScaleMode(g_state.picture, SDL_ScaleModeLinear);
        SDL_RenderCopy(g_state.renderer, g_state.picture, nullptr, &fit);
        return;
    }
    SDL_SetTextureScaleMode(g_state.picture, SDL_ScaleModeNearest);
    SDL_SetRenderTarget(g_state.renderer, enlarged);
    SDL_RenderCopy(g_state.renderer, g_state.picture, nullptr, nullptr);
    SDL_SetRenderTarget(g_state.renderer, nullptr);
    SDL_RenderCopy(g_state.renderer, enlarged, nullptr, &fit);
}

void draw_picture() {
    const Size output = output_size();
    draw_picture_in(output);
    draw_overlay(output);
}

// The mouse position in window coordinates as output pixels (they differ on HiDPI screens).
bool over_picture(int x, int y) {
    int window_width = 0, window_height = 0;
    SDL_GetWindowSize(g_state.window, &window_width, &window_height);
    if (window_width <= 0 || window_height <= 0) return false;
    const Size output = output_size();
    const int px = static_cast<int>(static_cast<long long>(x) * output.width / window_width);
    const int py = static_cast<int>(static_cast<long long>(y) * output.height / window_height);
    const Rect fit = lay_out(g_state.picture_size, output).fit;
    return px >= fit.x && px < fit.x + fit.width && py >= fit.y && py < fit.y + fit.height;
}

void update_cursor(int x, int y) {
    const bool hide = over_picture(x, y);
    if (hide == g_state.cursor_hidden) return;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    g_state.cursor_hidden = hide;
}

}  // namespace

bool open_picture_window(Size picture) {
    const Size size = default_window_size(picture);
    if (g_state.window == nullptr) {
        if (!create_window(size)) return false;
    } else if (picture.width != g_state.picture_size.width ||
               picture.height != g_state.picture_size.height) {
        resize_window(size);
    }
    destroy_textures();
    g_state.picture = SDL_CreateTexture(g_state.renderer, g_state.format_code,
                                        SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
    if (g_state.picture == nullptr) {
        close_picture_window();
        return false;
    }
    SDL_SetTextureBlendMode(g_state.picture, SDL_BLENDMODE_NONE);
    g_state.picture_size = picture;
    return true;
}

void close_picture_window() {
    destroy_textures();
    if (g_state.format != nullptr) SDL_FreeFormat(g_state.format);
    if (g_state.renderer != nullptr) SDL_DestroyRenderer(g_state.renderer);
    if (g_state.window != nullptr) SDL_DestroyWindow(g_state.window);
    if (g_state.cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
    g_state = WindowState{};
    // Lets the window system see the window go before anything else is printed.
    SDL_PumpEvents();
}

bool picture_window_open() {
    return g_state.window != nullptr;
}

Size window_picture_size() {
    return g_state.picture_size;
}

void prepare_picture(const std::uint8_t* pixels, const std::uint8_t* registers) {
    if (g_state.picture == nullptr) return;
    Uint32 colours[platform::kColourRegisters];
    for (int i = 0; i < platform::kColourRegisters; ++i) {
        colours[i] = SDL_MapRGB(g_state.format, widen(registers[3 * i]),
                                widen(registers[3 * i + 1]), widen(registers[3 * i + 2]));
    }
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(g_state.picture, nullptr, &target, &pitch) != 0) return;
    const int width = g_state.picture_size.width;
    for (int y = 0; y < g_state.picture_size.height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target) + y * pitch);
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(g_state.picture);
}

void show_picture() {
    if (g_state.picture == nullptr) return;
    draw_picture();
    SDL_RenderPresent(g_state.renderer);
}

Size read_window_output(std::vector<std::uint8_t>* rgb) {
    if (g_state.picture == nullptr) return {0, 0};
    const Size output = output_size();
    if (output.width <= 0 || output.height <= 0) return {0, 0};
    // Read before the present: what a renderer holds after presenting is undefined.
    draw_picture();
    rgb->assign(3 * static_cast<std::size_t>(output.width) * output.height, 0);
    const int read = SDL_RenderReadPixels(g_state.renderer, nullptr, SDL_PIXELFORMAT_RGB24,
                                          rgb->data(), 3 * output.width);
    SDL_RenderPresent(g_state.renderer);
    if (read != 0) return {0, 0};
    return output;
}

void set_overlay(const std::uint8_t* rgba, int width, int height) {
    if (g_state.renderer == nullptr) return;
    if (rgba == nullptr || width <= 0 || height <= 0) {
        destroy_overlay();
        return;
    }
    if (g_state.overlay_size.width != width || g_state.overlay_size.height != height) {
        destroy_overlay();
        g_state.overlay = SDL_CreateTexture(g_state.renderer, SDL_PIXELFORMAT_RGBA32,
                                            SDL_TEXTUREACCESS_STREAMING, width, height);
        if (g_state.overlay == nullptr) return;
        SDL_SetTextureBlendMode(g_state.overlay, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(g_state.overlay, SDL_ScaleModeNearest);
        g_state.overlay_size = {width, height};
    }
    SDL_UpdateTexture(g_state.overlay, nullptr, rgba, width * 4);
}

OverlayPlace overlay_place() {
    if (g_state.renderer == nullptr || g_state.picture == nullptr) return {{0, 0}, {0, 0, 0, 0}};
    const Size output = output_size();
    return {output, lay_out(g_state.picture_size, output).fit};
}

void set_window_status(const std::string& text) {
    g_status = text;
    if (g_state.window != nullptr) SDL_SetWindowTitle(g_state.window, window_title().c_str());
}

void set_window_vsync(bool on) {
    g_vsync_wanted = on;
    if (g_state.renderer == nullptr) return;
    SDL_RenderSetVSync(g_state.renderer, on ? 1 : 0);
    g_state.vsync_period_ns = find_vsync_period();
}

std::int64_t vsync_period_ns() {
    return g_state.vsync_period_ns;
}

Placement window_placement() {
    if (g_state.window == nullptr) return {{0, 0}, false};
    return {g_state.windowed, full_screen_now()};
}

void set_window_placement(const Placement& placement) {
    g_wanted = placement;
    if (g_state.window == nullptr) return;
    set_full_screen(placement.full_screen);
    if (!placement.full_screen && placement.size.width > 0 && placement.size.height > 0)
        resize_window(placement.size);
}

void toggle_fullscreen() {
    if (g_state.window == nullptr) return;
    const bool full = (SDL_GetWindowFlags(g_state.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(g_state.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    show_picture();
}

void handle_window_event(const SDL_Event& event) {
    if (g_state.window == nullptr) return;
    if (event.type == SDL_MOUSEMOTION) {
        update_cursor(event.motion.x, event.motion.y);
        return;
    }
    if (event.type != SDL_WINDOWEVENT) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            show_picture();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!full_screen_now()) {
                SDL_GetWindowSize(g_state.window, &g_state.windowed.width,
                                  &g_state.windowed.height);
            }
            g_state.vsync_period_ns = find_vsync_period();
            show_picture();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // Full screen or another display may refresh at another rate.
            g_state.vsync_period_ns = find_vsync_period();
            show_picture();
            break;
        default:
            break;
    }
}

}  // namespace tarvelix::sdl_machine
