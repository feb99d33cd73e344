// The frame schedule of the real-time machines (see frame_pacer.h).
#include "platform/pc/frame_pacer.h"

namespace tarvelix::frame_pacer {

std::int64_t next_frame_time(FramePacer* pacer, std::int64_t now_ns) {
    if (pacer->started) {
        const std::int64_t due =
            pacer->anchor_ns + (pacer->frames + 1) * kNanosecondsPerSecond / kFramesPerSecond;
        if (now_ns - due < kFramePeriodNs) {
            ++pacer->frames;
            return due;
        }
    }
    pacer->started = true;
    pacer->anchor_ns = now_ns;
    pacer->frames = 0;
    return now_ns;
}

}  // namespace tarvelix::frame_pacer
