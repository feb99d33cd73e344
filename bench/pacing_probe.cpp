// Preloaded into the game by bench/pacing: records the monotonic time and the process's
// CPU time at every picture the SDL renderer presents, and writes them at exit to the
// file named by TARVELIX_PACING_LOG, one "wall_ns cpu_ns" line per picture, after a first
// line naming the renderer.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Sample {
    std::int64_t wall_ns;
    std::int64_t cpu_ns;
};

constexpr std::size_t kReservedSamples = 1 << 20;

std::vector<Sample>* g_samples = nullptr;
char g_renderer_name[64] = "unknown";

std::int64_t read_clock(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void note_renderer(SDL_Renderer* renderer) {
    using InfoFunction = int (*)(SDL_Renderer*, SDL_RendererInfo*);
    auto info_of = reinterpret_cast<InfoFunction>(dlsym(RTLD_DEFAULT, "SDL_GetRendererInfo"));
    SDL_RendererInfo info;
    if (info_of != nullptr && info_of(renderer, &info) == 0) {
        std::snprintf(g_renderer_name, sizeof g_renderer_name, "%s", info.name);
    }
}

__attribute__((destructor)) void write_log() {
    const char* path = std::getenv("TARVELIX_PACING_LOG");
    if (path == nullptr || g_samples == nullptr) return;
    std::FILE* log = std::fopen(path, "w");
    if (log == nullptr) return;
    std::fprintf(log, "renderer %s\n", g_renderer_name);
    for (const Sample& s : *g_samples) {
        std::fprintf(log, "%lld %lld\n", static_cast<long long>(s.wall_ns),
                     static_cast<long long>(s.cpu_ns));
    }
    std::fclose(log);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using PresentFunction = void (*)(SDL_Renderer*);
    static auto real_present =
        reinterpret_cast<PresentFunction>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (g_samples == nullptr) {
        g_samples = new std::vector<Sample>();
        g_samples->reserve(kReservedSamples);
        note_renderer(renderer);
    }
    real_present(renderer);
    g_samples->push_back({read_clock(CLOCK_MONOTONIC), read_clock(CLOCK_PROCESS_CPUTIME_ID)});
}
