// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter sweep: a part measured at one test frequency after another, one
// line per frequency, the meter put back as it was at the end.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/fit_option.h"
#include "cli/line_sink.h"
#include "cli/link_run.h"
#include "cli/options.h"
#include "cli/set_option.h"
#include "display/screen_state.h"
#include "fit/fit.h"
#include "fit/fit_text.h"
#include "fit/sweep_points.h"
#include "protocol/command.h"
#include "sim/part.h"
#include "sweep/sweep.h"
#include "sweep/sweep_format.h"

namespace cli {
namespace {

// The command-line choices, read once by ReadArgs. TSweepRun keeps a reference to them for the
// whole run, so the instance in RunSweep must outlive the run. An empty freq means every offered
// frequency. An empty level or series means the meter's own setting. An empty out means standard
// output.
struct TSweepOptions {
    TLinkArgs link;
    std::optional<std::string> freq;
    // ReadArgs accepts only 1 to 100 here.
    int readings = 3;
    std::optional<std::string> level;
    // True is series, false is parallel, and empty keeps the circuit the meter shows.
    std::optional<bool> series;
    bool jsonl = false;
    std::optional<std::string> out;
    // This is kept apart from fitModel because --fit auto leaves fitModel empty yet still asks for
    // a fit.
    bool fitWanted = false;
    std::optional<fit::TModel> fitModel;  // empty: auto
};

constexpr const char* kUsage =
    "usage: rlc-meter sweep [--port PATH | --demo [--part PART]] [--model N]\n"
    "                       [--freq LIST] [--readings N] [--level VOLTS]\n"
    "                       [--circuit series|parallel] [--format csv|jsonl] [--out FILE]\n"
    "                       [--quiet] [--no-reconnect] [--fit MODEL]\n";

constexpr const char* kHelp =
    "Measures the part in the clips at one test frequency after another: one line a\n"
    "frequency, once its readings agree, then the meter is put back to the settings\n"
    "it had (also after Ctrl-C or SIGTERM).\n"
    "\n"
    "  --port PATH      the adapter's serial port; without it the USB adapter is looked\n"
    "                   for, as the window does\n"
    "  --demo           sweep the simulated meter instead (--part PART picks its part)\n"
    "  --model N        0 KS15, 1 KS16, 2 KS17, 3 KS19: the simulated meter's model, and\n"
    "                   the lists --freq and --level are checked against before connecting\n"
    "  --freq LIST      the test frequencies, in hertz or kilohertz: 100,1k,10k (default:\n"
    "                   every frequency the meter offers, rising); a frequency the meter\n"
    "                   does not offer is refused, naming those it does\n"
    "  --readings N     readings that must agree at each frequency (default 3); the\n"
    "                   first reading after a change is never used. They agree when\n"
    "                   their |Z| lie within 0.5 % (or 1 mOhm near zero); a frequency\n"
    "                   whose readings do not agree within 10 s (longer at a slow report\n"
    "                   interval) is written with settled false and the sweep goes on\n"
    "  --level VOLTS    test level as the level picker names it: 1.0, 0.5, 0.1 (0.7,\n"
    "                   0.1 on the KS17); default: the level the meter is at\n"
    "  --circuit C      series or parallel (default: the circuit the meter shows)\n"
    "  --out FILE       append to FILE (created with a header) instead of standard output\n"
    "  --format F       csv (default; ';' between fields, '.' as the decimal point) or\n"
    "                   jsonl. Fields: frequency_hz rs_ohm xs_ohm z_ohm theta_deg rp_ohm\n"
    "                   xp_ohm l_henry c_farad d q esr_ohm spread_percent readings\n"
    "                   settled; l_henry or c_farad by the sign of the reactance, the\n"
    "                   other empty (null); L, C, Xp, D and Q are empty where the phase\n"
    "                   is within 0.0001 degrees of 0 (a resistor: the meter does not\n"
    "                   resolve its reactance), Rp, D and Q within it of +-90\n"
    "  --quiet          no progress on standard error\n"
    "  --no-reconnect   end with status 7 when the link is lost instead of reconnecting\n"
    "  --fit MODEL      after the points, the equivalent circuit fitted to them (auto,\n"
    "                   capacitor, inductor or resistor; see rlc-meter fit --help): as\n"
    "                   text on standard error with csv, as a last JSON line with jsonl\n"
    "\n"
    "Examples:\n"
    "  rlc-meter sweep --out part.csv\n"
    "  rlc-meter sweep --port /dev/ttyACM0 --freq 100,1k,10k,100k --format jsonl\n"
    "  rlc-meter sweep --demo --part RC=10,1u --readings 5\n"
    "  rlc-meter sweep --demo --part L=10m,rs=2,cp=200p --fit auto\n"
    "\n"
    "Exit status: 0 done (also when stopped), 1 the output could not be written, 2 wrong\n"
    "usage or a frequency or level the meter does not offer, 3 no adapter, 4 port busy,\n"
    "5 no permission on the port, 6 the adapter did not answer, 7 the link was lost (or\n"
    "the meter never answered) with --no-reconnect.\n";

// The separator goes only between items: {"100", "1k", "10k"} gives "100, 1k, 10k", and an empty
// list gives an empty string.
std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::string ModelName(protocol::TMeterModel model) {
    return std::string(protocol::ModelInfo(model).name);
}

// The frequency indices of --freq on a model, or the message refusing it.
std::optional<std::vector<int>> FrequenciesOn(const std::string& text, protocol::TMeterModel model,
                                              std::string& error) {
    // The parse reports at most one problem; the switch turns it into the message for that case.
    const sweep::TFrequencyList list = sweep::ParseFrequencyList(text, model);
    using TProblem = sweep::TFrequencyList::TProblem;
    switch (list.problem) {
        case TProblem::None:
            return list.indices;
        case TProblem::Empty:
            error = "--freq needs at least one frequency, e.g. 100,1k,10k";
            break;
        case TProblem::NotAFrequency:
            error = "--freq: '" + list.item +
                    "' is not a frequency; give hertz or kilohertz, e.g. 100,1k,10k";
            break;
        case TProblem::NotOffered:
            error = "--freq: the " + ModelName(model) + " does not offer " + list.item +
                    "; it offers " + Join(sweep::OfferedFrequencyTexts(model));
            break;
    }
    // Every refusal arrives here with error already set.
    return std::nullopt;
}

// The level index of --level on a model, or the message refusing it.
std::optional<int> LevelOn(const std::string& text, protocol::TMeterModel model,
                           const i18n::TLexicons& english, std::string& error) {
    // The offered values, used only for the refusal message. "auto" is removed because an
    // automatic level is refused below.
    std::vector<std::string> allowed = AllowedValues("level", model, english);
    allowed.erase(std::remove(allowed.begin(), allowed.end(), "auto"), allowed.end());
    // The set-option parser's own message is dropped, so the refusal can name the levels this
    // model offers.
    std::string unused;
    // The text goes through the same parser as a "level=..." choice, so --level accepts the level
    // names the picker uses.
    const auto choices = ParseSetOption("level=" + text, model, english, unused);
    // A throwaway settings object: the parsed choice is applied to it only to read back the level
    // index it yields.
    protocol::TMeterSettings scratch;
    if (choices) ApplySetChoices(*choices, scratch, model, english);
    // Refused when parsing failed or when the choice resolves to the automatic level.
    if (!choices || scratch.LevelAuto()) {
        error = "--level: the " + ModelName(model) + " does not offer " + text + "; it offers " +
                Join(allowed);
        return std::nullopt;
    }
    return scratch.LevelIndex();
}

void DeclareArgs(TArgParser& p) {
    // The link options, then each sweep option that takes a value.
    DeclareLinkArgs(p);
    for (const char* name :
         {"--freq", "--readings", "--level", "--circuit", "--format", "--out", "--fit"})
        p.Value({name});
}

bool ReadArgs(const TArgParser& p, TSweepOptions& opt, std::string& error) {
    if (!ReadLinkArgs(p, opt.link, error)) return false;
    opt.freq = p.Get("--freq");
    if (const auto v = p.Get("--readings")) {
        int n = 0;
        // from_chars accepts no spaces and no leading '+'. The whole text must be consumed, so
        // "5x" is refused; "0" and "101" fail the range check.
        const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        if (ec != std::errc{} || end != v->data() + v->size() || n < 1 || n > 100) {
            error = "--readings must be a whole number from 1 to 100";
            return false;
        }
        opt.readings = n;
    }
    opt.level = p.Get("--level");
    if (const auto v = p.Get("--circuit")) {
        // The one-letter forms s and p are accepted as well.
        if (*v == "series" || *v == "s")
            opt.series = true;
        else if (*v == "parallel" || *v == "p")
            opt.series = false;
        else {
            error = "--circuit must be series or parallel";
            return false;
        }
    }
    std::optional<std::string> format;
    // Any value other than csv or jsonl is refused. Without --format the choice stays empty, which
    // selects csv.
    if (!p.Choice("--format", {"csv", "jsonl"}, format, error)) return false;
    opt.jsonl = format == "jsonl";
    opt.out = p.Get("--out");
    // The option's mere presence asks for a fit, whatever model it names.
    opt.fitWanted = p.Get("--fit").has_value();
    // Read last; its result is the result of the whole call.
    return ReadFitModel(p, "--fit", opt.fitModel, error);
}

// The model known before connecting: the one named, or the simulated meter's.
std::optional<protocol::TMeterModel> KnownModel(const TSweepOptions& opt) {
    // The number given with --model is cast straight to the model type.
    if (opt.link.model) return static_cast<protocol::TMeterModel>(*opt.link.model);
    // With --demo and no --model, the simulator's default configuration supplies the model.
    if (opt.link.demo) return sim::TSimConfig{}.model;
    return std::nullopt;
}

// Checks --freq and --level against `model`, or, with none known yet, against
// every model (the meter's own is checked again at its first frame).
bool CheckLists(const TSweepOptions& opt, std::optional<protocol::TMeterModel> model,
                const i18n::TLexicons& english, std::string& error) {
    std::vector<protocol::TMeterModel> models;
    if (model) {
        models.push_back(*model);
    } else {
        // No model is known yet, so every model in the table is a candidate.
        for (const protocol::TModelInfo& info : protocol::kModels) models.push_back(info.model);
    }
    // Passes when some model takes it; otherwise the first model's refusal.
    auto offered = [&](auto check) {
        // Only the first refusal is reported. For example, a frequency that no model offers yields
        // the first listed model's message naming its frequencies.
        std::string first;
        for (protocol::TMeterModel m : models) {
            std::string e;
            if (check(m, e)) return true;
            // Later models' messages are discarded once a first one is kept.
            if (first.empty()) first = e;
        }
        error = first;
        return false;
    };
    // Frequencies are checked before the level; if no model takes the frequency list, the level is
    // not checked at all.
    if (opt.freq && !offered([&](protocol::TMeterModel m, std::string& e) {
            return FrequenciesOn(*opt.freq, m, e).has_value();
        }))
        return false;
    // Without --level this passes at once.
    return !opt.level || offered([&](protocol::TMeterModel m, std::string& e) {
        return LevelOn(*opt.level, m, english, e).has_value();
    });
}

// One sweep on the event loop.
class TSweepRun : public TLinkRun {
  public:
    // The run holds references to opt, english and sink, so they must outlive it. lexicons_ is
    // declared before screen_, so it is constructed first and is ready when screen_ receives it.
    TSweepRun(const TSweepOptions& opt, const i18n::TLexicons& english, TLineSink& sink,
              std::unique_ptr<AdapterLocator> locator)
        : TLinkRun(RunOptions(opt), std::move(locator)),
          opt_(opt),
          english_(english),
          sink_(sink),
          screen_(lexicons_, display::TSeparators{".", ""}) {
        // The screen starts with the model known before connecting, or Ks15; Check later reads the
        // model from the meter's first frame.
        screen_.Start(KnownModel(opt).value_or(protocol::TMeterModel::Ks15));
        // A 100 ms tick lets point time-outs advance between frames, so a meter that stops
        // reporting still moves the sweep on.
        tick_.setInterval(100);
        connect(&tick_, &QTimer::timeout, this, [this] {
            // Nothing happens before the sweep has begun or once the run is finishing.
            if (!sweep_ || Finishing()) return;
            sweep_->Tick(Now());
            Pump();
        });
        tick_.start();
    }

