// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter decode: frames in hex, one per line, to the read-outs a connected
// window would show after each of them, as one JSON object per frame.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "build_info.h"
#include "cli/commands.h"
#include "cli/frame_line.h"
#include "cli/json_out.h"
#include "cli/line_reader.h"
#include "cli/options.h"
#include "display/screen_state.h"
#include "i18n/lang_engine.h"
#include "i18n/lang_folders.h"
#include "i18n/lexicon.h"
#include "log/log_row.h"
#include "log/tolerance.h"
#include "protocol/frame.h"

namespace cli {
namespace {

using namespace std::string_view_literals;

constexpr const char* kUsage =
    "usage: rlc-meter decode [--lang CODE] [--lang-dir DIR] [--decimal C] [--group C] [--model N]\n"
    "                        [--ref R|L|C=VALUE --tol TOL] [--ref2 R|Q|D=VALUE --tol2 TOL]\n"
    "                        [--bins LIST] [FILE|-]\n"
    "  VALUE: a number with an optional prefix: R=100k, R=2M, L=100m, L=47u, C=10n, C=220p,\n"
    "         Q=50, D=0.01 ('.' is always accepted as the decimal point)\n"
    "  TOL:   a percentage (5%, 0.5%, 5), '<', '>' or off\n"
    "  LIST:  up to 9 bands around the --ref reference, 1%,2%,5% or -1%:+2%; \"bin\" is\n"
    "         the first that holds the part, 0 out, 10 rejected by --tol2\n"
    "  CODE:  ru, or the code of a language file in DIR (by default the lang folder\n"
    "         beside the program, under the current folder, or installed)\n";

struct TDecodeOptions {
    std::string lang = "ru";
    std::optional<std::string> langDir;
    std::optional<std::string> decimal;
    std::optional<std::string> group;
    int model = 0;
    std::string file = "-";
    TReferenceOption primary;
    TReferenceOption secondary;
    std::optional<std::string> bins;
};

bool ReadArgs(const TArgParser& p, TDecodeOptions& opt, std::string& error) {
    if (const auto lang = p.Get("--lang")) {
        opt.lang = i18n::NormalizeLanguageCode(*lang);
        if (opt.lang.empty()) {
            error = "--lang must be a two-letter language code such as ru or en";
            return false;
        }
    }
    opt.langDir = p.Get("--lang-dir");
    opt.decimal = p.Get("--decimal");
    if (opt.decimal && !ParseDecimalOption(*opt.decimal, error)) return false;
    opt.group = p.Get("--group");
    const TSortingArgs sorting = ReadSortingArgs(p);
    opt.primary = sorting.primary;
    opt.secondary = sorting.secondary;
    opt.bins = sorting.bins;
    if (const auto model = p.Get("--model"); model && !ParseModelOption(*model, opt.model, error))
        return false;
    if (!p.Positionals().empty()) opt.file = p.Positionals()[0];
    return true;
}

// A control as the output names it: its JSON key written once.
struct TNamedControl {
    display::TControl control;
    std::string key;  // "\"name\":"
};

std::vector<TNamedControl> Named(const std::vector<std::string>& names) {
    std::vector<TNamedControl> out;
    for (const std::string& name : names) {
        std::string key;
        AppendJsonString(key, name);
        out.push_back({*display::ControlByName(name), key + ":"});
    }
    return out;
}

// The controls each panel's output lists. The settings indicators live on the
// RLCD panel but describe the meter in every mode, so the other panels show
// them on top of their own.
struct TPanelControls {
    std::vector<TNamedControl> rlcd = Named(display::RlcdControls());
    std::vector<TNamedControl> rd = Named(display::RdControls());
    std::vector<TNamedControl> u = Named(display::UControls());
    std::vector<TNamedControl> indicators =
        Named({"L_Level_RLC", "L_freq_RLC", "L_RLC_avto", "L_Prim_RLC", "L_RQD_avto", "L_Sec_RLC",
               "L_SER_PER", "L_SER_PER1"});
};

// The screen as the writing thread knows it: the texts of the frames it was
// given, each field's JSON kept until its text changes (most of the screen
// stays the same from one frame to the next).
class TScreenJson {
  public:
    void Set(display::TControl control, std::optional<std::string_view> text) {
        TField& f = fields_[static_cast<std::size_t>(control)];
        f.text = text ? std::optional<std::string>(std::in_place, *text) : std::nullopt;
        f.valid = false;
    }
    const std::optional<std::string>& Text(display::TControl control) const {
        return fields_[static_cast<std::size_t>(control)].text;
    }
    void Append(TOutBuffer& out, const TNamedControl& named) {
        TField& f = fields_[static_cast<std::size_t>(named.control)];
        if (f.valid) {
            out += f.json;
            return;
        }
        // Written where it goes, then kept from there.
        const std::size_t start = out.size();
        out += named.key;
        AppendJsonText(out, f.text);
        out += ',';
        f.json.assign(out.data() + start, out.size() - start);
        f.valid = true;
    }

