// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "control/language_control.h"
#include "control/log_table.h"
#include "control/publish_control.h"
#include "control/publish_dialog.h"
#include "control/recording_control.h"
#include "control/sorting_control.h"
#include "control/sorting_window.h"
#include "control/statistics_control.h"
#include "control/statistics_window.h"
#include "control/sweep_control.h"
#include "control/sweep_window.h"
#include "support/form_fixture.h"
#include "support/rlcd_frames.h"
#include "window/log_grid.h"

namespace {

// Room either side of a line edit's text.
constexpr int kEditMargin = 2;

// Gives a failure message a widget's object name, or its class name when the widget has none.
QString Name(const QWidget* w) {
    return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

// A label or button counts only when its text is non-empty, while combo and spin boxes count even
// when empty. A line edit counts only when it stands alone: the edit inside a combo or spin box is
// measured through its owner instead.
bool IsTextControl(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return !b->text().isEmpty();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return !qobject_cast<const QComboBox*>(e->parentWidget()) &&
               !qobject_cast<const QAbstractSpinBox*>(e->parentWidget());
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Why a text does not fit across `width` or, by its ink, `height`; empty if it does.
QString Cut(const QFontMetrics& fm, const QString& text, int width, int height) {
    // The width is the pen advance of the whole string, but the height is only its ink from
    // tightBoundingRect. So a text whose font line is taller than the box still passes if the
    // drawn letters fit.
    const int w = fm.horizontalAdvance(text);
    const int h = fm.tightBoundingRect(text).height();
    // Both must fit. For example, 80x11 in a 100x12 area returns empty, while 101x11 returns the
    // message.
    if (w <= width && h <= height) return {};
    return QString("\"%1\" needs %2x%3 in %4x%5").arg(text).arg(w).arg(h).arg(width).arg(height);
}

// Where a control draws its text, as the user sees it; empty when it fits.
QString TextCut(const QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        // Wrapped, multi-line or rich text cannot be measured as one line. It is judged only by
        // whether its size hint's height fits, and its width is not checked.
        if (l->wordWrap() || l->text().contains('\n') || Qt::mightBeRichText(l->text()))
            return l->sizeHint().height() <= l->height() ? QString() : "wrapped text too tall";
        // The label's margin is taken off both sides of the contents width.
        return Cut(fm, l->text(), l->contentsRect().width() - 2 * l->margin(),
                   l->contentsRect().height());
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        // For check and radio buttons the size hint already holds the indicator and the text, so
        // only the width is compared.
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
            return b->sizeHint().width() <= b->width() ? QString() : "text runs out";
        // Taking the style's content rectangle, with options built from the button's own state,
        // gives the area the style actually draws the text in.
        QStyleOptionButton opt;
        opt.initFrom(b);
        const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        return Cut(fm, b->text(), r.width(), r.height());
    }
    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        // The edit field's rectangle depends on whether the combo is editable, so the flag must
        // match the widget.
        opt.editable = c->isEditable();
        opt.subControls = QStyle::SC_All;
        const QRect r =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // An editable combo's inner line edit keeps kEditMargin on each side of its text. A
        // read-only one uses the full field.
        const int width = r.width() - (c->isEditable() ? 2 * kEditMargin : 0);
        // Every item is checked, not only the current one, since any of them may be picked. The
        // first item that does not fit is the one reported.
        for (int i = 0; i < c->count(); ++i)
            if (QString cut = Cut(fm, c->itemText(i), width, r.height()); !cut.isEmpty())
                return cut;
        return {};
    }
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
        QStyleOptionSpinBox opt;
        opt.initFrom(s);
        opt.subControls = QStyle::SC_All;
        const QRect r =
            s->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, s);
        // The spin box's shown text, prefix and suffix included, must fit its edit field less the
        // line-edit margins.
        return Cut(fm, s->text(), r.width() - 2 * kEditMargin, r.height());
    }
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        // Only fixed-width edits are measured, because an edit allowed to resize scrolls any text
        // that runs past its width.
        if (e->minimumWidth() != e->maximumWidth()) return {};  // a long text scrolls
        return Cut(fm, e->text(), e->contentsRect().width() - 2 * kEditMargin,
                   e->contentsRect().height());
    }
    return {};
}

