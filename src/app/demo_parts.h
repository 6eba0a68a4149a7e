// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "sim/meter.h"
#include "sim/part.h"

// The demo meter's probes for the sorting bench: a part taken off leaves the
// clips empty; each part put on is drawn around the nominal one, spread as a
// batch of 5 % parts is, so the bins fill as they would at a bench.
std::function<void(bool on)> DemoProbes(sim::TSimMeter& meter, sim::TPart nominal);

// The part with every value scaled by `factor`.
sim::TPart ScaledPart(sim::TPart part, double factor);
