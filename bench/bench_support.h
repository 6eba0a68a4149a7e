// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <vector>

#include "protocol/frame.h"
#include "protocol/settings.h"

namespace bench {

// Measurement frames whose two values wander from frame to frame by the
// given steps, over 97 and 13 frames.
inline std::vector<protocol::TMeasurementFrame> SampleFrames(int count, float step = 1.0f,
                                                             float secondaryStep = 1.0f) {
    // Every frame carries the same reported settings bytes, taken from the defaults; only the two
    // values change.
    protocol::TMeterSettings settings;
    protocol::TMeterState state;
    protocol::ApplyDefaults(settings, state);
    std::vector<protocol::TMeasurementFrame> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        protocol::TFrameFields f;
        f.status.displayMode = 1;
        // With a step of 1, frame 100 gives 1000 + (100 % 97) = 1003 and -150 - (100 % 13) = -159;
        // both primes together repeat the pair only every 1261 frames.
        f.value1 = 1000.0f + static_cast<float>(i % 97) * step;
        f.value2 = -150.0f - static_cast<float>(i % 13) * secondaryStep;
        f.settings = protocol::ReportedSettingsBytes(settings);
        frames.push_back(protocol::BuildMeasurementFrame(f));
    }
    return frames;
}

template <typename F>
double SecondsFor(F&& body) {
    // The steady clock is monotonic, so setting the system clock during the body cannot skew the
    // timing.
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
