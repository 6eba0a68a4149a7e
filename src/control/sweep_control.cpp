// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/sweep_control.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "connection/command_sender.h"
#include "control/action_notes.h"
#include "control/lang_client.h"
#include "control/sweep_fit_save.h"
#include "control/sweep_fit_view.h"
#include "control/sweep_window.h"
#include "control/tool_places.h"
#include "display/indicators.h"
#include "display/screen_state.h"
#include "export/xlsx_writer.h"
#include "files/whole_file.h"
#include "fit/fit_text.h"
#include "sweep/sweep_format.h"
#include "sweep/sweep_view.h"
#include "window/program_state.h"
#include "window/widget_factory.h"

namespace {

using namespace i18n::sweeptext;

// SavePlot picks the SVG writer by this test alone, in any letter case; every other path, whatever
// its extension, is written as PNG.
bool IsPlotSvg(const QString& path) {
    return path.endsWith(".svg", Qt::CaseInsensitive);
}

}  // namespace

// The timer is a child of this object and runs only from Start until Finish. Each timeout calls
// Tick, so the sweep gets the current time every kTickMs (100 ms) even when no frame arrives.
SweepControl::SweepControl(const i18n::TLexicons& lexicons, TProgramState& state,
                           display::TScreenState& screen, CommandSender& commands,
                           ActionNotes& notes, ToolPlaces& places, Inputs inputs, QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      state_(state),
      screen_(screen),
      commands_(commands),
      notes_(notes),
      places_(places),
      inputs_(std::move(inputs)),
      tick_(new QTimer(this)) {
    tick_->setObjectName("TSweep");
    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, [this] { Tick(); });
}

// BSweep is made here, so this must run before ApplyTexts or BSweepClick, which both dereference
// it. The F8 action is added to the top-level window that holds `parent`, with a window-wide
// context, so it fires wherever the focus is in that window.
QPushButton* SweepControl::BuildButton(QWidget* parent) {
    BSweep = widgets::Button(parent, "BSweep", "", 76, 29);
    TLangManClient::MarkNotTranslatable(BSweep);  // its text is a lexicon item
    QWidget* window = parent->window();
    shortcut_ = new QAction(window);
    shortcut_->setObjectName("ActionSweep");
    shortcut_->setShortcut(QKeySequence(Qt::Key_F8));
    shortcut_->setShortcutContext(Qt::WindowShortcut);
    window->addAction(shortcut_);
    // F8 closes the window only when it is shown and idle. During a sweep it goes to BSweepClick,
    // which leaves the choices alone and just shows and raises the window.
    connect(shortcut_, &QAction::triggered, this, [this] {
        if (window_ && window_->isVisible() && !Running())
            window_->close();
        else
            BSweepClick();
    });
    connect(BSweep, &QPushButton::clicked, this, [this] { BSweepClick(); });
    ApplyTexts();
    return BSweep;
}

// The window is built once, on the first click, as a child of the main window. Its Closed signal
// is tied to Stop, so closing it ends a running sweep. The choices are rebuilt on each opening
// only while idle, so a sweep's ticked list is never replaced under it.
void SweepControl::BSweepClick() {
    if (!window_) {
        QWidget* mainWindow = BSweep->window();
        window_ = new SweepWindow(mainWindow, lexicons_);
        places_.Open(*window_, "sweep");
        connect(window_, &SweepWindow::StartClicked, this, [this] { Start(); });
        connect(window_, &SweepWindow::StopClicked, this, [this] { Stop(); });
        connect(window_, &SweepWindow::SavePointsClicked, this, [this] { SavePoints(); });
        connect(window_, &SweepWindow::SavePlotClicked, this, [this] { SavePlot(); });
        connect(window_, &SweepWindow::Closed, this, [this] { Stop(); });
    }
    if (!Running()) OfferChoices();
    UpdateStartAllowed();
    window_->show();
    window_->raise();
}

