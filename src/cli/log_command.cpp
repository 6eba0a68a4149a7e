// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter log: records a meter without a window, one line per accepted frame.

#include <QCoreApplication>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/line_sink.h"
#include "cli/link_run.h"
#include "cli/log_pipeline.h"
#include "cli/mqtt_option.h"
#include "cli/options.h"
#include "cli/set_option.h"
#include "log/matching.h"
#include "protocol/command.h"
#include "sim/part.h"

namespace cli {
namespace {

// settleGiven records that --settle or --spread was given, so ReadArgs can refuse them without
// --capture; lang defaults to ru, matching the help text.
struct TLogOptions {
    TLinkArgs link;
    std::optional<std::string> out;
    TLogFormat format = TLogFormat::Csv;
    std::optional<long> count;
    std::optional<double> duration;
    std::optional<std::string> set;
    std::optional<protocol::TDisplayMode> mode;
    TSortingArgs sorting;
    bool capture = false;
    logcore::TCaptureSettings settle;
    bool settleGiven = false;
    std::string lang = "ru";
    std::optional<std::string> decimal;
    std::optional<TMqttArgs> mqtt;
};

void DeclareArgs(TArgParser& p) {
    DeclareLinkArgs(p);
    DeclareBleArgs(p);
    for (const char* name : {"--out", "--format", "--count", "--duration", "--set", "--mode",
                             "--settle", "--spread", "--lang", "--decimal"})
        p.Value({name});
    DeclareSortingArgs(p);
    p.Flag({"--capture"});
    DeclareMqttArgs(p);
}

// The whole text must parse and be at least min: "5" passes with min 1, while "0", "5 " and a
// value too large for long all fail.
bool WholeNumber(const std::string& v, long& n, long min) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    return ec == std::errc{} && end == v.data() + v.size() && n >= min;
}

// ReadLinkArgs and ReadBleArgs both fill opt.link; their order matters, because only the second
// call to CheckLinkArgs sees the BLE fields.
bool ReadArgs(const TArgParser& p, TLogOptions& opt, std::string& error) {
    if (!ReadLinkArgs(p, opt.link, error) || !ReadBleArgs(p, opt.link, error)) return false;
    opt.out = p.Get("--out");
    std::optional<std::string> v;
    if (!p.Choice("--format", {"csv", "jsonl"}, v, error)) return false;
    if (v) opt.format = *v == "csv" ? TLogFormat::Csv : TLogFormat::Jsonl;
    if (const auto count = p.Get("--count")) {
        long n = 0;
        if (!WholeNumber(*count, n, 1)) {
            error = "--count must be a whole number of lines, 1 or more";
            return false;
        }
        opt.count = n;
    }
    if (const auto duration = p.Get("--duration")) {
        // strtod accepts forms such as "1e3" (1000 s). Empty or trailing text is refused; !(s > 0)
        // also catches NaN, and the 1e7 cap refuses "inf" and keeps the millisecond value within
        // qint64.
        char* end = nullptr;
        const double s = std::strtod(duration->c_str(), &end);
        if (end == duration->c_str() || *end != '\0' || !(s > 0) || s > 1e7) {
            error = "--duration must be a number of seconds above 0";
            return false;
        }
        opt.duration = s;
    }
    // Repeated --set options are joined: --set freq=1k --set level=0.5 becomes
    // "freq=1k,level=0.5".
    for (const std::string& set : p.All("--set")) opt.set = opt.set ? *opt.set + "," + set : set;
    if (!p.Choice("--mode", {"rlcd", "rd", "u"}, v, error)) return false;
    if (v)
        opt.mode = *v == "rlcd" ? protocol::TDisplayMode::Rlcd
                   : *v == "rd" ? protocol::TDisplayMode::Rd
                                : protocol::TDisplayMode::U;
    opt.sorting = ReadSortingArgs(p);
    opt.capture = p.Has("--capture");
    if (const auto settle = p.Get("--settle")) {
        long n = 0;
        if (!WholeNumber(*settle, n, 2) || n > 100) {
            error = "--settle must be a number of reports from 2 to 100";
            return false;
        }
        opt.settle.settleReports = static_cast<int>(n);
        opt.settleGiven = true;
    }
    // ParseWithin's own message is replaced by one that gives the accepted form; zero and negative
    // spreads are refused.
    if (const auto spread = p.Get("--spread")) {
        const std::optional<double> percent = logcore::ParseWithin(*spread, error);
        if (!percent || *percent <= 0) {
            error = "--spread must be a percentage above 0 and below 100, such as 0.5%";
            return false;
        }
        opt.settle.spreadPercent = *percent;
        opt.settleGiven = true;
    }
    if (!p.Choice("--lang", {"ru", "en"}, v, error)) return false;
    if (v) opt.lang = *v;
    opt.decimal = p.Get("--decimal");
    if (opt.decimal && !ParseDecimalOption(*opt.decimal, error)) return false;
    if (!ReadMqttArgs(p, opt.mqtt, error)) return false;
    // Cross-option rules come after every value has been read, so they see the final state of each
    // option.
    if (opt.settleGiven && !opt.capture) {
        error = "--settle and --spread need --capture";
        return false;
    }
    // This is checked only when --model is given; without it, SendCommands checks the model
    // reported by the first frame.
    if (opt.mode == protocol::TDisplayMode::U && opt.link.model &&
        !protocol::UCommandAllowed(static_cast<protocol::TMeterModel>(*opt.link.model))) {
        error = "--mode u: this model has no U mode (models 0 and 2 do)";
        return false;
    }
    return true;
}

constexpr const char* kUsage =
    "usage: rlc-meter log [--port PATH | --demo [--part PART] | --ble [--ble-name NAME]]\n"
    "                     [--model N]\n"
    "                     [--out FILE] [--format csv|jsonl] [--count N] [--duration SECONDS]\n"
    "                     [--set NAME=VALUE,...] [--mode rlcd|rd|u]\n"
    "                     [--ref R|L|C=VALUE --tol TOL] [--ref2 R|Q|D=VALUE --tol2 TOL]\n"
    "                     [--bins LIST] [--capture [--settle N] [--spread P%]]\n"
    "                     [--lang ru|en] [--decimal C] [--quiet] [--no-reconnect]\n"
    "                     [--mqtt mqtt[s]://HOST[:PORT]/PREFIX [--bench NAME] [--mqtt-readings]\n"
    "                      [--mqtt-user NAME [--mqtt-password-file FILE]] [--mqtt-ca FILE]]\n";

constexpr const char* kHelp =
    "Records the meter without a window: one line per accepted frame, until --count\n"
    "lines, --duration seconds, Ctrl-C or SIGTERM (the last line is always whole and\n"
    "the radio link is dropped with \"AT\").\n"
    "\n"
    "  --port PATH      the adapter's serial port; without it the USB adapter is looked\n"
    "                   for, as the window does\n"
    "  --demo           record the simulated meter instead (--part PART picks its part)\n"
    "  --ble            record over the direct Bluetooth LE link instead of the adapter:\n"
    "                   the meter is found by its name (RU15D or VU15R1)\n"
    "  --ble-name NAME  with --ble: the device of that advertised name instead\n"
    "  --model N        0 KS15, 1 KS16, 2 KS17, 3 KS19: the simulated meter's model, and\n"
    "                   the lists --set is checked against before connecting\n"
    "  --out FILE       append to FILE (created with a header) instead of standard output;\n"
    "                   each line is flushed to the disk\n"
    "  --format F       csv (default): the journal's columns, the read-out texts and the\n"
    "                   frame; jsonl: one JSON object a line\n"
    "  --count N        stop after N lines\n"
    "  --duration S     stop after S seconds\n"
    "  --set LIST       send settings first, names and values as the pickers offer them:\n"
    "                   freq (auto, 100, 120, 1k, 10k, 100k, 20k ... 150k), level (auto,\n"
    "                   1.0, 0.5, 0.1, 0.7), primary (auto, R, C, L, Z, C>0.5u, C>40m),\n"
    "                   secondary (auto, R, Q, D), circuit (auto, parallel, series),\n"
    "                   source (auto, 100, 1.6k), rate (0.5, 1, 2 seconds); a value the\n"
    "                   meter's model does not offer is refused before anything is sent\n"
    "  --mode M         switch the meter to rlcd, rd or u first\n"
    "  --ref, --tol     sort against a primary reference, e.g. --ref C=100n --tol 5%\n"
    "  --ref2, --tol2   and a secondary one, e.g. --ref2 D=0.01 --tol2 '<'\n"
    "  --bins LIST      sort into up to 9 bands around the --ref reference, the first\n"
    "                   that holds the part: 1%,2%,5% (symmetric) or -1%:+2% (one\n"
    "                   side wider); the column bin holds 1..9, 0 for out, 10 for a\n"
    "                   part in a band whose secondary --tol2 rejects it\n"
    "  --capture        hands-free: one line per part, when its readings settle (the\n"
    "                   last --settle N reports, default 3, within --spread P% of\n"
    "                   their mean, default 0.5%); the next part is taken after the\n"
    "                   clips read open (above 20 MOhm) or the readings settle at\n"
    "                   another value\n"
    "  --lang L         read-out texts in ru (default) or en\n"
    "  --decimal C      decimal mark of the texts (default: the locale's)\n"
    "  --quiet          no progress on standard error\n"
    "  --no-reconnect   end with status 7 when the link is lost instead of reconnecting\n"
    "  --mqtt URL       also publish every line, as the JSON object of --format jsonl with\n"
    "                   \"bench\" added, to the MQTT broker at URL (mqtts:// for TLS) on\n"
    "                   PREFIX/BENCH/row, QoS 1; PREFIX/BENCH/status holds online, or\n"
    "                   offline once the program has gone (retained). Lines wait in memory\n"
    "                   while the broker is away (the newest 10000, up to 16 MiB) and go\n"
    "                   out in order when it is back; at the end up to 10 s are given to them\n"
    "  --bench NAME     the bench's name in topics and messages (default: the host name)\n"
    "  --mqtt-readings  also every accepted reading, on PREFIX/BENCH/reading\n"
    "  --mqtt-user NAME log in as NAME; the password is the first line of\n"
    "                   --mqtt-password-file FILE, or else the environment variable\n"
    "                   RLC_MQTT_PASSWORD\n"
    "  --mqtt-ca FILE   with mqtts://: the certificate authority that signed the broker's\n"
    "                   certificate (default: the system's)\n"
    "\n"
    "Examples:\n"
    "  rlc-meter log --count 100 --set primary=C,freq=1k --out caps.csv\n"
    "  rlc-meter log --port /dev/ttyACM0 --format jsonl --duration 60\n"
    "  rlc-meter log --demo --part C=100n --ref C=100n --tol 5% --count 10\n"
    "\n"
    "Exit status: 0 done, 1 the output could not be written, 2 wrong usage or a refused\n"
    "--set, 3 no adapter (with --ble: no Bluetooth LE radio), 4 port busy, 5 no permission\n"
    "on the port, 6 the adapter did not answer, 7 the link was lost (or the meter never\n"
    "answered, or was not found over Bluetooth LE) with --no-reconnect;\n"
    "with --mqtt, when the recording itself went well: 8 some lines did not reach the\n"
    "broker, 9 the broker refused the login, 10 TLS failed (e.g. the broker's\n"
    "certificate is not trusted). A broker's trouble is one line on standard error;\n"
    "recording goes on.\n";

// One recording run: each accepted frame to one line.
class TLogRun : public TLinkRun {
  public:
    // Keeps references to the options, pipeline, lexicons and sink; RunLog owns all of these as
    // locals that outlive RunOnLink, and so outlive the run.
    TLogRun(const TLogOptions& opt, std::vector<TSetChoice> choices, TLogPipeline& pipeline,
            const i18n::TLexicons& english, TLineSink& sink, mqtt::TPublisher* publisher,
            std::unique_ptr<AdapterLocator> locator)
        : TLinkRun(RunOptions(opt), std::move(locator)),
          opt_(opt),
          choices_(std::move(choices)),
          pipeline_(pipeline),
          english_(english),
          sink_(sink),
          publisher_(publisher) {}

