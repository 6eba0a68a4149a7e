// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "fit/model.h"

// A model's elements fitted to a part's impedance at a few frequencies:
// least squares on the complex impedance, each point weighted by its own
// magnitude so that milliohms and megohms count alike.
namespace fit {

struct TImpedancePoint {
    double hz = 0;
    double r = 0;  // series resistance, ohms
    double x = 0;  // signed series reactance, ohms
};

struct TFittedElement {
    TElement element = TElement::C;
    double value = 0;    // with `bound`: the upper bound (the element is taken as 0)
    double sigma = 0;    // standard uncertainty from the fit's covariance
    bool bound = false;  // the data cannot tell it from zero; below `value`
};

struct TFit {
    TModel model = TModel::Capacitor;
    std::array<TFittedElement, 3> elements;
    std::optional<double> resonanceHz;
    bool resonanceInRange = false;  // between the lowest and highest frequency swept
    double rmsPercent = 0;          // RMS of |Z_model - Z| / |Z|, percent
    int points = 0;
    bool sound = true;  // no element came out clearly negative

    std::array<double, 3> Values() const;  // bounds as 0, as the model was fitted
};

enum class TFitProblem { None, TooFewPoints, Unfittable };

struct TFitOutcome {
    std::optional<TFit> fit;
    TFitProblem problem = TFitProblem::None;
};

// Each model needs this many points at distinct frequencies.
inline constexpr int kMinPoints = 3;

TFitOutcome FitModel(const std::vector<TImpedancePoint>& points, TModel model);

// Fits every model and keeps the one that explains the points best with
// sound elements: a part reading capacitive at the lowest frequency is no
// inductor, one reading inductive there no capacitor; a series R and L is an
// inductor where the reactance outweighs the resistance at the lowest
// frequency, a resistor where it does not.
TFitOutcome FitAuto(const std::vector<TImpedancePoint>& points);

// `model` empty: auto.
TFitOutcome Fit(const std::vector<TImpedancePoint>& points, std::optional<TModel> model);

}  // namespace fit
