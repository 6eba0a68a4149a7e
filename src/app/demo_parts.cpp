// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/demo_parts.h"

#include <memory>
#include <random>

sim::TPart ScaledPart(sim::TPart part, double factor) {
    // Only the three values are multiplied, and the kind is left as it was: a factor of 1.02 turns
    // 1000 Ω into 1020 Ω.
    part.ohms *= factor;
    part.farads *= factor;
    part.henries *= factor;
    return part;
}

std::function<void(bool on)> DemoProbes(sim::TSimMeter& meter, sim::TPart nominal) {
    // Empty clips at start give the parts a 1 kΩ nominal.
    if (nominal.kind == sim::TPartKind::Open) nominal = sim::TPart{};
    // Shared, so every copy of the returned function draws from the same generator and keeps its
    // sequence moving.
    auto random = std::make_shared<std::mt19937>(std::random_device{}());
    // `meter` is held by reference and must outlive the function.
    return [&meter, nominal, random](bool on) {
        if (!on) {
            meter.SetPart(*sim::ParsePart("none"));
            return;
        }
        // Mean 1.0 and standard deviation 0.025.
        std::normal_distribution<double> spread(1.0, 0.025);
        meter.SetPart(ScaledPart(nominal, spread(*random)));
    };
}