// The part of the window a control's text takes: the ink of a one-line
// label's text where it is aligned within the label, any other control whole.
QRect TextArea(const QWidget* w, const QWidget* window) {
    QRect r = w->rect();
    // For a one-line label the area is its text's ink, placed where the alignment puts the line.
    // Multi-line or word-wrapped labels fall through to the whole widget.
    if (const auto* l = qobject_cast<const QLabel*>(w);
        l && !l->wordWrap() && !l->text().contains('\n')) {
        const QFontMetrics fm = l->fontMetrics();
        const QRect line =
            l->style()->itemTextRect(fm, l->contentsRect(), int(l->alignment()), true, l->text());
        // tightBoundingRect is relative to the baseline, so it is shifted to the line's top plus
        // the ascent. It is then clipped to the label, so ink drawn past the label's edge is not
        // counted as overlap.
        r = fm.tightBoundingRect(l->text()).translated(line.left(), line.top() + fm.ascent()) &
            l->rect();
    }
    // Areas are mapped into window coordinates so that widgets with different parents can be
    // compared.
    return QRect(w->mapTo(window, r.topLeft()), r.size());
}

// Every text of `shown` fits, and none lies over another.
void CheckTexts(const QList<QWidget*>& shown, const QWidget* window) {
    // QVERIFY2 returns from this function at the first failure, so only one fault is reported per
    // call. Callers check QTest::currentTestFailed afterwards.
    for (const QWidget* w : shown) {
        const QString cut = TextCut(w);
        QVERIFY2(cut.isEmpty(), qPrintable(Name(w) + ": " + cut));
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QWidget* a = shown[i];
            const QWidget* b = shown[j];
            // An ancestor's area always contains its descendants, so such pairs would overlap by
            // construction.
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            // The intersection is empty when the two areas are disjoint or only touch at an edge.
            const QRect overlap = TextArea(a, window) & TextArea(b, window);
            QVERIFY2(overlap.isEmpty(), qPrintable(QString("%1 over %2 at %3,%4 %5x%6")
                                                       .arg(Name(a), Name(b))
                                                       .arg(overlap.x())
                                                       .arg(overlap.y())
                                                       .arg(overlap.width())
                                                       .arg(overlap.height())));
        }
}

// findChildren searches recursively, and isVisible holds only when the widget and all its
// ancestors are shown.
QList<QWidget*> ShownTexts(const QWidget* window) {
    QList<QWidget*> shown;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && IsTextControl(w)) shown << w;
    return shown;
}

// Where the controls a person clicks or types in lie in `window`.
QList<QRect> ControlPlaces(const QWidget* window) {
    // These rectangles are compared before and after a status text is set, to catch layout shifts.
    // findChildren returns the same order each time, so comparing the two lists element by element
    // is meaningful.
    QList<QRect> places;
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() &&
            (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
             qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w)))
            places << QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return places;
}

// A status line of a tool window and what it may say.
struct StatusLineCase {
    // The label whose height and visibility are checked.
    QLabel* line;
    // Sets the line's text, where an empty string clears it.
    std::function<void(const QString&)> say;
    // Every text the line may show, each tried in turn.
    QStringList texts;
};

}  // namespace

