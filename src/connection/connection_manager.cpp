// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection/connection_manager.h"

#include <QCheckBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "connection/ble_link.h"
#include "connection/command_sender.h"
#include "link/ble_central.h"
#include "linkcore/chunk.h"
#include "window/enable_timer.h"
#include "window/program_state.h"
#include "window/widget_factory.h"

using namespace i18n::connect;

namespace {
QTimer* Timer(QObject* parent, const char* name, int ms, bool running) {
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setInterval(ms);
    if (running) t->start();
    return t;
}
}  // namespace

ConnectionManager::ConnectionManager(const i18n::TLexicons& lexicons, TProgramState& state,
                                     std::unique_ptr<AdapterLocator> locator,
                                     std::unique_ptr<BleCentral> ble,
                                     CommandSender::Inputs commandInputs, QObject* parent)
    : QObject(parent),
      T2(Timer(this, "T2", 2000, false)),
      T3(Timer(this, "T3", 2500, true)),
      T4(Timer(this, "T4", 1000, false)),
      T14(Timer(this, "T14", 500, false)),
      T34(Timer(this, "T34", 2000, false)),
      T50(Timer(this, "T50", 2000, false)),
      Timer_TX(Timer(this, "Timer_TX", 50, false)),
      lexicons_(lexicons),
      state_(state),
      ble_(ble ? std::move(ble) : std::make_unique<NullBleCentral>()),
      serial_(new SerialAdapterLink(lexicons, state, std::move(locator), *this, this)),
      commands_(
          new CommandSender(std::move(commandInputs), state, *serial_, *ble_, Timer_TX, this)),
      bleLink_(new BleLink(state, *ble_, *this, T14, this)) {
    ble_->Attach(*bleLink_);
    connect(T2, &QTimer::timeout, this, &ConnectionManager::T2Timer);
    connect(T3, &QTimer::timeout, this, &ConnectionManager::T3Timer);
    connect(T4, &QTimer::timeout, this, &ConnectionManager::T4Timer);
    connect(T50, &QTimer::timeout, this, &ConnectionManager::T50Timer);
    connect(T34, &QTimer::timeout, this, &ConnectionManager::T34Timer);
}

void ConnectionManager::BuildConnectControls(QWidget* parent) {
    B2 = widgets::Button(parent, "B2", "Подключить", 104, 28, true);
    CheckBox_connect_auto = new QCheckBox("Авто", parent);
    CheckBox_connect_auto->setObjectName("CheckBox_connect_auto");
    connect(B2, &QPushButton::clicked, this, &ConnectionManager::B2Click);
    connect(CheckBox_connect_auto, &QCheckBox::clicked, this,
            &ConnectionManager::CheckBox_connect_autoClick);
}

void ConnectionManager::BuildLog(QWidget* parent) {
    Memo1 = new QPlainTextEdit(parent);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMaximumBlockCount(1000);  // a day of reconnects must not grow it without end
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    widgets::SetPixelFont(Memo1, 13, false);
    logViewport_ = Memo1->viewport();
    logViewport_->installEventFilter(this);
}

bool ConnectionManager::eventFilter(QObject* watched, QEvent* event) {
    // Compared, never called: the log may be half torn down when the window closes.
    if (watched == logViewport_ && event->type() == QEvent::MouseButtonPress) emit LogClicked();
    return QObject::eventFilter(watched, event);
}

QString ConnectionManager::Item(int index) const {
    return QString::fromStdString(lexicons_.Dlang_connect.GetItem(index));
}

void ConnectionManager::LogItem(int connectItem) {
    Log(Item(connectItem));
}

void ConnectionManager::Log(const QString& line) {
    Memo1->appendPlainText(line);
}

void ConnectionManager::ClearLog() {
    Memo1->clear();
}

bool ConnectionManager::ConnectCaptionShown() const {
    return B2->text() == Item(Connect);
}

void ConnectionManager::StartBleDiscovery() {
    if (ble_->StartDiscovery(kDiscoveryTimeoutMs) == TDiscoveryStart::Started)
        state_.Scanning = true;
    else
        BleDiscoveryFailed(ble_->LastFailure());
}

// Whether the radio is missing, switched off, refused or merely unable to scan,
// retrying every watch tick would only repeat the same lines; and a connect
// button left blank and disabled would be a dead end.
void ConnectionManager::BleDiscoveryFailed(TBleFailure why) {
    using namespace i18n::ble;
    static constexpr int kReason[] = {NoRadio, RadioOff, PermissionRefused, Unsupported,
                                      DiscoveryFailed};
    LogItem(ScanFailed);
    Log(QString::fromStdString(lexicons_.Dble.GetItem(kReason[static_cast<int>(why)])));
    state_.Scanning = false;
    state_.UseDirectBle = false;
    radioGaveUp_ = true;
    if (state_.AdapterFound) {
        if (serial_->IsOpen()) T3->stop();
        return;
    }
    // Nothing left to wait for: the button comes back at once, even under
    // auto-connect, and the watch goes on looking for an adapter.
    B2->setText(Item(Connect));
    B2->setEnabled(true);
    EnableTimer(T3);
}

void ConnectionManager::BleMeterChosen() {
    T3->stop();
}

void ConnectionManager::BleMeterNotFound() {
    // Only a request the user made is waiting on the button.
    if (B2->text() != " " || state_.MeterConnected || state_.AdapterFound) return;
    Log(QString::fromStdString(lexicons_.Dble.GetItem(i18n::ble::MeterNotFound)));
    B2->setText(Item(Connect));
    EnableTimer(T2);
}

