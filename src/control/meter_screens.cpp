// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/meter_screens.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "control/diode_pictures.h"
#include "window/text_fit.h"
#include "window/widget_factory.h"

using widgets::Frame;
using widgets::Label;

namespace {

// The RLCD panel's background while the verdict is reject.
const QColor kRejectColour(255, 0, 0);

// Builds a read-out at a fixed place within its panel. The default alignment is left and
// vertically centred.
QLabel* Readout(QWidget* parent, const char* name, const QString& text, int pixels, QRect geometry,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    QLabel* l = Label(parent, name, text, pixels);
    l->setGeometry(geometry);
    l->setAlignment(align);
    return l;
}

// The panel fills its own background, so the palette colour set here, and later by SetColour, is
// what shows behind its read-outs.
QFrame* DisplayPanel(QWidget* parent, const char* name) {
    QFrame* p = Frame(parent, name);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, MeterScreens::kDisplayColour);
    pal.setColor(QPalette::WindowText, Qt::black);
    p->setPalette(pal);
    widgets::SetPixelFont(p, 27);
    return p;
}

// A side read-out is a read-only edit without a frame. It takes focus only on a click, and its
// transparent base shows the panel's colour.
QLineEdit* SideEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFrame(false);
    e->setGeometry(geometry);
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette see = e->palette();
    see.setColor(QPalette::Base, Qt::transparent);  // the display colour shows through
    e->setPalette(see);
    widgets::SetPixelFont(e, 19);
    return e;
}

// Labels and line edits are the only widget types handled; any other widget is left unchanged. An
// unchanged label text skips both the new text and the fitting.
void SetControlText(QWidget* w, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text() == text) return;
        label->setText(text);
        // A reading wider than its place is drawn smaller.
        widgets::FitText(label);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Setting an edit's text resets its cursor and selection even when equal.
        if (edit->text() != text) edit->setText(text);
    }
}

// An unchanged colour sets no new palette, so a reading that keeps the same verdict does not
// repaint the panel.
void SetColour(QFrame* panel, const QColor& colour) {
    QPalette pal = panel->palette();
    if (pal.color(QPalette::Window) == colour) return;
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
}

}  // namespace

const QColor MeterScreens::kDisplayColour(0xB9, 0xD1, 0xEA);

// T33 repeats every 3000 ms until RestartWatchdog restarts it. If readings stop arriving for 3 s,
// T33Timer clears them, and it does so again every 3 s after that.
MeterScreens::MeterScreens(display::TScreenState& screen, QObject* parent)
    : QObject(parent), T33(new QTimer(this)), screen_(screen) {
    T33->setObjectName("T33");
    T33->setInterval(3000);
    connect(T33, &QTimer::timeout, this, &MeterScreens::T33Timer);
}

// All three panels are built at once. Only the RLCD panel starts visible, and ShowPanel switches
// between them.
void MeterScreens::BuildScreens(QWidget* parent) {
    Panel_RLCD = DisplayPanel(parent, "Panel_RLCD");
    Panel_RD = DisplayPanel(parent, "Panel_RD");
    Panel_U = DisplayPanel(parent, "Panel_U");
    Panel_RD->hide();
    Panel_U->hide();
    BuildRlcdPanel(Panel_RLCD);
    BuildRdPanel(Panel_RD);
    BuildUPanel(Panel_U);
}

// JP5 stays hidden until ShowSleepNotice shows it.
void MeterScreens::BuildSleepNotice(QWidget* parent) {
    JP5 = Readout(parent, "JP5", "", 40, QRect(150, 45, 220, 56), Qt::AlignCenter);
    JP5->setFrameShape(QFrame::Panel);
    JP5->setAutoFillBackground(true);
    JP5->hide();
}

// The three panels share one rectangle and lie on top of each other. ShowPanel keeps only one of
// them visible.
void MeterScreens::SetGeometry(const QRect& display) {
    for (QFrame* p : {Panel_RLCD, Panel_RD, Panel_U}) p->setGeometry(display);
}

// A read-out of a screen: where it goes and how it is drawn.
struct MeterScreens::ReadoutSpec {
    // A pointer to a member, so one list of specs can fill any of the label members.
    QLabel* MeterScreens::*label;
    const char* name;
    int pixels;
    QRect geometry;
    bool right = false;  // numbers line up on the right
    const char* text = "";
};