  private:
    // The progress line is shown only with --out and without --quiet, so when lines go to standard
    // output no progress text appears on standard error.
    static TLinkRunOptions RunOptions(const TLogOptions& opt) {
        TLinkRunOptions o;
        o.command = "log";
        o.link = opt.link;
        o.progress = opt.out && !opt.link.quiet;
        o.duration = opt.duration;
        return o;
    }

    // The buffer holds 96 characters; snprintf cuts longer text short instead of overflowing.
    std::string ProgressText() const override {
        char text[96];
        std::snprintf(text, sizeof text, "frames %ld  written %ld  rejected %ld", Frames(),
                      pipeline_.LinesMade(), Rejected());
        return text;
    }

    void OnFrame(std::span<const std::uint8_t> frame) override {
        // When --set or --mode is pending, the first accepted frame still reports the old
        // settings, so it is fed without making a line. For example, with --set freq=1k, lines
        // begin with the second accepted frame; with neither option, the first frame is recorded
        // too.
        const bool first = !commandsDone_;
        // The first frame names the meter's model; when settings are sent on
        // it, lines start with the frames that follow them.
        const bool record = !first || (choices_.empty() && !opt_.mode);
        const TLogPipeline::TFed fed = pipeline_.Feed(frame, logcore::LocalTimeNow(), record);
        if (!fed.accepted) {
            CountRejected();
            return;
        }
        // The pipeline reports a sleeping meter, and the active link is told about it.
        if (fed.asleep) MeterAsleep();
        if (publisher_ && fed.reading) publisher_->Publish(mqtt::TTopic::Reading, *fed.reading);
        // Commands wait for the first accepted frame because the model comes from the screen state
        // that frame filled. commandsDone_ is set first, so a refused setting is not tried again.
        if (first) {
            commandsDone_ = true;
            // A false result means Finish has already run, so no line is written for this frame.
            if (!SendCommands()) return;
        }
        if (!fed.line) return;
        std::string error;
        // A failed write ends the run with status 1; sink_ has already trimmed a partial line from
        // a file.
        if (!sink_.Write(*fed.line, error)) return Finish(kOutputFailed, error);
        if (publisher_ && fed.json) publisher_->Publish(mqtt::TTopic::Row, *fed.json);
        if (opt_.count && pipeline_.LinesMade() >= *opt_.count) Finish(kDone, {});
    }

