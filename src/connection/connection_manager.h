// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "connection/command_sender.h"
#include "connection/serial_link.h"
#include "i18n/lexicon.h"
#include "link/ble_central.h"

class BleLink;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;
struct TProgramState;

// The connection area: the connect button, auto-connect, the connection log
// and the link's timers. Chooses the link, runs connect/disconnect requests and
// auto-connect, and watches the adapter. What the link's state means for the
// rest of the window goes out as signals; each area answers for its own
// controls.
class ConnectionManager : public QObject, public LinkEvents {
    Q_OBJECT

  public:
    ConnectionManager(const i18n::TLexicons& lexicons, TProgramState& state,
                      std::unique_ptr<AdapterLocator> locator, std::unique_ptr<BleCentral> ble,
                      CommandSender::Inputs commandInputs, QObject* parent);

    // Built where the window puts them, so the focus and stacking order
    // follow the window's layout.
    void BuildConnectControls(QWidget* parent);
    void BuildLog(QWidget* parent);

    SerialAdapterLink& Serial() { return *serial_; }
    CommandSender& Commands() { return *commands_; }
    BleCentral& Ble() { return *ble_; }
    BleLink& BleHandlers() { return *bleLink_; }

    void B2Click();
    void CheckBox_connect_autoClick();
    void T2Timer();
    void T3Timer();
    void T4Timer();
    void T50Timer();
    void T34Timer();

    void EnterConnectedState() override;
    void EnterDisconnectedState() override;
    void ConnectRequestEnded() override;
    void DecodeMeasurementFrame(std::span<const std::uint8_t> frame) override;
    void AdapterPortFound() override;
    void PortOpened() override;
    void PortClosing(bool logged) override;
    void PortFailed() override;
    void ChunkArrived(const linkcore::TChunkEffects& fx) override;

    // A Bluetooth LE discovery could not start or broke off: direct Bluetooth
    // LE is given up until the user asks for a connection again.
    void BleDiscoveryFailed(TBleFailure why) override;
    void BleMeterNotFound() override;
    void BleMeterChosen() override;

    // The auto-connect box as the settings file has it; its click handling runs.
    void SetAutoConnect(bool on);
    bool AutoConnect() const;
    // A line in the connection log (the user's own actions are reported there too).
    void Log(const QString& line) override;
    void ClearLog();
    // The meter's sleep and wake frames start and stop the wake commands.
    void StopWakeCommands();
    void StartWakeCommands();
    // Before another language: drop the radio link and let the watch find it again.
    void DropForLanguageChange();
    // Window about to close: stop the watch, drop Bluetooth LE. Closing is never refused.
    void FormCloseQuery();
    // Window going away: closing the port sends "AT" to drop the radio link.
    void CloseLinks();

    static constexpr int kDiscoveryTimeoutMs = 1900;

    QPushButton* B2 = nullptr;
    QCheckBox* CheckBox_connect_auto = nullptr;
    // The connection log.
    QPlainTextEdit* Memo1 = nullptr;
    QTimer *T2, *T3, *T4, *T14, *T34, *T50, *Timer_TX;

  signals:
    // Frames as they arrive from either link.
    void FrameArrived(std::span<const std::uint8_t> frame);
    // The user asked for a connection or a disconnection.
    void ConnectClicked();
    // Entering the connected state, after the connection area's own steps.
    void Connected();
    // Leaving the connected state, before the connection area's own steps.
    void Disconnected();
    // A second after connecting the wake command goes out: the meter's
    // function buttons take the language chooser's place.
    void MeterWaking();
    // Two seconds later the connection log gives way to the side read-outs.
    void LogGaveWay();
    // An adapter's port was found and opened, if it could be.
    void AdapterReady();
    // The adapter's port closes: every read-out of the meter is stale.
    void AdapterPortClosed();
    // The port reported an error: the link indicator is stale.
    void AdapterPortFailed();
    // The adapter reports the link going: no new recording may start.
    void StartBarred();
    void AutoConnectClicked(bool on);
    // A click in the connection log.
    void LogClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ConnectCaptionShown() const;
    void StartBleDiscovery();
    void LogItem(int connectItem);
    QString Item(int index) const;

    const i18n::TLexicons& lexicons_;
    TProgramState& state_;
    std::unique_ptr<BleCentral> ble_;
    SerialAdapterLink* serial_;
    CommandSender* commands_;
    BleLink* bleLink_;
    QObject* logViewport_ = nullptr;
    // Direct Bluetooth LE was given up because the radio failed, not because
    // the adapter took over: a connect request may try the radio again.
    bool radioGaveUp_ = false;
};
