// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/reference_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <array>

#include "log/value_prefix.h"
#include "profiles/profile_editor.h"
#include "window/widget_factory.h"

namespace {

// Every text handed to the logcore routines passes through here as UTF-8.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Caret positions count code points in the core and UTF-16 units in Qt.
int CodePointsBefore(const QString& text, int utf16) {
    // Example: for "a😀b" with a UTF-16 caret of 3, just after the emoji's two units, this gives 2
    // code points.
    return static_cast<int>(text.left(utf16).toUcs4().size());
}
// The reverse of CodePointsBefore, with the count clamped to the text. For "a😀b", 2 code points
// give 3 units and 9 give all 4.
int Utf16Before(const QString& text, int codePoints) {
    const QList<uint> ucs4 = text.toUcs4();
    codePoints = std::clamp(codePoints, 0, static_cast<int>(ucs4.size()));
    return static_cast<int>(
        QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), codePoints).size());
}

// Item 0 is the off entry. Everywhere below, box->itemText(0) is read as the off text, and
// FillToleranceLists passes it on when it rebuilds the list.
const QStringList kToleranceItems = {"выкл.", "0,2%", "0,3%", "0,5%", "1%", "2%",
                                     "3%",    "5%",   "10%",  "20%",  ">",  "<"};
const QStringList kOhmUnits = {"Ом", "кОм", "МОм"};

QLineEdit* ValueEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit("10000", parent);
    e->setObjectName(name);
    // The maximum length is also handed to NormalizePrefixedNumber as its limit, so normalized
    // text stays within the box.
    e->setMaxLength(7);
    e->setFixedWidth(56);  // seven digits
    return e;
}

QComboBox* ToleranceCombo(QWidget* parent, const char* name) {
    QComboBox* c = widgets::Combo(parent, name, kToleranceItems, true);
    c->setMaxVisibleItems(16);
    c->setCurrentText("выкл.");
    // Typed tolerances are filtered as they are typed; nothing is completed or
    // added to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    return c;
}

}  // namespace

// The separator is the locale's decimal point, read once at construction. All number and tolerance
// normalizing uses it.
ReferenceEditor::ReferenceEditor(QObject* parent)
    : QObject(parent), separator_(Utf8(QLocale().decimalPoint())) {}