  private:
    struct TField {
        bool valid = false;
        std::optional<std::string> text;
        std::string json;  // "key":"text",
    };
    std::array<TField, display::kControlCount> fields_;
};

// The settings bytes as a JSON array, written again only when one changed.
class TSettingsJson {
  public:
    using TBytes = decltype(protocol::TMeterSettings{}.bytes);
    void Append(TOutBuffer& out, const TBytes& bytes) {
        if (json_.empty() || bytes != bytes_) {
            bytes_ = bytes;
            json_ = "[";
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (i) json_ += ',';
                json_ += std::to_string(bytes[i]);
            }
            json_ += ']';
        }
        out += json_;
    }

  private:
    TBytes bytes_{};
    std::string json_;
};

// What the sorting left behind: the deviations keep their values between
// checks, as the log row shows them.
struct TSorting {
    logcore::TReferenceInput input;
    logcore::TDeviations deviations;
    logcore::TBins bins;
    std::optional<int> bin;  // of the last check
};

// The log row's cells as JSON strings, each written again only when it changed.
class TRowJson {
  public:
    void Append(TOutBuffer& out, std::size_t index, const std::string& text) {
        if (index >= cells_.size()) cells_.resize(index + 1);
        TCell& cell = cells_[index];
        if (cell.valid && cell.text == text) {
            out += cell.json;
            return;
        }
        const std::size_t start = out.size();
        AppendJsonString(out, text);
        cell.json.assign(out.data() + start, out.size() - start);
        cell.text = text;
        cell.valid = true;
    }

