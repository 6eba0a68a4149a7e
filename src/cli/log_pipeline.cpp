// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/log_pipeline.h"

#include "cli/options.h"
#include "cli/row_json.h"
#include "log/journal.h"
#include "log/log_row.h"

namespace cli {
namespace {

// Turns an absent value into an empty string so its CSV cell stays empty, and formats a present
// one the way the journal formats numbers.
std::string OptionalNumber(const std::optional<double>& v) {
    return v ? logcore::JournalNumber(*v) : "";
}

}  // namespace

// Hands out the column list from cli/options, so the names that Header writes are the same list
// the read-outs come from.
const std::vector<std::string>& TLogPipeline::ReadoutColumns() {
    return cli::ReadoutColumns();
}

TLogPipeline::TLogPipeline(TLogPipelineConfig config, const i18n::TLexicons& lexicons)
    : config_(std::move(config)), lexicons_(lexicons), screen_(lexicons, config_.separators) {
    // The check runs inside screen_.Feed for frames whose tolerance is checked. As a side effect
    // it stores the deviations and the bin, which Feed and Lines read after that call returns. It
    // is installed before screen_.Start, so even the first frame is checked.
    screen_.SetToleranceCheck(
        [this](const protocol::TMeterState& state, const protocol::TMeterSettings& settings) {
            const logcore::TToleranceResult r =
                logcore::CheckTolerance(config_.reference, logcore::MeasuredFrom(state, settings));
            deviations_.Take(r, config_.reference);
            // The bin is worked out from the same measured values as the tolerance result, against
            // the same references.
            bin_ = logcore::BinOfReading(config_.bins, config_.reference,
                                         logcore::MeasuredFrom(state, settings));
            return r.verdict;
        });
    screen_.Start(config_.model);
    // Capture exists only when the config holds capture settings, and those settings are copied
    // into it.
    if (config_.capture) capture_.emplace(*config_.capture);
}

std::string TLogPipeline::Header() const {
    // JSON lines have no header, so the caller gets an empty string to write.
    if (config_.format != TLogFormat::Csv) return {};
    std::string h(logcore::kJournalHeader);
    h += ";display";
    for (const std::string& c : ReadoutColumns()) h += ";" + c;
    // The column order must stay the same as the order Lines appends: journal columns, display,
    // read-outs, the two deviations, frame.
    return h + ";deviation1;deviation2;frame\r\n";
}

TLogPipeline::TFed TLogPipeline::Feed(std::span<const std::uint8_t> frame,
                                      const logcore::TLocalTime& now, bool record) {
    TFed fed;
    // This is cleared before screen_.Feed, because only the tolerance check called during that
    // feed sets it. Without the reset, a frame that was not sorted would carry the bin of the
    // frame before it.
    bin_.reset();  // a frame that is not sorted has no bin
    const display::TFrameOutcome outcome = screen_.Feed(frame);
    fed.accepted = outcome.decode.accepted;
    fed.asleep = outcome.decode.effects.startT34;
    // With capture on, `record` becomes true only when the frame was shown on the RLC panel, its
    // tolerance was checked and the capture accepts the reading. Because of the && short-circuit,
    // capture_->Feed is never called for frames from other panels.
    if (fed.accepted && record && capture_) {
        // Only readings of the RLC screen are parts on the probes.
        const protocol::TMeterState& st = screen_.State();
        record =
            outcome.rlcd && outcome.rlcd->toleranceChecked &&
            capture_->Feed({st.Rs, st.Xs, logcore::ShownSiValues(st, screen_.Settings()).primary});
    }
    // The reading object is built with asRow false, so position_ does not advance. It therefore
    // carries the number the next recorded row will get.
    if (fed.accepted && config_.readings) Lines(frame, now, false, nullptr, &fed.reading);
    if (fed.accepted && record) {
        const bool json = config_.format == TLogFormat::Jsonl;
        // For JSON lines no CSV text is built and the JSON object is always made, since it becomes
        // the line. For CSV the object is made only when config_.json asks for it.
        Lines(frame, now, true, json ? nullptr : &fed.line,
              json || config_.json ? &fed.json : nullptr);
        // The line is copied before the object may be reset just below, so a JSON line survives
        // even when config_.json is off.
        if (json) fed.line = fed.json;
        if (!config_.json) fed.json.reset();
    }
    return fed;
}

void TLogPipeline::Lines(std::span<const std::uint8_t> frame, const logcore::TLocalTime& now,
                         bool asRow, std::optional<std::string>* csv,
                         std::optional<std::string>* json) {
    const bool primaryOn = config_.reference.PrimaryOn();
    const bool secondaryOn = config_.reference.SecondaryOn();
    const protocol::TMeterState& state = screen_.State();

    logcore::TLogRowInput row;
    // A read-out control the screen does not have gives an empty text, not a failure.
    row.shown = {screen_.Text("L_Prim_RLC").value_or(""), screen_.Text("L_prim_n").value_or(""),
                 screen_.Text("L_Sec_RLC").value_or(""), screen_.Text("L_sec_n").value_or("")};
    row.settings = screen_.Settings();
    row.memory = screen_.Memory();
    row.verdict = state.ToleranceVerdict;
    row.primaryDeviation = deviations_.primary;
    row.secondaryDeviation = deviations_.secondary;
    row.primaryOn = primaryOn;
    row.secondaryOn = secondaryOn;
    row.mode = logcore::TLogMode::Single;
    row.position = static_cast<int>(position_);
    row.timeText = logcore::LogTimeText(now, ":");
    row.decimalSeparator = config_.separators.decimal;
    const logcore::TLogRowCells built = logcore::BuildLogRowCells(row, lexicons_);
    std::array<std::string, logcore::kLogColumns> cells;
    // A cell that BuildLogRowCells left unset becomes an empty string in the fixed-size array.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = built.cells[i].value_or("");

    logcore::TJournalRow jr = logcore::MakeJournalRow(now, logcore::TLogMode::Single, position_, "",
                                                      cells, state, screen_.Settings());
    jr.bin = bin_;
    // The counter moves only after jr was made, so the row keeps the current number. Starting from
    // 1, LinesMade equals the rows made so far.
    if (asRow) ++position_;

    const TRowScreen shown = RowScreen(screen_);
    // A deviation is passed on only while its tolerance is on, so the cell stays empty or null
    // otherwise.
    const std::optional<double> dev1 = primaryOn ? deviations_.primary : std::nullopt;
    const std::optional<double> dev2 = secondaryOn ? deviations_.secondary : std::nullopt;

    if (csv) {
        std::string line = logcore::JournalLine(jr);
        // The journal line's trailing CR LF is cut off so the extra columns can be appended, and
        // it is put back at the end.
        line.resize(line.size() - 2);  // CR LF
        line += ";";
        line += shown.display;
        // Read-out texts go through CsvField, while the display name is appended as it stands.
        for (const std::string& r : shown.readouts) line += ";" + logcore::CsvField(r);
        line += ";" + OptionalNumber(dev1) + ";" + OptionalNumber(dev2);
        line += ";" + FrameHex(frame);
        *csv = line + "\r\n";
    }
    if (json) *json = RowJson(jr, shown, dev1, dev2, frame);
}

}  // namespace cli
