// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arg_parser.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

// Arguments go through Qt's strings byte for byte, so a file name that is no
// valid UTF-8 comes back as it was typed.
QString Bytes(const std::string& s) {
    // Latin-1 maps each byte to one character and back again, so this and the next overload give
    // any byte string back unchanged.
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string Bytes(const QString& s) {
    return s.toLatin1().toStdString();
}

// Drops the leading dashes: "--quiet" gives "quiet" and "-q" gives "q".
std::string Bare(const std::string& typed) {
    return typed.substr(typed.find_first_not_of('-'));
}

}  // namespace

TArgParser::TArgParser(std::string command, std::string usage, std::string help)
    : command_(std::move(command)), usage_(std::move(usage)), help_(std::move(help)) {
    // -q and --quiet, but also a long name with one dash, never a bundle of letters.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared here, so every subcommand knows the help options and Problem never calls them
    // unknown.
    Flag({"--help", "-h"});
}

// The typed names, dashes and all, are kept for Find; Qt is given only the bare names.
void TArgParser::Flag(std::initializer_list<const char*> names) {
    TDeclared d;
    QStringList bare;
    for (const char* n : names) {
        d.typed.emplace_back(n);
        bare << Bytes(Bare(n));
    }
    parser_.addOption(QCommandLineOption(bare));
    declared_.push_back(std::move(d));
}

void TArgParser::Value(std::initializer_list<const char*> names) {
    TDeclared d;
    d.value = true;
    QStringList bare;
    for (const char* n : names) {
        d.typed.emplace_back(n);
        bare << Bytes(Bare(n));
    }
    // "value" only names the value in Qt's own help text.
    parser_.addOption(QCommandLineOption(bare, QString(), QStringLiteral("value")));
    declared_.push_back(std::move(d));
}

void TArgParser::Positional(std::size_t max, std::string tooMany) {
    maxPositionals_ = max;
    tooMany_ = std::move(tooMany);
}

// Compares bare forms, so "-quiet" finds a declared "--quiet". The pointer points into declared_,
// and a later Flag or Value can move it.
const TArgParser::TDeclared* TArgParser::Find(const std::string& typed) const {
    const std::string bare = Bare(typed);
    for (const TDeclared& d : declared_)
        for (const std::string& t : d.typed)
            if (Bare(t) == bare) return &d;
    return nullptr;
}

// A pass of its own runs before Qt's parser, so the first problem is reported in the order typed
// and in this program's words. "--" ends the options. In "--lang=en" the name is cut at '='. A
// value option without '=' takes the next argument: in "--lang en file" the index skips "en".
std::optional<std::string> TArgParser::Problem(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") break;
        if (a.size() < 2 || a[0] != '-') continue;
        const std::size_t eq = a.find('=');
        const std::string typed = a.substr(0, eq);
        const TDeclared* d = Find(typed);
        if (d == nullptr || typed.find_first_not_of('-') == std::string::npos)
            return "unknown option " + typed;
        if (!d->value && eq != std::string::npos) return typed + " takes no value";
        if (d->value && eq == std::string::npos) {
            if (i + 1 >= args.size()) return a + " needs a value";
            ++i;
        }
    }
    // Qt's parser treats the first element as the program name, so one is put in front.
    QStringList list{QStringLiteral("rlc-meter")};
    for (const std::string& a : args) list << Bytes(a);
    if (!parser_.parse(list)) return Bytes(parser_.errorText());
    // Cleared so a second call does not keep the positionals of the first.
    positionals_.clear();
    for (const QString& p : parser_.positionalArguments()) positionals_.push_back(Bytes(p));
    // With a maximum of 1 and "a b", positionals_[1] is "b", giving "unexpected argument 'b'"
    // unless a message of its own was given.
    if (positionals_.size() > maxPositionals_)
        return tooMany_.empty() ? "unexpected argument '" + positionals_[maxPositionals_] + "'"
                                : tooMany_;
    return std::nullopt;
}

std::optional<int> TArgParser::Parse(const std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    // Help is looked for only before "--", and before any other check, so "--help --bogus" prints
    // the help and gives 0.
    if (std::find(args.begin(), end, "--help") != end ||
        std::find(args.begin(), end, "-h") != end) {
        std::fputs(usage_.c_str(), stdout);
        std::fputs(help_.c_str(), stdout);
        // Where to go from here: the other commands, as `rlc-meter --help` lists them.
        std::fputs("commands: log, sweep, decode, simulate, profile, export, stats, match,\n"
                   "  lang-template, lang-check, lang-merge (`rlc-meter --help` tells them all)\n",
                   stdout);
        return 0;
    }
    if (const std::optional<std::string> problem = Problem(args)) return Refuse(*problem);
    return std::nullopt;
}

int TArgParser::Refuse(const std::string& message) const {
    std::fprintf(stderr, "rlc-meter %s: %s\n%s", command_.c_str(), message.c_str(), usage_.c_str());
    return 2;
}

int TArgParser::Fail(const std::string& message, int status) const {
    std::fprintf(stderr, "rlc-meter %s: %s\n", command_.c_str(), message.c_str());
    return status;
}

bool TArgParser::Has(const char* name) const {
    return parser_.isSet(Bytes(Bare(name)));
}

// When an option is given more than once, the last value wins.
std::optional<std::string> TArgParser::Get(const char* name) const {
    const QStringList values = parser_.values(Bytes(Bare(name)));
    if (values.isEmpty()) return std::nullopt;
    return Bytes(values.last());
}

std::vector<std::string> TArgParser::All(const char* name) const {
    std::vector<std::string> out;
    for (const QString& v : parser_.values(Bytes(Bare(name)))) out.push_back(Bytes(v));
    return out;
}

// No value counts as success with `out` empty. With a rejected value, `out` still holds it. For
// csv, jsonl and tsv, the separators are "" at n=0, ", " at n=1 and " or " at n=2, which reads
// "csv, jsonl or tsv".
bool TArgParser::Choice(const char* name, std::initializer_list<const char*> choices,
                        std::optional<std::string>& out, std::string& error) const {
    out = Get(name);
    if (!out) return true;
    std::string allowed;
    std::size_t n = 0;
    for (const char* c : choices) {
        if (*out == c) return true;
        allowed += (n == 0 ? "" : n + 1 == choices.size() ? " or " : ", ") + std::string(c);
        ++n;
    }
    error = std::string(name) + " must be " + allowed;
    return false;
}

}  // namespace cli