// Called again on a change of language. The button's texts are set in every case; the window's
// parts only once the window exists, and the choices are refreshed only when no sweep runs.
void SweepControl::ApplyTexts() {
    const auto& d = lexicons_.Dsweep;
    BSweep->setText(QString::fromStdString(d.GetItem(ButtonCaption)));
    BSweep->setToolTip(QString::fromStdString(d.GetItem(ButtonTip)));
    if (!window_) return;
    window_->Retitle();
    if (!Running()) OfferChoices();
    UpdateStartAllowed();
}

// Below 1000 Hz the plain integer is shown. From 1000 Hz up it is shown in kHz with at most four
// significant digits in the locale's format: for example 1234 gives 1.234 and 100000 gives 100,
// each followed by the kilo prefix and the hertz unit.
QString SweepControl::FrequencyLabel(int hz) const {
    const auto& lex = lexicons_;
    const QString hertz = QString::fromStdString(lex.Dlang3.GetItem(i18n::unit::Hertz));
    if (hz < 1000) return QString::number(hz) + " " + hertz;
    return QLocale().toString(hz / 1000.0, 'g', 4) + " " +
           QString::fromStdString(lex.Dlang1.GetItem(i18n::prefix::Kilo)) + hertz;
}

// Each frequency keeps its table index as the key, and its label is the Hz value that index has
// for the meter model. Levels are numbered from 1 to the model's levelCount and fall back to the
// bare number when the model has no text for it. The current level is raised to at least 1.
void SweepControl::OfferChoices() {
    const protocol::TMeterModel model = screen_.State().Model;
    std::vector<std::pair<int, QString>> frequencies;
    for (int index : sweep::DefaultFrequencyIndices(model))
        frequencies.emplace_back(index, FrequencyLabel(protocol::TableFrequencyHz(index, model)));
    QStringList levels;
    for (int i = 1; i <= protocol::ModelInfo(model).levelCount; ++i)
        levels << QString::fromStdString(
            display::LevelTextFor(model, i, lexicons_).value_or(std::to_string(i)));
    const protocol::TMeterSettings& s = screen_.Settings();
    window_->SetChoices(frequencies, levels, std::max<int>(s.LevelIndex(), 1), s.Series() == 1);
}

// The order of the checks decides which reason is shown: a recording run first, then a capture,
// then the meter not being connected or not showing the RLC panel. It returns at once during a
// sweep, so the Start button keeps working as Stop.
void SweepControl::UpdateStartAllowed() {
    if (!window_ || Running()) return;
    const auto& d = lexicons_.Dsweep;
    if (inputs_.recordingRunning()) {
        window_->SetStartAllowed(false, QString::fromStdString(d.GetItem(RunGoing)));
        return;
    }
    if (inputs_.capturing()) {
        window_->SetStartAllowed(false, QString::fromStdString(d.GetItem(CaptureGoing)));
        return;
    }
    const bool ready = state_.MeterConnected && screen_.VisiblePanel() == display::TPanel::Rlcd;
    window_->SetStartAllowed(ready,
                             ready ? QString() : QString::fromStdString(d.GetItem(NotReady)));
}

// Seconds since clock_ was started in Start; for example, 2500 ms elapsed gives 2.5.
double SweepControl::Now() const {
    return static_cast<double>(clock_.elapsed()) / 1000.0;
}

