// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "log/tolerance.h"
#include "protocol/settings.h"
#include "protocol/state.h"

namespace profiles {
struct TEditorState;
struct TLoadedEntry;
}  // namespace profiles

class QComboBox;
class QEvent;
class QLineEdit;
class QFrame;
class QWidget;

// The reference values and tolerances the readings are sorted against: the
// editor's text filters, which unit list shows, and the check of each shown
// reading. The deviations of the last check live here.
class ReferenceEditor : public QObject {
    Q_OBJECT

  public:
    explicit ReferenceEditor(QObject* parent);
    // Builds the primary row into `primary` and the secondary row into
    // `secondary`; a confirmed primary tolerance moves the focus on to
    // `afterPrimary`.
    void BuildRows(QFrame* primary, QFrame* secondary, QWidget* afterPrimary);

    // Text filters of the value and tolerance boxes, run on each change. A
    // unit prefix typed into a value chooses the unit beside it.
    void E2Change();
    void E11Change();
    void CBox5Change();
    void CBox51Change();
    // A tolerance chosen from the list or confirmed (Enter, Tab): the focus
    // moves on; typing alone leaves it in the box.
    void CBox5Confirmed();
    void CBox51Confirmed();
    // The unit list of the chosen parameter.
    // The rows as a profile entry keeps them: FillEntry writes them into the
    // editor's state, ShowEntry puts a loaded entry's on the rows (the
    // primary unit box is chosen with ShowPrimaryUnitBox).
    void FillEntry(profiles::TEditorState& editor) const;
    void ShowEntry(const profiles::TLoadedEntry& entry);
    // The primary reference: `value` of `parameter` (ohms, henries or farads)
    // in the largest unit that leaves at least 1, with `tolerance`.
    void SetPrimaryReference(int parameter, double value, const QString& tolerance);
    // Item 0 of each tolerance list ("off") in the language shown.
    std::string PrimaryOffText() const;
    std::string SecondaryOffText() const;

    void ShowPrimaryUnitBox();
    void ShowSecondaryUnitBox();

    // The editor as the check reads it.
    logcore::TReferenceInput Input() const;
    bool PrimaryOn() const;
    bool SecondaryOn() const;

    // Checks one reading and keeps its deviations (logcore::TDeviations).
    // Returns the verdict.
    std::int32_t CheckTolerance(const protocol::TMeterState& state,
                                const protocol::TMeterSettings& settings);
    std::optional<double> PrimaryDeviation() const { return deviations_.primary; }
    std::optional<double> SecondaryDeviation() const { return deviations_.secondary; }

    // Lists the tolerance items with the locale's decimal separator; the off
    // entry is each box's item 0 in the current language.
    void FillToleranceLists();

    // Before the window goes: the boxes losing the focus as they are taken
    // down confirm nothing.
    void StopWatching();

  signals:
    // A value, a tolerance or a parameter changed, by the user or the program.
    void Edited();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A value box and the unit list beside it (null: a value without a unit).
    void NormalizeNumber(QLineEdit* edit, QComboBox* unitBox, std::span<const int> exponents);
    void NormalizeTolerance(QComboBox* box);
    void MoveFocusOn(QComboBox* box, QWidget* next);
    // A confirmed tolerance without a number goes back to the last one that
    // had one; a good one becomes that last one.
    void KeepUsableTolerance(QComboBox* box);
    bool HoldsLimit(const QComboBox* box) const;
    // What the check reads from a tolerance box: its text, or while a text
    // without a number is being typed, the tolerance confirmed before it.
    QString ToleranceInUse(const QComboBox* box) const;
    QComboBox* ToleranceBoxOf(QObject* watched) const;
    std::string Separator() const { return separator_; }

  public:
    // Primary: parameter, tolerance, value, and the unit list of R, L or C.
    QComboBox *CBox2 = nullptr, *CBox5 = nullptr;
    QLineEdit* E2 = nullptr;
    QComboBox *CBox1 = nullptr, *CBox3 = nullptr, *CBox4 = nullptr;
    // Secondary: parameter, tolerance, value, unit.
    QComboBox *CBox11 = nullptr, *CBox51 = nullptr;
    QLineEdit* E11 = nullptr;
    QComboBox* CBox31 = nullptr;

  private:
    QWidget* afterPrimary_ = nullptr;
    std::string separator_;  // the locale's decimal separator
    logcore::TDeviations deviations_;
    // The value box whose last edit was a Cyrillic "м", and its number then:
    // a "к" typed next makes it "мк".
    QLineEdit* milliBox_ = nullptr;
    QString milliNumber_;
    QHash<const QComboBox*, QString> lastTolerance_;
};