  private:
    static TLinkRunOptions RunOptions(const TSweepOptions& opt) {
        TLinkRunOptions o;
        o.command = "sweep";
        o.link = opt.link;
        // Progress is shown only when the points go to a file (standard output carries them
        // otherwise) and --quiet is absent.
        o.progress = opt.out && !opt.link.quiet;
        return o;
    }

    // Seconds the link has been up: a point's time-out does not run while
    // the link is away.
    double Now() const {
        // Sums the closed stretches and the open one. For example, up 4 s, lost, then up again for
        // 2.5 s gives 6.5 s.
        const qint64 ms = upTotalMs_ + (upSince_.isValid() ? upSince_.elapsed() : 0);
        return static_cast<double>(ms) / 1000.0;
    }

    void OnConnected() override {
        // The uptime clock restarts on every connection.
        upSince_.start();
        // The meter may have missed the last command while the link was away.
        if (lastCommand_ && sweep_ && !sweep_->Done()) Session().SendCommand(*lastCommand_);
    }

    void OnLinkLost() override {
        // The current stretch is added before the clock is invalidated, so Now stops counting
        // while the link is away.
        if (upSince_.isValid()) upTotalMs_ += upSince_.elapsed();
        upSince_.invalidate();
        // Without reconnecting, the link will not come back, so the user is told the meter keeps
        // the sweep's settings.
        if (!opt_.link.reconnect && sweep_ && !sweep_->Done()) NotPutBack();
    }

