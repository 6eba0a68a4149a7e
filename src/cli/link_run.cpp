// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/link_run.h"

#include <QCoreApplication>
#include <QTime>

#include <charconv>
#include <chrono>
#include <cstdio>
#include "link/qt_ble_central.h"
#include "platform/file_io.h"
#include "platform/process.h"

namespace cli {
namespace {

// Written only by OnStop from the stop-request handler, hence volatile sig_atomic_t; nothing
// clears it, so after the first Ctrl-C or SIGTERM it stays set and every later poll tick sees it.
volatile std::sig_atomic_t gStop = 0;

// Only raises the flag; the actual stopping happens on the event loop when signalPoll_ next sees
// gStop.
void OnStop() {
    gStop = 1;
}

// Text for the "link …" part of the progress line on the adapter path; the empty string after the
// switch covers a value outside the listed states.
const char* StateName(LinkSession::TState s) {
    switch (s) {
        case LinkSession::TState::Closed:
            return "closed";
        case LinkSession::TState::Probing:
            return "probing";
        case LinkSession::TState::Ready:
            return "adapter ready";
        case LinkSession::TState::Connecting:
            return "connecting";
        case LinkSession::TState::Connected:
            return "connected";
    }
    return "";
}

}  // namespace

// RunOnLink calls this before it builds the QCoreApplication, so a stop request that arrives
// during setup is already recorded in gStop.
void CatchStopSignals() {
    platform::CatchStopRequests(OnStop);
    // A closed pipe reports itself as a failed write, not as a killed process.
    platform::IgnoreBrokenPipe();
}

// The stop pointer is set before the thread starts, so the thread sees stop_ from its first
// moment; the thread is created in the body, after port_ and meter_ are constructed.
TDemoMeter::TDemoMeter(sim::TSimConfig config) : meter_(std::move(config)) {
    options_.stop = &stop_;
    thread_ = std::thread([this] { sim::RunOnPty(meter_, port_, options_); });
}

// Raising stop_ and then joining makes the destructor wait until RunOnPty has returned, so port_
// and meter_ are destroyed only after the thread has stopped using them.
TDemoMeter::~TDemoMeter() {
    stop_ = 1;
    thread_.join();
}

void DeclareLinkArgs(TArgParser& parser) {
    parser.Value({"--port"});
    parser.Flag({"--demo"});
    parser.Value({"--model"});
    parser.Value({"--part"});
    parser.Flag({"--quiet", "-q"});
    parser.Flag({"--no-reconnect"});
}

// --model must be the whole text and within 0..3: "2" gives 2, while "2x" fails the end check,
// "-1" fails m < 0 and "4" fails m > 3; the combined rules of CheckLinkArgs come last.
bool ReadLinkArgs(const TArgParser& parser, TLinkArgs& link, std::string& error) {
    link.port = parser.Get("--port");
    link.demo = parser.Has("--demo");
    link.part = parser.Get("--part");
    link.quiet = parser.Has("--quiet");
    link.reconnect = !parser.Has("--no-reconnect");
    if (const auto v = parser.Get("--model")) {
        int m = -1;
        const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), m);
        if (ec != std::errc{} || end != v->data() + v->size() || m < 0 || m > 3) {
            error = "--model must be 0 (KS15), 1 (KS16), 2 (KS17) or 3 (KS19)";
            return false;
        }
        link.model = m;
    }
    return CheckLinkArgs(link, error);
}

void DeclareBleArgs(TArgParser& parser) {
    parser.Flag({"--ble"});
    parser.Value({"--ble-name"});
}

// An explicitly empty --ble-name is refused. CheckLinkArgs runs again here because ReadLinkArgs
// checked before the BLE fields were filled, so the --ble rules only take effect on this second
// call.
bool ReadBleArgs(const TArgParser& parser, TLinkArgs& link, std::string& error) {
    link.ble = parser.Has("--ble");
    link.bleName = parser.Get("--ble-name");
    if (link.bleName && link.bleName->empty()) {
        error = "--ble-name must not be empty";
        return false;
    }
    return CheckLinkArgs(link, error);
}

