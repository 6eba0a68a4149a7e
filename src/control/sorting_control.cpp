// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/sorting_control.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <cstdio>

#include "control/lang_client.h"
#include "control/reference_editor.h"
#include "control/sorting_window.h"
#include "control/tool_places.h"
#include "display/screen_state.h"
#include "files/whole_file.h"
#include "log/log_row.h"
#include "log/tolerance.h"
#include "settings/sorting_choices.h"
#include "window/program_state.h"
#include "window/widget_factory.h"

namespace {

using namespace i18n::bintext;

}  // namespace

// The five references are kept, not copied, so the lexicons, program state, screen, reference
// editor and tool places must outlive this object. The beeper starts as the application beep until
// SetBeeper replaces it.
SortingControl::SortingControl(const i18n::TLexicons& lexicons, const TProgramState& state,
                               const display::TScreenState& screen,
                               const ReferenceEditor& reference, ToolPlaces& places, Inputs inputs,
                               QString choicesFile, TDemoParts demoParts, QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      state_(state),
      screen_(screen),
      reference_(reference),
      places_(places),
      inputs_(std::move(inputs)),
      choicesFile_(std::move(choicesFile)),
      demoParts_(std::move(demoParts)),
      beeper_([] { QApplication::beep(); }) {}

// Must run before BSortClick or ApplyTexts, which both use BSort. The F9 action is added to the
// button's top-level window with a window context, so F9 works from any widget in that window.
QPushButton* SortingControl::BuildButton(QWidget* parent) {
    BSort = widgets::Button(parent, "BSort", "", 76, 29);
    TLangManClient::MarkNotTranslatable(BSort);  // its text is a lexicon item
    QWidget* window = parent->window();
    shortcut_ = new QAction(window);
    shortcut_->setObjectName("ActionSorting");
    shortcut_->setShortcut(QKeySequence(Qt::Key_F9));
    shortcut_->setShortcutContext(Qt::WindowShortcut);
    window->addAction(shortcut_);
    // While capture runs, F9 only shows and raises the window. Closing it would emit Closed and
    // stop the capture.
    connect(shortcut_, &QAction::triggered, this, [this] {
        if (window_ && window_->isVisible() && !capturing_)
            window_->close();
        else
            BSortClick();
    });
    connect(BSort, &QPushButton::clicked, this, [this] { BSortClick(); });
    ApplyTexts();
    return BSort;
}

// The window is built lazily on the first open, and its signals are wired only then. Later opens
// just refresh whether capture is allowed, then show and raise it.
void SortingControl::BSortClick() {
    if (!window_) {
        QWidget* mainWindow = BSort->window();
        window_ = new SortingWindow(mainWindow, lexicons_, static_cast<bool>(demoParts_));
        places_.Open(*window_, "sorting");
        connect(window_, &SortingWindow::BandsEntered, this, &SortingControl::EnterBands);
        connect(window_, &SortingWindow::CaptureClicked, this, &SortingControl::ToggleCapture);
        connect(window_, &SortingWindow::FindSetsClicked, this, &SortingControl::FindSets);
        connect(window_, &SortingWindow::TakeOffClicked, this, [this] { demoParts_(false); });
        connect(window_, &SortingWindow::PutOnClicked, this, [this] { demoParts_(true); });
        connect(window_->BeepBox(), &QCheckBox::toggled, this, [this] { SaveChoices(); });
        connect(window_, &SortingWindow::Closed, this, &SortingControl::StopCapture);
        // The window must exist here because RestoreChoices writes into its boxes. Restoring comes
        // before ShowCounts so that restored bands are shown at once.
        RestoreChoices();
        ShowCounts();
    }
    UpdateCaptureAllowed();
    window_->show();
    window_->raise();
}

void SortingControl::ApplyTexts() {
    const auto& d = lexicons_.Dbins;
    BSort->setText(QString::fromStdString(d.GetItem(ButtonCaption)));
    BSort->setToolTip(QString::fromStdString(d.GetItem(ButtonTip)));
    if (!window_) return;
    window_->Retitle();
    ShowCounts();
    // Setting -1 makes the comparison in UpdateCaptureAllowed fail, so the refusal is written
    // again in the new language (unless capture runs).
    refusalShown_ = -1;  // shown again in the new language
    UpdateCaptureAllowed();
}

// Blank text means no bands, and rows then get no bin. Text that fails to parse shows the refusal
// and changes nothing. Accepted text is always saved, but counts are reset only when the bands
// really differ, so entering the same list again keeps them.
void SortingControl::EnterBands(const QString& text) {
    std::optional<logcore::TBins> bins;
    if (text.trimmed().isEmpty()) {
        bins.emplace();  // no bins: rows are logged without one
    } else {
        std::string why;
        bins = logcore::ParseBins(text.toStdString(), why);
    }
    window_->ShowBandsRefused(!bins);
    // A refused list keeps the bins in use.
    if (!bins) return;
    SaveChoices();
    if (bins->bands == bins_.bands) return;
    bins_ = std::move(*bins);
    // Counts under other bands cannot be carried over.
    const bool restarted = counts_.Sorted() + counts_.unsorted > 0;
    counts_ = {};
    lastBin_.reset();
    ShowCounts();
    if (restarted)
        window_->ShowCaptureStatus(
            QString::fromStdString(lexicons_.Dbins.GetItem(CountsRestarted)));
}

std::optional<int> SortingControl::BinOfShownReading() const {
    if (bins_.Empty()) return std::nullopt;
    return logcore::BinOfReading(bins_, reference_.Input(),
                                 logcore::MeasuredFrom(screen_.State(), screen_.Settings()));
}

// Parts are numbered from 1 in log order, and a row without a primary value is kept as NaN.
// partInfo_ grows alongside parts_, so the same index refers to the same row in both. Bins are
// counted only while bands are set.
void SortingControl::RowAppended(const logcore::TJournalRow& row) {
    parts_.push_back(
        {static_cast<long>(parts_.size()) + 1, row.primary.value_or(std::nan("")), row.secondary});
    // The row was built from the settings the screen shows now.
    const protocol::TMeterSettings& shown = screen_.Settings();
    partInfo_.push_back({row.position, row.name, shown.PrimIndex(), shown.SecIndex()});
    if (!bins_.Empty()) {
        counts_.Add(row.bin);
        lastBin_ = row.bin;
    }
    ShowCounts();
    // capturedRow_ is set only around logShownReading in FrameAccepted, so rows logged by hand
    // never beep.
    if (capturedRow_ && window_ && window_->BeepBox()->isChecked()) beeper_();
}

// The capture's part tracking is reset, but capturing_ is left as it is, so a running capture goes
// on with the new log.
void SortingControl::LogEmptied() {
    parts_.clear();
    partInfo_.clear();
    counts_ = {};
    lastBin_.reset();
    capture_.Reset();
    ShowCounts();
}

void SortingControl::ShowCounts() {
    if (!window_) return;
    window_->ShowCounts(bins_, counts_);
    window_->ShowLastBin(bins_, lastBin_);
}

// The first matching reason wins. For example, with both a recording and a sweep running, the
// refusal is RunGoing.
std::optional<int> SortingControl::CaptureRefusal() const {
    if (inputs_.recordingRunning()) return RunGoing;
    if (inputs_.sweepRunning()) return SweepGoing;
    if (!inputs_.singlePartMode()) return MultiMode;
    if (!state_.MeterConnected || screen_.VisiblePanel() != display::TPanel::Rlcd) return NotReady;
    return std::nullopt;
}

void SortingControl::UpdateCaptureAllowed() {
    if (!window_) return;
    const std::optional<int> refusal = CaptureRefusal();
    window_->SetCaptureAllowed(!refusal);
    // The status line changes with the reason only, so a note stays until then.
    if (capturing_ || refusal == refusalShown_) return;
    refusalShown_ = refusal;
    window_->ShowCaptureStatus(refusal ? QString::fromStdString(lexicons_.Dbins.GetItem(*refusal))
                                       : QString());
}

// A second press stops the capture. A refused start only refreshes the button and the status line.
void SortingControl::ToggleCapture() {
    if (capturing_) {
        StopCapture();
        return;
    }
    if (CaptureRefusal()) {
        UpdateCaptureAllowed();
        return;
    }
    // A new TCapture is built on each start from the settle report count and the spread percent,
    // so nothing carries over from an earlier run.
    capture_ = logcore::TCapture({window_->SettleBox()->value(), window_->SpreadBox()->value()});
    capturing_ = true;
    SaveChoices();
    window_->SetCapturing(true);
    window_->ShowCaptureStatus(QString::fromStdString(lexicons_.Dbins.GetItem(PutPart)));
    emit CaptureRunningChanged(true);
}

// Does nothing unless capturing, so repeated calls from Closed, LinkLost or F9 are harmless.
// Recording the shown reason keeps UpdateCaptureAllowed from overwriting the Stopped note until
// the reason changes.
void SortingControl::StopCapture() {
    if (!capturing_) return;
    capturing_ = false;
    emit CaptureRunningChanged(false);
    if (!window_) return;
    window_->SetCapturing(false);
    const std::optional<int> refusal = CaptureRefusal();
    refusalShown_ = refusal;
    window_->SetCaptureAllowed(!refusal);
    window_->ShowCaptureStatus(
        QString::fromStdString(lexicons_.Dbins.GetItem(refusal.value_or(CaptureStopped))));
}

// When capture is not running, each frame only re-evaluates whether it could start. A frame
// without checked RLC readings is not fed to capture. Feed returning true logs one row. If a part
// was held before this frame and is held no longer, the status line asks for the next part.
void SortingControl::FrameAccepted(bool rlcChecked) {
    if (!capturing_) {
        UpdateCaptureAllowed();
        return;
    }
    if (CaptureRefusal()) {
        StopCapture();  // and says why
        return;
    }
    if (!rlcChecked) return;
    const protocol::TMeterState& st = screen_.State();
    const bool hadPart = capture_.Taken().has_value();
    if (capture_.Feed({st.Rs, st.Xs, logcore::ShownSiValues(st, screen_.Settings()).primary})) {
        capturedRow_ = true;
        inputs_.logShownReading();
        capturedRow_ = false;
        window_->ShowCaptureStatus(QString::fromStdString(lexicons_.Dbins.GetItem(PartTaken)));
    } else if (hadPart && !capture_.Taken()) {
        window_->ShowCaptureStatus(QString::fromStdString(lexicons_.Dbins.GetItem(PutPart)));
    }
}

void SortingControl::LinkLost() {
    StopCapture();
}

// Set matching needs at least one logged part and a bound that parses. The second bound is
// optional, but if it is typed it must parse too. Choices are saved only after both bounds are
// accepted.
void SortingControl::FindSets() {
    const auto& d = lexicons_.Dbins;
    if (parts_.empty()) {
        window_->ShowMatch(QString::fromStdString(d.GetItem(NoRows)));
        return;
    }
    // A bound as typed: "0,5 %" with the decimal comma is as good as "0.5%".
    auto bound = [](QString typed) {
        typed.remove(' ');
        typed.replace(',', '.');
        std::string why;
        return logcore::ParseWithin(typed.toStdString(), why);
    };
    const std::optional<double> within = bound(window_->WithinBox()->text());
    const QString second = window_->Within2Box()->text().trimmed();
    const std::optional<double> within2 = second.isEmpty() ? std::nullopt : bound(second);
    if (!within || (!second.isEmpty() && !within2)) {
        window_->ShowMatch(QString::fromStdString(d.GetItem(WithinRefused)));
        return;
    }
    SaveChoices();
    const logcore::TMatchResult result =
        logcore::MatchSets(parts_, {window_->SetSizeBox()->value(), *within, within2});
    // Values as the grid shows them: units and the window's separators.
    const QLocale locale;
    // Uses the default QLocale, so set values use the same separators as the rest of the window.
    const display::TSeparators separators{locale.decimalPoint().toStdString(),
                                          locale.groupSeparator().toStdString()};
    window_->ShowMatch(QString::fromStdString(
        logcore::MatchSetsText(result, parts_, partInfo_, lexicons_, separators)));
}

// Boxes the file does not mention keep the window's own defaults. The beep box's toggled signal is
// blocked so that SaveChoices does not rewrite the file halfway through the restore. Saved bands
// go through EnterBands, so a refused saved list shows the refusal.
void SortingControl::RestoreChoices() {
    const std::optional<std::string> text = files::ReadSmallFile(choicesFile_);
    if (!text) return;  // none yet: the defaults
    const settings::TSortingChoices c = settings::ReadSortingChoices(*text);
    window_->SettleBox()->setValue(c.settle);
    window_->SpreadBox()->setValue(c.spread);
    {
        const QSignalBlocker quiet(window_->BeepBox());
        window_->BeepBox()->setChecked(c.beep);
    }
    window_->SetSizeBox()->setValue(c.setSize);
    window_->WithinBox()->setText(QString::fromStdString(c.within));
    window_->Within2Box()->setText(QString::fromStdString(c.within2));
    window_->BandsBox()->setText(QString::fromStdString(c.bins));
    if (!c.bins.empty()) EnterBands(window_->BandsBox()->text());
}

// Skipped before the window exists or with no file name. A failed save is only reported on stderr,
// and the window keeps working.
void SortingControl::SaveChoices() const {
    if (!window_ || choicesFile_.isEmpty()) return;
    settings::TSortingChoices c;
    c.bins = window_->BandsBox()->text().toStdString();
    c.settle = window_->SettleBox()->value();
    c.spread = window_->SpreadBox()->value();
    c.beep = window_->BeepBox()->isChecked();
    c.setSize = window_->SetSizeBox()->value();
    c.within = window_->WithinBox()->text().toStdString();
    c.within2 = window_->Within2Box()->text().toStdString();
    if (const auto failure = files::SaveWholeFile(
            choicesFile_, QByteArray::fromStdString(settings::WriteSortingChoices(c))))
        std::fprintf(stderr, "rlc-logger: the sorting window's choices are not kept: %s\n",
                     qPrintable(*failure));
}
