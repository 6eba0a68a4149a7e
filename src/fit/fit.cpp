// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <unsupported/Eigen/LevenbergMarquardt>

namespace fit {
namespace {

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

// Below this relative change of the impedance a reading cannot tell an
// element from zero, however exact the points are.
constexpr double kResolution = 1e-3;
// A parasitic within this many standard uncertainties of zero is a bound.
constexpr double kSignificance = 2;

double Omega(double hz) {
    return 2 * std::numbers::pi * hz;
}

// The element values from the solver's unknowns: the part's own element as a
// logarithm (it stays positive), the parasitics as plain multiples of their
// scale (so they can reach zero and their uncertainty stays linear). Fixed
// parasitics stay at zero.
struct TParameterMap {
    std::array<double, 3> scale{1, 1, 1};
    std::array<bool, 3> free{true, true, true};

    int Count() const { return static_cast<int>(std::count(free.begin(), free.end(), true)); }
    std::array<double, 3> Values(const Vector& q) const {
        std::array<double, 3> v{0, 0, 0};
        int k = 0;
        for (int i = 0; i < 3; ++i) {
            if (!free[i]) continue;
            v[i] = i == 0 ? scale[0] * std::exp(q[k]) : scale[i] * q[k];
            ++k;
        }
        return v;
    }
    Vector Unknowns(const std::array<double, 3>& v) const {
        Vector q(Count());
        int k = 0;
        for (int i = 0; i < 3; ++i) {
            if (!free[i]) continue;
            q[k++] = i == 0 ? std::log(v[0] / scale[0]) : v[i] / scale[i];
        }
        return q;
    }
};

// Real and imaginary parts of (Z_model - Z) / |Z| at each point.
Vector Residuals(const std::vector<TImpedancePoint>& points, TModel model,
                 const std::array<double, 3>& v) {
    Vector f(static_cast<Eigen::Index>(2 * points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TComplex z(points[i].r, points[i].x);
        TComplex d = (ModelImpedance(model, v, points[i].hz) - z) / std::abs(z);
        // A step into nonsense (an overflow) must look worse than any fit.
        if (!std::isfinite(d.real()) || !std::isfinite(d.imag())) d = {1e10, 1e10};
        f[static_cast<Eigen::Index>(2 * i)] = d.real();
        f[static_cast<Eigen::Index>(2 * i + 1)] = d.imag();
    }
    return f;
}

struct TResiduals : Eigen::DenseFunctor<double> {
    TResiduals(const std::vector<TImpedancePoint>& p, TModel m, const TParameterMap& map)
        : DenseFunctor(map.Count(), static_cast<int>(2 * p.size())),
          points(p),
          model(m),
          map(map) {}

    int operator()(const Vector& q, Vector& f) const {
        f = Residuals(points, model, map.Values(q));
        return 0;
    }
    int df(const Vector& q, Matrix& jac) const {
        Vector up(values()), down(values());
        for (Eigen::Index k = 0; k < q.size(); ++k) {
            const double h = 1e-6 * std::max(1.0, std::abs(q[k]));
            Vector a = q, b = q;
            a[k] += h;
            b[k] -= h;
            (*this)(a, up);
            (*this)(b, down);
            jac.col(k) = (up - down) / (2 * h);
        }
        return 0;
    }

    const std::vector<TImpedancePoint>& points;
    TModel model;
    TParameterMap map;
};

// Least squares of a linear system whose rows carry their weights already.
Vector LinearSolve(const Matrix& a, const Vector& b) {
    return a.colPivHouseholderQr().solve(b);
}

// A start from a linear form of the circuit.
//   capacitor: Re Z = ESR, Im Z = w ESL - (1/C) / w
//   series R, L with Cp across (Levy): Z = R + jwL - jwZ (Cp R) + w^2 Z (Cp L)
std::array<double, 3> Start(const std::vector<TImpedancePoint>& p, TModel model) {
    const auto n = static_cast<Eigen::Index>(p.size());
    const TImpedancePoint& low = p.front();
    const double lowZ = std::hypot(low.r, low.x);
    if (model == TModel::Capacitor) {
        double wr = 0, wsum = 0;
        Matrix a(n, 2);
        Vector b(n);
        for (Eigen::Index i = 0; i < n; ++i) {
            const double u = 1 / std::hypot(p[i].r, p[i].x);
            const double w = Omega(p[i].hz);
            wr += u * u * p[i].r;
            wsum += u * u;
            a(i, 0) = u * w;
            a(i, 1) = -u / w;
            b[i] = u * p[i].x;
        }
        const Vector s = LinearSolve(a, b);
        const double c = s[1] > 0 ? 1 / s[1] : 1 / (Omega(low.hz) * lowZ);
        return {c, wr / wsum, s[0]};
    }
    Matrix a(2 * n, 4);
    Vector b(2 * n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double u = 1 / std::hypot(p[i].r, p[i].x);
        const double w = Omega(p[i].hz);
        const double zr = p[i].r, zi = p[i].x;
        // Unknowns: R, L, Cp R, Cp L.
        a.row(2 * i) << u, 0, u * w * zi, u * w * w * zr;
        a.row(2 * i + 1) << 0, u * w, -u * w * zr, u * w * w * zi;
        b[2 * i] = u * zr;
        b[2 * i + 1] = u * zi;
    }
    const Vector s = LinearSolve(a, b);
    const double r = s[0], l = s[1];
    double cp = 0;
    if (l > 0 && s[3] > 0)
        cp = s[3] / l;
    else if (r > 0 && s[2] > 0)
        cp = s[2] / r;
    const double wLow = Omega(low.hz);
    if (model == TModel::Inductor) {
        const double ownL = l > 0 ? l : std::abs(low.x) / wLow + lowZ * 1e-6 / wLow;
        return {ownL, r, cp};
    }
    const double ownR = r > 0 ? r : lowZ;
    return {ownR, l, cp};
}

// What an element of the part is worth where the points can show it, for
// scaling the unknowns that start at or near zero.
double TypicalSize(TModel model, int index, const std::vector<TImpedancePoint>& p) {
    const TImpedancePoint& high = p.back();
    const double highZ = std::hypot(high.r, high.x);
    const double w = Omega(high.hz);
    const TElement e = ElementsOf(model)[static_cast<std::size_t>(index)];
    switch (ElementUnit(e) == "F" ? 0 : ElementUnit(e) == "H" ? 1 : 2) {
        case 0:
            return 1 / (w * highZ);
        case 1:
            return highZ / w;
        default: {
            double least = highZ;
            for (const auto& q : p) least = std::min(least, std::hypot(q.r, q.x));
            return least;
        }
    }
}

struct TSolved {
    std::array<double, 3> values{};
    std::array<double, 3> sigma{};     // from the covariance of the fit
    std::array<double, 3> decision{};  // the same with the noise at least kResolution
    double rmsPercent = 0;
    bool ok = false;
};

TSolved Solve(const std::vector<TImpedancePoint>& p, TModel model,
              const std::array<double, 3>& start, const TParameterMap& map) {
    TSolved out;
    if (!(start[0] > 0) || !std::isfinite(start[0])) return out;
    TResiduals f(p, model, map);
    Vector q = map.Unknowns(start);
    Eigen::LevenbergMarquardt<TResiduals> lm(f);
    lm.setMaxfev(400);
    lm.setXtol(1e-12);
    lm.setFtol(1e-14);
    lm.minimize(q);

    Vector r(f.values());
    f(q, r);
    if (!r.allFinite() || r.cwiseAbs().maxCoeff() >= 1e9) return out;
    Matrix jac(f.values(), f.inputs());
    f.df(q, jac);
    const Matrix unit = (jac.transpose() * jac).completeOrthogonalDecomposition().pseudoInverse();
    const double ssr = r.squaredNorm();
    const int dof = f.values() - f.inputs();
    const double s = dof > 0 ? std::sqrt(ssr / dof) : 0;
    out.values = map.Values(q);
    out.rmsPercent = std::sqrt(ssr / static_cast<double>(p.size())) * 100;
    int k = 0;
    for (int i = 0; i < 3; ++i) {
        if (!map.free[i]) continue;
        // d value / d unknown: the value itself for the logarithm, the scale otherwise.
        const double slope = i == 0 ? out.values[0] : map.scale[i];
        const double unitSigma = slope * std::sqrt(std::max(unit(k, k), 0.0));
        out.sigma[i] = unitSigma * s;
        out.decision[i] = unitSigma * std::max(s, kResolution);
        ++k;
    }
    out.ok = std::isfinite(out.values[0]) && out.values[0] > 0;
    return out;
}

double LoneBound(const std::vector<TImpedancePoint>& p, TModel model, const TSolved& at, int index,
                 double step) {
    const Vector r = Residuals(p, model, at.values);
    std::array<double, 3> moved = at.values;
    moved[static_cast<std::size_t>(index)] += step;
    const Vector column = Residuals(p, model, moved) - r;  // per `step`
    const double weight = column.squaredNorm();
    if (!(weight > 0)) return 0;
    const int dof = static_cast<int>(r.size()) - 1;
    const double s = std::max(std::sqrt(r.squaredNorm() / std::max(dof, 1)), kResolution);
    const double guess = -column.dot(r) / weight;
    return step * (std::max(guess, 0.0) + kSignificance * s / std::sqrt(weight));
}

// Points fit to be fitted, in rising order of frequency.
std::vector<TImpedancePoint> Usable(const std::vector<TImpedancePoint>& points) {
    std::vector<TImpedancePoint> p;
    for (const auto& q : points)
        if (q.hz > 0 && std::isfinite(q.hz) && std::isfinite(q.r) && std::isfinite(q.x) &&
            std::hypot(q.r, q.x) > 0)
            p.push_back(q);
    std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.hz < b.hz; });
    return p;
}

int DistinctFrequencies(const std::vector<TImpedancePoint>& p) {
    std::set<double> f;
    for (const auto& q : p) f.insert(q.hz);
    return static_cast<int>(f.size());
}

}  // namespace

