// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/picker_control.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "connection/command_sender.h"
#include "display/indicators.h"
#include "protocol/settings.h"
#include "window/program_state.h"
#include "window/widget_factory.h"

namespace {

// The row is set only when it differs. A refresh that finds the row already current then emits no
// selection change and does not scroll the list.
void SelectRow(QListWidget* list, int row) {
    if (list->currentRow() != row) list->setCurrentRow(row);
}

// The model's lists: items from `first` to `keep` are rewritten in place, the
// items from `keep` on are deleted and appended again. Deleting the selected
// item drops the selection; Qt would move it to a neighbour instead. Items
// already right are left alone, so the selection and scroll position stay put.
void RebuildItems(QListWidget* list, int first, int keep, const std::vector<std::string>& items) {
    // `wanted` is the row count after the rebuild. For example, the frequency list with first 6
    // and two model items gives 8.
    const int wanted = first + static_cast<int>(items.size());
    auto itemText = [&](int row) {
        return QString::fromStdString(items[static_cast<std::size_t>(row - first)]);
    };
    // Rows first..keep-1 are rewritten in place. With first equal to keep, as in the frequency
    // list (6, 6), this loop does nothing. In the level list (1, 3), rows 1 and 2 are rewritten.
    for (int row = first; row < keep && row < wanted && row < list->count(); ++row)
        if (const QString text = itemText(row); list->item(row)->text() != text)
            list->item(row)->setText(text);
    // The rows from `keep` on are compared with the wanted texts. If the count and every text
    // already match, nothing is deleted, so the selection survives.
    bool same = list->count() == wanted;
    for (int row = keep; same && row < wanted; ++row)
        same = list->item(row)->text() == itemText(row);
    if (same) return;
    // The selection is cleared only when the selected row is among those about to be deleted.
    if (list->currentRow() >= keep) list->setCurrentRow(-1);
    while (list->count() > keep) {
        // takeItem hands the item over to the caller, and the unique_ptr deletes it at the end of
        // each pass.
        const std::unique_ptr<QListWidgetItem> taken(list->takeItem(list->count() - 1));
    }
    // Rows are appended from the current count up to `wanted`, each taking its text from `items`.
    for (int row = list->count(); row < wanted; ++row) list->addItem(itemText(row));
}

}  // namespace

PickerControl::PickerControl(TProgramState& state, CommandSender& commands,
                             std::function<void(display::TPicker, int)> choose, QObject* parent)
    : QObject(parent), state_(state), commands_(commands), choose_(std::move(choose)) {}

void PickerControl::WatchScreens(const Screens& screens) {
    // A copy is kept, because the event filter later compares `watched` against these stored
    // pointers.
    screens_ = screens;
    const Screens& s = screens_;
    for (QLabel* opener : {s.L_freq_RLC, s.L_Level_RLC, s.L_Prim_RLC, s.L_RLC_avto, s.L_Sec_RLC,
                           s.L_SER_PER, s.L_SER_PER1, s.L_Source_RLC, s.RD_prim_R, s.RD_V})
        opener->installEventFilter(this);
    // The screens are watched for Enter, which closes the pickers (see eventFilter).
    for (QFrame* panel : {s.Panel_RLCD, s.Panel_RD, s.Panel_U}) panel->installEventFilter(this);
}

void PickerControl::ShowModelLists(const display::TModelLists& lists) {
    // Before the first open the lists do not exist. The window hands them the model's items when
    // ListsBuilt is emitted.
    if (!PickersBuilt()) return;
    // Frequency rows 0..5 are the design's fixed items, and the rows from 6 on follow the model.
    // In the level list, row 0 stays, rows 1 and 2 are rewritten in place, and rows from 3 on are
    // replaced.
    RebuildItems(ListBox_freq_RLC, 6, 6, lists.frequencyItemsFrom6);
    RebuildItems(ListBox_Level_RLC, 1, 3, lists.levelItemsFrom1);
}