  private:
    struct TCell {
        bool valid = false;
        std::string text;
        std::string json;
    };
    std::vector<TCell> cells_;
};

// One frame as the writing thread needs it, taken from the screen right
// after the frame; the texts that changed travel beside it in its batch.
struct TFrameRecord {
    bool accepted = false;
    protocol::TFrameRejection rejection = protocol::TFrameRejection::None;
    protocol::TMeterState state;
    protocol::TMeterSettings settings;
    display::TIndicatorMemory memory;
    display::TPanel panel = display::TPanel::Rlcd;
    std::optional<int> image;
    bool jp5Visible = false;
    std::uint32_t changesEnd = 0;  // this frame's text changes end here in the batch
    bool sorted = false;           // the tolerance check ran
    std::optional<int> bin;
    logcore::TDeviations deviations;
};

struct TTextChange {
    display::TControl control;
    bool shown;                 // false: the control has no text
    std::uint32_t begin, size;  // in the batch's text
};

// Frames handed from the decoding thread to the writing one.
struct TBatch {
    std::vector<TFrameRecord> frames;
    std::vector<TTextChange> changes;
    std::string text;
    bool show = false;  // the reader is about to wait: what is written goes out now
    void Clear() {
        frames.clear();
        changes.clear();
        text.clear();
        show = false;
    }
};

void AppendSorting(TOutBuffer& j, const TFrameRecord& frame, const TScreenJson& screen,
                   const logcore::TReferenceInput& reference, const std::string& decimal,
                   const i18n::TLexicons& lexicons, TRowJson& rowJson) {
    const bool primaryOn = reference.PrimaryOn();
    const bool secondaryOn = reference.SecondaryOn();
    j += ",\"verdict\":"sv;
    AppendJsonInt(j, frame.state.ToleranceVerdict);
    const auto number = [&j](bool on, const std::optional<double>& v) {
        if (on && v)
            AppendJsonNumber(j, *v);
        else
            j += "null"sv;
    };
    j += ",\"bin\":"sv;
    if (frame.bin)
        AppendJsonInt(j, *frame.bin);
    else
        j += "null"sv;
    j += ",\"deviation1\":"sv;
    number(primaryOn, frame.deviations.primary);
    j += ",\"deviation2\":"sv;
    number(secondaryOn, frame.deviations.secondary);

    using display::TControl;
    const auto text = [&screen](TControl c) { return screen.Text(c).value_or(""); };
    logcore::TLogRowInput row;
    row.shown = {text(TControl::L_Prim_RLC), text(TControl::L_prim_n), text(TControl::L_Sec_RLC),
                 text(TControl::L_sec_n)};
    row.settings = frame.settings;
    row.memory = frame.memory;
    row.verdict = frame.state.ToleranceVerdict;
    row.primaryDeviation = frame.deviations.primary;
    row.secondaryDeviation = frame.deviations.secondary;
    row.primaryOn = primaryOn;
    row.secondaryOn = secondaryOn;
    row.mode = logcore::TLogMode::Single;
    row.position = 1;
    row.decimalSeparator = decimal;
    const logcore::TLogRowCells cells = logcore::BuildLogRowCells(row, lexicons);
    j += ",\"row\":["sv;
    for (std::size_t i = 0; i < cells.cells.size(); ++i) {
        if (i) j += ',';
        static const std::string empty;  // an unwritten cell of a new row is empty
        rowJson.Append(j, i, cells.cells[i] ? *cells.cells[i] : empty);
    }
    j += ']';
}

// The frame's object without its closing brace.
void AppendFrame(TOutBuffer& j, const TFrameRecord& frame, const TPanelControls& controls,
                 TScreenJson& screen, TSettingsJson& settingsJson) {
    const protocol::TMeterState& st = frame.state;
    j += "{\"accepted\":"sv;
    AppendJsonBool(j, frame.accepted);
    if (!frame.accepted) {
        j += ",\"rejection\":"sv;
        AppendJsonString(j, protocol::RejectionName(frame.rejection));
    }
    j += ",\"mode\":"sv;
    AppendJsonInt(j, st.DisplayMode);
    j += ",\"model\":"sv;
    AppendJsonInt(j, static_cast<int>(st.Model));
    j += ",\"powerSave\":"sv;
    AppendJsonBool(j, st.PowerSave);
    j += ",\"panel\":"sv;
    AppendJsonString(j, display::PanelName(frame.panel));

    j += ",\"screen\":{"sv;
    const auto fields = [&](const std::vector<TNamedControl>& list) {
        for (const TNamedControl& c : list) screen.Append(j, c);
    };
    switch (frame.panel) {
        case display::TPanel::Rlcd:
            fields(controls.rlcd);
            break;
        case display::TPanel::Rd:
            fields(controls.rd);
            j += "\"Im_Diod\":"sv;
            if (frame.image)
                AppendJsonInt(j, *frame.image);
            else
                j += "null"sv;
            j += ',';
            fields(controls.indicators);
            break;
        case display::TPanel::U:
            fields(controls.u);
            fields(controls.indicators);
            break;
    }
    j += "\"JP5\":"sv;
    if (frame.jp5Visible)
        AppendJsonText(j, screen.Text(display::TControl::JP5));
    else
        j += "null"sv;
    j += '}';

    const auto number = [&j](std::string_view key, double v) {
        j += key;
        AppendJsonNumber(j, v);
    };
    number(",\"state\":{\"Rs\":", st.Rs);
    number(",\"Xs\":", st.Xs);
    number(",\"Rp\":", st.Rp);
    number(",\"Xp\":", st.Xp);
    number(",\"Z\":", st.Z);
    number(",\"PhaseDeg\":", st.PhaseDeg);
    number(",\"TestLevel\":", st.TestLevel);
    j += ",\"FrequencyHz\":"sv;
    AppendJsonInt(j, st.FrequencyHz);
    j += ",\"DcMode\":"sv;
    AppendJsonBool(j, st.DcMode);
    j += ",\"settings\":"sv;
    settingsJson.Append(j, frame.settings.bytes);
    j += '}';
}

// Takes each frame off the screen into a batch: the texts that changed since
// the frame before, found by their revisions.
class TFrameTaker {
  public:
    void Take(const display::TScreenState& screen, const display::TFrameOutcome& outcome,
              const TSorting& sorting, TBatch& batch) {
        for (std::size_t i = 0; i < display::kControlCount; ++i) {
            const auto control = static_cast<display::TControl>(i);
            const std::uint32_t revision = screen.Revision(control);
            if (taken_ && revision == revisions_[i]) continue;
            revisions_[i] = revision;
            const std::optional<std::string>& text = screen.Text(control);
            const auto begin = static_cast<std::uint32_t>(batch.text.size());
            if (text) batch.text += *text;
            batch.changes.push_back({control, text.has_value(), begin,
                                     static_cast<std::uint32_t>(batch.text.size() - begin)});
        }
        taken_ = true;
        TFrameRecord& f = batch.frames.emplace_back();
        f.accepted = outcome.decode.accepted;
        f.rejection = outcome.decode.rejection;
        f.state = screen.State();
        f.settings = screen.Settings();
        f.memory = screen.Memory();
        f.panel = screen.VisiblePanel();
        f.image = screen.Image();
        f.jp5Visible = screen.Jp5Visible();
        f.changesEnd = static_cast<std::uint32_t>(batch.changes.size());
        f.sorted = outcome.rlcd && outcome.rlcd->toleranceChecked;
        f.bin = sorting.bin;
        f.deviations = sorting.deviations;
    }