    std::string ProgressText() const override {
        // Before the first RLCD frame there is no sweep to report on.
        if (!sweep_) return "waiting for the meter";
        // CurrentPoint counts from zero and can reach PointCount at the end; min holds the shown
        // number at the total. For example, 4 points with CurrentPoint 4 shows "point 4 of 4".
        const int shown = std::min(sweep_->CurrentPoint() + 1, sweep_->PointCount());
        std::string text =
            "point " + std::to_string(shown) + " of " + std::to_string(sweep_->PointCount());
        // The frequency is named only while the sweep runs; shown - 1 indexes the plan's frequency
        // list.
        if (shown > 0 && !sweep_->Done())
            text += ", " +
                    sweep::FrequencyText(protocol::TableFrequencyHz(
                        plan_.frequencyIndices[static_cast<std::size_t>(shown - 1)], plan_.model)) +
                    "Hz";
        return text;
    }

    // A stop request (Ctrl-C or SIGTERM) ends with status 0 through End, which still puts the
    // meter back.
    void OnStopAsked() override { End(kDone, {}); }

    void OnFrame(std::span<const std::uint8_t> frame) override {
        const display::TFrameOutcome outcome = screen_.Feed(frame);
        if (!outcome.decode.accepted) {
            // Rejected frames are counted and change nothing else.
            CountRejected();
            return;
        }
        // On the decoder's startT34 effect, the session is told the meter is asleep.
        if (outcome.decode.effects.startT34) Session().MeterAsleep();
        if (!sweep_) {
            // Check runs only on the first accepted frame; when it refuses, it has already
            // finished the run, and later frames go no further.
            if (!checked_ && !Check()) return;
            // The settings to put back come with a frame of the RLCD panel.
            if (!outcome.rlcd) return;
            Begin();
        } else if (outcome.rlcd) {
            // Only RLCD frames carry the readings and settings the sweep needs.
            sweep_->Feed(screen_.Settings(), screen_.State(), Now());
        }
        // Reached only with a sweep in place, since every earlier path without one has returned.
        Pump();
    }