void PickerControl::ShowSelection(const protocol::TMeterSettings& settings) {
    if (!PickersBuilt()) return;
    // PickerSelection turns the record into one row per list. The generator source list is not
    // selected here.
    const protocol::TPickerSelection sel = protocol::PickerSelection(settings);
    SelectRow(ListBox_freq_RLC, sel.freq);
    SelectRow(ListBox_prim_RLC, sel.prim);
    SelectRow(ListBox_sec_RLC, sel.sec);
    SelectRow(ListBox_Level_RLC, sel.level);
    SelectRow(ListBox_ser_per, sel.circuit);
}

void PickerControl::BuildPickers(QWidget* parent, QWidget* above) {
    // The builder is stored, not run. It runs once, when a picker part is first reached through
    // pickerParts_. The event filters and the ListsBuilt signal follow the build, so the lists get
    // the model's items before they are used.
    pickerParts_.SetBuilder([this, parent, above] {
        Build(parent, above);
        WatchLists();
        emit ListsBuilt();
    });
}

void PickerControl::Build(QWidget* parent, QWidget* above) {
    struct PickerSpec {
        BuiltOnUse<QFrame>* panel;
        BuiltOnUse<QLabel>* caption;
        BuiltOnUse<QListWidget>* list;
        const char *panelName, *captionName, *listName;
        QString captionText;
        QStringList items;
        int x;
    };
    const PickerSpec specs[] = {
        {&P_freq_RLC,
         &SText_freq_RLC,
         &ListBox_freq_RLC,
         "P_freq_RLC",
         "SText_freq_RLC",
         "ListBox_freq_RLC",
         " Частота тестового сигнала",
         {"Автовыбор", "100 Гц", "120 Гц", "1кГц", "10кГц", "100кГц"},
         250},
        {&P_level_RLC,
         &SText_level_RLC,
         &ListBox_Level_RLC,
         "P_level_RLC",
         "SText_level_RLC",
         "ListBox_Level_RLC",
         " Уровень тестового сигнала",
         {"Автовыбор", " 1.0Вскз", " 0.5Вскз", " 0.1Вскз"},
         8},
        {&P_prim_RLC,
         &SText_prim_RLC,
         &ListBox_prim_RLC,
         "P_prim_RLC",
         "SText_prim_RLC",
         "ListBox_prim_RLC",
         " Основной параметр",
         {"Автовыбор", "R сопротивление", "C емкость", "L индуктивность", "Z импеданс", "С>0.5мкФ",
          "С>40.0мФ"},
         60},
        {&P_sec_RLC,
         &SText_sec_RLC,
         &ListBox_sec_RLC,
         "P_sec_RLC",
         "SText_sec_RLC",
         "ListBox_sec_RLC",
         "Дополнительный параметр",
         {"Автовыбор", "R сопротивление", "Q добротность", "D тангенс угла потерь"},
         60},
        {&P_ser_per,
         &SText_ser_per,
         &ListBox_ser_per,
         "P_ser_per",
         "SText_ser_per",
         "ListBox_ser_per",
         "Схема замещения",
         {"Автовыбор", "p-параллельная", "s- последовательная"},
         300},
        {&P_Source_RLC,
         &SText_Source,
         &ListBox_Source_RLC,
         "P_Source_RLC",
         "SText_Source",
         "ListBox_Source_RLC",
         "Сопротивление генератора",
         {"Автовыбор", "100Ом", "1.6кОм"},
         150},
    };
    for (const PickerSpec& s : specs) {
        QFrame* panel = widgets::Frame(parent, s.panelName);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setAutoFillBackground(true);
        // x is the designed left edge. The fixed 250 × 149 size holds only until the first Open,
        // where FitToItems replaces it.
        panel->setGeometry(s.x, 0, 250, 149);
        auto* box = widgets::Column(panel, {3, 3, 3, 3}, 2);
        QLabel* caption = widgets::Label(panel, s.captionName, s.captionText, 15);
        auto* list = new QListWidget(panel);
        list->setObjectName(s.listName);
        list->addItems(s.items);
        widgets::SetPixelFont(list, 15);
        // The list is hidden on its own as well as the panel: AnyOpen looks at the list's
        // visibility, and Open shows both.
        list->hide();
        box->addWidget(caption);
        box->addWidget(list, 1);
        panel->hide();
        // Where they would be had they been built with the window: under the
        // model chooser, and in the same order for the language files.
        panel->stackUnder(above);
        *s.panel = panel;
        *s.caption = caption;
        *s.list = list;
    }
}