// Must run before any other member, since all of them use these widgets. afterPrimary is where the
// focus goes after the primary tolerance is confirmed.
void ReferenceEditor::BuildRows(QFrame* primary, QFrame* secondary, QWidget* afterPrimary) {
    afterPrimary_ = afterPrimary;
    auto* primaryRow = widgets::Row(primary, {}, 2);
    CBox2 = widgets::Combo(primary, "CBox2", {"R", "L", "C"}, false);
    CBox5 = ToleranceCombo(primary, "CBox5");
    E2 = ValueEdit(primary, "E2");
    CBox1 = widgets::Combo(primary, "CBox1", kOhmUnits, false);
    CBox3 = widgets::Combo(primary, "CBox3", {"мкГн", "мГн", "Гн"}, false);
    CBox4 = widgets::Combo(primary, "CBox4", {"рФ", "нФ", "мкФ"}, false);
    // Only the unit list of the chosen parameter shows; CBox2 starts at R, so CBox1 is the one
    // left visible.
    CBox3->hide();
    CBox4->hide();
    widgets::AddAll(primaryRow, {CBox2, CBox5, E2, CBox1, CBox3, CBox4});

    auto* secondaryRow = widgets::Row(secondary, {}, 2);
    CBox11 = widgets::Combo(secondary, "CBox11", {"R", "Q", "D"}, false);
    CBox51 = ToleranceCombo(secondary, "CBox51");
    E11 = ValueEdit(secondary, "E11");
    CBox31 = widgets::Combo(secondary, "CBox31", kOhmUnits, false);
    widgets::AddAll(secondaryRow, {CBox11, CBox51, E11, CBox31});

    // The unit lists take turns in one place: all as wide as the widest, so a
    // switch of parameter never squeezes its row.
    int unitWidth = 0;
    for (QComboBox* unit : {CBox1, CBox3, CBox4, CBox31})
        unitWidth = std::max(unitWidth, unit->minimumSizeHint().width());
    // Example: hint widths of 40, 52, 48 and 40 give all four lists a minimum of 52.
    for (QComboBox* unit : {CBox1, CBox3, CBox4, CBox31}) unit->setMinimumWidth(unitWidth);

    // The lists are rebuilt before any signal below is connected, so the refill triggers none of
    // the handlers.
    FillToleranceLists();
    // Only what the user does runs the filters and focus moves; the program's
    // own changes (a profile entry loading) are already clean.
    connect(E2, &QLineEdit::textEdited, this, &ReferenceEditor::E2Change);
    connect(E11, &QLineEdit::textEdited, this, &ReferenceEditor::E11Change);
    connect(CBox5->lineEdit(), &QLineEdit::textEdited, this, &ReferenceEditor::CBox5Change);
    connect(CBox5, &QComboBox::activated, this, &ReferenceEditor::CBox5Confirmed);
    connect(CBox51->lineEdit(), &QLineEdit::textEdited, this, &ReferenceEditor::CBox51Change);
    connect(CBox51, &QComboBox::activated, this, &ReferenceEditor::CBox51Confirmed);
    // Enter and Tab confirm a typed tolerance.
    for (QComboBox* box : {CBox5, CBox51}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    connect(CBox2, &QComboBox::currentIndexChanged, this, &ReferenceEditor::ShowPrimaryUnitBox);
    connect(CBox11, &QComboBox::currentIndexChanged, this, &ReferenceEditor::ShowSecondaryUnitBox);
    // Edited fires on any change, by the program or the user, of CBox5, CBox2, CBox11 or E2. E11,
    // CBox51 and the unit lists are not connected to it.
    for (QComboBox* box : {CBox5, CBox2, CBox11})
        connect(box, &QComboBox::currentTextChanged, this, &ReferenceEditor::Edited);
    connect(E2, &QLineEdit::textChanged, this, &ReferenceEditor::Edited);
}

void ReferenceEditor::FillToleranceLists() {
    for (QComboBox* box : {CBox5, CBox51}) {
        // The blocker stops clear() and addItem from emitting currentTextChanged. The edit text is
        // saved and put back so the shown tolerance survives the refill.
        const QSignalBlocker block(box);
        const QString text = box->currentText();
        const std::string off = Utf8(box->itemText(0));
        box->clear();
        for (const std::string& item : logcore::ToleranceListItems(off, Separator()))
            box->addItem(QString::fromStdString(item));
        box->setEditText(text);
    }
}

// Runs after each user edit of a value box. logcore gets the text, the caret in code points, the
// separator, the allowed exponents and the maximum length. It returns the corrected text and
// caret, perhaps a unit index, and whether a Cyrillic milli was taken from the text.
void ReferenceEditor::NormalizeNumber(QLineEdit* edit, QComboBox* unitBox,
                                      std::span<const int> exponents) {
    QString old = edit->text();
    int caret = edit->cursorPosition();
    // "м" was read as milli and left the box; with the "к" after it, it is micro.
    if (edit == milliBox_ && old.contains(QStringLiteral("к"))) {
        old = milliNumber_ + QStringLiteral("мк");
        caret = static_cast<int>(old.size());
    }
    // Cleared on every call, so the micro rule applies only to the very next edit, and only in the
    // same box.
    milliBox_ = nullptr;
    const auto out = logcore::NormalizePrefixedNumber(Utf8(old), CodePointsBefore(old, caret),
                                                      Separator(), exponents, edit->maxLength());
    const QString text = QString::fromStdString(out.edited.text);
    // setText runs only on a real change, since it also clears the undo history and moves the
    // caret.
    if (text != edit->text()) edit->setText(text);
    edit->setCursorPosition(Utf16Before(text, out.edited.caret));
    if (out.unit && unitBox) unitBox->setCurrentIndex(*out.unit);
    // Remembers the box that took the milli and its number, normalized with the caret at 0, for
    // the next keystroke.
    if (out.cyrillicMilli) {
        milliBox_ = edit;
        milliNumber_ =
            QString::fromStdString(logcore::NormalizeNumberText(Utf8(old), 0, Separator()).text);
    }
}

// Follows the same pattern for a tolerance. setEditText changes the combo's current text, not only
// the line edit.
void ReferenceEditor::NormalizeTolerance(QComboBox* box) {
    QLineEdit* edit = box->lineEdit();
    const QString old = edit->text();
    const auto out =
        logcore::NormalizeToleranceText(Utf8(old), CodePointsBefore(old, edit->cursorPosition()),
                                        Utf8(box->itemText(0)), Separator());
    const QString text = QString::fromStdString(out.text);
    if (text != old) box->setEditText(text);
    edit->setCursorPosition(Utf16Before(text, out.caret));
}

void ReferenceEditor::E2Change() {
    switch (CBox2->currentIndex()) {
        case logcore::primary::L:
            NormalizeNumber(E2, CBox3, logcore::kHenryExponents);
            break;
        case logcore::primary::C:
            NormalizeNumber(E2, CBox4, logcore::kFaradExponents);
            break;
        // Any parameter other than L or C, including -1, is treated as ohms.
        default:
            NormalizeNumber(E2, CBox1, logcore::kOhmExponents);
            break;
    }
}

void ReferenceEditor::E11Change() {
    if (CBox11->currentIndex() == logcore::secondary::R)
        NormalizeNumber(E11, CBox31, logcore::kOhmExponents);
    else
        NormalizeNumber(E11, nullptr, logcore::kPlainExponents);
}

void ReferenceEditor::CBox5Change() {
    NormalizeTolerance(CBox5);
}

void ReferenceEditor::CBox51Change() {
    NormalizeTolerance(CBox51);
}

void ReferenceEditor::CBox5Confirmed() {
    NormalizeTolerance(CBox5);
    KeepUsableTolerance(CBox5);
    // Confirming moves the focus on: to afterPrimary_ for the primary box and to CBox2 for the
    // secondary one.
    MoveFocusOn(CBox5, afterPrimary_);
}

void ReferenceEditor::CBox51Confirmed() {
    NormalizeTolerance(CBox51);
    KeepUsableTolerance(CBox51);
    MoveFocusOn(CBox51, CBox2);
}

void ReferenceEditor::MoveFocusOn(QComboBox* box, QWidget* next) {
    // A typed text that equals an item is also "chosen" when the box loses
    // the focus; the control the user went to keeps it then.
    const QWidget* focus = QApplication::focusWidget();
    // The focus stays put when it already sits on another widget of the same window. With no focus
    // widget, or one in another window, the focus still moves.
    if (focus && focus != box && focus != box->lineEdit() && focus->window() == box->window())
        return;
    next->setFocus();
}

bool ReferenceEditor::HoldsLimit(const QComboBox* box) const {
    return logcore::ToleranceHoldsLimit(Utf8(box->currentText()), Utf8(box->itemText(0)),
                                        Separator());
}

QString ReferenceEditor::ToleranceInUse(const QComboBox* box) const {
    // A box holding a usable limit, or not being edited, gives its own text. Otherwise the text
    // kept at focus-in or at the last confirm is used if it holds a limit, and the half-typed text
    // if it does not.
    if (HoldsLimit(box) || !(box->hasFocus() || box->lineEdit()->hasFocus()))
        return box->currentText();
    // Typed down to no number and not yet confirmed: readings meanwhile are
    // sorted by the tolerance the box will go back to.
    const QString kept = lastTolerance_.value(box);
    return logcore::ToleranceHoldsLimit(Utf8(kept), Utf8(box->itemText(0)), Separator())
               ? kept
               : box->currentText();
}

void ReferenceEditor::KeepUsableTolerance(QComboBox* box) {
    // A usable tolerance is remembered. Otherwise the kept text is restored, and if that holds no
    // limit either, or nothing was kept, item 0 is chosen. Either way lastTolerance_ ends equal to
    // the box's text.
    if (HoldsLimit(box)) {
        lastTolerance_[box] = box->currentText();
        return;
    }
    // What was kept may be an off entry of another language by now.
    box->setEditText(lastTolerance_.value(box));
    if (!HoldsLimit(box)) box->setCurrentIndex(0);
    lastTolerance_[box] = box->currentText();
}

// Removes the filters installed in BuildRows; after this, focus changes and Enter or Tab no longer
// confirm.
void ReferenceEditor::StopWatching() {
    for (QComboBox* box : {CBox5, CBox51}) {
        box->removeEventFilter(this);
        box->lineEdit()->removeEventFilter(this);
    }
}

QComboBox* ReferenceEditor::ToleranceBoxOf(QObject* watched) const {
    for (QComboBox* box : {CBox5, CBox51})
        if (watched == box || watched == box->lineEdit()) return box;
    return nullptr;
}

bool ReferenceEditor::eventFilter(QObject* watched, QEvent* event) {
    // Focus events always go on to the default handling after this bookkeeping, so the boxes still
    // receive them.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Editing starts from the text the box holds; leaving it confirms.
        if (QComboBox* box = ToleranceBoxOf(watched)) {
            // Focus-in stores a usable tolerance to return to. Focus-out runs KeepUsableTolerance
            // as a confirm does, but without moving the focus.
            if (event->type() == QEvent::FocusIn && HoldsLimit(box))
                lastTolerance_[box] = box->currentText();
            if (event->type() == QEvent::FocusOut) KeepUsableTolerance(box);
        }
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only plain Return, Enter or Tab confirm; Shift+Tab and other modified keys keep their
    // default handling.
    const bool confirms =
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
         key->key() == Qt::Key_Tab) &&
        !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (!confirms) return QObject::eventFilter(watched, event);
    // Returning true consumes the key, so Tab's own focus move does not happen and MoveFocusOn
    // picks the next widget.
    if (watched == CBox5 || watched == CBox5->lineEdit()) {
        CBox5Confirmed();
        return true;
    }
    if (watched == CBox51 || watched == CBox51->lineEdit()) {
        CBox51Confirmed();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// For R, L or C exactly one of the three unit lists is visible; an index of -1 hides all three.
void ReferenceEditor::ShowPrimaryUnitBox() {
    const int parameter = CBox2->currentIndex();
    CBox1->setVisible(parameter == logcore::primary::R);
    CBox3->setVisible(parameter == logcore::primary::L);
    CBox4->setVisible(parameter == logcore::primary::C);
}

void ReferenceEditor::ShowSecondaryUnitBox() {
    CBox31->setVisible(CBox11->currentIndex() == logcore::secondary::R);
}

// The tolerances come from ToleranceInUse, so a half-typed one does not change a check. The off
// texts go along so logcore can recognize the off entry in the current language.
logcore::TReferenceInput ReferenceEditor::Input() const {
    logcore::TReferenceInput in;
    in.CBox2 = CBox2->currentIndex();
    in.E2 = Utf8(E2->text());
    in.CBox1 = CBox1->currentIndex();
    in.CBox3 = CBox3->currentIndex();
    in.CBox4 = CBox4->currentIndex();
    in.CBox5 = Utf8(ToleranceInUse(CBox5));
    in.CBox5Off = Utf8(CBox5->itemText(0));
    in.CBox11 = CBox11->currentIndex();
    in.E11 = Utf8(E11->text());
    in.CBox31 = CBox31->currentIndex();
    in.CBox51 = Utf8(ToleranceInUse(CBox51));
    in.CBox51Off = Utf8(CBox51->itemText(0));
    in.decimalSeparator = Separator();
    return in;
}

bool ReferenceEditor::PrimaryOn() const {
    // "On" means the tolerance in use differs from item 0, the off entry.
    return ToleranceInUse(CBox5) != CBox5->itemText(0);
}

bool ReferenceEditor::SecondaryOn() const {
    return ToleranceInUse(CBox51) != CBox51->itemText(0);
}

// The result goes to deviations_ together with the input it was computed from, and only the
// verdict is returned.
std::int32_t ReferenceEditor::CheckTolerance(const protocol::TMeterState& state,
                                             const protocol::TMeterSettings& settings) {
    const logcore::TReferenceInput in = Input();
    const logcore::TToleranceResult r =
        logcore::CheckTolerance(in, logcore::MeasuredFrom(state, settings));
    deviations_.Take(r, in);
    return r.verdict;
}

namespace {
int Index(const QComboBox* box) {
    // currentIndex is -1 for an empty or unset box; it is saved as 0.
    return std::max(0, box->currentIndex());
}
}  // namespace

// Saves the raw tolerance texts, not ToleranceInUse, and every unit list's index, shown or hidden.
void ReferenceEditor::FillEntry(profiles::TEditorState& ed) const {
    ed.primaryTolerance = CBox5->currentText().toStdString();
    ed.primaryOffText = PrimaryOffText();
    ed.primaryParameter = Index(CBox2);
    ed.resistanceUnit = Index(CBox1);
    ed.inductanceUnit = Index(CBox3);
    ed.capacitanceUnit = Index(CBox4);
    ed.primaryReference = E2->text().toStdString();
    ed.secondaryTolerance = CBox51->currentText().toStdString();
    ed.secondaryOffText = SecondaryOffText();
    ed.secondaryParameter = Index(CBox11);
    ed.secondaryUnit = Index(CBox31);
    ed.secondaryReference = E11->text().toStdString();
}

void ReferenceEditor::ShowEntry(const profiles::TLoadedEntry& l) {
    CBox5->setEditText(QString::fromStdString(l.primaryTolerance));
    // Changing CBox2 shows the matching unit list through its connection. Only the loaded
    // parameter's unit list gets the saved index.
    CBox2->setCurrentIndex(l.primaryParameter);
    QComboBox* units[] = {CBox1, CBox3, CBox4};
    units[l.primaryParameter]->setCurrentIndex(l.primaryUnit);
    E2->setText(QString::fromStdString(l.primaryReference));

    CBox51->setEditText(QString::fromStdString(l.secondaryTolerance));
    CBox11->setCurrentIndex(l.secondaryParameter);
    // An entry without a secondary unit leaves CBox31 as it was.
    if (l.secondaryUnit) CBox31->setCurrentIndex(*l.secondaryUnit);
    // Called directly because setCurrentIndex emits nothing when the index is unchanged, which
    // would leave the secondary unit list's visibility stale.
    ShowSecondaryUnitBox();
    E11->setText(QString::fromStdString(l.secondaryReference));
}

void ReferenceEditor::SetPrimaryReference(int parameter, double value, const QString& tolerance) {
    struct Units {
        QComboBox* box;
        std::array<double, 3> factors;  // of the list's items, in order
    };
    const std::array<Units, 3> units{Units{CBox1, {1, 1e3, 1e6}}, Units{CBox3, {1e-6, 1e-3, 1}},
                                     Units{CBox4, {1e-12, 1e-9, 1e-6}}};
    // A parameter outside 0 to 2 changes nothing at all.
    if (parameter < 0 || parameter >= static_cast<int>(units.size())) return;
    const Units& u = units[static_cast<std::size_t>(parameter)];
    CBox2->setCurrentIndex(parameter);
    // Picks the largest unit whose factor the value reaches. Example: L with 0.0047 passes 1e-6
    // and 1e-3 but not 1, so index 1 is chosen and the value becomes 4.7. A value below the
    // smallest factor keeps unit 0.
    std::size_t unit = 0;
    for (std::size_t i = 0; i < u.factors.size(); ++i)
        if (value >= u.factors[i]) unit = i;
    u.box->setCurrentIndex(static_cast<int>(unit));
    QString text = QString::number(value / u.factors[unit], 'g', 6);
    // QString::number always writes '.', so it is swapped for the locale's separator that the
    // normalizing routines expect.
    text.replace('.', QLocale().decimalPoint());
    E2->setText(text);
    // On the editable box this sets the edit text, even when the tolerance is not one of the
    // list's items.
    CBox5->setCurrentText(tolerance);
}

std::string ReferenceEditor::PrimaryOffText() const {
    return CBox5->itemText(0).toStdString();
}

std::string ReferenceEditor::SecondaryOffText() const {
    return CBox51->itemText(0).toStdString();
}