std::array<double, 3> TFit::Values() const {
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) v[i] = elements[i].bound ? 0 : elements[i].value;
    return v;
}

TFitOutcome FitModel(const std::vector<TImpedancePoint>& points, TModel model) {
    const std::vector<TImpedancePoint> p = Usable(points);
    if (DistinctFrequencies(p) < kMinPoints) return {std::nullopt, TFitProblem::TooFewPoints};

    std::array<double, 3> start = Start(p, model);
    TParameterMap map;
    for (int i = 0; i < 3; ++i) {
        const double typical = TypicalSize(model, i, p);
        map.scale[i] = i == 0 ? start[0] : std::max(std::abs(start[i]), 1e-6 * typical);
    }
    TSolved solved = Solve(p, model, start, map);
    if (!solved.ok) return {std::nullopt, TFitProblem::Unfittable};

    // A parasitic the points cannot tell from zero is taken as zero and
    // reported by how large it could be; the rest are fitted again without it.
    std::array<double, 3> bound{0, 0, 0};
    bool sound = true;
    TParameterMap fixed = map;
    for (int i = 1; i < 3; ++i) {
        const double v = solved.values[i];
        if (v < -kSignificance * solved.decision[i]) sound = false;
        if (v < kSignificance * solved.decision[i]) fixed.free[i] = false;
    }
    if (fixed.free != map.free) {
        std::array<double, 3> again = solved.values;
        for (int i = 1; i < 3; ++i)
            if (!fixed.free[i]) again[i] = 0;
        fixed.scale[0] = again[0];
        solved = Solve(p, model, again, fixed);
        if (!solved.ok) return {std::nullopt, TFitProblem::Unfittable};
    }

    // How large each such element could be with the others as fitted: the
    // size at which it would have moved the points by more than their noise
    // (or the reading's resolution), above its own best guess.
    for (int i = 1; i < 3; ++i)
        if (!fixed.free[i])
            bound[i] = LoneBound(p, model, solved, i, 1e-3 * TypicalSize(model, i, p));

    TFit fit;
    fit.model = model;
    fit.points = static_cast<int>(p.size());
    fit.rmsPercent = solved.rmsPercent;
    fit.sound = sound;
    const auto elements = ElementsOf(model);
    for (std::size_t i = 0; i < 3; ++i) {
        fit.elements[i].element = elements[i];
        fit.elements[i].bound = !fixed.free[i];
        fit.elements[i].value = fixed.free[i] ? solved.values[i] : bound[i];
        fit.elements[i].sigma = fixed.free[i] ? solved.sigma[i] : 0;
    }
    fit.resonanceHz = ResonanceHz(model, fit.Values());
    fit.resonanceInRange =
        fit.resonanceHz && *fit.resonanceHz >= p.front().hz && *fit.resonanceHz <= p.back().hz;
    return {fit, TFitProblem::None};
}

