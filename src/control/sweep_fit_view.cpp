// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/sweep_fit_view.h"

#include <QChart>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fit/sweep_points.h"

namespace {

using namespace i18n::fittext;

// Points along each model curve, evenly on the logarithmic frequency axis.
constexpr int kCurvePoints = 160;

// Any unit symbol other than F or H gives ohm.
int UnitItem(fit::TElement e) {
    const std::string_view unit = fit::ElementUnit(e);
    if (unit == "F") return i18n::unit::Farad;
    if (unit == "H") return i18n::unit::Henry;
    return i18n::unit::Ohm;
}

}  // namespace

// The four combo items start empty and get their texts in Retitle. A change of model refits every
// sweep, not just the latest one, and then refreshes the read-out.
SweepFitView::SweepFitView(const i18n::TLexicons& lexicons, QWidget* parent, TChart z, TChart theta)
    : QObject(parent), lexicons_(lexicons), zChart_(z), thetaChart_(theta) {
    chooser_ = new QGroupBox(parent);
    chooser_->setObjectName("SweepFitBox");
    auto* column = new QVBoxLayout(chooser_);
    model_ = new QComboBox(chooser_);
    model_->setObjectName("SweepFitModel");
    // Auto first, then the models in their order.
    model_->addItems({QString(), QString(), QString(), QString()});
    column->addWidget(model_);
    summary_ = new QLabel(parent);
    summary_->setObjectName("SweepFitSummary");
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(model_, &QComboBox::currentIndexChanged, this, [this] {
        for (TSweepFit& s : sweeps_) Refit(s);
        ShowSummary();
    });
}

QString SweepFitView::Text(int item) const {
    return QString::fromStdString(lexicons_.Dfit.GetItem(item));
}

void SweepFitView::Retitle() {
    chooser_->setTitle(Text(Title));
    chooser_->setToolTip(Text(ModelTip));
    // Auto and the three model names are taken as four consecutive lexicon items, starting at
    // Auto.
    for (int i = 0; i < 4; ++i) model_->setItemText(i, Text(Auto + i));
    ShowSummary();
}

// Index 0 and an empty box (-1) both mean auto, which is passed to fit::Fit as no model.
std::optional<fit::TModel> SweepFitView::ChosenModel() const {
    switch (model_->currentIndex()) {
        case 1:
            return fit::TModel::Capacitor;
        case 2:
            return fit::TModel::Inductor;
        case 3:
            return fit::TModel::Resistor;
        default:
            return std::nullopt;
    }
}

// This must come before ShowPoints, which always updates the last sweep added. One dashed series
// goes on each chart, attached to that chart's axes. Its legend markers are hidden, so the
// window's own entry for the sweep is the only one shown.
void SweepFitView::AddSweep(const QColor& colour) {
    TSweepFit s;
    auto add = [&colour](TChart c) {
        auto* series = new QLineSeries(c.chart);
        c.chart->addSeries(series);
        series->attachAxis(c.x);
        series->attachAxis(c.y);
        QPen pen(colour);
        pen.setWidthF(1.5);
        // Longer dashes than the ESR curve's, so the two read apart.
        pen.setDashPattern({8, 5});
        series->setPen(pen);
        for (QLegendMarker* m : c.chart->legend()->markers(series)) m->setVisible(false);
        return series;
    };
    s.z = add(zChart_);
    s.theta = add(thetaChart_);
    sweeps_.push_back(std::move(s));
    ShowSummary();
}

// Points that arrive before any AddSweep are ignored.
void SweepFitView::ShowPoints(const std::vector<sweep::TSweepPoint>& points) {
    if (sweeps_.empty()) return;
    TSweepFit& s = sweeps_.back();
    s.points = fit::PointsOf(points);
    Refit(s);
    ShowSummary();
}

// With a fit, the model is drawn at 160 frequencies spread evenly on a logarithmic scale between
// the lowest and highest measured frequency. For example, from 100 to 100000 Hz the first is 100,
// the last is 100000 and the steps grow by the same factor. Without a fit, both curves are
// emptied.
void SweepFitView::Refit(TSweepFit& s) {
    s.outcome = fit::Fit(s.points, ChosenModel());
    QList<QPointF> z, theta;
    if (s.outcome.fit) {
        const auto [lo, hi] =
            std::minmax_element(s.points.begin(), s.points.end(),
                                [](const auto& a, const auto& b) { return a.hz < b.hz; });
        const double from = std::log(lo->hz), to = std::log(hi->hz);
        const auto values = s.outcome.fit->Values();
        for (int i = 0; i < kCurvePoints; ++i) {
            const double hz = std::exp(from + (to - from) * i / (kCurvePoints - 1));
            const fit::TComplex v = fit::ModelImpedance(s.outcome.fit->model, values, hz);
            // A |Z| value of zero or one that is not finite is skipped, because the logarithmic
            // |Z| axis cannot place it; every phase point is kept.
            if (std::abs(v) > 0 && std::isfinite(std::abs(v))) z << QPointF(hz, std::abs(v));
            theta << QPointF(hz, std::arg(v) * 180 / std::numbers::pi);
        }
    }
    s.z->replace(z);
    s.theta->replace(theta);
}