// Each spec creates its label and stores it in the member it names. The right flag chooses right
// or left alignment.
void MeterScreens::BuildReadouts(QFrame* panel, std::initializer_list<ReadoutSpec> specs) {
    for (const ReadoutSpec& r : specs)
        this->*r.label = Readout(panel, r.name, r.text, r.pixels, r.geometry,
                                 (r.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void MeterScreens::BuildRlcdPanel(QFrame* p) {
    using M = MeterScreens;
    BuildReadouts(p, {{&M::L_Level_RLC, "L_Level_RLC", 27, QRect(8, 2, 140, 30)},
                      {&M::L_Source_RLC, "L_Source_RLC", 27, QRect(150, 2, 118, 30)},
                      {&M::L_freq_RLC, "L_freq_RLC", 27, QRect(270, 2, 130, 30)},
                      {&M::L_Prim_RLC, "L_Prim_RLC", 60, QRect(8, 30, 44, 64)},
                      {&M::L_RLC_avto, "L_RLC_avto", 19, QRect(50, 32, 14, 22)},
                      {&M::L_prim_n, "L_prim_n", 60, QRect(60, 30, 320, 64), true},
                      {&M::L_SER_PER1, "L_SER_PER1", 19, QRect(384, 38, 18, 22)},
                      {&M::L_Sec_RLC, "L_Sec_RLC", 40, QRect(8, 98, 44, 46)},
                      {&M::L_RQD_avto, "L_RQD_avto", 19, QRect(50, 100, 14, 22), false, "A"},
                      {&M::L_sec_n, "L_sec_n", 40, QRect(60, 98, 320, 46), true},
                      {&M::L_SER_PER, "L_SER_PER", 19, QRect(384, 106, 18, 22)},
                      {&M::L_righ1, "L_righ1", 19, QRect(405, 34, 170, 24)},
                      {&M::L_righ2, "L_righ2", 19, QRect(405, 62, 170, 24)},
                      {&M::L_righ3, "L_righ3", 19, QRect(405, 90, 170, 24)},
                      {&M::L_righ4, "L_righ4", 19, QRect(405, 118, 170, 24)}});
    // The source read-out stays hidden until ShowSource shows it.
    L_Source_RLC->hide();
    L_righ5 = SideEdit(p, "L_righ5", QRect(590, 34, 170, 24));
    L_righ6 = SideEdit(p, "L_righ6", QRect(590, 62, 170, 24));
    // The connection log covers this column until the link is up.
    L_righ5->hide();
    L_righ6->hide();
    // Mouse tracking lets moves with no button pressed reach eventFilter.
    for (QLineEdit* side : {L_righ5, L_righ6}) {
        side->installEventFilter(this);
        side->setMouseTracking(true);
    }
}

void MeterScreens::BuildRdPanel(QFrame* p) {
    ImList1 = diode::Pictures();
    Im_Diod = Label(p, "Im_Diod", "");
    Im_Diod->setGeometry(8, 40, 60, 80);
    Im_Diod->setScaledContents(true);
    // The diode picture starts as image 2 of ImList1. ShowPart changes it later.
    Im_Diod->setPixmap(ImList1[2]);
    using M = MeterScreens;
    BuildReadouts(p, {{&M::RD_prim_R, "RD_prim_R", 60, QRect(76, 30, 50, 64)},
                      {&M::RD_Auto, "RD_Auto", 19, QRect(124, 32, 14, 22)},
                      {&M::RD_Prim, "RD_Prim", 60, QRect(140, 30, 320, 64), true},
                      {&M::RD_V, "RD_V", 27, QRect(470, 2, 260, 30)},
                      {&M::J_prim, "J_prim", 40, QRect(480, 40, 16, 46)},
                      {&M::Joo, "Joo", 19, QRect(496, 62, 12, 22)},
                      {&M::RD_J, "RD_J", 40, QRect(508, 40, 276, 46)},
                      {&M::RD_J1, "RD_J1", 27, QRect(480, 96, 300, 36)}});
}

void MeterScreens::BuildUPanel(QFrame* p) {
    using M = MeterScreens;
    BuildReadouts(p, {{&M::U_Prim, "U_Prim", 60, QRect(8, 30, 420, 70), true},
                      {&M::U_vrm, "U_vrm", 40, QRect(450, 20, 263, 40)},
                      {&M::U_pp, "U_pp", 40, QRect(450, 76, 263, 40)}});
}

PickerControl::Screens MeterScreens::PickerOpeners() const {
    return {Panel_RLCD, Panel_RD,  Panel_U,    L_freq_RLC,   L_Level_RLC, L_Prim_RLC, L_RLC_avto,
            L_Sec_RLC,  L_SER_PER, L_SER_PER1, L_Source_RLC, RD_prim_R,   RD_V};
}

void MeterScreens::ApplyTexts(const std::vector<std::string>& controls) {
    for (const std::string& name : controls)
        if (const auto control = display::ControlByName(name)) ApplyText(*control);
}

void MeterScreens::ApplyTexts(const std::vector<display::TControl>& controls) {
    for (display::TControl control : controls) ApplyText(control);
}

void MeterScreens::ApplyText(display::TControl control) {
    QWidget* w = Control(control);
    // Nothing changes when the control has no widget or the screen state holds no text for it.
    if (const auto& text = screen_.Text(control); w && text)
        SetControlText(w, QString::fromStdString(*text));
}

void MeterScreens::ApplyAllTexts() {
    for (std::size_t i = 0; i < display::kControlCount; ++i)
        ApplyText(static_cast<display::TControl>(i));
}

QWidget* MeterScreens::Control(display::TControl control) {
    // The widgets are found by object name once, on the first call, and cached. Widgets added to
    // the panels later are not found. Names with no widget stay null, and a name found in two
    // panels takes the later panel's widget.
    if (!controlsFound_) {
        for (std::size_t i = 0; i < display::kControlCount; ++i) {
            const QString name =
                QString::fromLatin1(display::ControlName(static_cast<display::TControl>(i)));
            for (QFrame* panel : {Panel_RLCD, Panel_RD, Panel_U})
                if (QWidget* w = panel->findChild<QWidget*>(name)) controls_[i] = w;
        }
        controlsFound_ = true;
    }
    return controls_[static_cast<std::size_t>(control)];
}

void MeterScreens::ClearReadings(std::initializer_list<const char*> controls) {
    for (const char* name : controls) {
        // The text is cleared in the screen state as well as in the widget, so a later ApplyText
        // cannot bring the old reading back.
        screen_.ClearText(name);
        if (const auto control = display::ControlByName(name))
            if (QWidget* w = Control(*control)) SetControlText(w, QString());
    }
}

void MeterScreens::ShowPanel(display::TPanel panel) {
    // Exactly one panel is shown for Rlcd, Rd or U. Any other value hides all three.
    Panel_RLCD->setVisible(panel == display::TPanel::Rlcd);
    Panel_RD->setVisible(panel == display::TPanel::Rd);
    Panel_U->setVisible(panel == display::TPanel::U);
}

void MeterScreens::ShowSource(bool shown) {
    L_Source_RLC->setVisible(shown);
}

void MeterScreens::ShowVerdict(bool reject) {
    SetColour(Panel_RLCD, reject ? kRejectColour : kDisplayColour);
}

void MeterScreens::ShowSleepNotice(bool shown, const std::string& text) {
    JP5->setVisible(shown);
    if (!shown) return;
    // The text is set only when the notice is shown. Hiding it keeps the last text. raise puts the
    // notice above the panels.
    JP5->setText(QString::fromStdString(text));
    widgets::FitText(JP5);
    JP5->raise();
}

void MeterScreens::ShowPart(int image) {
    // An image outside ImList1 is ignored, and the picture stays as it was.
    if (image >= 0 && image < static_cast<int>(ImList1.size()))
        Im_Diod->setPixmap(ImList1[static_cast<std::size_t>(image)]);
}

void MeterScreens::RestartWatchdog() {
    // Each call puts off T33Timer for another full 3 s.
    T33->stop();
    T33->start();
}

void MeterScreens::T33Timer() {
    // On a timeout the stale readings are cleared in the screen state, the sleep notice is hidden,
    // and the main and side read-outs are emptied.
    screen_.ClearStaleReadings();
    JP5->hide();
    ClearReadings(
        {"L_sec_n", "L_prim_n", "L_righ1", "L_righ2", "L_righ3", "L_righ4", "L_righ5", "L_righ6"});
}

void MeterScreens::LinkLost() {
    // On a lost link the side edits are hidden, and the other read-outs are emptied.
    L_righ5->hide();
    L_righ6->hide();
    ClearReadings({"L_prim_n", "L_sec_n", "L_righ1", "L_righ2", "L_righ3", "L_righ4"});
}

void MeterScreens::PortClosed() {
    // On a closed port all eight read-outs are emptied, but the side edits stay visible.
    ClearReadings(
        {"L_prim_n", "L_sec_n", "L_righ1", "L_righ2", "L_righ3", "L_righ4", "L_righ5", "L_righ6"});
}

void MeterScreens::PortFailed() {
    ClearReadings({"L_righ4"});
}

void MeterScreens::ShowSideReadouts() {
    L_righ5->show();
    L_righ6->show();
}

logcore::TShownReadings MeterScreens::ShownReadings() const {
    // The texts are taken as shown, in the order L_Prim_RLC, L_prim_n, L_Sec_RLC, L_sec_n.
    return {L_Prim_RLC->text().toStdString(), L_prim_n->text().toStdString(),
            L_Sec_RLC->text().toStdString(), L_sec_n->text().toStdString()};
}

void MeterScreens::L_righ5MouseMove() {
    // The side read-out is an edit only so its text can be copied; it never shows a caret.
    L_righ5->deselect();
    L_righ5->clearFocus();
}

bool MeterScreens::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == L_righ5 || watched == L_righ6) && event->type() == QEvent::MouseMove)
        L_righ5MouseMove();
    // The filter never consumes an event, so both edits still get every mouse move.
    return QObject::eventFilter(watched, event);
}
