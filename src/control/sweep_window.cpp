// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/sweep_window.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QLogValueAxis>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "control/lang_client.h"
#include "control/sweep_fit_view.h"
#include "sweep/sweep_view.h"
#include "window/status_line.h"

namespace {

using namespace i18n::sweeptext;

constexpr int kColumns = sweep::kTableColumns;
// The choices' column at its narrowest; wider where its texts need it.
constexpr int kSideWidth = 240;
// Room for the longest thing the status line says, at the column's width.
constexpr int kStatusLines = 3;
// The column header texts are kColumns consecutive lexicon items starting at ColFrequency.
constexpr int kFirstColumnText = ColFrequency;  // ColFrequency .. ColSettled in order

// The decimal mark of the current locale, used for the tick labels and the table cells.
std::string DecimalMark() {
    return QString(QLocale().decimalPoint()).toStdString();
}

// Round ticks, labelled, with a grid line at each, over the axis's range.
void SetTicks(QCategoryAxis* axis, const sweep::TLinearAxis& a, const i18n::TLexicons& lexicons) {
    // The old categories are removed first, since appending keeps whatever is already there. The
    // start value is set one step below the first tick, or lower when the axis starts lower, so
    // the first label has a band beneath it.
    const logcore::TAxisTicks& t = a.ticks;
    const std::vector<std::string> labels = logcore::TickLabels(t, {}, DecimalMark(), lexicons);
    for (const QString& label : axis->categoriesLabels()) axis->remove(label);
    axis->setStartValue(std::min(a.low, t.Tick(0) - t.step));
    for (int i = 0; i < t.count; ++i)
        axis->append(QString::fromStdString(labels[static_cast<std::size_t>(i)]), t.Tick(i));
    axis->setRange(a.low, a.high);
}

// The plotted points of a curve on a linear axis: divided by its scale.
QList<QPointF> Scaled(const QList<QPointF>& points, double scale) {
    // For example, with a scale of 1000 a point at y = 2500 is plotted at 2.5.
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points) out.append(QPointF(p.x(), p.y() / scale));
    return out;
}

}  // namespace