    // The first frame names the model: the lists are checked against it, and
    // a meter on another panel is switched to RLCD (and back at the end).
    bool Check() {
        // Set first, so a refused check is not repeated on later frames.
        checked_ = true;
        // The model comes from the meter itself and may differ from the one checked before
        // connecting.
        const protocol::TMeterModel model = screen_.State().Model;
        std::string error;
        if (opt_.freq) {
            const auto indices = FrequenciesOn(*opt_.freq, model, error);
            if (!indices) {
                Finish(kBadUsage, error);
                return false;
            }
            plan_.frequencyIndices = *indices;
        } else {
            // Without --freq, every frequency this model offers, rising.
            plan_.frequencyIndices = sweep::DefaultFrequencyIndices(model);
        }
        if (opt_.level) {
            const auto level = LevelOn(*opt_.level, model, english_, error);
            if (!level) {
                Finish(kBadUsage, error);
                return false;
            }
            plan_.levelIndex = *level;
        }
        plan_.model = model;
        // Remembered so End can switch the meter back to this panel.
        panelBefore_ = screen_.VisiblePanel();
        if (panelBefore_ != display::TPanel::Rlcd)
            Session().SendCommand(protocol::BuildFunctionCommand(
                protocol::ModeCommand(protocol::TDisplayMode::Rlcd), false));
        return true;
    }

