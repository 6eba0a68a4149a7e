// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <filesystem>
#include <vector>

#include "build_info.h"
#include "i18n/lang_engine.h"
#include "i18n/lang_folders.h"
#include "platform/process.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cli {
namespace {

// The unit prefixes named here match the lists BuildReference passes for R, L and C on the primary
// side, so a change to either should be made to both.
constexpr const char* kRefForms =
    "--ref must be R=VALUE (units: none, k, M), L=VALUE (u, m, none for henries) or C=VALUE "
    "(p, n, u), VALUE a non-negative number, for example R=100k, L=100m, C=10n";
constexpr const char* kRef2Forms =
    "--ref2 must be R=VALUE (units: none, k, M), Q=VALUE or D=VALUE (plain numbers), VALUE a "
    "non-negative number, for example R=2k, Q=50, D=0.01";
// BuildReference puts this after the option name (--tol or --tol2), which is why it starts in
// lower case.
constexpr const char* kTolForms = "must be a percentage such as 5%, 0.5% or 5, or '<', '>' or off";

// The tolerance text for no band. BuildReference also writes it into the four tolerance boxes
// before parsing, so a side without a reference stays off.
constexpr const char* kOff = "off";

// The number part of a value with '.' as its point; the locale's separator is
// taken too.
std::optional<std::string> PlainNumber(std::string text, const std::string& decimal) {
    // Only the first occurrence of the separator becomes '.'. With decimal "," the text "1,5"
    // becomes "1.5", and in "1,000,5" the second comma stays as typed.
    if (!decimal.empty() && decimal != ".") {
        const std::size_t at = text.find(decimal);
        if (at != std::string::npos) text.replace(at, decimal.size(), ".");
    }
    const std::optional<double> v = logcore::ParseLocaleNumber(text, ".");
    // A negative value fails. So does any space or sign anywhere, even "+5". What comes back is
    // the text with '.' as its point, not a reformatted number: "0,01" with decimal "," gives
    // "0.01".
    if (!v || *v < 0 || text.find_first_of(" +-") != std::string::npos) return std::nullopt;
    return text;
}

// PARAM=VALUE into the editor's parameter, value text and unit index.
// `params` lists the parameter letters in item order; `units[p]` the prefixes
// of parameter p's unit list in item order ("-" for none, "" when the
// parameter takes no unit).
bool ParseReference(const std::string& option, const char* params,
                    const std::vector<std::vector<std::string>>& units, const std::string& decimal,
                    int& param, std::string& value, int& unit) {
    const std::size_t eq = option.find('=');
    // The parameter is one letter, so the '=' must be at index 1. "R=100k" passes, while "Rs=100",
    // "=100" and a text with no '=' (npos) fail.
    if (eq != 1) return false;
    const char* found = std::strchr(params, option[0]);
    // strchr also finds the terminating NUL of `params`, so a NUL as the first character would
    // otherwise match past the last letter and is refused here.
    if (option[0] == '\0' || found == nullptr) return false;
    // The letter's index in `params` is the parameter number: with "RLC", 'L' gives 1.
    param = static_cast<int>(found - params);
    std::string text = option.substr(2);
    const std::vector<std::string>& list = units[static_cast<std::size_t>(param)];
    // With no recognised suffix the prefix is "-", the entry for the bare unit (ohms for R,
    // henries for L).
    std::string prefix = "-";
    // The first suffix that matches wins, and the case matters ("m" milli, "M" mega). Both micro
    // signs count as "u". The size check keeps at least one character, so "k" alone is not
    // stripped and then fails as a number. For example, "100m" gives prefix "m" and text "100".
    for (const char* p : {"k", "M", "m", "u", "\u00B5", "\u03BC", "n", "p"}) {
        const std::string_view pv(p);
        if (text.size() > pv.size() && text.ends_with(pv)) {
            prefix = (pv == "\u00B5" || pv == "\u03BC") ? "u" : std::string(pv);
            text.resize(text.size() - pv.size());
            break;
        }
    }
    // A parameter with an empty list (Q and D) takes no prefix: "Q=50k" fails and its unit stays
    // 0. A prefix missing from the parameter's list also fails, such as "C=10k", since C lists p,
    // n and u. With L's list u, m, "-", "100m" gives unit 1.
    unit = 0;
    if (!list.empty()) {
        auto it = std::find(list.begin(), list.end(), prefix);
        if (it == list.end()) return false;
        unit = static_cast<int>(it - list.begin());
    } else if (prefix != "-") {
        return false;
    }
    const std::optional<std::string> number = PlainNumber(text, decimal);
    if (!number) return false;
    value = *number;
    return true;
}

// A tolerance as the box would hold it.
std::optional<std::string> ParseTolerance(std::string text, const std::string& decimal) {
    // "off", "<" and ">" pass unchanged. Otherwise one trailing '%' is optional and is always put
    // back, so "5" and "5%" both give "5%", and "0,5" with decimal "," gives "0.5%".
    if (text == kOff || text == "<" || text == ">") return text;
    if (text.ends_with("%")) text.pop_back();
    const std::optional<std::string> number = PlainNumber(text, decimal);
    if (!number) return std::nullopt;
    return *number + "%";
}

}  // namespace