// Rules are checked in order and the first one that fails sets the message: for example, --ble
// --demo --part X reports the --ble conflict, not the --part one.
bool CheckLinkArgs(const TLinkArgs& link, std::string& error) {
    if (link.ble && (link.demo || link.port)) {
        error = "--ble excludes --demo and --port";
        return false;
    }
    if (link.bleName && !link.ble) {
        error = "--ble-name needs --ble";
        return false;
    }
    if (link.demo && link.port) {
        error = "--demo and --port exclude each other";
        return false;
    }
    if (link.part && !link.demo) {
        error = "--part needs --demo";
        return false;
    }
    if (link.part && !sim::ParsePart(*link.part)) {
        error = std::string("--part must be one of: ") + sim::kPartSpecHelp;
        return false;
    }
    return true;
}

// A --part that does not parse keeps the default part of TSimConfig, although CheckLinkArgs has
// already refused such a value.
std::optional<sim::TSimConfig> DemoConfig(const TLinkArgs& link) {
    if (!link.demo) return std::nullopt;
    sim::TSimConfig config;
    if (link.model) config.model = static_cast<protocol::TMeterModel>(*link.model);
    if (link.part) config.part = sim::ParsePart(*link.part).value_or(config.part);
    return config;
}

// With demo set, the simulated meter starts first and the locator is fixed to its pseudo-terminal
// path; any exception thrown while building it becomes the error text and a false result.
bool OpenLinkTarget(const std::optional<sim::TSimConfig>& demo,
                    const std::optional<std::string>& port, TLinkTarget& target,
                    std::string& error) {
    try {
        if (demo) {
            target.demo = std::make_unique<TDemoMeter>(*demo);
            target.locator = std::make_unique<FixedPortLocator>(target.demo->Path());
        } else if (port) {
            target.locator = std::make_unique<FixedPortLocator>(QString::fromStdString(*port));
        } else {
            target.locator = std::make_unique<UsbAdapterLocator>();
        }
    } catch (const std::exception& e) {
        error = std::string("cannot start the simulated meter: ") + e.what();
        return false;
    }
    return true;
}

// The session gets this run as its Qt parent, so it is deleted together with the run. Without
// --reconnect the failure signals end the run; with it they only print a note.
TLinkRun::TLinkRun(TLinkRunOptions options, std::unique_ptr<AdapterLocator> locator)
    : opt_(std::move(options)), session_(new LinkSession(std::move(locator), this)) {
    connect(session_, &LinkSession::PortFailed, this, &TLinkRun::PortFailed);
    connect(session_, &LinkSession::ProbeFinished, this, &TLinkRun::ProbeFinished);
    connect(session_, &LinkSession::Connected, this, [this] {
        everConnected_ = true;
        Note("connected");
        OnConnected();
    });
    connect(session_, &LinkSession::ConnectFailed, this, [this](bool) {
        if (!opt_.link.reconnect) return Finish(kLinkLost, "the meter did not answer the adapter");
        Note("the meter did not answer; trying again");
    });
    connect(session_, &LinkSession::ConnectUnanswered, this, [this] {
        if (!opt_.link.reconnect)
            return Finish(kLinkLost, "the adapter did not answer \"AT+CONNL\"");
        Note("the adapter did not answer \"AT+CONNL\"; trying again");
    });
    // When finishing_ is set, Finish has already run, so a LinkLost emitted after that point is
    // ignored: neither OnLinkLost nor a note follows the final message.
    connect(session_, &LinkSession::LinkLost, this, [this] {
        if (finishing_) return;
        OnLinkLost();
        if (!opt_.link.reconnect) return Finish(kLinkLost, "the link to the meter was lost");
        Note("link lost; reconnecting");
    });
    connect(session_, &LinkSession::FrameReceived, this, &TLinkRun::Frame);
    // Unrecognised chunks from the adapter count toward the same rejected_ total as CountRejected
    // and the BLE Rejected signal.
    connect(session_, &LinkSession::ChunkClassified, this,
            [this](linkcore::TChunkKind kind, const QByteArray&) {
                if (kind == linkcore::TChunkKind::Unrecognised) ++rejected_;
            });
    // Polling every 50 ms turns the flag into OnStopAsked on the event-loop thread. stopAsked_ is
    // shared with the duration timer, so whichever comes first triggers OnStopAsked only once.
    signalPoll_.setInterval(50);
    connect(&signalPoll_, &QTimer::timeout, this, [this] {
        if (!gStop || stopAsked_) return;
        stopAsked_ = true;
        OnStopAsked();
    });
    progress_.setInterval(1000);
    connect(&progress_, &QTimer::timeout, this, &TLinkRun::ShowProgress);
    // With --ble the session still exists (Session() dereferences it) but is never started; ble_
    // carries the link.
    if (opt_.link.ble) ConnectBle();
}