// The series are removed from their charts and deleted later, then the read-out is cleared.
void SweepFitView::Clear() {
    for (TSweepFit& s : sweeps_)
        for (QLineSeries* series : {s.z, s.theta}) {
            series->chart()->removeSeries(series);
            series->deleteLater();
        }
    sweeps_.clear();
    ShowSummary();
}

const fit::TFitOutcome* SweepFitView::LatestFit() const {
    return sweeps_.empty() ? nullptr : &sweeps_.back().outcome;
}

// The power is floor(log10(ref) / 3) * 3, kept within -12 to 6, where ref is prefixOf when it is
// given and the value otherwise. For example, 4.7e-9 gives log10 of about -8.33, divided by 3
// about -2.78, floored to -3, so a power of -9 and the display "4.7 n". A uncertainty of 2e-11
// given that value as prefixOf reads "0.02 n". A power of 0, or a ref that is zero or not finite,
// gives no prefix.
QString SweepFitView::Quantity(double value, int unitItem, int digits,
                               std::optional<double> prefixOf) const {
    // Prefixes the unit lexicons have, by power of ten.
    static constexpr struct {
        int power;
        int item;
    } kPrefixes[] = {{-12, i18n::prefix::Pico}, {-9, i18n::prefix::Nano}, {-6, i18n::prefix::Micro},
                     {-3, i18n::prefix::Milli}, {3, i18n::prefix::Kilo},  {6, i18n::prefix::Mega}};
    const double ref = std::abs(prefixOf.value_or(value));
    int power = 0;
    if (ref > 0 && std::isfinite(ref))
        power = std::clamp(static_cast<int>(std::floor(std::log10(ref) / 3)) * 3, -12, 6);
    QString prefix;
    for (const auto& p : kPrefixes)
        if (p.power == power) prefix = QString::fromStdString(lexicons_.Dlang1.GetItem(p.item));
    return QLocale().toString(value / std::pow(10.0, power), 'g', digits) + " " + prefix +
           QString::fromStdString(lexicons_.Dlang3.GetItem(unitItem));
}

QString SweepFitView::Quantity(double value, fit::TElement element, int digits,
                               std::optional<double> prefixOf) const {
    return Quantity(value, UnitItem(element), digits, prefixOf);
}

// With no sweep there are no lines, and a failed fit gives one line. Otherwise the lines are: the
// model, one line per element (bound elements with two digits; the others with four digits plus an
// uncertainty of two digits in the value's prefix), the resonance (none, within the range or
// outside it), the residual with two digits, and a warning when the fit is not sound.
QStringList SweepFitView::SummaryLines() const {
    const fit::TFitOutcome* o = LatestFit();
    if (!o) return {};
    if (!o->fit) {
        if (o->problem == fit::TFitProblem::TooFewPoints)
            return {Text(TooFewPoints).arg(fit::kMinPoints)};
        return {Text(Unfittable)};
    }
    const fit::TFit& f = *o->fit;
    QStringList lines{Text(Model).arg(Text(Capacitor + static_cast<int>(f.model)))};
    for (const fit::TFittedElement& e : f.elements) {
        const QString symbol =
            QString::fromUtf8(fit::ElementSymbol(e.element).data(),
                              static_cast<qsizetype>(fit::ElementSymbol(e.element).size()));
        if (e.bound)
            lines << Text(Bound).arg(symbol, Quantity(e.value, e.element, 2));
        else
            lines << symbol + " = " + Quantity(e.value, e.element, 4) + " ± " +
                         Quantity(e.sigma, e.element, 2, e.value);
    }
    if (!f.resonanceHz)
        lines << Text(NoResonance);
    else
        lines << Text(f.resonanceInRange ? Resonance : ResonanceOutside)
                     .arg(Quantity(*f.resonanceHz, i18n::unit::Hertz, 4));
    lines << Text(Residual).arg(QLocale().toString(f.rmsPercent, 'g', 2));
    if (!f.sound) lines << Text(Unsound);
    return lines;
}

// All the lines go into the one label, separated by three spaces.
void SweepFitView::ShowSummary() {
    summary_->setText(SummaryLines().join(QStringLiteral("   ")));
}