    // --set is parsed again against the model the meter reported, because the earlier parse in
    // RunLog could only use --model or no model. The mode command goes out before the settings,
    // and BuildSettingsCommand may yield no frame, in which case nothing is sent for settings.
    bool SendCommands() {
        display::TScreenState& screen = pipeline_.Screen();
        const auto model = screen.State().Model;
        if (opt_.mode == protocol::TDisplayMode::U && !protocol::UCommandAllowed(model)) {
            Finish(kBadUsage, "--mode u: the " + std::string(protocol::ModelInfo(model).name) +
                                  " has no U mode");
            return false;
        }
        if (opt_.set) {
            std::string error;
            if (!ParseSetOption(*opt_.set, model, english_, error)) {
                Finish(kBadUsage, error);
                return false;
            }
        }
        if (opt_.mode)
            SendCommand(protocol::BuildFunctionCommand(protocol::ModeCommand(*opt_.mode), false));
        if (!choices_.empty()) {
            ApplySetChoices(choices_, screen.Settings(), model, english_);
            if (const auto frame =
                    protocol::BuildSettingsCommand(screen.Settings(), false, true, false))
                SendCommand(*frame);
        }
        return true;
    }

    const TLogOptions& opt_;
    std::vector<TSetChoice> choices_;
    TLogPipeline& pipeline_;
    const i18n::TLexicons& english_;
    TLineSink& sink_;
    mqtt::TPublisher* publisher_;
    bool commandsDone_ = false;
};

}  // namespace