// The window is a tool window over the main window and does not take focus when it is shown. Start
// stays disabled until SetStartAllowed allows it. The save and clear buttons stay disabled until a
// sweep exists. labels_ 0 to 3 go with the frequencies, readings, level and circuit.
SweepWindow::SweepWindow(QWidget* mainWindow, const i18n::TLexicons& lexicons)
    : QWidget(mainWindow, Qt::Tool), lexicons_(lexicons) {
    setObjectName("SweepWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(1060, 760);

    choices_ = new QWidget(this);
    QWidget* choices = choices_;
    auto* side = new QVBoxLayout(choices);
    side->setContentsMargins(0, 0, 0, 0);
    for (QLabel*& l : labels_) l = new QLabel(choices);
    frequencies_ = new QListWidget(choices);
    frequencies_->setObjectName("SweepFrequencies");
    readings_ = new QSpinBox(choices);
    readings_->setObjectName("SweepReadings");
    readings_->setRange(1, 20);
    readings_->setValue(3);
    level_ = new QComboBox(choices);
    level_->setObjectName("SweepLevel");
    circuit_ = new QComboBox(choices);
    circuit_->setObjectName("SweepCircuit");
    circuit_->addItems({QString(), QString()});
    // Its width follows the items' texts in each language.
    circuit_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    level_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    start_ = new QPushButton(choices);
    start_->setObjectName("SweepStart");
    start_->setEnabled(false);
    progress_ = new QProgressBar(choices);
    progress_->setObjectName("SweepProgress");
    progress_->setTextVisible(false);
    status_ = new QLabel(choices);
    status_->setObjectName("SweepStatus");
    widgets::MakeStatusLine(status_, kStatusLines);
    side->addWidget(labels_[0]);
    side->addWidget(frequencies_, 1);
    form_ = new QGridLayout;
    QGridLayout* form = form_;
    form->addWidget(labels_[1], 0, 0);
    form->addWidget(readings_, 0, 1);
    form->addWidget(labels_[2], 1, 0);
    form->addWidget(level_, 1, 1);
    form->addWidget(labels_[3], 2, 0);
    form->addWidget(circuit_, 2, 1);
    side->addLayout(form);
    side->addWidget(start_);
    side->addWidget(progress_);
    side->addWidget(status_);

    plots_ = new QWidget(this);
    plots_->setObjectName("SweepPlots");
    auto* plotColumn = new QVBoxLayout(plots_);
    plotColumn->setContentsMargins(0, 0, 0, 0);
    plotColumn->addWidget(MakeChart(zChart_, zX_, zY_, true), 3);
    auto* lower = new QHBoxLayout;
    lower->addWidget(MakeChart(thetaChart_, thetaX_, thetaY_, false));
    lower->addWidget(MakeChart(dqChart_, dqX_, dqY_, false));
    // The sweeps' names show once, beside |Z|; the small plots keep their width.
    thetaChart_->legend()->hide();
    dqChart_->legend()->hide();
    plotColumn->addLayout(lower, 2);
    // The fit's read-out goes with the plots, so a saved picture shows it.
    fit_ = new SweepFitView(lexicons_, this, {zChart_, zX_, zY_}, {thetaChart_, thetaX_, thetaY_});
    side->addWidget(fit_->Chooser());
    plotColumn->addWidget(fit_->Summary());

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName("SweepTable");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    lossChoice_ = new QComboBox(this);
    lossChoice_->setObjectName("SweepLossChoice");
    lossChoice_->addItems({"D", "Q"});
    savePoints_ = new QPushButton(this);
    savePoints_->setObjectName("SweepSavePoints");
    savePlot_ = new QPushButton(this);
    savePlot_->setObjectName("SweepSavePlot");
    clear_ = new QPushButton(this);
    clear_->setObjectName("SweepClear");
    for (QPushButton* b : {savePoints_, savePlot_, clear_}) b->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lossChoice_);
    buttons->addStretch(1);
    for (QPushButton* b : {savePoints_, savePlot_, clear_}) buttons->addWidget(b);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(plots_);
    split->addWidget(table_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({470, 190});
    auto* right = new QVBoxLayout;
    right->addWidget(split, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(choices);
    layout->addLayout(right, 1);

    // A single button serves as both Start and Stop, depending on running_.
    connect(start_, &QPushButton::clicked, this,
            [this] { running_ ? emit StopClicked() : emit StartClicked(); });
    connect(savePoints_, &QPushButton::clicked, this, &SweepWindow::SavePointsClicked);
    connect(savePlot_, &QPushButton::clicked, this, &SweepWindow::SavePlotClicked);
    connect(clear_, &QPushButton::clicked, this, &SweepWindow::ClearSweeps);
    // A switch between D and Q redraws the curves, and FitAxes then refills the loss curves,
    // scaled to the new axis.
    connect(lossChoice_, &QComboBox::currentIndexChanged, this, [this] {
        for (TCurves& c : sweeps_) Redraw(c);
        FitAxes();
        dqChart_->setTitle(lossChoice_->currentText());
    });
    // Every text here comes from the sweep lexicon, not from the language's
    // control texts.
    TLangManClient::MarkNotTranslatable(this);
    // This marks every child that exists at this point, so it has to come after all widgets are
    // made. Retitle comes last because it touches all of them.
    for (QObject* o : findChildren<QObject*>()) TLangManClient::MarkNotTranslatable(o);
    Retitle();
}

// The frequency axis is logarithmic with a fixed range from 50 to 300000 Hz. Only the |Z| chart
// gets a logarithmic value axis; the others get a category axis, so that SetTicks can place
// labelled round ticks on it.
QChartView* SweepWindow::MakeChart(QChart*& chart, QAbstractAxis*& x, QAbstractAxis*& y,
                                   bool logY) {
    chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* frequency = new QLogValueAxis(chart);
    frequency->setBase(10);
    frequency->setLabelFormat("%g");
    frequency->setRange(50, 300000);
    frequency->setMinorTickCount(8);
    x = frequency;
    if (logY) {
        auto* values = new QLogValueAxis(chart);
        values->setBase(10);
        values->setLabelFormat("%g");
        y = values;
    } else {
        // Round steps, as the statistics window labels its axes.
        auto* values = new QCategoryAxis(chart);
        values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        values->setTruncateLabels(false);
        y = values;
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    auto* view = new QChartView(chart, this);  // the view owns the chart
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(180);
    return view;
}

// This is also run on a change of language. It ends with RefillTable for the localized cells and
// FitSide for the new text widths.
void SweepWindow::Retitle() {
    const i18n::TDesignedLexicon& d = lexicons_.Dsweep;
    auto text = [&d](int item) { return QString::fromStdString(d.GetItem(item)); };
    setWindowTitle(text(WindowTitle));
    labels_[0]->setText(text(Frequencies));
    labels_[1]->setText(text(Readings));
    labels_[2]->setText(text(Level));
    labels_[3]->setText(text(Circuit));
    circuit_->setItemText(0, text(Series));
    circuit_->setItemText(1, text(Parallel));
    start_->setText(text(running_ ? Stop : Start));
    savePoints_->setText(text(SavePoints));
    savePlot_->setText(text(SavePlot));
    clear_->setText(text(Clear));
    lossChoice_->setToolTip(text(DqChoice));
    zChart_->setTitle(text(ZChart));
    thetaChart_->setTitle(text(ThetaChart));
    dqChart_->setTitle(lossChoice_->currentText());
    for (QAbstractAxis* axis : {zX_, thetaX_, dqX_}) axis->setTitleText(text(FrequencyAxis));
    table_->setHorizontalHeaderLabels(TableHeader());
    fit_->Retitle();
    RefillTable();
    FitSide();
}

// The column is made wide enough for Start's other caption too. The button's padding is its size
// hint minus the advance of its current text. For example, a hint of 100, a current text of 60 and
// another caption of 80 give 120. The result is never below kSideWidth.
void SweepWindow::FitSide() {
    int width = std::max(form_->sizeHint().width(), labels_[0]->sizeHint().width());
    width = std::max(width, start_->sizeHint().width());
    // Start reads Stop during a sweep.
    width = std::max(width, start_->fontMetrics().horizontalAdvance(QString::fromStdString(
                                lexicons_.Dsweep.GetItem(running_ ? Start : Stop))) +
                                start_->sizeHint().width() -
                                start_->fontMetrics().horizontalAdvance(start_->text()));
    choices_->setFixedWidth(std::max(kSideWidth, width));
}

QStringList SweepWindow::TableHeader() const {
    QStringList header;
    for (int c = 0; c < kColumns; ++c)
        header << QString::fromStdString(lexicons_.Dsweep.GetItem(kFirstColumnText + c));
    return header;
}

// The unticked indices are collected before the list is cleared. They are restored only when the
// new list has the same indices in the same order; otherwise every frequency comes back ticked.
// levelIndex is 1-based and is clamped to the list, and circuit item 0 is series.
void SweepWindow::SetChoices(const std::vector<std::pair<int, QString>>& frequencies,
                             const QStringList& levels, int levelIndex, bool series) {
    // The ticks stay when the list is the same model's.
    std::vector<int> unticked;
    for (int r = 0; r < frequencies_->count(); ++r)
        if (frequencies_->item(r)->checkState() != Qt::Checked)
            unticked.push_back(frequencies_->item(r)->data(Qt::UserRole).toInt());
    bool same = frequencies_->count() == static_cast<int>(frequencies.size());
    for (int r = 0; same && r < frequencies_->count(); ++r)
        same =
            frequencies_->item(r)->data(Qt::UserRole).toInt() == frequencies[std::size_t(r)].first;
    frequencies_->clear();
    for (const auto& [index, label] : frequencies) {
        auto* item = new QListWidgetItem(label, frequencies_);
        item->setData(Qt::UserRole, index);
        const bool ticked =
            !same || std::find(unticked.begin(), unticked.end(), index) == unticked.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    level_->clear();
    level_->addItems(levels);
    level_->setCurrentIndex(std::clamp(levelIndex - 1, 0, std::max(0, level_->count() - 1)));
    circuit_->setCurrentIndex(series ? 0 : 1);
}

// Only ticked rows are used, in list order. The level is returned 1-based, and series means that
// the first circuit item is chosen.
TSweepChoices SweepWindow::Choices() const {
    TSweepChoices c;
    for (int r = 0; r < frequencies_->count(); ++r)
        if (frequencies_->item(r)->checkState() == Qt::Checked)
            c.frequencyIndices.push_back(frequencies_->item(r)->data(Qt::UserRole).toInt());
    c.readings = readings_->value();
    c.levelIndex = level_->currentIndex() + 1;
    c.series = circuit_->currentIndex() == 0;
    return c;
}

// Start stays enabled during a sweep whatever startAllowed_ says, because it is the Stop button
// then.
void SweepWindow::SetRunning(bool running) {
    running_ = running;
    start_->setText(QString::fromStdString(lexicons_.Dsweep.GetItem(running ? Stop : Start)));
    start_->setEnabled(running || startAllowed_);
    for (QWidget* w : std::initializer_list<QWidget*>{frequencies_, readings_, level_, circuit_})
        w->setEnabled(!running);
    EnableSaving();
}

void SweepWindow::EnableSaving() {
    for (QPushButton* b : {savePoints_, savePlot_, clear_})
        b->setEnabled(!sweeps_.empty() && !running_);
}

void SweepWindow::SetStartAllowed(bool allowed, const QString& why) {
    // Asked after every frame: the line keeps what a finished sweep said
    // until the reason itself changes.
    const bool changed = allowed != startAllowed_ || start_->toolTip() != why;
    startAllowed_ = allowed;
    start_->setEnabled(running_ || allowed);
    start_->setToolTip(why);
    if (!running_ && changed) status_->setText(why);
}

void SweepWindow::ShowStatus(const QString& text) {
    status_->setText(text);
}

void SweepWindow::ShowProgress(int done, int total, const QString& text) {
    // The maximum is kept at 1 or more, because with a 0..0 range QProgressBar shows a busy
    // indicator.
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(done);
    status_->setText(text);
}

// The |Z| series gets the colour the chart assigns. The ESR series takes its pen, dashed, and the
// phase, loss and fit curves take the same colour, so one colour marks one sweep across all the
// plots.
void SweepWindow::BeginSweep(const QString& name) {
    TCurves c;
    c.name = name;
    auto add = [&name](QChart* chart, QAbstractAxis* x, QAbstractAxis* y) {
        auto* s = new QLineSeries(chart);
        s->setName(name);
        s->setPointsVisible(true);
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        return s;
    };
    c.z = add(zChart_, zX_, zY_);
    c.esr = add(zChart_, zX_, zY_);
    QPen dashed = c.z->pen();
    dashed.setStyle(Qt::DashLine);
    c.esr->setPen(dashed);
    // One legend entry per sweep: the dashed ESR curve has the |Z| colour.
    for (QLegendMarker* m : zChart_->legend()->markers(c.esr)) m->setVisible(false);
    c.theta = add(thetaChart_, thetaX_, thetaY_);
    c.loss = add(dqChart_, dqX_, dqY_);
    for (QLineSeries* s : {c.theta, c.loss}) s->setColor(c.z->color());
    fit_->AddSweep(c.z->color());
    sweeps_.push_back(std::move(c));
    RefillTable();
}

// Only the latest sweep is updated. Earlier sweeps keep the points they had.
void SweepWindow::ShowPoints(const std::vector<sweep::TSweepPoint>& points) {
    if (sweeps_.empty()) return;
    TCurves& c = sweeps_.back();
    c.points = points;
    fit_->ShowPoints(points);
    Redraw(c);
    FitAxes();
    RefillTable();
}

const std::vector<sweep::TSweepPoint>& SweepWindow::LatestPoints() const {
    // A static empty vector keeps the returned reference valid when there are no sweeps.
    static const std::vector<sweep::TSweepPoint> none;
    return sweeps_.empty() ? none : sweeps_.back().points;
}

bool SweepWindow::ShowsQ() const {
    return lossChoice_->currentIndex() == 1;
}

void SweepWindow::Redraw(TCurves& c) {
    QList<QPointF> z, esr;
    for (const sweep::TSweepPoint& p : c.points) {
        if (p.readingsUsed == 0) continue;  // nothing was seen at that frequency
        const double f = p.frequencyHz;
        // A logarithmic axis cannot place zero or less.
        if (p.Z > 0) z << QPointF(f, p.Z);
        if (p.esr > 0) esr << QPointF(f, p.esr);
    }
    c.z->replace(z);
    c.esr->replace(esr);
    // θ and D or Q are drawn to their axes' scale, which FitAxes sets.
}

// Points with no reading used are skipped. For loss, the D or Q value is chosen by the combo, and
// points where that value is absent are skipped.
QList<QPointF> SweepWindow::LinearPoints(const TCurves& c, bool loss) const {
    QList<QPointF> out;
    for (const sweep::TSweepPoint& p : c.points) {
        if (p.readingsUsed == 0) continue;
        if (!loss)
            out << QPointF(p.frequencyHz, p.thetaDeg);
        else if (const auto& v = ShowsQ() ? p.Q : p.D)  // none where not resolved
            out << QPointF(p.frequencyHz, *v);
    }
    return out;
}

void SweepWindow::FitAxes() {
    // The |Z| range is taken from what the |Z| and ESR series hold, after Redraw has filtered it,
    // across every sweep.
    double lo = INFINITY, hi = 0;
    for (const TCurves& c : sweeps_)
        for (const QLineSeries* s : {c.z, c.esr})
            for (const QPointF& p : s->points()) {
                lo = std::min(lo, p.y());
                hi = std::max(hi, p.y());
            }
    const auto [zLow, zHigh] = sweep::DecadeRange(lo, hi);
    static_cast<QLogValueAxis*>(zY_)->setRange(zLow, zHigh);
    for (const bool loss : {false, true}) {
        double low = INFINITY, high = -INFINITY;
        for (const TCurves& c : sweeps_)
            for (const QPointF& p : LinearPoints(c, loss)) {
                low = std::min(low, p.y());
                high = std::max(high, p.y());
            }
        // Before any point: the whole phase, or D or Q from 0 to 1.
        const sweep::TLinearAxis axis = low <= high ? sweep::LinearAxis(low, high)
                                        : loss      ? sweep::LinearAxis(0, 1)
                                                    : sweep::LinearAxis(-90, 90);
        // The axis works in units of 10^exponent, so the curves are divided by that; for example,
        // an exponent of 3 divides by 1000.
        const double scale = std::pow(10.0, axis.ticks.exponent);
        for (TCurves& c : sweeps_)
            (loss ? c.loss : c.theta)->replace(Scaled(LinearPoints(c, loss), scale));
        SetTicks(static_cast<QCategoryAxis*>(loss ? dqY_ : thetaY_), axis, lexicons_);
    }
}

// The row count follows the latest sweep. Existing items are reused and only missing cells are
// created, right-aligned. EnableSaving at the end means that every refill also updates the save
// buttons.
void SweepWindow::RefillTable() {
    const std::vector<sweep::TSweepPoint>& points = LatestPoints();
    table_->setRowCount(static_cast<int>(points.size()));
    const auto& d = lexicons_.Dsweep;
    const sweep::TTableTexts texts{DecimalMark(), lexicons_.Dstat.GetItem(i18n::stat::NotDefined),
                                   d.GetItem(Yes), d.GetItem(No)};
    for (int r = 0; r < table_->rowCount(); ++r) {
        const sweep::TTableRow cells = sweep::TableRow(points[static_cast<std::size_t>(r)], texts);
        for (int c = 0; c < kColumns; ++c) {
            auto* item = table_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(r, c, item);
            }
            item->setText(QString::fromStdString(cells[static_cast<std::size_t>(c)]));
        }
    }
    EnableSaving();
}

// Ignored during a sweep, because the running sweep's series are among those that would be
// removed.
void SweepWindow::ClearSweeps() {
    if (running_) return;
    for (const TCurves& c : sweeps_)
        for (QLineSeries* s : {c.z, c.esr, c.theta, c.loss}) {
            s->chart()->removeSeries(s);
            s->deleteLater();
        }
    sweeps_.clear();
    fit_->Clear();
    FitAxes();
    RefillTable();
}

void SweepWindow::closeEvent(QCloseEvent* event) {
    // Closed is emitted before the base handling, and the controller stops a running sweep on it.
    emit Closed();
    QWidget::closeEvent(event);
}

void SweepWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window only when idle. During a sweep the key goes on to the base handler.
    if (event->key() == Qt::Key_Escape && !running_) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
