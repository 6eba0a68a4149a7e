// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "i18n/lexicon.h"
#include "log/bins.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The sorting bench tool window: the bins with their live counts and shares,
// the last part's bin shown big, hands-free capture, and matched sets of the
// current log. It only shows and asks; its owner does the work.
class SortingWindow : public QWidget {
    Q_OBJECT

  public:
    SortingWindow(QWidget* mainWindow, const i18n::TLexicons& lexicons, bool demoParts);

    // Texts in the current language.
    void Retitle();

    void ShowBandsRefused(bool refused);
    void ShowCounts(const logcore::TBins& bins, const logcore::TBinCounts& counts);
    // The last logged part's bin, big and coloured; empty clears it.
    void ShowLastBin(const logcore::TBins& bins, std::optional<int> bin);

    void SetCapturing(bool capturing);
    void SetCaptureAllowed(bool allowed);
    void ShowCaptureStatus(const QString& text);
    void ShowMatch(const QString& text);

    QLineEdit* BandsBox() const { return bands_; }
    QTableWidget* CountsTable() const { return counts_; }
    QLabel* LastBin() const { return lastBin_; }
    QPushButton* CaptureButton() const { return capture_; }
    QSpinBox* SettleBox() const { return settle_; }
    QDoubleSpinBox* SpreadBox() const { return spread_; }
    QCheckBox* BeepBox() const { return beep_; }
    QLabel* CaptureStatus() const { return captureStatus_; }
    QLabel* BandsRefusedLine() const { return bandsRefused_; }
    QSpinBox* SetSizeBox() const { return setSize_; }
    QLineEdit* WithinBox() const { return within_; }
    QLineEdit* Within2Box() const { return within2_; }
    QPushButton* FindSetsButton() const { return findSets_; }
    QPlainTextEdit* MatchResult() const { return matchResult_; }
    QPushButton* TakeOffButton() const { return takeOff_; }
    QPushButton* PutOnButton() const { return putOn_; }

  signals:
    void BandsEntered(const QString& text);
    void CaptureClicked();
    void FindSetsClicked();
    void TakeOffClicked();
    void PutOnClicked();
    // The window is closed: capture must not go on out of sight.
    void Closed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QString Text(int item) const;
    // The controls' column as wide as its texts in the current language.
    void FitSide();

    const i18n::TLexicons& lexicons_;
    bool capturing_ = false;
    QWidget* side_;
    QLabel* bandsLabel_;
    QLineEdit* bands_;
    QLabel* bandsRefused_;
    QTableWidget* counts_;
    QLabel* lastBin_;
    QGroupBox* captureGroup_;
    QLabel* settleLabel_;
    QSpinBox* settle_;
    QLabel* spreadLabel_;
    QDoubleSpinBox* spread_;
    QCheckBox* beep_;
    QPushButton* capture_;
    QLabel* captureStatus_;
    QGroupBox* matchGroup_;
    QLabel* setSizeLabel_;
    QSpinBox* setSize_;
    QLabel* withinLabel_;
    QLineEdit* within_;
    QLabel* within2Label_;
    QLineEdit* within2_;
    QPushButton* findSets_;
    QPlainTextEdit* matchResult_;
    QGroupBox* demoGroup_ = nullptr;
    QPushButton* takeOff_ = nullptr;
    QPushButton* putOn_ = nullptr;
};
