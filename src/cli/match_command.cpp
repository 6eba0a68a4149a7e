// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter match: groups a journal's parts into matched sets.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/json_out.h"
#include "cli/options.h"
#include "i18n/lexicon.h"
#include "log/journal.h"
#include "log/journal_reader.h"
#include "log/match_report.h"
#include "log/matching.h"

namespace cli {
namespace {

// Printed for --help and when usage is refused. It explains that row numbers count from the first
// line after the header.
constexpr const char* kUsage =
    "usage: rlc-meter match JOURNAL.csv --size K --within P% [--within2 P%]\n"
    "                       [--format text|csv|json] [--lang ru|en]\n"
    "  Groups the journal's parts into as many sets of K as possible whose primary\n"
    "  values (and with --within2 also the secondary ones) lie within P % of the\n"
    "  set's mean; prints each set and the parts left over. Rows are numbered from\n"
    "  1, the first after the header.\n";

enum class TFormat { Text, Csv, Json };

// Only `size` and `within` are required; ReadArgs reports whichever of the file, size and within
// is missing first. `within2` stays unset unless it is given.
struct TMatchOptions {
    std::string file;
    std::optional<int> size;
    std::optional<double> within;
    std::optional<double> within2;
    TFormat format = TFormat::Text;
    std::string lang = "ru";
};

// Fills `opt` from the parsed arguments and returns false with a message in `error`. The final
// result is error.empty(), so `error` must come in empty.
bool ReadArgs(const TArgParser& p, TMatchOptions& opt, std::string& error) {
    if (const auto v = p.Get("--size")) {
        int k = 0;
        // The whole text must parse: "5x" fails because `end` stops short of the string end, and
        // "1" or "1001" fail the range check.
        const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), k);
        if (ec != std::errc{} || end != v->data() + v->size() || k < 2 || k > 1000) {
            error = "--size must be a whole number of parts from 2 to 1000";
            return false;
        }
        opt.size = k;
    }
    for (const char* name : {"--within", "--within2"}) {
        const auto v = p.Get(name);
        if (!v) continue;
        // On failure ParseWithin leaves its message in `error`, and the option name is put in
        // front of it.
        const std::optional<double> percent = logcore::ParseWithin(*v, error);
        if (!percent) {
            error = std::string(name) + " " + error;
            return false;
        }
        (name == std::string_view("--within") ? opt.within : opt.within2) = percent;
    }
    std::optional<std::string> v;
    if (!p.Choice("--format", {"text", "csv", "json"}, v, error)) return false;
    if (v) opt.format = *v == "text" ? TFormat::Text : *v == "csv" ? TFormat::Csv : TFormat::Json;
    if (!p.Choice("--lang", {"ru", "en"}, v, error)) return false;
    if (v) opt.lang = *v;
    // Only the first positional is used; RunMatch's parser already allows no more than one.
    if (p.Positionals().empty())
        error = "no journal file given";
    else if (!opt.size)
        error = "--size K is needed";
    else if (!opt.within)
        error = "--within P% is needed";
    else
        opt.file = p.Positionals()[0];
    return error.empty();
}

std::string Number(const std::optional<double>& v) {
    return v ? logcore::JournalNumber(*v) : "";
}

// `parts` holds only rows that were read, while `info` has one entry per counted row, with empty
// entries for lines that failed. `bad` is set by any problem except an incomplete last line.
// `journal` turns false once a problem marks the file as not a journal, and `unreadable` marks a
// read failure.
struct TRead {
    std::vector<logcore::TMatchPart> parts;
    std::vector<logcore::TMatchRowInfo>
        info;  // by row number - 1; rows that could not be read stay empty
    bool bad = false;
    bool journal = true;
    bool unreadable = false;
};

// Every line that held a row counts, read or not, so row numbers are those a
// spreadsheet shows below the header.
bool CountsAsRow(const logcore::TJournalProblem& p) {
    using K = logcore::TJournalProblem::TKind;
    // Only problems tied to a line, and of kinds that mean a row was there but could not be used,
    // move the row counter.
    return p.line > 0 && (p.kind == K::FieldCount || p.kind == K::BadValue ||
                          p.kind == K::NotUtf8 || p.kind == K::TooLong);
}