// Setup runs in order: arguments, --set lists, separators, sorting, language, pipeline, sink,
// broker. Each failure returns its status before any link is opened.
int RunLog(const std::vector<std::string>& args) {
    TArgParser parser("log", kUsage, kHelp);
    DeclareArgs(parser);
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    TLogOptions opt;
    std::string error;
    if (!ReadArgs(parser, opt, error)) return parser.Refuse(error);

    i18n::TLexicons english;
    // The picker names are loaded only when --set was given, because parsing --set needs them.
    if (!LoadPickerNames(opt.set.has_value(), english, error)) return parser.Fail(error, kBadUsage);
    std::vector<TSetChoice> choices;
    if (opt.set) {
        // Without --model, --set is first parsed with no model, and SendCommands checks it again
        // once the first frame reports one.
        const auto model = opt.link.model
                               ? std::optional(static_cast<protocol::TMeterModel>(*opt.link.model))
                               : std::nullopt;
        const auto parsed = ParseSetOption(*opt.set, model, english, error);
        if (!parsed) return parser.Fail(error, kBadUsage);
        choices = *parsed;
    }

    display::TSeparators sep = SystemSeparators();
    if (opt.decimal) sep.decimal = *opt.decimal;
    TLogPipelineConfig config;
    config.format = opt.format;
    config.separators = sep;
    if (opt.capture) config.capture = opt.settle;
    if (opt.link.model) config.model = static_cast<protocol::TMeterModel>(*opt.link.model);
    // The pipeline produces JSON objects only when a broker needs them.
    config.json = opt.mqtt.has_value();
    config.readings = opt.mqtt && opt.mqtt->readings;
    if (!BuildReference(opt.sorting.primary, opt.sorting.secondary, sep.decimal, config.reference,
                        error) ||
        !BuildBins(opt.sorting.bins, opt.sorting.primary, config.bins, error)) {
        return parser.Fail(error, kBadUsage);
    }

    i18n::TLexicons lexicons;
    if (!LoadToolLanguage(opt.lang, std::nullopt, lexicons, error)) {
        return parser.Fail(error, kBadUsage);
    }
    TLogPipeline pipeline(config, lexicons);

    // The sink is opened before connecting, so a bad --out fails with status 1 at once. The
    // pipeline's header is written only into an empty file, and standard output gets none.
    TLineSink sink;
    if (!sink.Open(opt.out, pipeline.Header(), error)) {
        return parser.Fail(error, kOutputFailed);
    }

    // The broker's news is said at once, from the publisher's threads, also
    // with --quiet: it is no progress.
    std::optional<mqtt::TPublisher> publisher;
    if (opt.mqtt) {
        publisher.emplace(opt.mqtt->settings, [](mqtt::TProblem, const std::string& text) {
            std::fprintf(stderr, "rlc-meter log: %s\n", text.c_str());
        });
        // A publisher that cannot start ends the command with status 2 before any link is opened.
        if (!publisher->Start(error)) return parser.Fail(error, kBadUsage);
    }
    const int status = RunOnLink("log", opt.link, [&](std::unique_ptr<AdapterLocator> locator) {
        return std::make_unique<TLogRun>(opt, std::move(choices), pipeline, english, sink,
                                         publisher ? &*publisher : nullptr, std::move(locator));
    });
    if (!publisher) return status;
    // Up to 10 s are allowed for queued lines to reach the broker before the counts are read.
    publisher->Stop(std::chrono::seconds(10));
    const mqtt::TPublisher::TCounts counts = publisher->Counts();
    // Lines still queued plus lines dropped make up the loss, reported as "1 line" or "N lines";
    // the final status then comes from combining the run's status with these counts.
    if (const std::size_t lost = counts.queued + static_cast<std::size_t>(counts.dropped))
        parser.Fail(
            std::to_string(lost) + (lost == 1 ? " line" : " lines") + " did not reach the broker",
            0);
    return StatusWithPublishing(status, counts);
}

}  // namespace cli
