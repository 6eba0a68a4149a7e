// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_session.h"

#include <unistd.h>

#include <QFileInfo>
#include <QSerialPort>

LinkSession::LinkSession(std::unique_ptr<AdapterLocator> locator, QObject* parent)
    : QObject(parent),
      locator_(std::move(locator)),
      port_(new AdapterPort(this)),
      waker_([this] { Wake(); }, this) {
    // Only these two timers are single-shot; the watch timer repeats every kWatchMs (2500 ms)
    // until Close stops it.
    for (QTimer* t : {&decodePause_, &connectReply_}) t->setSingleShot(true);
    watch_.setInterval(kWatchMs);
    decodePause_.setInterval(kDecodePauseMs);
    connect(port_, &AdapterPort::ChunkArrived, this, &LinkSession::HandleChunk);
    connect(port_, &AdapterPort::ProbeFinished, this, &LinkSession::ProbeFinishedOnPort);
    connect(port_, &AdapterPort::Written, this, &LinkSession::Written);
    connect(port_, &AdapterPort::WriteFailed, this, [this] {
        // A failed write counts as a port failure only while the port is still open; after a close
        // it is ignored.
        if (port_->IsOpen()) PortError();
    });
    connect(port_, &AdapterPort::Error, this, [this](int e) {
        // A wait for written bytes may time out; that is no port failure. A
        // failed open is reported where it happens.
        if (e != QSerialPort::TimeoutError && port_->IsOpen()) PortError();
    });
    connect(&watch_, &QTimer::timeout, this, &LinkSession::WatchTick);
    connect(&connectReply_, &QTimer::timeout, this, [this] {
        // A connect that already moved on, to Connected or back to Ready, is left alone; otherwise
        // the session returns to Ready, where the next watch tick retries if reconnecting.
        if (state_ != TState::Connecting) return;
        SetState(TState::Ready);
        emit ConnectUnanswered();
    });
}

LinkSession::~LinkSession() {
    Close();
}

QString LinkSession::PortName() const {
    return port_->PortName();
}

void LinkSession::SetState(TState state) {
    // StateChanged is emitted only on a real change, so listeners see no repeated states.
    if (state_ == state) return;
    state_ = state;
    emit StateChanged(state);
}

LinkSession::TPortProblem LinkSession::OpenProblem(int serialPortError, const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // The checks run in order: a missing device first, then the node's read and write rights, and
    // only then Qt's error code. For example, an existing node the user may read and write,
    // reported by Qt as PermissionError, yields Busy; the same node without those rights yields
    // Permission.
    if (serialPortError == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(path))
        return TPortProblem::NoAdapter;
    // Qt reports a port locked by another program as a permission error too;
    // the device's own rights tell the two apart.
    if (::access(native.constData(), R_OK | W_OK) != 0) return TPortProblem::Permission;
    if (serialPortError == QSerialPort::PermissionError ||
        serialPortError == QSerialPort::OpenError)
        return TPortProblem::Busy;
    return TPortProblem::Unusable;
}

void LinkSession::Start() {
    // A session that is not Closed is first closed, with its radio link dropped, so a restart
    // always probes a freshly opened port.
    if (state_ != TState::Closed) ClosePort(true);
    // The watch is started even if the open below fails, so that with reconnect on a later tick
    // calls Start again.
    if (!watch_.isActive()) watch_.start();
    if (!OpenPort()) return;
    SetState(TState::Probing);
    port_->StartProbe();
}

bool LinkSession::OpenPort() {
    const TAdapterQuery query = locator_ ? locator_->gets() : TAdapterQuery{};
    // Exactly one adapter is required; none gives an empty detail and several give a worded one,
    // and both are reported as NoAdapter.
    if (query.Count != 1) {
        emit PortFailed(TPortProblem::NoAdapter, query.PortName,
                        query.Count > 1 ? QStringLiteral("more than one adapter") : QString());
        return false;
    }
    if (!port_->Open(query.PortName)) {
        emit PortFailed(OpenProblem(port_->OpenError(), query.PortName), query.PortName,
                        port_->OpenErrorText());
        return false;
    }
    return true;
}

void LinkSession::ProbeFinishedOnPort(bool answered) {
    const QString port = port_->PortName();
    if (answered) {
        SetState(TState::Ready);
        emit ProbeFinished(true, port);
        return;
    }
    // A silent adapter's port is closed without sending anything queued, which leaves the session
    // Closed.
    ClosePort(false);
    emit ProbeFinished(false, port);
}

void LinkSession::Connect() {
    if (state_ != TState::Ready) return;
    SetState(TState::Connecting);
    // The reply timer starts at kConnectReplyMs (3000 ms); a "connecting" reply from the adapter
    // stretches it to kConnectingMs in HandleChunk.
    Write("AT+CONNL");
    connectReply_.start(kConnectReplyMs);
}

void LinkSession::Disconnect() {
    if (!port_->IsOpen()) return;
    Write("AT");
}

