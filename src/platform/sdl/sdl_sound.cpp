// The SDL machine's sound (see sdl_sound.h): the device reads from a mixer that the program's
// thread adds to, under the device's lock.
#include "platform/sdl/sdl_sound.h"

#include <SDL.h>

#include "platform/hooks.h"
#include "platform/pc/sample_mixer.h"

namespace tarvelix::sdl_machine {
namespace {

SDL_AudioDeviceID g_device = 0;
sample_mixer::Mixer g_playing;  // read by the device's thread
sample_mixer::Mixer g_queued;   // waiting for the next picture, on the program's thread

void fill_device_buffer(void*, Uint8* stream, int bytes) {
    sample_mixer::take(&g_playing, reinterpret_cast<std::int16_t*>(stream),
                       bytes / static_cast<int>(sizeof(std::int16_t)));
}

}  // namespace

bool start_sound() {
    if (g_device != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = hooks::kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kSoundBufferSamples;
    wanted.callback = fill_device_buffer;
    // SDL converts to whatever the device takes.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (g_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void queue_sound(const std::int16_t* samples, int count) {
    if (g_device != 0) sample_mixer::mix_in(&g_queued, samples, count);
}

void release_sound() {
    if (g_device == 0 || g_queued.waiting.empty()) return;
    SDL_LockAudioDevice(g_device);
    sample_mixer::mix_all_into(&g_queued, &g_playing);
    SDL_UnlockAudioDevice(g_device);
}

void close_sound() {
    if (g_device == 0) return;
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    g_playing.waiting.clear();
    g_queued.waiting.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace tarvelix::sdl_machine
