// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "fit/fit.h"
#include "i18n/lexicon.h"
#include "sweep/sweep.h"

class QAbstractAxis;
class QChart;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineSeries;
class QWidget;

// The equivalent circuit of each sweep in the sweep window: the model chooser
// (auto first), the latest sweep's elements, resonance and residual, and each
// sweep's model drawn dashed over its |Z| and θ in the sweep's colour.
class SweepFitView : public QObject {
    Q_OBJECT

  public:
    struct TChart {
        QChart* chart;
        QAbstractAxis* x;
        QAbstractAxis* y;
    };
    // The chooser and the read-out are made as children of `parent`; the
    // window puts them where it likes.
    SweepFitView(const i18n::TLexicons& lexicons, QWidget* parent, TChart z, TChart theta);

    QGroupBox* Chooser() const { return chooser_; }
    QLabel* Summary() const { return summary_; }
    QComboBox* ModelBox() const { return model_; }

    void Retitle();
    // A new sweep drawn in `colour`; its points follow.
    void AddSweep(const QColor& colour);
    // The latest sweep's points so far.
    void ShowPoints(const std::vector<sweep::TSweepPoint>& points);
    void Clear();

    // The model chosen; empty: auto.
    std::optional<fit::TModel> ChosenModel() const;
    // The latest sweep's fit, when it has one.
    const fit::TFitOutcome* LatestFit() const;
    // The latest fit as the read-out shows it, one line an item (for saving).
    QStringList SummaryLines() const;

  private:
    struct TSweepFit {
        std::vector<fit::TImpedancePoint> points;
        fit::TFitOutcome outcome;
        QLineSeries* z = nullptr;
        QLineSeries* theta = nullptr;
    };
    void Refit(TSweepFit& s);
    void ShowSummary();
    QString Text(int item) const;
    QString Quantity(double value, fit::TElement element, int digits,
                     std::optional<double> prefixOf = std::nullopt) const;
    QString Quantity(double value, int unitItem, int digits,
                     std::optional<double> prefixOf = std::nullopt) const;

    const i18n::TLexicons& lexicons_;
    TChart zChart_;
    TChart thetaChart_;
    QGroupBox* chooser_;
    QComboBox* model_;
    QLabel* summary_;
    std::vector<TSweepFit> sweeps_;
};
