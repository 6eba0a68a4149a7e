// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes from the adapter's serial port, one chunk per input, through the chunk
// classifier and its effects.

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "linkcore/chunk.h"
#include "protocol/frame.h"

using linkcore::TChunkKind;

namespace {

bool Valid(std::string_view frame) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    return protocol::ValidateFrame(std::span(bytes, frame.size())) ==
           protocol::TFrameRejection::None;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view chunk = fuzz::AsText(data, size);
    const TChunkKind live = linkcore::ClassifyChunk(chunk, false);
    const TChunkKind paused = linkcore::ClassifyChunk(chunk, true);

    // Pausing the decoder changes how a frame is handled, nothing else.
    const std::vector<std::string_view> frames = linkcore::FramesOf(chunk);
    if (live == TChunkKind::Frame) {
        fuzz::Check(paused == TChunkKind::FramePaused, "a paused frame is a frame");
        // One frame of any 18 bytes, or a run of whole valid frames glued
        // together, each handed on as it came.
        fuzz::Check(!frames.empty(), "a frame chunk gives its frames");
        std::string joined;
        for (std::string_view f : frames) {
            fuzz::Check(f.size() == protocol::kFrameSize, "each frame is 18 bytes");
            if (frames.size() > 1) fuzz::Check(Valid(f), "a run holds valid frames only");
            joined.append(f);
        }
        fuzz::Check(joined == chunk, "the frames are the chunk, in order");
    } else {
        fuzz::Check(paused == live, "pausing changes only frames");
    }
    if (live == TChunkKind::Unrecognised) fuzz::Check(frames.empty(), "noise gives no frame");
    // A reply kind needs the reply in the chunk.
    if (live == TChunkKind::Lost) fuzz::Check(chunk.ends_with("OK+LOST"), "lost reply");
    if (live == TChunkKind::Connected) fuzz::Check(chunk.starts_with("OK+CONN"), "link-up reply");

    const linkcore::TChunkEffects liveEffects = linkcore::EffectsOf(live);
    const linkcore::TChunkEffects pausedEffects = linkcore::EffectsOf(paused);
    fuzz::Check(liveEffects.decodeFrame == (live == TChunkKind::Frame), "only frames are decoded");
    fuzz::Check(!pausedEffects.decodeFrame, "nothing is decoded while paused");
    fuzz::Check(!(liveEffects.enterConnectedState && liveEffects.enterDisconnectedState),
                "one state at a time");

    fuzz::Check(linkcore::ProbeAnswered(chunk) == (chunk.find("OK") != std::string_view::npos),
                "probe answer");
    return 0;
}