// The user's numeric separators, from the environment's locale.
display::TSeparators SystemSeparators() {
    // These values stand when the locale cannot be set: '.' as the point and no grouping.
    display::TSeparators sep{".", ""};
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const std::lconv* lc = std::localeconv();
        // An empty decimal point from the locale keeps '.'. The thousands separator is taken even
        // when empty, which means no grouping.
        if (lc->decimal_point && *lc->decimal_point) sep.decimal = lc->decimal_point;
        if (lc->thousands_sep) sep.group = lc->thousands_sep;
    }
    // This runs even when setlocale failed above, so every call leaves the numeric locale at "C".
    std::setlocale(LC_NUMERIC, "C");  // keep the JSON numbers plain
    return sep;
}

void DeclareSortingArgs(TArgParser& parser) {
    // Each of these takes a value, and ReadSortingArgs reads them back under the same names.
    for (const char* name : {"--ref", "--tol", "--ref2", "--tol2", "--bins"}) parser.Value({name});
}

TSortingArgs ReadSortingArgs(const TArgParser& parser) {
    // Options that are absent stay empty. BuildReference and BuildBins check which options need
    // others.
    return {{parser.Get("--ref"), parser.Get("--tol")},
            {parser.Get("--ref2"), parser.Get("--tol2")},
            parser.Get("--bins")};
}

bool BuildReference(const TReferenceOption& primary, const TReferenceOption& secondary,
                    const std::string& decimal, logcore::TReferenceInput& in, std::string& error) {
    // Values are stored with '.' whatever `decimal` is, because PlainNumber has already rewritten
    // the separator.
    in.decimalSeparator = ".";
    // All four tolerance boxes start off. A side without a reference keeps them off and leaves its
    // other boxes untouched.
    in.CBox5 = in.CBox5Off = in.CBox51 = in.CBox51Off = kOff;
    struct TSide {
        const TReferenceOption& option;
        const char* refName;
        const char* tolName;
        const char* forms;
    };
    const TSide sides[] = {{primary, "--ref", "--tol", kRefForms},
                           {secondary, "--ref2", "--tol2", kRef2Forms}};
    // Side 0 is --ref/--tol and side 1 is --ref2/--tol2. Each side is checked, parsed and stored
    // before the next, so the first bad option ends the call with its own message.
    for (int side = 0; side < 2; ++side) {
        const TSide& s = sides[side];
        // A tolerance without a reference is an error. A reference without a tolerance is allowed
        // and gets "off".
        if (s.option.tol && !s.option.ref) {
            error = std::string(s.tolName) + " needs " + s.refName;
            return false;
        }
        if (!s.option.ref) continue;
        int param = 0;
        int unit = 0;
        std::string value;
        // On the primary side R, L and C take ohm, henry and farad prefixes. On the secondary side
        // R takes ohm prefixes, while Q and D take none. For example, "--ref2 D=0.01" gives param
        // 2, value "0.01" and unit 0.
        const bool ok = side == 0
                            ? ParseReference(*s.option.ref, "RLC",
                                             {{"-", "k", "M"}, {"u", "m", "-"}, {"p", "n", "u"}},
                                             decimal, param, value, unit)
                            : ParseReference(*s.option.ref, "RQD", {{"-", "k", "M"}, {}, {}},
                                             decimal, param, value, unit);
        if (!ok) {
            error = std::string(s.forms) + " (got '" + *s.option.ref + "')";
            return false;
        }
        std::optional<std::string> tol = std::string(kOff);
        if (s.option.tol) tol = ParseTolerance(*s.option.tol, decimal);
        if (!tol) {
            error = std::string(s.tolName) + " " + kTolForms + " (got '" + *s.option.tol + "')";
            return false;
        }
        // The primary unit goes into the unit box of its parameter: CBox1 for R, CBox3 for L, and
        // CBox4 otherwise. The secondary side has the single unit box CBox31.
        if (side == 0) {
            in.CBox2 = param;
            in.E2 = value;
            (param == logcore::primary::R   ? in.CBox1
             : param == logcore::primary::L ? in.CBox3
                                            : in.CBox4) = unit;
            in.CBox5 = *tol;
        } else {
            in.CBox11 = param;
            in.E11 = value;
            in.CBox31 = unit;
            in.CBox51 = *tol;
        }
    }
    return true;
}