  private:
    bool taken_ = false;
    std::array<std::uint32_t, display::kControlCount> revisions_{};
};

// Makes the JSON of the batches it is given on a thread of its own, in
// order, and writes it to the standard output; decoding and writing each
// take about half of the work.
class TJsonWriter {
  public:
    TJsonWriter(const logcore::TReferenceInput& reference, std::string decimal,
                const i18n::TLexicons& lexicons)
        : reference_(reference),
          decimal_(std::move(decimal)),
          lexicons_(lexicons),
          thread_([this] { Run(); }) {}
    ~TJsonWriter() { Finish(); }
    TJsonWriter(const TJsonWriter&) = delete;
    TJsonWriter& operator=(const TJsonWriter&) = delete;

    // Hands `batch` over and gives back an empty one to fill next.
    void Write(TBatch& batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return full_.size() < kQueued; });
        full_.push_back(std::move(batch));
        if (empty_.empty()) {
            batch = TBatch();
        } else {
            batch = std::move(empty_.back());
            empty_.pop_back();
        }
        lock.unlock();
        changed_.notify_all();
    }
    // Once the output could not be written: reading on would be for nothing.
    bool OutputGone() const { return gone_; }
    // Waits until everything given is written.
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            if (finishing_) return;
            finishing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

  private:
    static constexpr std::size_t kQueued = 4;
    static constexpr std::size_t kFlushAt = std::size_t{1} << 16;

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return finishing_ || !full_.empty(); });
            if (full_.empty()) break;
            TBatch batch = std::move(full_.front());
            full_.pop_front();
            lock.unlock();
            changed_.notify_all();
            if (!gone_ && WriteBatch(batch) && batch.show) Show(true);
            batch.Clear();
            lock.lock();
            empty_.push_back(std::move(batch));
        }
        lock.unlock();
        if (!gone_ && !out_.empty()) Show(false);
    }

    bool WriteBatch(const TBatch& batch) {
        std::size_t change = 0;
        for (const TFrameRecord& frame : batch.frames) {
            for (; change < frame.changesEnd; ++change) {
                const TTextChange& c = batch.changes[change];
                screen_.Set(c.control, c.shown ? std::optional<std::string_view>(std::string_view(
                                                     batch.text.data() + c.begin, c.size))
                                               : std::nullopt);
            }
            AppendFrame(out_, frame, controls_, screen_, settingsJson_);
            if (frame.sorted)
                AppendSorting(out_, frame, screen_, reference_, decimal_, lexicons_, rowJson_);
            out_ += "}\n"sv;
            if (out_.size() >= kFlushAt && !Show(true)) return false;
        }
        return true;
    }

    bool Show(bool flush) {
        const bool written = std::fwrite(out_.data(), 1, out_.size(), stdout) == out_.size() &&
                             (!flush || std::fflush(stdout) == 0);
        out_.clear();
        if (!written) gone_ = true;
        return written;
    }

    const logcore::TReferenceInput& reference_;
    const std::string decimal_;
    const i18n::TLexicons& lexicons_;
    const TPanelControls controls_;
    TScreenJson screen_;
    TSettingsJson settingsJson_;
    TRowJson rowJson_;
    TOutBuffer out_;
    std::atomic<bool> gone_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TBatch> full_;
    std::vector<TBatch> empty_;
    bool finishing_ = false;
    std::thread thread_;  // last: it starts on everything above
};

}  // namespace