// An absent --ble-name is passed as an empty name. The wanted text becomes "\"RU15D\"" for
// --ble-name RU15D, or "the meter" without a name, and is captured by value for the NotFound
// message.
void TLinkRun::ConnectBle() {
    ble_ = new BleMeterLink(std::make_unique<QtBleCentral>(),
                            QString::fromStdString(opt_.link.bleName.value_or("")), this);
    ble_->SetReconnect(opt_.link.reconnect);
    const std::string wanted =
        opt_.link.bleName ? "\"" + *opt_.link.bleName + "\"" : std::string("the meter");
    // Clearing searchNoted_ here lets the next outage print its single "not found" note again.
    connect(ble_, &BleMeterLink::Connected, this, [this] {
        everConnected_ = true;
        searchNoted_ = false;
        Note("connected over Bluetooth LE");
        OnConnected();
    });
    connect(ble_, &BleMeterLink::LinkLost, this, [this] {
        if (finishing_) return;
        OnLinkLost();
        if (!opt_.link.reconnect) return Finish(kLinkLost, "the link to the meter was lost");
        Note("link lost; searching for the meter again");
    });
    connect(ble_, &BleMeterLink::NotFound, this, [this, wanted] {
        if (!opt_.link.reconnect)
            return Finish(kLinkLost, "no Bluetooth LE device named " + wanted + " found");
        if (!searchNoted_) Note(wanted + " not found over Bluetooth LE yet; searching on");
        searchNoted_ = true;
    });
    connect(ble_, &BleMeterLink::ConnectFailed, this, [this](const QString& why) {
        if (!opt_.link.reconnect) return Finish(kLinkLost, why.toStdString());
        Note(why.toStdString() + "; trying again");
    });
    // A radio failure ends the run with kNoAdapter even when reconnecting; the nested choice
    // selects the message for radio off, for refused permission, and for every other failure.
    connect(ble_, &BleMeterLink::SearchFailed, this, [this](TBleFailure why) {
        Finish(kNoAdapter, why == TBleFailure::RadioOff ? "the Bluetooth radio is switched off"
                           : why == TBleFailure::PermissionRefused
                               ? "no permission to use the Bluetooth radio"
                               : "no Bluetooth LE radio, or the Bluetooth service is not running");
    });
    connect(ble_, &BleMeterLink::FrameReceived, this, &TLinkRun::Frame);
    connect(ble_, &BleMeterLink::Rejected, this, [this] { ++rejected_; });
}

// A non-null ble_ means the direct link is in use; otherwise the adapter session carries the
// command.
void TLinkRun::SendCommand(const protocol::TCommandFrame& frame) {
    if (ble_)
        ble_->SendCommand(frame);
    else
        session_->SendCommand(frame);
}

void TLinkRun::MeterAsleep() {
    if (ble_)
        ble_->MeterAsleep();
    else
        session_->MeterAsleep();
}

const char* TLinkRun::LinkStateName() const {
    if (!ble_) return StateName(session_->State());
    switch (ble_->State()) {
        case BleMeterLink::TState::Idle:
            return "closed";
        case BleMeterLink::TState::Searching:
            return "searching";
        case BleMeterLink::TState::Connecting:
            return "connecting";
        case BleMeterLink::TState::Connected:
            return "connected";
    }
    return "";
}

// A duration in seconds is truncated to milliseconds, so 2.5 becomes 2500 ms. Start is posted with
// a zero delay so it runs only once exec has started the loop; QCoreApplication::exit does nothing
// before the loop runs, so an early Finish would otherwise be lost.
int TLinkRun::Run() {
    clock_.start();
    signalPoll_.start();
    if (opt_.progress) progress_.start();
    if (opt_.duration) {
        const auto ms = static_cast<qint64>(*opt_.duration * 1000);
        QTimer::singleShot(std::chrono::milliseconds(ms), this, [this] {
            if (stopAsked_) return;
            stopAsked_ = true;
            OnStopAsked();
        });
    }
    if (ble_)
        QTimer::singleShot(0, ble_, &BleMeterLink::Start);
    else
        QTimer::singleShot(0, session_, &LinkSession::Start);
    return QCoreApplication::exec();
}

