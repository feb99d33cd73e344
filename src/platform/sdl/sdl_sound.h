// The SDL machine's sound: one audio device opened when a front end is installed, playing the
// samples the front end queues, from the picture they belong to. Without an audio device it
// stays silent and says nothing.
#pragma once

#include <cstdint>

namespace tarvelix::sdl_machine {

// Samples the device asks for at a time: about 12 ms, so that a sound is heard that soon
// after the picture it comes with.
constexpr int kSoundBufferSamples = 256;

// Opens the audio device and starts it playing (silence until sound comes); false, quietly,
// when there is no device.
bool start_sound();

// Samples to be heard with the next picture shown (see release_sound).
void queue_sound(const std::int16_t* samples, int count);

// The samples queued so far begin to play now, mixed with what still plays.
void release_sound();

// Closes the audio device; nothing happens when none is open.
void close_sound();

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