// Every text the window shows fits its control, and no two texts lie over
// each other: with the font the window is laid out for, and in a second run
// (ui_test_text_fit_dejavu) with only the DejaVu fonts installed, whose
// letters run wider and taller.
class TextFitTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        fixture_ = std::make_unique<FormFixture>();
        f_ = fixture_->form.get();
        f_->show();
        // Waiting until the window is exposed lets layout settle before any geometry is measured.
        QVERIFY(QTest::qWaitForWindowExposed(f_));
    }
    // Destroying the fixture drops the form, so every test row starts from a fresh window.
    void cleanup() { fixture_.reset(); }

    // Two languages, two connection states and two readings make eight rows. The negative reading
    // prints more characters than the short positive one.
    void textsFitAndDoNotOverlap_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<float>("rs");
        for (const bool english : {false, true})
            for (const bool connected : {false, true})
                for (const float rs : {999.55f, -1.23456e6f})
                    QTest::addRow("%s, %s, %g", english ? "English" : "Russian",
                                  connected ? "connected" : "not connected", double(rs))
                        << english << connected << rs;
    }
    void textsFitAndDoNotOverlap() {
        QFETCH(bool, english);
        QFETCH(bool, connected);
        QFETCH(float, rs);
        TForm1& f = *f_;
        // Logging the font family tells which font a failing run was laid out with.
        qInfo() << "window font" << QFontInfo(f.font()).family();
        if (english) {
            f.language->LangCombo1->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
            // language switch as a user's choice would. The Start check then proves that the
            // switch happened.
            emit f.language->LangCombo1->activated(1);
            QCOMPARE(f.recording->SP1->text(), QString("Start"));
        }
        if (connected) {
            f.connection->EnterConnectedState();
            // Runs one tick of T50Timer by hand after entering the connected state, so the
            // connected-state texts are shown without waiting for the timer.
            f.connection->T50Timer();
        }
        // One RLCD frame gives the readouts real figures to show.
        FeedRlcd(f, {rs, 20.0f});
        // Pending layout and paint events are run so geometry reflects the new texts.
        QApplication::processEvents();

        QList<QWidget*> shown = ShownTexts(&f);
        // A lower count would mean the scan found too little to be a meaningful check.
        QVERIFY(shown.size() > 40);
        CheckTexts(shown, &f);
        // Stopping here keeps the header checks from running after a fit failure, which CheckTexts
        // leaves recorded without aborting this slot.
        if (QTest::currentTestFailed()) return;
        // The log's column names fit their columns.
        const QHeaderView* header = f.log->SG->horizontalHeader();
        // The style's header margin is added on both sides of each column name.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < header->count(); ++c) {
            const QString name = header->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(header->fontMetrics().horizontalAdvance(name) + 2 * margin <=
                         header->sectionSize(c),
                     qPrintable(name));
        }
    }

    // The publishing dialog, its refusal line shown, in both languages.
    void publishingDialogTextsFit_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Russian") << false;
        QTest::newRow("English") << true;
    }
    void publishingDialogTextsFit() {
        QFETCH(bool, english);
        TForm1& f = *f_;
        if (english) {
            f.language->LangCombo1->setCurrentIndex(1);
            emit f.language->LangCombo1->activated(1);
        }
        QTest::mouseClick(f.publishing->BMqtt, Qt::LeftButton);
        PublishDialog* d = f.publishing->Dialog();
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // After accept, the test requires the refusal line for this address to be visible, so the
        // dialog is measured with that line shown.
        d->AddressBox()->setText("mqtt://broker");
        d->accept();
        QVERIFY(d->Refusal()->isVisible());
        QApplication::processEvents();
        const QList<QWidget*> shown = ShownTexts(d);
        // At least twelve texts must be found, which guards against a dialog laid out empty.
        QVERIFY(shown.size() >= 12);
        CheckTexts(shown, d);
        // Confirms that the English row really switched the dialog's language.
        if (english) QCOMPARE(d->OkButton()->text(), QString("OK"));
    }

    // The tool windows in both languages: every text fits, and each status
    // line says the longest thing it says with no control moving, so a second
    // click lands where the first did.
    void toolWindowTextsFit_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("english");
        // Three tools in two languages make six rows.
        for (const char* tool : {"sweep", "sorting", "statistics"})
            for (const bool english : {false, true})
                QTest::addRow("%s, %s", tool, english ? "English" : "Russian")
                    << QString(tool) << english;
    }
    void toolWindowTextsFit() {
        QFETCH(QString, tool);
        QFETCH(bool, english);
        TForm1& f = *f_;
        if (english) {
            f.language->LangCombo1->setCurrentIndex(1);
            emit f.language->LangCombo1->activated(1);
        }
        const i18n::TLexicons& lexicons = f.lexicons;
        // Both lambdas hold the form's lexicons by reference, and the form outlives them within
        // the test.
        auto sweepText = [&lexicons](int item) {
            return QString::fromStdString(lexicons.Dsweep.GetItem(item));
        };
        auto binText = [&lexicons](int item) {
            return QString::fromStdString(lexicons.Dbins.GetItem(item));
        };
        QWidget* window = nullptr;
        std::vector<StatusLineCase> lines;
        if (tool == "sweep") {
            f.sweep->BSweepClick();
            SweepWindow* w = f.sweep->Window();
            window = w;
            using namespace i18n::sweeptext;
            // A long sample path is appended to the file messages to test the widest wrapped
            // status texts.
            const QString path = "/home/user/sweeps/C 100 nF.csv";
            // The progress text is filled with sample arguments so it is measured at a realistic
            // length.
            lines.push_back({w->Status(),
                             [w](const QString& t) { w->ShowStatus(t); },
                             {sweepText(Progress).arg(12).arg(24).arg("100 kHz"),
                              sweepText(Done).arg(24), sweepText(NotReady), sweepText(RunGoing),
                              sweepText(SweepGoing), sweepText(LinkLost), sweepText(Stopped),
                              sweepText(PointsWritten) + path, sweepText(PointsNotWritten) + path,
                              sweepText(PlotWritten) + path, sweepText(PlotNotWritten) + path,
                              sweepText(CommandSuppressed), sweepText(CaptureGoing)}});
        } else if (tool == "sorting") {
            f.sorting->BSortClick();
            SortingWindow* w = f.sorting->Window();
            window = w;
            using namespace i18n::bintext;
            lines.push_back({w->CaptureStatus(),
                             [w](const QString& t) { w->ShowCaptureStatus(t); },
                             {binText(PutPart), binText(PartTaken), binText(NotReady),
                              binText(RunGoing), binText(SweepGoing), binText(MultiMode),
                              binText(CaptureStopped), binText(CountsRestarted)}});
            lines.push_back({w->BandsRefusedLine(),
                             [w](const QString& t) { w->ShowBandsRefused(!t.isEmpty()); },
                             {binText(BandsRefused)}});
        } else {
            // The statistics window has no status lines here and gets only the fit and overlap
            // check.
            f.statistics->BStatClick();
            window = f.statistics->Window();
        }
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        CheckTexts(ShownTexts(window), window);
        if (QTest::currentTestFailed()) return;
        // Control places are taken once, after the first layout, as the baseline for every status
        // text.
        const QList<QRect> places = ControlPlaces(window);
        QVERIFY(!places.isEmpty());
        for (const StatusLineCase& c : lines)
            for (const QString& text : c.texts) {
                // Each text is shown, the label must be visible, and its wrapped height at the
                // current width must fit its height. No control may move, and after clearing the
                // line none may move either.
                c.say(text);
                QApplication::processEvents();
                QVERIFY2(c.line->isVisible(), qPrintable(text));
                // heightForWidth gives the height a wrapped label needs at that width. A larger
                // value means the text would be cut off at the bottom.
                QVERIFY2(c.line->heightForWidth(c.line->width()) <= c.line->height(),
                         qPrintable(QString("\"%1\" needs %2 in %3x%4")
                                        .arg(text)
                                        .arg(c.line->heightForWidth(c.line->width()))
                                        .arg(c.line->width())
                                        .arg(c.line->height())));
                QVERIFY2(ControlPlaces(window) == places, qPrintable("moved by: " + text));
                c.say({});
                QApplication::processEvents();
                QVERIFY2(ControlPlaces(window) == places, qPrintable("moved back by: " + text));
            }
    }

  private:
    std::unique_ptr<FormFixture> fixture_;
    TForm1* f_ = nullptr;
};

// QTEST_MAIN creates the QApplication and runs every private slot, with init and cleanup around
// each row.
QTEST_MAIN(TextFitTest)
#include "test_text_fit.moc"