TRead ReadParts(const TMatchOptions& opt, int fd, const i18n::TLexicons& lexicons) {
    TRead r;
    logcore::TJournalReader reader(logcore::FileSource(fd));
    long row = 0;
    for (logcore::TJournalReader::TStep step;
         (step = reader.Next()) != logcore::TJournalReader::TStep::End;) {
        if (step == logcore::TJournalReader::TStep::Row) {
            const logcore::TJournalRowView& v = reader.Row();
            ++row;
            // A row with no primary value gets NaN; CsvRow later prints it as an empty cell.
            r.parts.push_back({row, v.primary.value_or(std::nan("")), v.secondary});
            r.info.push_back({v.position, std::string(v.name)});
            continue;
        }
        const logcore::TJournalProblem& problem = reader.Problem();
        std::fprintf(stderr, "%s: %s\n", opt.file.c_str(),
                     logcore::JournalProblemText(problem, lexicons).c_str());
        if (CountsAsRow(problem)) {
            ++row;
            r.info.emplace_back();
        }
        if (problem.kind == logcore::TJournalProblem::TKind::CannotRead) r.unreadable = true;
        r.bad = r.bad || problem.kind != logcore::TJournalProblem::TKind::IncompleteLastLine;
        r.journal = r.journal && !logcore::NotAJournal(problem);
    }
    return r;
}

// Writes each set as an array of row numbers, then the rows left over, as a single JSON object
// followed by a newline.
std::string Json(const logcore::TMatchResult& m) {
    std::string out = "{\"sets\":[";
    for (std::size_t s = 0; s < m.sets.size(); ++s) {
        if (s) out += ',';
        out += '[';
        for (std::size_t i = 0; i < m.sets[s].size(); ++i) {
            if (i) out += ',';
            out += std::to_string(m.sets[s][i]);
        }
        out += ']';
    }
    out += "],\"left\":[";
    for (std::size_t i = 0; i < m.left.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(m.left[i]);
    }
    return out + "]}\n";
}

// Keeps references to the read result and the lexicons, so it must not outlive them; in RunMatch
// all three are locals of the same scope.
class TPrinter {
  public:
    TPrinter(const TRead& read, const i18n::TLexicons& lexicons)
        : read_(read), lexicons_(lexicons) {}

    std::string Csv(const logcore::TMatchResult& m) const {
        std::string out = "set;row;position;name;primary;secondary\r\n";
        for (std::size_t s = 0; s < m.sets.size(); ++s)
            for (long row : m.sets[s]) out += CsvRow(std::to_string(s + 1), row);
        for (long row : m.left) out += CsvRow("", row);
        return out;
    }

    std::string Text(const logcore::TMatchResult& m) const {
        return logcore::MatchSetsText(m, read_.parts, read_.info, lexicons_);
    }

  private:
    // Binary search by row number. It relies on `parts` being in ascending row order, which
    // ReadParts produces because rows only increase.
    const logcore::TMatchPart& Part(long row) const {
        // Parts are in row order with gaps where a line could not be read.
        const auto it =
            std::lower_bound(read_.parts.begin(), read_.parts.end(), row,
                             [](const logcore::TMatchPart& p, long r) { return p.row < r; });
        return *it;
    }
    // Row numbers start at 1 and `info` starts at 0, so row 1 is info[0].
    const logcore::TMatchRowInfo& Info(long row) const {
        return read_.info[static_cast<std::size_t>(row - 1)];
    }

    // `set` is the 1-based set number, or empty for a part left over.
    std::string CsvRow(const std::string& set, long row) const {
        const logcore::TMatchPart& p = Part(row);
        return logcore::CsvLine(
            {set, std::to_string(row), std::to_string(Info(row).position), Info(row).name,
             Number(std::isfinite(p.value) ? std::optional(p.value) : std::nullopt),
             Number(p.value2)});
    }

    const TRead& read_;
    const i18n::TLexicons& lexicons_;
};

}  // namespace

// Flow: declare the options, parse them, check them, open the journal, read the parts, match them,
// print. Parsing and refusal give the parser's status. An unreadable file returns 2 and a file
// that is not a journal returns 1, both before anything is printed.
int RunMatch(const std::vector<std::string>& args) {
    TArgParser parser("match", kUsage);
    for (const char* name : {"--size", "--within", "--within2", "--format", "--lang"})
        parser.Value({name});
    parser.Positional(1, "only one journal file");
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    TMatchOptions opt;
    std::string error;
    if (!ReadArgs(parser, opt, error)) return parser.Refuse(error);
    i18n::TLexicons lexicons;
    TInputFile input;
    // OpenJournal is given the chosen language and the lexicons to fill. When it returns a status,
    // the command stops with that status.
    if (const auto status = OpenJournal(parser, opt.lang, opt.file, lexicons, input))
        return *status;
    const TRead read = ReadParts(opt, input.Fd(), lexicons);
    if (read.unreadable) return 2;
    if (!read.journal) return 1;
    const logcore::TMatchResult result =
        logcore::MatchSets(read.parts, {*opt.size, *opt.within, opt.within2});
    const TPrinter printer(read, lexicons);
    const std::string out = opt.format == TFormat::Json  ? Json(result)
                            : opt.format == TFormat::Csv ? printer.Csv(result)
                                                         : printer.Text(result);
    std::fputs(out.c_str(), stdout);
    // Bad rows do not stop the output: the sets are still printed, and the status is 1.
    return read.bad ? 1 : 0;
}

}  // namespace cli