bool BuildBins(const std::optional<std::string>& text, const TReferenceOption& primary,
               logcore::TBins& bins, std::string& error) {
    // `bins` is cleared first, so a false return or an absent --bins leaves no bands from earlier.
    bins = {};
    if (!text) return true;
    // This is checked before the list is parsed, so a missing --ref is reported even when the list
    // itself is malformed.
    if (!primary.ref) {
        error = "--bins needs --ref: the bands lie around the reference";
        return false;
    }
    // ParseBins fills `error` itself, and the prefix added below names the option.
    const std::optional<logcore::TBins> parsed = logcore::ParseBins(*text, error);
    if (!parsed) {
        error = "--bins: " + error;
        return false;
    }
    bins = *parsed;
    return true;
}

bool LoadToolLanguage(const std::string& code, const std::optional<std::string>& dir,
                      i18n::TLexicons& lexicons, std::string& error) {
    // "ru" needs no file, so no folder is searched and `lexicons` is left as it was.
    if (code == "ru") return true;
    std::vector<std::filesystem::path> folders;
    // A folder given by the caller is the only one searched. Otherwise the candidates are tried in
    // the order they come back; a failing current_path yields an empty path through `ec` instead
    // of throwing.
    if (dir) {
        folders.push_back(*dir);
    } else {
        std::error_code ec;
        const auto program = platform::ProgramFolder();
        folders = i18n::LanguageFolderCandidates(program, std::filesystem::current_path(ec),
                                                 RLC_DATA_FROM_BIN);
    }
    // The first folder that lists the code wins. If its file then fails to load, that is an error
    // and later folders are not tried.
    for (const auto& folder : folders) {
        i18n::TLangManEngine engine;
        engine.ListLanguages(folder);
        const std::optional<int> index = engine.FindCode(code);
        if (!index) continue;
        i18n::TTranslationTables tables;
        if (!engine.Load(*index, tables)) {
            error = "cannot read the language file " +
                    platform::PathUtf8(engine.Languages()[static_cast<std::size_t>(*index)].file);
            return false;
        }
        lexicons.SetLanguage(tables.lexicons);
        return true;
    }
    // When no folder has the code, the message names every folder searched, separated by commas.
    std::string where;
    for (const auto& folder : folders)
        where += (where.empty() ? "" : ", ") + platform::PathUtf8(folder);
    error = "no language file with the code " + code + " in " + where;
    return false;
}

bool LoadPickerNames(bool needed, i18n::TLexicons& english, std::string& error) {
    // The English file is tried even when it is not needed. When it is missing and not needed, its
    // error is cleared and the call succeeds with `english` unchanged.
    if (LoadToolLanguage("en", std::nullopt, english, error) || !needed) {
        error.clear();
        return true;
    }
    return false;
}

std::optional<int> OpenJournal(const TArgParser& parser, const std::string& lang,
                               const std::string& file, i18n::TLexicons& lexicons,
                               TInputFile& input) {
    std::string error;
    // The language loads before the journal opens, so a missing language file is reported without
    // opening the journal. Either failure goes to parser.Fail with status 2.
    if (!LoadToolLanguage(lang, std::nullopt, lexicons, error) || !input.Open(file, error))
        return parser.Fail(error, 2);
    return std::nullopt;
}

bool ParseDecimalOption(const std::string& text, std::string& error) {
    std::size_t characters = 0;  // bytes that start a UTF-8 character
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the others counts
    // characters: "," gives 1, a two-byte "µ" gives 1, "" gives 0 and ".." gives 2.
    for (const unsigned char c : text) characters += (c & 0xC0) != 0x80;
    if (characters == 1) return true;
    error = "--decimal must be exactly one character";
    return false;
}

bool ParseModelOption(const std::string& text, int& model, std::string& error) {
    int m = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), m);
    // from_chars must consume the whole text, so "2x", " 2" and "+2" fail, as do "4" and "-1". On
    // any failure `model` is left unchanged.
    if (ec != std::errc{} || end != text.data() + text.size() || m < 0 || m > 3) {
        error = "--model must be 0, 1, 2 or 3";
        return false;
    }
    model = m;
    return true;
}

}  // namespace cli