// The same conditions are checked again here, because the window's button may still be enabled
// from an earlier state. An empty frequency selection starts nothing.
void SweepControl::Start() {
    if (Running() || inputs_.recordingRunning() || inputs_.capturing() || !state_.MeterConnected)
        return;
    const TSweepChoices choices = window_->Choices();
    if (choices.frequencyIndices.empty()) return;
    sweep::TSweepPlan plan;
    plan.model = screen_.State().Model;
    plan.frequencyIndices = choices.frequencyIndices;
    plan.levelIndex = choices.levelIndex;
    plan.series = choices.series;
    plan.readings = choices.readings;
    // The per-point timeout is derived from the plan's default timeoutSeconds, the readings asked
    // for per point and the meter's current rate setting.
    plan.timeoutSeconds =
        sweep::PointTimeoutSeconds(plan.timeoutSeconds, plan.readings, screen_.Settings().Rate());
    // The sweep takes the settings as they are now. The header states that Stop sends the meter
    // back the settings it had before.
    sweep_.emplace(plan, screen_.Settings());
    // Order matters. The sweep exists before RunningChanged is emitted, so listeners see Running()
    // true. The closing Pump sends the first point's command at once instead of waiting for a
    // frame or a tick.
    clock_.start();
    pointsShown_ = 0;
    endText_ = Done;
    emit RunningChanged(true);
    window_->SetRunning(true);
    window_->BeginSweep(QString::fromStdString(
        sweep::SweepName(inputs_.entryName().toStdString(), inputs_.partReading().toStdString(),
                         QTime::currentTime().toString("hh:mm").toStdString())));
    ShowProgress();
    tick_->start();
    Pump();
}

// This does not finish by itself. The sweep is told to stop, and Pump then sends the restoring
// command the sweep hands out and calls Finish once it is done. The Stopped ending is not spoken.
void SweepControl::Stop() {
    if (!Running()) return;
    endText_ = Stopped;
    sweep_->Stop();
    Pump();
}

// Start is rechecked even when idle, so it turns off as soon as the link is gone.
void SweepControl::LinkLost() {
    if (Running()) {
        endText_ = i18n::sweeptext::LinkLost;
        sweep_->Stop();
        Pump();  // the restoring command cannot go; the screen keeps the settings
    }
    UpdateStartAllowed();
}

// It is called for every accepted frame. When idle it only rechecks whether Start is allowed.
// During a sweep, only frames showing RLC readings are fed in, but progress and Pump run on every
// frame.
void SweepControl::FrameAccepted(bool rlcShown) {
    if (!Running()) {
        UpdateStartAllowed();
        return;
    }
    if (rlcShown) sweep_->Feed(screen_.Settings(), screen_.State(), Now());
    ShowProgress();
    Pump();
}

void SweepControl::Tick() {
    if (!Running()) return;
    sweep_->Tick(Now());
    ShowProgress();
    Pump();
}

// DecodePaused is set before the settings are written, so the meter's next report cannot put back
// the old settings. It is cleared again when no command went out, so decoding resumes. The return
// value tells whether the command was built and sent.
bool SweepControl::Send(const protocol::TMeterSettings& settings) {
    // As a picker's choice: the meter's next report must not undo it.
    state_.DecodePaused = 1;
    screen_.Settings() = settings;
    const bool sent = commands_.BuildSettingsCommand();
    if (!sent) state_.DecodePaused = 0;
    return sent;
}

// When a command cannot be sent and the sweep is not done, the sweep is stopped with
// CommandSuppressed as its ending. The restoring command it then offers is tried once, and the
// result of that try is ignored.
void SweepControl::Pump() {
    if (!Running()) return;
    const auto command = sweep_->TakeCommand(Now());
    if (command && !Send(*command) && !sweep_->Done()) {
        // Profile editing holds the commands back: no point could settle.
        endText_ = CommandSuppressed;
        sweep_->Stop();
        if (const auto restore = sweep_->TakeCommand(Now())) Send(*restore);
    }
    if (sweep_->Done()) Finish();
}