    void Begin() {
        // The settings shown now are handed to the sweep as the state to restore at the end.
        const protocol::TMeterSettings& before = screen_.Settings();
        // Unless given, level and circuit stay as the meter has them now.
        if (!opt_.level) plan_.levelIndex = std::max<int>(before.LevelIndex(), 1);
        // A nonzero Series() counts as series.
        plan_.series = opt_.series.value_or(before.Series() != 0);
        plan_.readings = opt_.readings;
        // The time-out per point is stretched for the number of readings and the meter's report
        // rate, so a slow interval gets longer.
        plan_.timeoutSeconds =
            sweep::PointTimeoutSeconds(plan_.timeoutSeconds, opt_.readings, before.Rate());
        sweep_.emplace(plan_, before);
        // Measured on the uptime clock, so the summary's duration leaves out time the link was
        // away.
        startedAt_ = Now();
    }

    // Writes the points that are in, sends what the sweep asks for, and ends
    // the run once the meter is put back.
    void Pump() {
        // Once End has begun, no further commands or lines are produced.
        if (Finishing()) return;
        // The next frequency first: the meter settles while the line is written.
        while (const auto settings = sweep_->TakeCommand(Now())) Send(*settings);
        const auto& points = sweep_->Points();
        // written_ persists across calls, so each point is written once, in order, as it arrives.
        for (; written_ < points.size(); ++written_) {
            const sweep::TSweepPoint& p = points[written_];
            std::string error;
            // A failed write ends the run with status 1, and no later point is written.
            if (!sink_.Write(opt_.jsonl ? sweep::JsonLine(p) : sweep::CsvLine(p), error))
                return End(kOutputFailed, error);
            // Counted for the closing summary.
            if (!p.settled) ++unsettled_;
        }
        // When the sweep reports itself done, End finishes the run with status 0.
        if (sweep_->Done()) End(kDone, {});
    }

    void Send(protocol::TMeterSettings settings) {
        // Called with brightness-down off, connected on and profile editing off, as in
        // CommandSender. When no frame can be built, nothing is sent and lastCommand_ keeps the
        // previous frame.
        if (const auto frame = protocol::BuildSettingsCommand(settings, false, true, false)) {
            Session().SendCommand(*frame);
            // Kept so OnConnected can send it again after a reconnection.
            lastCommand_ = *frame;
        }
    }

    void NotPutBack() {
        Note("the meter keeps the sweep's settings: the link went before they were put back");
    }

    // Stops the sweep: the meter is put back (the command leaves before the
    // link is dropped), then the run ends.
    void End(int status, const std::string& message) {
        // End can be reached from Pump, from a stop request and from a lost link; only the first
        // call acts.
        if (Finishing()) return;
        // Stays empty, and nothing is printed, when the run ends before a sweep began.
        char summary[128] = "";
        if (sweep_) {
            const bool wasDone = sweep_->Done();
            // Stop makes the sweep queue the put-back settings; the loop below sends them before
            // the link is dropped.
            sweep_->Stop();
            while (const auto settings = sweep_->TakeCommand(Now())) Send(*settings);
            // Stopped while the link is away: nothing reaches the meter.
            if (!wasDone && lastCommand_ && Session().State() != LinkSession::TState::Connected)
                NotPutBack();
            // For example: "3 of 5 points in 12.4 s, 1 not settled".
            std::snprintf(summary, sizeof summary, "%zu of %d points in %.1f s, %d not settled",
                          sweep_->Points().size(), sweep_->PointCount(), Now() - startedAt_,
                          unsettled_);
        }
        // Only after a successful Check. An Rd panel returns to Rd, and any other panel that was
        // not RLCD returns to U.
        if (checked_ && panelBefore_ != display::TPanel::Rlcd)
            Session().SendCommand(protocol::BuildFunctionCommand(
                protocol::ModeCommand(panelBefore_ == display::TPanel::Rd
                                          ? protocol::TDisplayMode::Rd
                                          : protocol::TDisplayMode::U),
                false));
        // Fitted only on a status-0 ending, which includes a stop, and only when --fit was given.
        if (status == kDone && sweep_ && opt_.fitWanted) {
            std::string error;
            if (!WriteFit(error)) {
                // A fit that cannot be written turns the exit status into 1.
                Finish(kOutputFailed, error);
                return;
            }
        }
        // Finish comes first, so the summary is printed after the run's closing message.
        Finish(status, message);
        if (*summary) Note(summary);
    }

