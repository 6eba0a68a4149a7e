// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/sorting_window.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "control/lang_client.h"
#include "window/status_line.h"

namespace {

using namespace i18n::bintext;

// Read from a metre away at the bench.
constexpr int kCountsPixels = 22;
// Also fixes the last-bin label's minimum height at 56 * 3 / 2 = 84 pixels.
constexpr int kLastBinPixels = 56;
// The controls' column at its narrowest; wider where its texts need it.
constexpr int kSideWidth = 320;
// Room for the longest refusal and capture line, at the column's width.
constexpr int kRefusalLines = 5;
constexpr int kCaptureLines = 3;

// A pixel size, not a point size, so the text has the same height on screens of any resolution.
QFont PixelFont(const QFont& base, int pixels, bool bold) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Green for the tightest band, amber for the wider ones, red for out.
QString BinColour(int bin) {
    // Bin 1 is green and bins 2 to kMaxBins are amber. kBinSecondaryOut has its own shade, and
    // every other number, kBinOut among them, falls through to red.
    if (bin == 1) return "#2e7d32";
    if (bin >= 2 && bin <= logcore::kMaxBins) return "#b28704";
    if (bin == logcore::kBinSecondaryOut) return "#d84315";
    return "#c62828";
}

}  // namespace

// A tool window over the main window that does not take the focus when shown. The left column
// holds bands, capture, matching and, only with demoParts, the demo buttons; the right column
// holds the last bin, the counts and the set result. Its texts are filled by Retitle, and it
// starts with an empty counts table.
SortingWindow::SortingWindow(QWidget* mainWindow, const i18n::TLexicons& lexicons, bool demoParts)
    : QWidget(mainWindow, Qt::Tool), lexicons_(lexicons) {
    setObjectName("SortingWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(1000, 640);

    side_ = new QWidget(this);
    bandsLabel_ = new QLabel(side_);
    bands_ = new QLineEdit(side_);
    bands_->setObjectName("SortingBands");
    bandsLabel_->setBuddy(bands_);
    bandsRefused_ = new QLabel(side_);
    bandsRefused_->setObjectName("SortingBandsRefused");
    bandsRefused_->setStyleSheet("color: #c62828;");
    widgets::MakeStatusLine(bandsRefused_, kRefusalLines);
    // Stays hidden until ShowBandsRefused(true).
    bandsRefused_->hide();

    captureGroup_ = new QGroupBox(side_);
    settleLabel_ = new QLabel(captureGroup_);
    settle_ = new QSpinBox(captureGroup_);
    settle_->setObjectName("SortingSettle");
    // Settle reports run from 2 to 50, default 3.
    settle_->setRange(2, 50);
    settle_->setValue(3);
    spreadLabel_ = new QLabel(captureGroup_);
    spread_ = new QDoubleSpinBox(captureGroup_);
    spread_->setObjectName("SortingSpread");
    spread_->setDecimals(2);
    // Spread runs from 0.01 to 20 percent in steps of 0.1, default 0.5.
    spread_->setRange(0.01, 20);
    spread_->setSingleStep(0.1);
    spread_->setValue(0.5);
    beep_ = new QCheckBox(captureGroup_);
    beep_->setObjectName("SortingBeep");
    capture_ = new QPushButton(captureGroup_);
    capture_->setObjectName("SortingCapture");
    // Stays disabled until SetCaptureAllowed enables it.
    capture_->setEnabled(false);
    captureStatus_ = new QLabel(captureGroup_);
    captureStatus_->setObjectName("SortingCaptureStatus");
    widgets::MakeStatusLine(captureStatus_, kCaptureLines);
    auto* captureForm = new QFormLayout(captureGroup_);
    captureForm->addRow(settleLabel_, settle_);
    captureForm->addRow(spreadLabel_, spread_);
    captureForm->addRow(beep_);
    captureForm->addRow(capture_);
    captureForm->addRow(captureStatus_);

    matchGroup_ = new QGroupBox(side_);
    setSizeLabel_ = new QLabel(matchGroup_);
    setSize_ = new QSpinBox(matchGroup_);
    setSize_->setObjectName("SortingSetSize");
    // A set holds at least 2 parts.
    setSize_->setRange(2, 1000);
    withinLabel_ = new QLabel(matchGroup_);
    within_ = new QLineEdit("1", matchGroup_);
    within_->setObjectName("SortingWithin");
    within2Label_ = new QLabel(matchGroup_);
    within2Label_->setWordWrap(true);
    within2_ = new QLineEdit(matchGroup_);
    within2_->setObjectName("SortingWithin2");
    findSets_ = new QPushButton(matchGroup_);
    findSets_->setObjectName("SortingFindSets");
    auto* matchForm = new QFormLayout(matchGroup_);
    matchForm->addRow(setSizeLabel_, setSize_);
    matchForm->addRow(withinLabel_, within_);
    matchForm->addRow(within2Label_, within2_);
    matchForm->addRow(findSets_);

    auto* side = new QVBoxLayout(side_);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(bandsLabel_);
    side->addWidget(bands_);
    side->addWidget(bandsRefused_);
    side->addWidget(captureGroup_);
    side->addWidget(matchGroup_);
    if (demoParts) {
        demoGroup_ = new QGroupBox(side_);
        takeOff_ = new QPushButton(demoGroup_);
        takeOff_->setObjectName("SortingDemoTakeOff");
        putOn_ = new QPushButton(demoGroup_);
        putOn_->setObjectName("SortingDemoPutOn");
        auto* demo = new QHBoxLayout(demoGroup_);
        demo->addWidget(takeOff_);
        demo->addWidget(putOn_);
        side->addWidget(demoGroup_);
        connect(takeOff_, &QPushButton::clicked, this, &SortingWindow::TakeOffClicked);
        connect(putOn_, &QPushButton::clicked, this, &SortingWindow::PutOnClicked);
    }
    side->addStretch(1);

    lastBin_ = new QLabel(this);
    lastBin_->setObjectName("SortingLastBin");
    lastBin_->setAlignment(Qt::AlignCenter);
    lastBin_->setFont(PixelFont(font(), kLastBinPixels, true));
    lastBin_->setMinimumHeight(kLastBinPixels * 3 / 2);
    counts_ = new QTableWidget(0, 4, this);
    counts_->setObjectName("SortingCounts");
    counts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    counts_->setSelectionMode(QAbstractItemView::NoSelection);
    counts_->setFocusPolicy(Qt::NoFocus);
    counts_->verticalHeader()->hide();
    counts_->setFont(PixelFont(font(), kCountsPixels, false));
    // Rows are 22 * 3 / 2 = 33 pixels high, so the enlarged digits fit.
    counts_->verticalHeader()->setDefaultSectionSize(kCountsPixels * 3 / 2);
    counts_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The band's words in full; the numbers take the room left.
    counts_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    matchResult_ = new QPlainTextEdit(this);
    matchResult_->setObjectName("SortingMatchResult");
    matchResult_->setReadOnly(true);
    auto* right = new QVBoxLayout;
    right->addWidget(lastBin_);
    right->addWidget(counts_, 3);
    right->addWidget(matchResult_, 2);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(side_);
    layout->addLayout(right, 1);

    // editingFinished fires on Return and on losing the focus, so leaving the box also submits the
    // bands.
    connect(bands_, &QLineEdit::editingFinished, this,
            [this] { emit BandsEntered(bands_->text()); });
    connect(capture_, &QPushButton::clicked, this, &SortingWindow::CaptureClicked);
    connect(findSets_, &QPushButton::clicked, this, &SortingWindow::FindSetsClicked);
    // Return in a bound box finds the sets, as the button does.
    for (QLineEdit* e : {within_, within2_})
        connect(e, &QLineEdit::returnPressed, this, &SortingWindow::FindSetsClicked);

    // Every text here comes from the bins lexicon, not from the language's
    // control texts.
    TLangManClient::MarkNotTranslatable(this);
    // Every child exists by now, including the optional demo group, so each one is marked.
    for (QObject* o : findChildren<QObject*>()) TLangManClient::MarkNotTranslatable(o);
    Retitle();
    ShowCounts({}, {});
}

QString SortingWindow::Text(int item) const {
    return QString::fromStdString(lexicons_.Dbins.GetItem(item));
}

// The capture button's text follows capturing_. FitSide runs last because texts in a new language
// change the widths needed.
void SortingWindow::Retitle() {
    setWindowTitle(Text(WindowTitle));
    bandsLabel_->setText(Text(Bands));
    bands_->setPlaceholderText(Text(BandsHint));
    bandsRefused_->setText(Text(BandsRefused));
    counts_->setHorizontalHeaderLabels(
        {Text(ColBin), Text(ColBand), Text(ColCount), Text(ColShare)});
    captureGroup_->setTitle(Text(Capture));
    settleLabel_->setText(Text(SettleReports));
    spreadLabel_->setText(Text(SpreadPercent));
    beep_->setText(Text(Beep));
    capture_->setText(Text(capturing_ ? StopCapture : StartCapture));
    matchGroup_->setTitle(Text(MatchTitle));
    setSizeLabel_->setText(Text(SetSize));
    withinLabel_->setText(Text(MatchWithin));
    within2Label_->setText(Text(MatchWithin2));
    findSets_->setText(Text(FindSets));
    if (demoGroup_) {
        demoGroup_->setTitle(Text(DemoTitle));
        takeOff_->setText(Text(DemoTakeOff));
        putOn_->setText(Text(DemoPutOn));
    }
    FitSide();
}

// The width is the larger of 320 and each group's minimum hint. The demo group is skipped when it
// is null.
void SortingWindow::FitSide() {
    int width = kSideWidth;
    for (const QWidget* w :
         std::initializer_list<const QWidget*>{bandsLabel_, captureGroup_, matchGroup_, demoGroup_})
        if (w) width = std::max(width, w->minimumSizeHint().width());
    side_->setFixedWidth(width);
}

void SortingWindow::ShowBandsRefused(bool refused) {
    bandsRefused_->setVisible(refused);
}

// Each band gives one row, numbered from 1. With bands set, Out and SecondaryOut rows follow, and
// an Unsorted row is added only when that count is above 0. Its bin of -1 leaves its number and
// share blank. Without bands the table is empty. Existing cells are reused. For example, two bands
// and no unsorted rows give 4 rows, and a share of 0.125 shows as 12.5 % in the locale's format.
void SortingWindow::ShowCounts(const logcore::TBins& bins, const logcore::TBinCounts& counts) {
    struct TLine {
        int bin;
        QString band;
        long count;
    };
    std::vector<TLine> lines;
    for (std::size_t i = 0; i < bins.bands.size(); ++i) {
        const int bin = static_cast<int>(i) + 1;
        lines.push_back({bin, QString::fromStdString(logcore::BandText(bins.bands[i])),
                         counts.byBin[static_cast<std::size_t>(bin)]});
    }
    if (!bins.Empty()) {
        lines.push_back({logcore::kBinOut, Text(Out), counts.byBin[logcore::kBinOut]});
        lines.push_back({logcore::kBinSecondaryOut, Text(SecondaryOut),
                         counts.byBin[logcore::kBinSecondaryOut]});
        if (counts.unsorted > 0) lines.push_back({-1, Text(Unsorted), counts.unsorted});
    }
    counts_->setRowCount(static_cast<int>(lines.size()));
    const QLocale locale;
    for (int r = 0; r < counts_->rowCount(); ++r) {
        const TLine& l = lines[static_cast<std::size_t>(r)];
        const std::optional<double> share = l.bin >= 0 ? counts.Share(l.bin) : std::nullopt;
        const QString cells[] = {l.bin >= 0 ? QString::number(l.bin) : QString(), l.band,
                                 QString::number(l.count),
                                 share ? locale.toString(*share * 100, 'f', 1) + " %" : QString()};
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem* item = counts_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                counts_->setItem(r, c, item);
            }
            item->setText(cells[c]);
            item->setTextAlignment(c >= 2 ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}

// No bin clears both the text and the colour. A bin from 1 to the band count shows its number and
// band, for example "2   " followed by the band text. Any other bin shows the SecondaryOut or Out
// text.
void SortingWindow::ShowLastBin(const logcore::TBins& bins, std::optional<int> bin) {
    if (!bin) {
        lastBin_->clear();
        lastBin_->setStyleSheet(QString());
        return;
    }
    QString text;
    if (*bin >= 1 && *bin <= static_cast<int>(bins.bands.size()))
        text = QString::number(*bin) + "   " +
               QString::fromStdString(
                   logcore::BandText(bins.bands[static_cast<std::size_t>(*bin - 1)]));
    else
        text = Text(*bin == logcore::kBinSecondaryOut ? SecondaryOut : Out);
    lastBin_->setText(text);
    lastBin_->setStyleSheet("color: white; border-radius: 6px; background: " + BinColour(*bin) +
                            ";");
}

// The settle, spread and bands boxes are disabled while capturing.
void SortingWindow::SetCapturing(bool capturing) {
    capturing_ = capturing;
    capture_->setText(Text(capturing ? StopCapture : StartCapture));
    // The way capture logs cannot change under it.
    for (QWidget* w : std::initializer_list<QWidget*>{settle_, spread_, bands_})
        w->setEnabled(!capturing);
}

// Kept enabled while capturing, so capture can still be stopped after a refusal appears.
void SortingWindow::SetCaptureAllowed(bool allowed) {
    capture_->setEnabled(allowed || capturing_);
}

void SortingWindow::ShowCaptureStatus(const QString& text) {
    captureStatus_->setText(text);
}

void SortingWindow::ShowMatch(const QString& text) {
    matchResult_->setPlainText(text);
}

// Closed is emitted before the window hides, and SortingControl stops any capture on it.
void SortingWindow::closeEvent(QCloseEvent* event) {
    emit Closed();
    QWidget::closeEvent(event);
}

// Escape closes only when not capturing; otherwise the key goes to QWidget.
void SortingWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !capturing_) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
