// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection/serial_link.h"

#include <QFileInfo>
#include <QSerialPort>

#include "link/link_session.h"
#include "linkcore/chunk.h"
#include "window/program_state.h"

// Every port signal lands here. Write failures and port errors both end in ComPortException, so
// the connection area hears a single PortFailed for either. The single-shot connectWait_ is shared
// by SendConnect and HandleSerialInput.
SerialAdapterLink::SerialAdapterLink(const i18n::TLexicons& lexicons, TProgramState& state,
                                     std::unique_ptr<AdapterLocator> locator, LinkEvents& events,
                                     QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      state_(state),
      locator_(std::move(locator)),
      events_(events),
      port_(new AdapterPort(this)) {
    connect(port_, &AdapterPort::ChunkArrived, this, &SerialAdapterLink::HandleSerialInput);
    connect(port_, &AdapterPort::ProbeFinished, this, &SerialAdapterLink::ProbeFinished);
    connect(port_, &AdapterPort::WriteFailed, this, &SerialAdapterLink::ComPortException);
    connect(port_, &AdapterPort::Error, this, &SerialAdapterLink::ComPortException);
    connect(port_, &AdapterPort::Gone, this, &SerialAdapterLink::AdapterLost);
    connectWait_.setSingleShot(true);
    connect(&connectWait_, &QTimer::timeout, this, [this] {
        // A link that came up while the timer ran makes the timeout a no-op. Otherwise the log
        // says the request went unanswered, and ConnectRequestEnded gives the blank connect button
        // its caption back.
        if (state_.MeterConnected) return;
        events_.Log(Item(lexicons_.Dkeys, i18n::keytext::ConnectUnanswered));
        events_.ConnectRequestEnded();
    });
}

void SerialAdapterLink::SendConnect() {
    // The first wait is kConnectReplyMs. A "Connecting" chunk later restarts it with
    // kConnectingMs, and any final outcome stops it.
    Write("AT+CONNL");
    // The same waits as the headless session's: the adapter's first reply
    // comes at once, the link or its refusal within seconds.
    connectWait_.start(LinkSession::kConnectReplyMs);
}

QString SerialAdapterLink::OpenFailureLine(const i18n::TLexicons& lexicons, int error,
                                           const QString& path) {
    using namespace i18n::link;
    const auto item = [&lexicons](int i) {
        return QString::fromStdString(lexicons.Dlink.GetItem(i));
    };
    // What the path is says more than the error code of the failed open.
    const QFileInfo info(path);
    // The path checks outrank the error code. A missing path reports PortNotFound even when the
    // code says PermissionError, and a plain file reports NotASerialPort.
    if (!info.exists()) return item(PortNotFound) + " " + path;
    if (info.isDir() || info.isFile()) return item(NotASerialPort) + " " + path;
    switch (static_cast<QSerialPort::SerialPortError>(error)) {
        case QSerialPort::DeviceNotFoundError:
            return item(PortNotFound) + " " + path;
        case QSerialPort::UnsupportedOperationError:  // no terminal settings: a plain file
        case QSerialPort::OpenError:                  // a folder, a device without a line
            return item(NotASerialPort) + " " + path;
        case QSerialPort::PermissionError: {
            QString line = item(PortPermissionDenied) + " " + path;
#ifdef Q_OS_LINUX
            line += "; " + item(DialoutHint);
#endif
            return line;
        }
        default:
            return item(PortCannotOpen) + " " + path;
    }
}

void SerialAdapterLink::AdapterLost() {
    if (!IsOpen()) return;
    events_.Log(Item(lexicons_.Dlink, i18n::link::AdapterLost) + " " + portPath_);
    // Connected, the window's own disconnection runs and logs the line the
    // closing would log again.
    const bool connected = state_.MeterConnected;
    // Disconnecting first logs the window's own Disconnected line. quietClose_ then tells
    // PortClosing not to log it a second time, and deviceGone_ keeps Close from writing "AT" to a
    // vanished device.
    if (connected) events_.EnterDisconnectedState();
    deviceGone_ = true;
    quietClose_ = connected;
    Close();
    // Both flags are read during Close, inside ComPortBeforeClose, so they are reset only after it
    // returns.
    deviceGone_ = quietClose_ = false;
}

bool SerialAdapterLink::IsOpen() const {
    return port_->IsOpen();
}

bool SerialAdapterLink::FindAdapterPort() {
    if (!locator_) return false;
    const TAdapterQuery query = locator_->gets();
    // Only exactly one located adapter counts. Zero or two clear AdapterFound and return false.
    state_.AdapterFound = query.Count == 1;
    if (!state_.AdapterFound) return false;
    // Once found, the result is true even if the open below fails. AdapterPortOpen records whether
    // it succeeded.
    if (state_.AdapterPortOpen) return true;
    if (IsOpen()) Close();
    portPath_ = query.PortName;
    Open();
    events_.AdapterPortFound();
    state_.AdapterPortOpen = IsOpen();
    return true;
}

void SerialAdapterLink::Open() {
    if (IsOpen()) return;
    if (!port_->Open(portPath_)) {
        // The watch retries every tick: log a reason only when it is new.
        const QString line = OpenFailureLine(lexicons_, port_->OpenError(), portPath_);
        // Example: three watch ticks hitting the same permission error log one line. A successful
        // open clears the memory, so a later failure is logged again.
        if (line != lastOpenFailure_) events_.Log(line);
        lastOpenFailure_ = line;
        ComPortException();
        return;
    }
    lastOpenFailure_.clear();
    ComPortAfterOpen();
}

void SerialAdapterLink::Close() {
    if (!IsOpen()) return;
    ComPortBeforeClose();
}

void SerialAdapterLink::HandleSerialInput(const QByteArray& chunk) {
    using namespace linkcore;
    const TChunkKind kind =
        ClassifyChunk(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                      state_.DecodePaused == 1);
    const TChunkEffects fx = EffectsOf(kind);
    // The flag is cleared before ChunkArrived, so the connection area already sees the link as
    // down.
    if (fx.clearMeterConnected) state_.MeterConnected = false;
    events_.ChunkArrived(fx);
    if (kind == TChunkKind::Connecting) connectWait_.start(LinkSession::kConnectingMs);
    // A final outcome stops the wait before any handler runs, so a stale timeout cannot end a
    // request that already ended.
    if (fx.connectRequestEnded || fx.enterConnectedState || fx.enterDisconnectedState)
        connectWait_.stop();
    if (fx.memoPrefix || fx.memoItem) {
        // The log line is the chunk's prefix, the lexicon item, or the prefix followed by the
        // item.
        QString line = fx.memoPrefix
                           ? QString::fromUtf8(fx.memoPrefix->data(),
                                               static_cast<qsizetype>(fx.memoPrefix->size()))
                           : QString();
        if (fx.memoItem) line += Item(lexicons_.Dlang_connect, *fx.memoItem);
        events_.Log(line);
    }
    if (fx.clearPortBuffers) ClearBuffers();
    if (fx.logConnectRefused) events_.Log(Item(lexicons_.Dkeys, i18n::keytext::ConnectRefused));
    if (fx.connectRequestEnded) events_.ConnectRequestEnded();
    if (fx.enterConnectedState) events_.EnterConnectedState();
    if (fx.enterDisconnectedState) events_.EnterDisconnectedState();
    if (fx.decodeFrame) {
        const std::string_view bytes(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        // One chunk may carry several frames. Each is handed on separately, in the order it
        // arrived.
        for (const std::string_view frame : FramesOf(bytes))
            events_.DecodeMeasurementFrame(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
    }
}

void SerialAdapterLink::ClearBuffers() {
    // A failed input clear is treated like any other port error.
    if (!port_->ClearInput()) ComPortException();
}

void SerialAdapterLink::ComPortAfterOpen() {
    events_.PortOpened();
}

void SerialAdapterLink::ComPortBeforeClose() {
    connectWait_.stop();
    // State is cleared before the port closes and before PortClosing, so every handler sees the
    // link as down. With deviceGone_ unset, the close sends "AT" first.
    state_.MeterConnected = false;
    state_.AdapterPortOpen = false;
    // What waits for its turn would go to a port about to close: it fails, and
    // its senders hear so. "AT" drops the adapter's radio link, unless the
    // device is gone already.
    port_->Close(!deviceGone_, AdapterPort::TWaiting::Drop);
    events_.PortClosing(quietClose_);
}

void SerialAdapterLink::ComPortException() {
    events_.PortFailed();
}

QString SerialAdapterLink::Item(const i18n::TDesignedLexicon& lexicon, int index) const {
    return QString::fromStdString(lexicon.GetItem(index));
}

// The start-up check runs in the background, so the window (and a meter
// simulated in-process) keep going.
void SerialAdapterLink::ProbeAdapter() {
    if (!FindAdapterPort()) return;
    // The port FindAdapterPort opened is closed and reopened, so the probe always starts on a
    // fresh open.
    Close();
    Open();
    port_->StartProbe();
}

void SerialAdapterLink::ProbeFinished(bool answered) {
    if (answered) return;
    // The path is taken before closing, and the signal carries it to the message box.
    const QString port = portPath_;
    Close();
    emit ProbeUnanswered(port);
}
