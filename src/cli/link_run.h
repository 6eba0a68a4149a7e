// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "cli/arg_parser.h"
#include "link/adapter_locator.h"
#include "link/ble_meter_link.h"
#include "link/link_session.h"
#include "sim/meter.h"
#include "sim/pty.h"

// What the subcommands that talk to a meter (log, sweep) share: finding the
// adapter or starting the simulated meter, the link session with its
// reconnects, Ctrl-C and SIGTERM, the progress line and the exit statuses.
// A subcommand derives from TLinkRun and handles the frames.
namespace cli {

// Exit statuses.
enum TExit : int {
    kDone = 0,
    kOutputFailed = 1,
    kBadUsage = 2,
    kNoAdapter = 3,
    kPortBusy = 4,
    kPortPermission = 5,
    kNoProbeReply = 6,
    kLinkLost = 7,
};

// Makes SIGINT and SIGTERM end a run cleanly, and a closed pipe a failed write.
void CatchStopSignals();

// The simulated adapter and meter on a pseudo-terminal, served from a thread
// of its own while the session talks to it like to any port.
class TDemoMeter {
  public:
    explicit TDemoMeter(sim::TSimConfig config);
    ~TDemoMeter();
    QString Path() const { return QString::fromStdString(port_.Path()); }

  private:
    sim::TAdapterPort port_;
    sim::TSimMeter meter_;
    volatile std::sig_atomic_t stop_ = 0;
    sim::TPtyRunOptions options_;
    std::thread thread_;
};

// The options of the meter to talk to, the same for every such subcommand.
struct TLinkArgs {
    std::optional<std::string> port;
    bool demo = false;
    std::optional<int> model;
    std::optional<std::string> part;
    bool quiet = false;
    bool reconnect = true;
    bool ble = false;  // the direct Bluetooth LE link instead of the adapter
    std::optional<std::string> bleName;
};
// Declares --port, --demo, --model, --part, --quiet (-q) and --no-reconnect.
void DeclareLinkArgs(TArgParser& parser);
// Reads them back; false with `error` set for a bad --model or what
// CheckLinkArgs refuses.
bool ReadLinkArgs(const TArgParser& parser, TLinkArgs& link, std::string& error);
// Declares --ble and --ble-name, for the subcommands that can use the direct link.
void DeclareBleArgs(TArgParser& parser);
bool ReadBleArgs(const TArgParser& parser, TLinkArgs& link, std::string& error);
// What the options say together: --demo, --port or --ble, --part only with
// --demo, --ble-name only with --ble.
bool CheckLinkArgs(const TLinkArgs& link, std::string& error);

// The simulated meter of --demo, with the model and part given; none without --demo.
std::optional<sim::TSimConfig> DemoConfig(const TLinkArgs& link);

// The meter to talk to: the simulated one (demo set), the port named, or the
// USB adapter looked for as the window does. False with a message when the
// simulated meter cannot start.
struct TLinkTarget {
    std::unique_ptr<TDemoMeter> demo;
    std::unique_ptr<AdapterLocator> locator;
};
bool OpenLinkTarget(const std::optional<sim::TSimConfig>& demo,
                    const std::optional<std::string>& port, TLinkTarget& target,
                    std::string& error);

struct TLinkRunOptions {
    std::string command;  // names the messages: "rlc-meter COMMAND: ..."
    TLinkArgs link;
    bool progress = false;  // a progress line on standard error every second
    std::optional<double> duration;
};

// One run on the event loop; a QCoreApplication must exist.
class TLinkRun : public QObject {
  public:
    TLinkRun(TLinkRunOptions options, std::unique_ptr<AdapterLocator> locator);
    // Runs the event loop until Finish; returns its status.
    int Run();

  protected:
    // A frame the session accepted.
    virtual void OnFrame(std::span<const std::uint8_t> frame) = 0;
    // The run's own part of the progress line.
    virtual std::string ProgressText() const = 0;
    // Ctrl-C, SIGTERM or the duration's end.
    virtual void OnStopAsked() { Finish(kDone, {}); }
    virtual void OnConnected() {}
    virtual void OnLinkLost() {}

    // A line on standard error, unless quiet.
    void Note(const std::string& text);
    // Ends the run: the last progress, the message, the link dropped (what was
    // queued for the meter still goes out first).
    void Finish(int status, const std::string& message);
    void ShowProgress();
    void CountRejected() { ++rejected_; }
    bool Finishing() const { return finishing_; }
    long Frames() const { return frames_; }
    long Rejected() const { return rejected_; }
    LinkSession& Session() { return *session_; }
    // A command for the meter, over the adapter or the direct link.
    void SendCommand(const protocol::TCommandFrame& frame);
    void MeterAsleep();
    const TLinkRunOptions& Options() const { return opt_; }

  private:
    void EndProgressLine();
    void PortFailed(LinkSession::TPortProblem problem, const QString& port, const QString& detail);
    void ProbeFinished(bool answered, const QString& port);
    void Frame(const QByteArray& bytes);
    void ConnectBle();
    const char* LinkStateName() const;

    TLinkRunOptions opt_;
    LinkSession* session_;
    BleMeterLink* ble_ = nullptr;  // with --ble; the session stays idle then
    bool searchNoted_ = false;     // "searching" said once until the next link
    QTimer signalPoll_;
    QTimer progress_;
    QElapsedTimer clock_;
    long frames_ = 0;
    long rejected_ = 0;
    bool everConnected_ = false;
    bool stopAsked_ = false;
    bool finishing_ = false;
    bool progressOpen_ = false;
    QString portLostAt_;  // local time the port went away, empty while it is there
};

// The subcommand's run on an event loop of its own, talking to the meter
// `link` names: `make` turns the adapter's locator into the run.
template <class TMake>
int RunOnLink(const std::string& command, const TLinkArgs& link, TMake make) {
    CatchStopSignals();
    int argc = 1;
    char name[] = "rlc-meter";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TLinkTarget target;
    std::string error;
    if (link.ble) {
        target.locator = std::make_unique<FixedPortLocator>(QString());  // not used
    } else if (!OpenLinkTarget(DemoConfig(link), link.port, target, error)) {
        std::fprintf(stderr, "rlc-meter %s: %s\n", command.c_str(), error.c_str());
        return kOutputFailed;
    }
    auto run = make(std::move(target.locator));
    return run->Run();
}

}  // namespace cli
