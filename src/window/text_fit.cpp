// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/text_fit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <unordered_map>

namespace widgets {
namespace {

// Name of the widget property that stores the pixel size the font had at the first ShrinkToFit, so
// later calls can grow back to it.
constexpr char kDesignPixels[] = "designPixels";
// QLineEdit keeps this much room either side of its text.
constexpr int kLineEditMargin = 2;

// Horizontal advance, and the height of the inked box only, not the full line spacing.
struct TLineSize {
    int advance = 0;
    int inkHeight = 0;
};

struct TMeasuredLine {
    QFont font;
    QString text;
    bool operator==(const TMeasuredLine&) const = default;
};

// Combines the font's hash with the text's hash used as the seed.
struct TMeasuredLineHash {
    std::size_t operator()(const TMeasuredLine& m) const { return qHash(m.font, qHash(m.text)); }
};

// A reading is fitted on every frame, and the meter shows the same few values
// over and over: shaping a text costs far more than looking its size up.
TLineSize MeasureLine(const QFont& font, const QString& text) {
    // The cache lives for the whole program and is shared by every widget and font.
    static std::unordered_map<TMeasuredLine, TLineSize, TMeasuredLineHash> measured;
    constexpr std::size_t kMostLines = 4096;  // a screenful of texts in a few fonts
    TMeasuredLine key{font, text};
    if (const auto it = measured.find(key); it != measured.end()) return it->second;
    const QFontMetrics fm(font);
    const TLineSize size{fm.horizontalAdvance(text), fm.tightBoundingRect(text).height()};
    // When the cache is full, it is emptied whole rather than trimmed one entry at a time, so it
    // never holds more than 4096 sizes.
    if (measured.size() >= kMostLines) measured.clear();
    measured.emplace(std::move(key), size);
    return size;
}

// A one-line text fits across `width` and, by its inked height, `height`.
bool LineFits(const QFont& font, const QString& text, int width, int height) {
    // Empty text always fits, and it is never measured or cached.
    if (text.isEmpty()) return true;
    const TLineSize size = MeasureLine(font, text);
    return size.advance <= width && size.inkHeight <= height;
}

// Rich text is not measured and always counts as fitting. Room is the contents rect less the
// margin on every side and less any indent on the left. Wrapped or multi-line text is laid out
// with the label's own alignment and wrap flags.
bool LabelFits(const QLabel* l, const QFont& font) {
    const QString text = l->text();
    if (text.isEmpty() || l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return true;
    const int m = l->margin();
    QRect room = l->contentsRect().adjusted(m, m, -m, -m);
    if (l->indent() > 0) room.adjust(l->indent(), 0, 0, 0);
    if (l->wordWrap() || text.contains('\n')) {
        const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect needed = QFontMetrics(font).boundingRect(room, flags, text);
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
    return LineFits(font, text, room.width(), room.height());
}

// Checkboxes and radio buttons use their own contents rect; every other button kind uses the
// push-button rect.
bool ButtonFits(const QAbstractButton* b, const QFont& font) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QStyle::SubElement contents =
        qobject_cast<const QCheckBox*>(b)      ? QStyle::SE_CheckBoxContents
        : qobject_cast<const QRadioButton*>(b) ? QStyle::SE_RadioButtonContents
                                               : QStyle::SE_PushButtonContents;
    const QRect room = b->style()->subElementRect(contents, &opt, b);
    return LineFits(font, b->text(), room.width(), room.height());
}

// Every item must fit, not only the one shown, so picking another item cannot overflow. An
// editable combo also checks its current text, which may be typed and not in the list.
bool ComboFits(const QComboBox* c, const QFont& font) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect field =
        c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int width = field.width() - (c->isEditable() ? 2 * kLineEditMargin : 0);
    for (int i = 0; i < c->count(); ++i)
        if (!LineFits(font, c->itemText(i), width, field.height())) return false;
    return c->isEditable() ? LineFits(font, c->currentText(), width, field.height()) : true;
}

// The value is measured inside the style's edit field, less the line-edit margin on both sides.
bool SpinFits(const QAbstractSpinBox* s, const QFont& font) {
    QStyleOptionSpinBox opt;
    opt.initFrom(s);
    opt.frame = s->hasFrame();
    opt.buttonSymbols = s->buttonSymbols();
    opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                      QStyle::SC_SpinBoxDown;
    const QRect field =
        s->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, s);
    return LineFits(font, s->text(), field.width() - 2 * kLineEditMargin, field.height());
}

// A line edit of fixed width holding a value the design sized it for.
bool EditFits(const QLineEdit* e, const QFont& font) {
    // Only a line edit of fixed width is checked, since any other one scrolls its text.
    if (e->minimumWidth() != e->maximumWidth()) return true;  // its text scrolls
    const QMargins t = e->textMargins();
    const QRect room = e->contentsRect().adjusted(t.left(), t.top(), -t.right(), -t.bottom());
    return LineFits(font, e->text(), room.width() - 2 * kLineEditMargin, room.height());
}

}  // namespace

// The casts are tried in this order, and any other widget fits. A line edit inside a combo or spin
// box returns true, so only its owner decides the size.
bool TextFits(const QWidget* w, const QFont& font) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return LabelFits(l, font);
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return ButtonFits(b, font);
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return ComboFits(c, font);
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return SpinFits(s, font);
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        // The line edit of a combo or spin box goes with its owner.
        const QWidget* owner = e->parentWidget();
        if (qobject_cast<const QComboBox*>(owner) || qobject_cast<const QAbstractSpinBox*>(owner))
            return true;
        return EditFits(e, font);
    }
    return true;
}

// Steps down one pixel at a time from the design size. For a design of 20, it tries 20 down to 11;
// if none of them fits, it settles on 10 without testing it. A design of 6 or less is never
// changed.
void ShrinkToFit(QWidget* w, const std::function<bool(const QFont&)>& fits) {
    QVariant design = w->property(kDesignPixels);
    if (!design.isValid()) {
        const int pixels = w->font().pixelSize();
        if (pixels <= 0) return;  // sized in points: not one of the window's controls
        design = pixels;
        w->setProperty(kDesignPixels, design);
    }
    const int largest = design.toInt();
    QFont font = w->font();
    int pixels = largest;
    for (const int smallest = std::max(6, largest / 2); pixels > smallest; --pixels) {
        font.setPixelSize(pixels);
        if (fits(font)) break;
    }
    // Skips setFont when the size is unchanged, so the widget is not marked as changed or laid out
    // again.
    if (w->font().pixelSize() == pixels) return;
    font.setPixelSize(pixels);
    w->setFont(font);
}

void FitText(QWidget* w) {
    ShrinkToFit(w, [w](const QFont& font) { return TextFits(w, font); });
}

// findChildren searches the whole subtree, so every widget below root is fitted, as well as root
// itself.
void FitTexts(QWidget* root) {
    FitText(root);
    for (QWidget* w : root->findChildren<QWidget*>()) FitText(w);
}

}  // namespace widgets