// Ending an open progress line first keeps the note from being appended after the carriage-return
// text.
void TLinkRun::Note(const std::string& text) {
    if (opt_.link.quiet) return;
    EndProgressLine();
    std::fprintf(stderr, "rlc-meter %s: %s\n", opt_.command.c_str(), text.c_str());
}

void TLinkRun::EndProgressLine() {
    if (progressOpen_) std::fputc('\n', stderr);
    progressOpen_ = false;
}

// The elapsed seconds are split into h:m:s, so 3725 s prints 01:02:05. On a terminal, the leading
// carriage return lets the next tick overwrite this line; when stderr is not a terminal, each tick
// gets its own line.
void TLinkRun::ShowProgress() {
    const qint64 s = clock_.elapsed() / 1000;
    std::fprintf(stderr, "\r%s  link %s  %02lld:%02lld:%02lld", ProgressText().c_str(),
                 LinkStateName(), static_cast<long long>(s / 3600),
                 static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    if (platform::IsTerminal(platform::StandardError())) {
        progressOpen_ = true;
    } else {
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

// After a first connection with reconnecting on, each failing watch tick comes back here; only the
// first one of an outage prints a note, and ProbeFinished clears portLostAt_ once the adapter
// answers again.
void TLinkRun::PortFailed(LinkSession::TPortProblem problem, const QString& port,
                          const QString& detail) {
    if (everConnected_ && opt_.link.reconnect) {
        // Every watch tick fails again while it is away: one line an outage.
        if (portLostAt_.isEmpty()) {
            portLostAt_ = QTime::currentTime().toString("HH:mm:ss");
            Note("the adapter's port is gone since " + portLostAt_.toStdString() + " (" +
                 detail.toStdString() + "); looking for it again");
        }
        return;
    }
    const std::string p = port.toStdString();
    switch (problem) {
        case LinkSession::TPortProblem::NoAdapter:
            // With --port the port itself is missing. Otherwise an empty detail means no adapter
            // was found and a non-empty one means several were found.
            return Finish(kNoAdapter,
                          opt_.link.port ? "no serial port " + p
                          : detail.isEmpty()
                              ? std::string("no Bluetooth adapter found; plug it in or name "
                                            "its port with --port")
                              : "more than one adapter found; name one with --port");
        case LinkSession::TPortProblem::Busy:
            return Finish(kPortBusy, p + " is in use by another program; close it and try again");
        case LinkSession::TPortProblem::Permission:
            return Finish(kPortPermission, "no permission to open " + p +
                                               "; on Linux add yourself to the dialout group "
                                               "(sudo usermod -aG dialout $USER) and log in again");
        case LinkSession::TPortProblem::Unusable:
            return Finish(kPortBusy, "cannot open " + p + ": " + detail.toStdString());
        case LinkSession::TPortProblem::Gone:
            return Finish(kLinkLost, "the adapter's port " + p + " went away");
    }
}

// No answer before any connection ends the run with status 6; after one, with reconnecting on, it
// is only a note. An answer re-enables reconnecting, ends the outage and starts connecting to the
// meter.
void TLinkRun::ProbeFinished(bool answered, const QString& port) {
    if (!answered) {
        if (everConnected_ && opt_.link.reconnect)
            return Note("the adapter did not answer; retrying");
        return Finish(kNoProbeReply, "the adapter on " + port.toStdString() +
                                         " did not answer \"AT\"; is it the Bluetooth adapter?");
    }
    session_->SetReconnect(opt_.link.reconnect);
    portLostAt_.clear();
    Note("adapter on " + port.toStdString() + "; connecting to the meter");
    session_->Connect();
}

// frames_ counts every frame the link passed up, including the ones the subclass later rejects;
// the bytes are viewed, not copied, for the span.
void TLinkRun::Frame(const QByteArray& bytes) {
    ++frames_;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    OnFrame(std::span<const std::uint8_t>(data, static_cast<std::size_t>(bytes.size())));
}

// Runs only once. A final progress update, then a newline, then the message, then both links are
// closed; exit makes QCoreApplication::exec in Run return status.
void TLinkRun::Finish(int status, const std::string& message) {
    if (finishing_) return;
    finishing_ = true;
    if (opt_.progress) ShowProgress();
    EndProgressLine();
    if (!message.empty())
        std::fprintf(stderr, "rlc-meter %s: %s\n", opt_.command.c_str(), message.c_str());
    session_->Close();
    if (ble_) ble_->Close();
    QCoreApplication::exit(status);
}

}  // namespace cli