    // The fit of the points after them: a JSON line among them, or text
    // beside them on standard error. A fit that cannot be made is said there.
    bool WriteFit(std::string& error) {
        // With fitModel empty, the fit chooses the model itself.
        const fit::TFitOutcome o = fit::Fit(fit::PointsOf(sweep_->Points()), opt_.fitModel);
        if (!o.fit) {
            // A fit that cannot be made goes to standard error only and does not change the exit
            // status.
            std::fprintf(stderr, "rlc-meter sweep: %s\n", FitProblemText(o, opt_.fitModel).c_str());
            return true;
        }
        // With jsonl the fit becomes the last line of the output, after the points.
        if (opt_.jsonl) return sink_.Write(fit::FitJson(*o.fit) + "\n", error);
        // With csv the fit text goes to standard error, so the output holds only points.
        std::fputs(fit::FitText(*o.fit).c_str(), stderr);
        return true;
    }

    const TSweepOptions& opt_;
    const i18n::TLexicons& english_;
    TLineSink& sink_;
    // The screen's own lexicons, kept apart from the English picker names.
    i18n::TLexicons lexicons_;  // the screens' own texts are not written
    display::TScreenState screen_;
    QTimer tick_;
    sweep::TSweepPlan plan_;
    // Empty until Begin; every path that uses it tests it first.
    std::optional<sweep::TSweep> sweep_;
    std::optional<protocol::TCommandFrame> lastCommand_;
    bool checked_ = false;
    // With the default Rlcd, End sends no panel switch unless Check saw another panel.
    display::TPanel panelBefore_ = display::TPanel::Rlcd;
    std::size_t written_ = 0;
    int unsettled_ = 0;
    qint64 upTotalMs_ = 0;
    // Invalid while the link is away.
    QElapsedTimer upSince_;
    double startedAt_ = 0;
};

}  // namespace

// The order is: parse, read options, load level names, check lists, open the output, and only then
// connect. Errors found before connecting never reach the meter.
int RunSweep(const std::vector<std::string>& args) {
    TArgParser parser("sweep", kUsage, kHelp);
    DeclareArgs(parser);
    // Parse returns a status when it handled the arguments itself, such as help or bad usage.
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    TSweepOptions opt;
    std::string error;
    if (!ReadArgs(parser, opt, error)) return parser.Refuse(error);
    // Levels are named as the English picker shows them.
    i18n::TLexicons english;
    // A frequency or level that no candidate model offers ends with status 2 before any port is
    // opened.
    if (!LoadPickerNames(opt.level.has_value(), english, error) ||
        !CheckLists(opt, KnownModel(opt), english, error))
        return parser.Fail(error, kBadUsage);

    TLineSink sink;
    // Only csv gets a header; jsonl lines stand alone.
    if (!sink.Open(opt.out, opt.jsonl ? std::string() : sweep::CsvHeader(), error))
        return parser.Fail(error, kOutputFailed);

    // The run keeps references to opt, english and sink, all locals of this function.
    return RunOnLink("sweep", opt.link, [&](std::unique_ptr<AdapterLocator> locator) {
        return std::make_unique<TSweepRun>(opt, english, sink, std::move(locator));
    });
}

}  // namespace cli