int RunDecode(const std::vector<std::string>& args) {
    TArgParser parser("decode", kUsage);
    for (const char* name : {"--lang", "--lang-dir", "--decimal", "--group", "--model"})
        parser.Value({name});
    DeclareSortingArgs(parser);
    parser.Positional(1, "only one input file");
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    TDecodeOptions opt;
    std::string error;
    if (!ReadArgs(parser, opt, error)) return parser.Refuse(error);

    struct TOwnedFd {
        int fd = -1;
        ~TOwnedFd() {
            if (fd >= 0) ::close(fd);
        }
    } file;
    int fd = STDIN_FILENO;
    if (opt.file != "-") {
        std::error_code ec;
        if (std::filesystem::is_directory(opt.file, ec)) {
            std::cerr << "rlc-meter decode: " << opt.file << " is a folder, not a file of frames\n";
            return 2;
        }
        fd = file.fd = ::open(opt.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "rlc-meter decode: cannot open " << opt.file << "\n";
            return 2;
        }
    }
    display::TSeparators sep = SystemSeparators();
    if (opt.decimal) sep.decimal = *opt.decimal;
    if (opt.group) sep.group = *opt.group;

    TSorting sorting;
    if (!BuildReference(opt.primary, opt.secondary, sep.decimal, sorting.input, error) ||
        !BuildBins(opt.bins, opt.primary, sorting.bins, error)) {
        return parser.Refuse(error);
    }

    // The texts once for each thread: a lexicon fills its cache when first read.
    i18n::TLexicons lexicons, writerLexicons;
    if (!LoadToolLanguage(opt.lang, opt.langDir, lexicons, error) ||
        !LoadToolLanguage(opt.lang, opt.langDir, writerLexicons, error)) {
        std::cerr << "rlc-meter decode: " << error << "\n";
        return 2;
    }
    display::TScreenState screen(lexicons, sep);
    screen.SetToleranceCheck(
        [&sorting](const protocol::TMeterState& state, const protocol::TMeterSettings& settings) {
            const auto measured = logcore::MeasuredFrom(state, settings);
            const logcore::TToleranceResult r = logcore::CheckTolerance(sorting.input, measured);
            sorting.deviations.Take(r, sorting.input);
            sorting.bin = logcore::BinOfReading(sorting.bins, sorting.input, measured);
            return r.verdict;
        });
    screen.Start(static_cast<protocol::TMeterModel>(opt.model));

    constexpr std::size_t kBatchFrames = 256;
    TJsonWriter writer(sorting.input, sep.decimal, writerLexicons);
    TFrameTaker taker;
    TBatch batch;
    bool unshown = false;  // frames were handed over since the output was last shown
    bool malformed = false;
    std::vector<std::uint8_t> bytes;
    TLineReader lines(fd);
    std::string_view line;
    bool cut = false;
    for (long lineNo = 1; lines.Next(line, cut); ++lineNo) {
        const TLineKind kind = cut ? TLineKind::Malformed : ReadFrameLine(line, bytes, error);
        if (kind == TLineKind::Malformed) {
            if (cut) error = "longer than any frame line";
            std::cerr << "rlc-meter decode: line " << lineNo << ": " << error << "\n";
            malformed = true;
        } else if (kind == TLineKind::Frame) {
            taker.Take(screen, screen.Feed(bytes), sorting, batch);
        }
        // A reader at the other end of a pipe sees each frame before we wait.
        batch.show = lines.WillWait() && (unshown || !batch.frames.empty());
        if (batch.frames.size() >= kBatchFrames || batch.show) {
            // Output that is gone stays gone: reading on would be for nothing.
            if (writer.OutputGone()) break;
            unshown = !batch.show;
            writer.Write(batch);
        }
    }
    if (!batch.frames.empty() && !writer.OutputGone()) writer.Write(batch);
    writer.Finish();
    if (!lines.Error().empty()) {
        std::cerr << "rlc-meter decode: cannot read " << opt.file << ": " << lines.Error() << "\n";
        return 1;
    }
    return malformed ? 1 : 0;
}

}  // namespace cli
