// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's part text (--part), and the frames the simulated meter then
// sends.
//
// First byte: bits 0-1 the model, bits 2-3 the display mode (1 RD, 2 U, else
// RLCD). The rest: the part text.

#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "protocol/command.h"
#include "protocol/frame.h"
#include "sim/meter.h"
#include "sim/part.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = fuzz::AsText(data + 1, size - 1);
    const std::optional<sim::TPart> part = sim::ParsePart(text);
    if (!part) {
        const std::string message = sim::BadOptionMessage("--part", text, sim::kPartForms);
        fuzz::Check(message.find(text) != std::string::npos, "a refusal names the value");
        return 0;
    }
    for (const double v : {part->ohms, part->farads, part->henries})
        fuzz::Check(std::isfinite(v) && v >= 0, "finite values");

    sim::TSimConfig config;
    config.model = static_cast<protocol::TMeterModel>(data[0] & 0x03);
    const int mode = (data[0] >> 2) & 0x03;
    config.mode = mode == 1   ? protocol::TDisplayMode::Rd
                  : mode == 2 ? protocol::TDisplayMode::U
                              : protocol::TDisplayMode::Rlcd;
    config.part = *part;
    sim::TSimMeter meter(config);
    fuzz::Check(meter.ConnectRadio(), "the meter links");
    // Every frame the meter sends for the part, at every test frequency, is
    // one the window takes.
    const int maxIndex = protocol::ModelInfo(config.model).maxFreqIndex;
    for (int index = 0; index <= maxIndex; ++index) {
        protocol::TMeterSettings settings = meter.Settings();
        settings.FreqIndex() = static_cast<std::uint8_t>(index);
        meter.RadioWrite(protocol::CommandBytesForLink(
            protocol::EncodeSettingsCommand(settings, false), protocol::TLinkKind::lkDirectBle));
        for (int i = 0; i < 2; ++i) {
            const protocol::TMeasurementFrame frame = meter.BuildFrame();
            fuzz::Check(protocol::ValidateFrame(frame) == protocol::TFrameRejection::None,
                        "a valid frame");
        }
    }
    // The part's impedance at every frequency the meter may test with.
    for (const double hz : {0.0, 100.0, 1e3, 1e5, 2e5}) {
        const sim::TImpedance z = sim::SeriesImpedance(*part, hz);
        fuzz::Check(!std::isnan(z.r) && !std::isnan(z.x), "an impedance");
    }
    return 0;
}