TFitOutcome FitAuto(const std::vector<TImpedancePoint>& points) {
    const std::vector<TImpedancePoint> p = Usable(points);
    if (DistinctFrequencies(p) < kMinPoints) return {std::nullopt, TFitProblem::TooFewPoints};
    const TImpedancePoint& low = p.front();
    std::vector<TModel> candidates;
    if (low.x < 0) candidates.push_back(TModel::Capacitor);
    if (low.x > 0 && std::abs(low.x) > std::abs(low.r)) candidates.push_back(TModel::Inductor);
    if (std::abs(low.x) <= std::abs(low.r)) candidates.push_back(TModel::Resistor);

    TFitOutcome best{std::nullopt, TFitProblem::Unfittable};
    auto better = [](const TFit& a, const TFit& b) {
        if (a.sound != b.sound) return a.sound;
        return a.rmsPercent < b.rmsPercent;
    };
    for (TModel m : candidates) {
        TFitOutcome o = FitModel(p, m);
        if (o.fit && (!best.fit || better(*o.fit, *best.fit))) best = o;
    }
    return best;
}

TFitOutcome Fit(const std::vector<TImpedancePoint>& points, std::optional<TModel> model) {
    return model ? FitModel(points, *model) : FitAuto(points);
}

}  // namespace fit
