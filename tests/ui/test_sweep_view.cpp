// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep window's plots and table, given points as a sweep delivers them.
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QLocale>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <memory>

#include "control/sweep_window.h"
#include "i18n/lexicon.h"

namespace {

sweep::TSweepPoint Point(double rs, double xs, int hz) {
    sweep::TSweepPoint p = sweep::PointFrom(rs, xs, hz);
    p.readingsUsed = 3;
    p.settled = true;
    return p;
}

// A resistor whose reactance is below what the meter resolves: 28 F and
// D = 1.8e7 at 1 kHz if taken at face value.
std::vector<sweep::TSweepPoint> Resistor() {
    return {Point(1000, -5.7e-6, 1000), Point(1000, 5e-6, 10000), Point(15960, -1, 100000)};
}

// Loss from nearly none to D = 77.7, and phases of exactly -90° and +90°.
std::vector<sweep::TSweepPoint> Reactive() {
    return {Point(77.7, -1, 100), Point(1, -100, 1000), Point(0, -1000, 10000),
            Point(0, 1000, 100000)};
}

QValueAxis* VerticalAxis(QChart* chart) {
    return qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
}

// The values the axis marks with a label.
QList<double> TickValues(QValueAxis* axis) {
    QList<double> ticks;
    if (auto* category = qobject_cast<QCategoryAxis*>(axis)) {
        for (const QString& label : category->categoriesLabels())
            ticks << category->endValue(label);
        return ticks;
    }
    const int n = axis->tickCount();
    for (int i = 0; i < n; ++i) ticks << axis->min() + i * (axis->max() - axis->min()) / (n - 1);
    return ticks;
}

// 1, 2 or 5 times a power of ten.
bool RoundStep(double step) {
    const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    for (const double round : {1.0, 2.0, 5.0, 10.0})
        if (std::abs(m - round) < 1e-6) return true;
    return false;
}

double Lowest(const QLineSeries* s) {
    double v = INFINITY;
    for (const QPointF& p : s->points()) v = std::min(v, p.y());
    return v;
}
double Highest(const QLineSeries* s) {
    double v = -INFINITY;
    for (const QPointF& p : s->points()) v = std::max(v, p.y());
    return v;
}

}  // namespace

class SweepViewTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        window_ = std::make_unique<SweepWindow>(nullptr, lexicons_);
        window_->resize(1060, 760);
        window_->show();
    }
    void cleanup() { window_.reset(); }

    // What the meter does not resolve reads "—" in the table and is left out
    // of the D plot, whose axis then fits the remaining points.
    void unresolvedFiguresReadAsADashAndAreNotPlotted() {
        window_->BeginSweep("R");
        window_->ShowPoints(Resistor());
        const QTableWidget* t = window_->Table();
        QCOMPARE(t->rowCount(), 3);
        for (int r = 0; r < 2; ++r)
            for (const int c : {5, 6, 7, 8})
                QVERIFY2(
                    t->item(r, c)->text() == "—",
                    qPrintable(
                        QString("row %1 column %2: %3").arg(r).arg(c).arg(t->item(r, c)->text())));
        auto* loss = qobject_cast<QLineSeries*>(window_->LossChart()->series().value(0));
        QVERIFY(loss);
        QCOMPARE(loss->count(), 1);  // the 15.96 kΩ part's D is resolved
        QVERIFY2(VerticalAxis(window_->LossChart())->max() < 1e6,
                 "the D axis still runs to the unresolved values");
    }

    // Round steps on the linear axes, and room around the points: a phase of
    // ±90° and a D of 0 sit inside the plot, not on its border.
    void axesHaveRoundStepsAndRoomAroundThePoints() {
        window_->BeginSweep("C");
        window_->ShowPoints(Reactive());
        for (QChart* chart : {window_->PhaseChart(), window_->LossChart()}) {
            QValueAxis* axis = VerticalAxis(chart);
            QVERIFY(axis);
            const QList<double> ticks = TickValues(axis);
            QVERIFY(ticks.size() >= 3);
            const double step = ticks[1] - ticks[0];
            QVERIFY2(RoundStep(step),
                     qPrintable(QString("%1: step %2").arg(chart->title()).arg(step)));
            for (int i = 1; i < ticks.size(); ++i)
                QVERIFY(std::abs(ticks[i] - ticks[i - 1] - step) < step * 1e-6);
            auto* s = qobject_cast<QLineSeries*>(chart->series().value(0));
            const double room = (axis->max() - axis->min()) * 0.01;
            QVERIFY2(axis->min() < Lowest(s) - room && axis->max() > Highest(s) + room,
                     qPrintable(QString("%1: axis %2..%3, points %4..%5")
                                    .arg(chart->title())
                                    .arg(axis->min())
                                    .arg(axis->max())
                                    .arg(Lowest(s))
                                    .arg(Highest(s))));
        }
    }

    // One number form whatever the locale groups: the grid's, with the
    // window's decimal mark and no thousands separators.
    void tableNumbersAreNeverGrouped() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SweepWindow english(nullptr, lexicons_);
        english.BeginSweep("R");
        english.ShowPoints({Point(15960, -1, 100000), Point(1000.1, -0.5, 1000)});
        QCOMPARE(english.Table()->item(0, 0)->text(), QString("100000"));
        QCOMPARE(english.Table()->item(0, 1)->text(), QString("15960"));
        QCOMPARE(english.Table()->item(1, 3)->text(), QString("1000.1"));
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        english.ShowPoints({Point(1000.1, -0.5, 1000)});
        QCOMPARE(english.Table()->item(0, 3)->text(), QString("1000,1"));
    }

  private:
    i18n::TLexicons lexicons_;
    std::unique_ptr<SweepWindow> window_;
};

QTEST_MAIN(SweepViewTest)
#include "test_sweep_view.moc"