void LinkSession::Close() {
    // Stopping the watch first keeps a tick from reopening the port that is being closed.
    watch_.stop();
    if (port_->IsOpen()) ClosePort(true);
}

void LinkSession::ClosePort(bool dropLink) {
    // This is read before the state becomes Closed, which is needed to emit LinkLost for a link
    // that was up.
    const bool wasConnected = state_ == TState::Connected;
    // On an orderly close whatever is queued leaves first, each after its gap,
    // then the drop; a failed port or probe takes nothing more.
    port_->Close(dropLink, dropLink ? AdapterPort::TWaiting::Send : AdapterPort::TWaiting::Drop);
    // With lost false, LinkDown only stops the timers; the state and LinkLost are handled here.
    LinkDown(false);
    SetState(TState::Closed);
    if (wasConnected) emit LinkLost();
}

void LinkSession::Write(const QByteArray& bytes) {
    if (port_->IsOpen()) port_->Write(bytes);
}

void LinkSession::SendCommand(const protocol::TCommandFrame& frame) {
    if (state_ != TState::Connected) return;
    // Unlike the direct BLE link, the frame's bytes go out unchanged.
    Write(QByteArray(reinterpret_cast<const char*>(frame.data()),
                     static_cast<qsizetype>(frame.size())));
    // Each command restarts the 50 ms pause; during it, ClassifyChunk is told decoding is paused.
    decodePause_.start();
}

void LinkSession::Wake() {
    SendCommand(protocol::BuildFunctionCommand(protocol::FnWake, false));
}

void LinkSession::MeterAsleep() {
    if (state_ == TState::Connected) waker_.Asleep();
}

void LinkSession::HandleChunk(const QByteArray& chunk) {
    using linkcore::TChunkKind;
    // A chunk is classified with the decode pause taken into account, then announced, then its
    // port effects applied, and only then do its state changes and frames follow.
    const TChunkKind kind = linkcore::ClassifyChunk(
        std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
        DecodePaused());
    emit ChunkClassified(kind, chunk);
    const linkcore::TChunkEffects fx = linkcore::EffectsOf(kind);
    if (fx.clearPortBuffers) port_->ClearInput();
    switch (kind) {
        case TChunkKind::Connecting:
            SetState(TState::Connecting);
            // QTimer::start with an interval restarts the single-shot timer with the longer 15 s
            // limit.
            connectReply_.start(kConnectingMs);
            break;
        case TChunkKind::ConnectFailed:
        case TChunkKind::NoConnection:
            connectReply_.stop();
            // A failure reported while connected first tears the link down, which emits LinkLost,
            // before the session returns to Ready.
            if (state_ == TState::Connected) LinkDown(true);
            if (port_->IsOpen()) SetState(TState::Ready);
            emit ConnectFailed(kind == TChunkKind::NoConnection);
            break;
        case TChunkKind::Connected:
            LinkUp();
            break;
        case TChunkKind::Lost:
            LinkDown(true);
            break;
        default:
            break;
    }
    // The state is tested after the switch, so a chunk that ended the link yields no frames.
    if (fx.decodeFrame && state_ == TState::Connected) {
        // A chunk counts once for the waker, however many frames it holds.
        waker_.Frame();
        const std::string_view bytes(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        for (const std::string_view frame : linkcore::FramesOf(bytes))
            emit FrameReceived(QByteArray(frame.data(), static_cast<qsizetype>(frame.size())));
    }
}

void LinkSession::LinkUp() {
    // A second "connected" reply is ignored, so Connected is emitted once per link.
    if (state_ == TState::Connected) return;
    connectReply_.stop();
    SetState(TState::Connected);
    waker_.LinkUp();
    emit Connected();
}

// `lost`: the adapter said so; otherwise the port is closing.
void LinkSession::LinkDown(bool lost) {
    connectReply_.stop();
    waker_.Stop();
    decodePause_.stop();
    // When the port is closing, the state and the LinkLost report are left to ClosePort.
    if (!lost) return;
    const bool wasConnected = state_ == TState::Connected;
    // With the port open the session returns to Ready, where the next watch tick can connect
    // again.
    if (port_->IsOpen()) SetState(TState::Ready);
    if (wasConnected) emit LinkLost();
}

// The device went away (adapter unplugged): close at once, or its notifier
// keeps firing.
void LinkSession::PortError() {
    // The name and error text are read before the close so that PortFailed carries them.
    const QString port = port_->PortName();
    const QString detail = port_->ErrorText();
    ClosePort(false);
    emit PortFailed(TPortProblem::Gone, port, detail);
}

void LinkSession::WatchTick() {
    // Without reconnect the watch does nothing; Probing, Connecting and Connected are also left to
    // their own replies and timers.
    if (!reconnect_) return;
    switch (state_) {
        case TState::Closed:
            Start();
            break;
        case TState::Ready:
            Connect();
            break;
        default:
            break;
    }
}
