// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter stats: the figures of a journal file, as the statistics window
// shows them, in text or JSON.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/options.h"
#include "i18n/lexicon.h"
#include "log/bin_report.h"
#include "log/journal.h"
#include "log/journal_reader.h"
#include "log/stat_report.h"
#include "log/statistics.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: rlc-meter stats [--format text|json] [--lang ru|en] [--decimal C]\n"
    "                       [--ref R|L|C=VALUE --tol TOL] [--ref2 R|Q|D=VALUE --tol2 TOL]\n"
    "                       [--bins LIST] JOURNAL.csv\n"
    "  The journal does not record the reference editor: give the band with --ref/--tol\n"
    "  (and --ref2/--tol2) to get Cp and Cpk; it applies to every row.\n"
    "  --bins LIST (1%,2%,5% or -1%:+2%, around --ref) sorts every row's primary value\n"
    "  into bands, --tol2 rejecting into secondary out, and prints counts and shares.\n";

// These defaults stand when an option is absent: text output, Russian texts and '.' as the printed
// point.
struct TStatsOptions {
    bool json = false;
    std::string lang = "ru";
    std::string decimal = ".";
    std::string file;
    TSortingArgs sorting;
};

bool ReadArgs(const TArgParser& p, TStatsOptions& opt, std::string& error) {
    std::optional<std::string> v;
    if (!p.Choice("--format", {"text", "json"}, v, error)) return false;
    // An absent --format leaves text output.
    opt.json = v == "json";
    if (!p.Choice("--lang", {"ru", "en"}, v, error)) return false;
    if (v) opt.lang = *v;
    if (const auto decimal = p.Get("--decimal")) {
        // An empty mark is refused; any other text is kept as the point of the text output.
        if (decimal->empty()) {
            error = "--decimal needs a character";
            return false;
        }
        opt.decimal = *decimal;
    }
    opt.sorting = ReadSortingArgs(p);
    if (p.Positionals().empty()) {
        error = "no journal file given";
        return false;
    }
    opt.file = p.Positionals()[0];
    return true;
}

}  // namespace

int RunStats(const std::vector<std::string>& args) {
    TArgParser parser("stats", kUsage);
    for (const char* name : {"--format", "--lang", "--decimal"}) parser.Value({name});
    DeclareSortingArgs(parser);
    parser.Positional(1, "only one journal file");
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    TStatsOptions opt;
    std::string error;
    logcore::TReferenceInput reference;
    logcore::TBins bins;
    // The reference values are parsed with "." alone, whatever --decimal says, so --decimal only
    // changes how the figures are printed.
    if (!ReadArgs(parser, opt, error) ||
        !BuildReference(opt.sorting.primary, opt.sorting.secondary, ".", reference, error) ||
        !BuildBins(opt.sorting.bins, opt.sorting.primary, bins, error))
        return parser.Refuse(error);
    i18n::TLexicons lexicons;
    TInputFile input;
    // OpenJournal prints its own reason, and its status is 2.
    if (const auto status = OpenJournal(parser, opt.lang, opt.file, lexicons, input))
        return *status;
    // Row by row: the figures are running sums, so no row is kept.
    const auto primaryBand = logcore::PrimaryBand(reference);
    const auto secondaryBand = logcore::SecondaryBand(reference);
    logcore::TStatistics statistics;
    logcore::TBinCounts binCounts;
    logcore::TStatRow stat;
    // The bands are set once on the reused TStatRow, and only the per-row fields change inside the
    // loop.
    stat.primaryBand = primaryBand;
    stat.secondaryBand = secondaryBand;
    // The journal does not say what was measured; a reference does, for units.
    if (opt.sorting.primary.ref)
        stat.primaryParameter = logcore::RecordParameter(reference.CBox2, true);
    // Without --ref2 the secondary parameter keeps its default.
    if (opt.sorting.secondary.ref)
        stat.secondaryParameter = logcore::RecordParameter(reference.CBox11, false);
    logcore::TJournalReader reader(logcore::FileSource(input.Fd()));
    bool bad = false;
    bool journal = true;
    // Next gives a row or a problem until End. Each problem is printed with the file name and
    // reading goes on, except when the file cannot be read.
    for (logcore::TJournalReader::TStep step;
         (step = reader.Next()) != logcore::TJournalReader::TStep::End;) {
        if (step == logcore::TJournalReader::TStep::Row) {
            const logcore::TJournalRowView& row = reader.Row();
            stat.mode = row.mode;
            stat.entry = row.position;
            // The name is copied only for multi rows, so a single row leaves the name that was
            // last assigned.
            if (row.mode == logcore::TLogMode::Multi) stat.name.assign(row.name);
            stat.verdict = row.verdict;
            stat.primary = row.primary;
            stat.secondary = row.secondary;
            statistics.Add(stat);
            // With no bins nothing is counted here, and no bin output follows.
            if (!bins.Empty())
                binCounts.Add(logcore::BinOfValues(bins, reference, row.primary, row.secondary));
            continue;
        }
        const logcore::TJournalProblem& problem = reader.Problem();
        std::fprintf(stderr, "%s: %s\n", opt.file.c_str(),
                     logcore::JournalProblemText(problem, lexicons).c_str());
        // An unreadable file ends at once with status 2 and prints no figures.
        if (problem.kind == logcore::TJournalProblem::TKind::CannotRead) return 2;
        // A line cut off by a crash is expected; the rows before it are whole.
        bad = bad || problem.kind != logcore::TJournalProblem::TKind::IncompleteLastLine;
        // One problem that shows the file is not a journal is enough to withhold all figures.
        journal = journal && !logcore::NotAJournal(problem);
    }
    // Figures of a file that is no journal would read as an empty log.
    if (!journal) return 1;

    // In the text form, --decimal sets the printed point; the JSON form does not take it.
    std::string out = opt.json ? logcore::StatisticsJson(statistics)
                               : logcore::StatisticsText(statistics, lexicons, opt.decimal);
    if (!bins.Empty()) {
        if (opt.json)  // one more member before the object's closing brace
            out.insert(out.rfind('}'), ", \"bins\": " + logcore::BinCountsJson(bins, binCounts));
        else
            out += logcore::BinCountsText(bins, binCounts, lexicons, opt.decimal);
    }
    std::fputs(out.c_str(), stdout);
    // Problems other than a cut last line give status 1 after the figures are printed, while a cut
    // last line alone still gives 0.
    return bad ? 1 : 0;
}

}  // namespace cli