void PickerControl::WatchLists() {
    // The lists are filtered for Enter and Leave: leaving most lists closes them, and entering the
    // frequency list re-arms the RLCD screen.
    for (QListWidget* list : Lists()) list->installEventFilter(this);
    auto onClick = [this](QListWidget* list, void (PickerControl::*handler)()) {
        // itemClicked fires only for a click on an item. The handler then reads the list's current
        // row, which that click has just set.
        connect(list, &QListWidget::itemClicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(ListBox_freq_RLC, &PickerControl::ListBox_freq_RLCClick);
    onClick(ListBox_Level_RLC, &PickerControl::ListBox_Level_RLCClick);
    onClick(ListBox_prim_RLC, &PickerControl::ListBox_prim_RLCClick);
    onClick(ListBox_sec_RLC, &PickerControl::ListBox_sec_RLCClick);
    onClick(ListBox_ser_per, &PickerControl::ListBox_ser_perClick);
    onClick(ListBox_Source_RLC, &PickerControl::ListBox_Source_RLCClick);
}

namespace {

// Sizes a picker to its items: they stand in columns of as many rows as the
// screen's height holds, every item whole and no scroll bar, and the panel
// stays on the screen.
void FitToItems(QFrame* panel, QListWidget* list) {
    QWidget* screen = panel->parentWidget();
    const auto* caption = panel->findChild<QLabel*>();
    const QLayout* box = panel->layout();
    // With no parent, caption or layout, or with an empty list, the panel keeps its previous
    // geometry.
    if (!screen || !caption || !box || list->count() == 0) return;
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    // Scroll bars are switched off because the sizing below makes room for every item.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The extra 8 pixels widen every cell. The grid size makes each column exactly this wide and
    // each row exactly this high.
    const QSize cell(list->sizeHintForColumn(0) + 8, list->sizeHintForRow(0));
    list->setGridSize(cell);
    const QMargins m = box->contentsMargins();
    // `chrome` is the height that is not list: the panel frame, the layout margins, the caption
    // and the spacing between caption and list.
    const int chrome = 2 * panel->frameWidth() + m.top() + m.bottom() +
                       caption->sizeHint().height() + box->spacing();
    // For example, a screen 149 high with chrome 40, list frame 1 and cells 20 high gives (149 −
    // 40 − 1 − 2) / 20 = 5 rows. At least one row is always kept.
    const int fit =
        std::max(1, (screen->height() - chrome - 1 - 2 * list->frameWidth()) / cell.height());
    const int rows = std::min(fit, list->count());
    // Rounds up: 7 items in 5 rows need (7 + 4) / 5 = 2 columns.
    const int columns = (list->count() + rows - 1) / rows;
    // One pixel more: the list starts a new column when an item would end on
    // its last pixel row.
    const int listHeight = rows * cell.height() + 1 + 2 * list->frameWidth();
    list->setFixedSize(columns * cell.width() + 2 * list->frameWidth(), listHeight);
    // The panel is as wide as the wider of the list and the caption, plus margins and frame.
    const int width = std::max(list->width(), caption->sizeHint().width()) + m.left() + m.right() +
                      2 * panel->frameWidth();
    const int height = chrome + listHeight;
    // Where it was designed, moved left as far as needed to stay on the screen.
    const int x =
        std::clamp(panel->property("designedX").toInt(), 0, std::max(0, screen->width() - width));
    panel->setGeometry(x, 0, width, height);
}

}  // namespace

void PickerControl::Open(QFrame* panel, QListWidget* list) {
    // The designed x is recorded on the first open only. FitToItems moves the panel, so later
    // opens start again from the designed place rather than the last clamped one.
    if (!panel->property("designedX").isValid()) panel->setProperty("designedX", panel->x());
    FitToItems(panel, list);
    list->show();
    panel->show();
    panel->raise();
    // Decoding stays paused while the list is open. Choose or ClosePickers clear it.
    state_.DecodePaused = 1;
}

void PickerControl::L_freq_RLCClick() {
    Open(P_freq_RLC, ListBox_freq_RLC);
}
void PickerControl::L_Level_RLCClick() {
    Open(P_level_RLC, ListBox_Level_RLC);
}
void PickerControl::L_Prim_nClick() {
    Open(P_prim_RLC, ListBox_prim_RLC);
}
void PickerControl::L_Sec_RLCClick() {
    Open(P_sec_RLC, ListBox_sec_RLC);
}
void PickerControl::L_SER_PERClick() {
    Open(P_ser_per, ListBox_ser_per);
}
void PickerControl::L_Source_RLCClick() {
    Open(P_Source_RLC, ListBox_Source_RLC);
}

void PickerControl::Choose(display::TPicker picker, const QListWidget* list) {
    // The row the user's click just made current.
    const int index = list->currentRow();
    if (index < 0) return;  // a click beside the items chooses nothing
    // The pause is set before choose_ changes the record, so no report decoded in between can
    // overwrite it.
    state_.DecodePaused = 1;
    choose_(picker, index);
    const bool sent = commands_.BuildSettingsCommand();
    // A choice closes the pickers. A sent command keeps decoding paused until
    // its own pause ends, so the meter's next report cannot undo the change.
    HideLists();
    if (!sent) state_.DecodePaused = 0;
}

void PickerControl::ListBox_freq_RLCClick() {
    Choose(display::TPicker::Frequency, ListBox_freq_RLC);
}
void PickerControl::ListBox_Level_RLCClick() {
    Choose(display::TPicker::Level, ListBox_Level_RLC);
}
void PickerControl::ListBox_prim_RLCClick() {
    Choose(display::TPicker::Primary, ListBox_prim_RLC);
}
void PickerControl::ListBox_sec_RLCClick() {
    Choose(display::TPicker::Secondary, ListBox_sec_RLC);
}
void PickerControl::ListBox_ser_perClick() {
    Choose(display::TPicker::Circuit, ListBox_ser_per);
}
void PickerControl::ListBox_Source_RLCClick() {
    Choose(display::TPicker::Source, ListBox_Source_RLC);
}

std::array<QListWidget*, 6> PickerControl::Lists() const {
    // All six lists in one array, used by WatchLists and AnyOpen.
    return {ListBox_freq_RLC, ListBox_Level_RLC, ListBox_prim_RLC,
            ListBox_sec_RLC,  ListBox_ser_per,   ListBox_Source_RLC};
}

void PickerControl::ClosePickers() {
    HideLists();
    // Unlike Choose after a sent command, closing always resumes decoding at once.
    state_.DecodePaused = 0;
}

void PickerControl::HideLists() {
    // Pickers never built were never opened.
    if (PickersBuilt()) {
        const std::pair<QFrame*, QListWidget*> pickers[] = {
            {P_Source_RLC, ListBox_Source_RLC}, {P_prim_RLC, ListBox_prim_RLC},
            {P_ser_per, ListBox_ser_per},       {P_sec_RLC, ListBox_sec_RLC},
            {P_level_RLC, ListBox_Level_RLC},   {P_freq_RLC, ListBox_freq_RLC}};
        for (const auto& [panel, list] : pickers) {
            // Both panel and list are hidden, so AnyOpen reads false afterwards.
            panel->hide();
            list->hide();
        }
    }
}

bool PickerControl::AnyOpen() const {
    if (!PickersBuilt()) return false;
    for (const QListWidget* list : Lists())
        if (list->isVisibleTo(list->window())) return true;
    return false;
}

void PickerControl::Panel_RLCDMouseEnter() {
    ClosePickers();
    // Disarmed, the RLCD screen's Enter does nothing more until ListBox_freq_RLCMouseEnter re-arms
    // it. The RD and U screens close the pickers regardless.
    rlcdEnterArmed_ = false;
}

bool PickerControl::OpenerClicked(QObject* watched) {
    // Two pairs of read-outs share one picker: the auto marker opens the primary-parameter list,
    // and L_SER_PER1 opens the circuit list. RD_prim_R and RD_V open nothing and fall through to
    // false, but they are still raised on hover.
    if (watched == screens_.L_freq_RLC)
        L_freq_RLCClick();
    else if (watched == screens_.L_Level_RLC)
        L_Level_RLCClick();
    else if (watched == screens_.L_Prim_RLC || watched == screens_.L_RLC_avto)
        L_Prim_nClick();
    else if (watched == screens_.L_Sec_RLC)
        L_Sec_RLCClick();
    else if (watched == screens_.L_SER_PER || watched == screens_.L_SER_PER1)
        L_SER_PERClick();
    else if (watched == screens_.L_Source_RLC)
        L_Source_RLCClick();
    else
        return false;
    return true;
}

bool PickerControl::ListLeft(QObject* watched) {
    // The frequency list closes only when the pointer comes back onto the screen.
    if (watched == ListBox_Level_RLC.IfBuilt() || watched == ListBox_prim_RLC.IfBuilt() ||
        watched == ListBox_sec_RLC.IfBuilt() || watched == ListBox_ser_per.IfBuilt() ||
        watched == ListBox_Source_RLC.IfBuilt()) {
        // Leaving one of these five lists closes every picker and resumes decoding.
        ClosePickers();
        return true;
    }
    return false;
}

void PickerControl::Hover(QObject* watched, bool raised) {
    // The primary symbol's auto marker raises the symbol itself.
    QLabel* label =
        watched == screens_.L_RLC_avto ? screens_.L_Prim_RLC : qobject_cast<QLabel*>(watched);
    if (!label) return;
    // A label under the pointer is drawn raised; on Leave its frame is removed.
    label->setFrameStyle(raised ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
}

bool PickerControl::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const auto* widget = qobject_cast<QWidget*>(watched);
            // A release counts only for the left button and only inside the widget. Pressing and
            // then dragging off a read-out therefore opens nothing.
            if (mouse->button() == Qt::LeftButton && widget &&
                widget->rect().contains(mouse->position().toPoint()))
                OpenerClicked(watched);
            break;
        }
        case QEvent::Enter:
            // Entering RD or U always closes the pickers, while RLCD does so only while armed.
            // Entering the frequency list re-arms it, so the pointer can pass from that list back
            // onto the RLCD screen to close it.
            if (watched == screens_.Panel_RD || watched == screens_.Panel_U ||
                (watched == screens_.Panel_RLCD && rlcdEnterArmed_))
                Panel_RLCDMouseEnter();
            else if (watched == ListBox_freq_RLC.IfBuilt())
                ListBox_freq_RLCMouseEnter();
            else if (qobject_cast<QLabel*>(watched))
                Hover(watched, true);
            break;
        case QEvent::Leave:
            // A list the pointer left is closed. Otherwise, a label loses its raised frame.
            if (!ListLeft(watched) && qobject_cast<QLabel*>(watched)) Hover(watched, false);
            break;
        default:
            break;
    }
    // Events are never consumed, so the watched widgets still handle them.
    return QObject::eventFilter(watched, event);
}