// The point list is handed to the window only when its length changes, so frames that add no point
// cause no redraw.
void SweepControl::ShowProgress() {
    const std::vector<sweep::TSweepPoint>& points = sweep_->Points();
    if (points.size() != pointsShown_) {
        pointsShown_ = points.size();
        window_->ShowPoints(points);
    }
    const int total = sweep_->PointCount();
    // After the last point CurrentPoint can equal the total. With 5 points it is clamped to index
    // 4, which reads as point 5 of 5. A negative result, such as with no points at all, leaves the
    // text unchanged.
    const int current = std::min(sweep_->CurrentPoint(), total - 1);
    if (current < 0) return;
    const sweep::TSweepPlan& plan = sweep_->Plan();
    const int index = plan.frequencyIndices[static_cast<std::size_t>(current)];
    const QString text = QString::fromStdString(lexicons_.Dsweep.GetItem(Progress))
                             .arg(current + 1)
                             .arg(total)
                             .arg(FrequencyLabel(protocol::TableFrequencyHz(index, plan.model)));
    window_->ShowProgress(static_cast<int>(points.size()), total, text);
}

// The points and the total are copied out before the sweep is reset. RunningChanged(false) comes
// after the reset, so Running() is already false for listeners.
void SweepControl::Finish() {
    tick_->stop();
    const std::vector<sweep::TSweepPoint> points = sweep_->Points();
    const int total = sweep_->PointCount();
    sweep_.reset();
    emit RunningChanged(false);
    window_->ShowPoints(points);
    window_->SetRunning(false);
    const auto& d = lexicons_.Dsweep;
    QString text = QString::fromStdString(d.GetItem(endText_));
    // Only the Done text takes an argument, the number of points.
    if (endText_ == Done) text = text.arg(points.size());
    // This runs before ShowProgress, so the end text written there wins over any reason
    // SetStartAllowed puts on the status line. Endings other than Done and Stopped, such as a lost
    // link or suppressed commands, are also spoken through notes_.
    UpdateStartAllowed();
    window_->ShowProgress(static_cast<int>(points.size()), total, text);
    if (endText_ != Done && endText_ != Stopped) notes_.Say(text);
}

QString SweepControl::SaveFolder() const {
    if (!lastSaveFolder_.isEmpty()) return lastSaveFolder_;
    const QString exports = inputs_.exportFolder();
    return QDir(exports).exists() ? exports : QDir::homePath();
}

// In tests the chooser_ replaces the dialog. A non-empty path makes its folder the starting folder
// for the next save; a cancelled one keeps the old folder.
QString SweepControl::Choose(bool plot) {
    const QString path = chooser_ ? chooser_(plot) : AskPath(plot);
    if (!path.isEmpty()) lastSaveFolder_ = QFileInfo(path).absolutePath();
    return path;
}

// The dialog is modal (exec), so the lambda's references to the local dialog and the filters are
// valid for as long as it can be called.
QString SweepControl::AskPath(bool plot) {
    const auto& d = lexicons_.Dsweep;
    auto text = [&d](int item) { return QString::fromStdString(d.GetItem(item)); };
    QFileDialog dialog(window_);
    dialog.setObjectName(plot ? "SweepPlotDialog" : "SweepPointsDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(SaveFolder());
    // The order of the filters matters. The first one matches the initial default suffix (png or
    // csv), and choosing the second one switches the suffix to svg or xlsx. The filter is
    // recognised by comparing its text with filters.value(1).
    const QStringList filters = plot ? QStringList{text(PngFilter), text(SvgFilter)}
                                     : QStringList{text(CsvFilter), text(XlsxFilter)};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(plot ? "png" : "csv");
    connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, &filters, plot](const QString& f) {
            const bool second = f == filters.value(1);
            dialog.setDefaultSuffix(plot ? (second ? "svg" : "png") : (second ? "xlsx" : "csv"));
        });
    // A cancelled dialog, or one with no file selected, gives an empty path, which the callers
    // treat as cancelled.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

// The same line goes to the window's status line and to notes_.
void SweepControl::Tell(const QString& line) {
    window_->ShowStatus(line);
    notes_.Say(line);
}