void ConnectionManager::B2Click() {
    B2->setEnabled(false);
    emit ConnectClicked();
    if (ConnectCaptionShown()) {
        B2->setText(" ");
        if (serial_->FindAdapterPort()) {
            serial_->SendConnect();
            state_.UseDirectBle = false;
            radioGaveUp_ = false;
        } else if (radioGaveUp_) {
            state_.UseDirectBle = true;  // the radio may be back: try it once more
        }
        if (state_.UseDirectBle) {
            ble_->SetEnabled(true);
            if (!state_.Scanning) StartBleDiscovery();
        }
        // No adapter and no radio: nothing will answer, so give the button back
        // instead of leaving it blank and disabled for good.
        if (!state_.UseDirectBle && !state_.AdapterFound) {
            B2->setText(Item(Connect));
            EnableTimer(T2);
            EnableTimer(T3);
        }
        return;
    }
    B2->setText(" ");
    if (!state_.BleLinkUp) {
        serial_->SendDrop();
        return;
    }
    if (state_.UseDirectBle) ble_->SetEnabled(false);
    ble_->Disconnect();
    // Switches the radio off too, even when the adapter was chosen since.
    bleLink_->BLEDisconnect();
}

void ConnectionManager::CheckBox_connect_autoClick() {
    B2->setEnabled(!CheckBox_connect_auto->isChecked());
    emit AutoConnectClicked(CheckBox_connect_auto->isChecked());
}

void ConnectionManager::SetAutoConnect(bool on) {
    if (CheckBox_connect_auto->isChecked() == on) return;
    CheckBox_connect_auto->setChecked(on);
    CheckBox_connect_autoClick();
}

bool ConnectionManager::AutoConnect() const {
    return CheckBox_connect_auto->isChecked();
}

void ConnectionManager::T2Timer() {
    if (!CheckBox_connect_auto->isChecked()) B2->setEnabled(true);
    T2->stop();
}

void ConnectionManager::T3Timer() {
    const bool found = serial_->FindAdapterPort();
    const bool autoConnect = CheckBox_connect_auto->isChecked();
    if (!found) {
        serial_->Close();
    } else {
        if (!serial_->IsOpen()) serial_->Open();
        if (autoConnect) {
            B2->setEnabled(false);
            if (ConnectCaptionShown()) {
                serial_->SendConnect();
                state_.UseDirectBle = false;
                radioGaveUp_ = false;
            }
        }
    }
    if (state_.UseDirectBle) {
        ble_->SetEnabled(true);
        if (!state_.Scanning && autoConnect) StartBleDiscovery();
    }
}

void ConnectionManager::T4Timer() {
    T4->stop();
    if (!state_.MeterConnected) return;  // the link went down within the second
    EnableTimer(T34);
    state_.DecodePaused = 1;
    emit MeterWaking();
    EnableTimer(T50);
    commands_->SendFunctionCommand(protocol::FnWake);
}

void ConnectionManager::T50Timer() {
    T50->stop();
    Memo1->hide();
    emit LogGaveWay();
}

void ConnectionManager::T34Timer() {
    // A wake command without a link would only run into the next "AT+CONNL".
    if (!state_.MeterConnected) {
        T34->stop();
        return;
    }
    commands_->SendFunctionCommand(protocol::FnWake);
}

void ConnectionManager::EnterConnectedState() {
    state_.MeterConnected = true;
    EnableTimer(T2);
    T3->stop();
    B2->setText(Item(Disconnect));
    LogItem(i18n::connect::Connected);
    emit Connected();
    EnableTimer(T4);
}

void ConnectionManager::EnterDisconnectedState() {
    // Runs that need the link stop first, while it still counts as up.
    emit Disconnected();
    Memo1->show();
    T50->stop();
    // No wake command goes out without a link.
    T4->stop();
    T34->stop();
    state_.MeterConnected = false;
    EnableTimer(T2);
    B2->setText(Item(Connect));
    LogItem(i18n::connect::Disconnected);
    EnableTimer(T3);
}

void ConnectionManager::ConnectRequestEnded() {
    // A request under way shows a blank caption; with it gone a click would
    // only drop a link that never came up, and auto-connect would never retry.
    if (B2->text() == " ") B2->setText(Item(Connect));
    EnableTimer(T2);
}

void ConnectionManager::DecodeMeasurementFrame(std::span<const std::uint8_t> frame) {
    emit FrameArrived(frame);
}

void ConnectionManager::AdapterPortFound() {
    emit AdapterReady();
}

void ConnectionManager::PortOpened() {
    B2->setEnabled(true);
}

void ConnectionManager::PortClosing(bool logged) {
    // No wake command goes out without a link.
    T4->stop();
    T34->stop();
    B2->setEnabled(false);
    emit StartBarred();
    EnableTimer(T2);
    B2->setText(Item(Connect));
    if (!logged) LogItem(i18n::connect::Disconnected);
    EnableTimer(T3);
    emit AdapterPortClosed();
}

void ConnectionManager::PortFailed() {
    emit AdapterPortFailed();
}

void ConnectionManager::ChunkArrived(const linkcore::TChunkEffects& fx) {
    if (fx.disableConnectButton) B2->setEnabled(false);
    if (fx.disableRecordButton) emit StartBarred();
    if (fx.startButtonTimer) EnableTimer(T2);
}

void ConnectionManager::StopWakeCommands() {
    T34->stop();
}

void ConnectionManager::StartWakeCommands() {
    T34->start();
}

void ConnectionManager::DropForLanguageChange() {
    serial_->SendDrop();
    EnableTimer(T3);
}

void ConnectionManager::FormCloseQuery() {
    T2->stop();
    T3->stop();
    if (state_.UseDirectBle) ble_->SetEnabled(false);
}

void ConnectionManager::CloseLinks() {
    serial_->Close();
}