// What is saved is the window's latest sweep, not a sweep in progress. The path's extension
// decides the format: .xlsx in any letter case gives a workbook, anything else gives CSV text.
void SweepControl::SavePoints() {
    const QString path = Choose(false);
    if (path.isEmpty()) return;
    const std::vector<sweep::TSweepPoint>& points = window_->LatestPoints();
    const auto& d = lexicons_.Dsweep;
    std::string error;
    bool written = false;
    if (path.endsWith(".xlsx", Qt::CaseInsensitive)) {
        std::vector<std::string> header;
        for (const QString& h : window_->TableHeader()) header.push_back(h.toStdString());
        const std::string yes = d.GetItem(Yes), no = d.GetItem(No);
        using exporter::TNumber;
        auto number = [](const std::optional<double>& v) -> exporter::TCell {
            if (v) return TNumber{*v};
            return exporter::TBlank{};
        };
        std::vector<exporter::TTableSheet> sheets{exporter::TTableSheet{
            d.GetItem(PointsTitle), header, static_cast<int>(points.size()),
            [&](int row, std::vector<exporter::TCell>& cells) {
                const sweep::TSweepPoint& p = points[static_cast<std::size_t>(row)];
                // At a frequency where no reading was used, the measured columns are left blank
                // instead of showing their stored values. The inductance, capacitance, D and Q
                // cells are optional and are blank whenever they are absent.
                const bool seen = p.readingsUsed > 0;
                auto measured = [seen](double v) -> std::optional<double> {
                    if (seen) return v;
                    return std::nullopt;
                };
                cells = {TNumber{double(p.frequencyHz)},
                         number(measured(p.Z)),
                         number(measured(p.thetaDeg)),
                         number(measured(p.Rs)),
                         number(measured(p.Xs)),
                         number(p.henry),
                         number(p.farad),
                         number(p.D),
                         number(p.Q),
                         number(measured(p.spread * 100)),
                         exporter::TText{p.settled ? yes : no}};
            }}};
        // The fit goes on a sheet of its own.
        if (const auto* outcome = window_->Fit()->LatestFit(); outcome && outcome->fit)
            sheets.push_back(FitSheet(*outcome->fit, lexicons_));
        // On failure the writer is given `error` to fill in; its text is appended to the status
        // line.
        written = exporter::WriteTablesWorkbook(path.toStdString(), sheets, error);
    } else {
        std::string text = sweep::CsvHeader();
        for (const sweep::TSweepPoint& p : points) text += sweep::CsvLine(p);
        // The fit follows the rows after an empty line, where readers of the
        // points stop.
        if (const auto* outcome = window_->Fit()->LatestFit(); outcome && outcome->fit)
            text += "\r\n" + fit::FitCsvBlock(*outcome->fit);
        // SaveWholeFile returns a failure text, and an empty result means the file was written.
        const auto failure = files::SaveWholeFile(path, QByteArray::fromStdString(text));
        written = !failure;
        if (failure) error = failure->toStdString();
    }
    Tell(written ? QString::fromStdString(d.GetItem(PointsWritten)) + path
                 : QString::fromStdString(d.GetItem(PointsNotWritten)) + path + ": " +
                       QString::fromStdString(error));
}

// The plots widget holds the charts and the fit read-out, so both end up in the picture. The SVG
// counts as written only when the painter both began and ended without failing. The PNG is a grab
// of the widget at its current size.
void SweepControl::SavePlot() {
    const QString path = Choose(true);
    if (path.isEmpty()) return;
    QWidget* plots = window_->Plots();
    bool written = false;
    if (IsPlotSvg(path)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(plots->size());
        svg.setViewBox(plots->rect());
        svg.setTitle(window_->windowTitle());
        QPainter painter;
        if (painter.begin(&svg)) {
            plots->render(&painter);
            written = painter.end();
        }
    } else {
        written = plots->grab().save(path, "PNG");
    }
    const auto& d = lexicons_.Dsweep;
    Tell(QString::fromStdString(d.GetItem(written ? PlotWritten : PlotNotWritten)) + path);
}
