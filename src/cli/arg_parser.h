// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// One argument parser for every rlc-meter subcommand, over Qt's parser (the
// window's too). Options are declared once; --help and -h print the
// subcommand's usage and help; an unknown option, a missing value or an
// argument too many is refused with the same words in every subcommand:
// "rlc-meter COMMAND: MESSAGE" and the usage on standard error, status 2.
namespace cli {

class TArgParser {
  public:
    TArgParser(std::string command, std::string usage, std::string help = {});

    // An option without a value, by its names as typed ("--quiet", "-q").
    void Flag(std::initializer_list<const char*> names);
    // An option that takes a value.
    void Value(std::initializer_list<const char*> names);
    // Up to `max` arguments that are no option; one more is refused with
    // `tooMany` (by default "unexpected argument 'X'").
    void Positional(std::size_t max, std::string tooMany = {});

    // Parses `args`. Empty when the subcommand goes on; otherwise its exit
    // status, the help or the refusal already printed.
    std::optional<int> Parse(const std::vector<std::string>& args);
    // The first problem of `args` in the order typed, or none (and the
    // values are then read); Parse prints it.
    std::optional<std::string> Problem(const std::vector<std::string>& args);
    // Prints a refusal and gives status 2, for values the subcommand checks.
    int Refuse(const std::string& message) const;
    // Prints "rlc-meter COMMAND: MESSAGE" alone and gives `status`.
    int Fail(const std::string& message, int status) const;

    bool Has(const char* name) const;
    // The last value given, or none.
    std::optional<std::string> Get(const char* name) const;
    // Every value given, in order.
    std::vector<std::string> All(const char* name) const;
    const std::vector<std::string>& Positionals() const { return positionals_; }

    // `name`'s value when it is one of `choices`; `error` says which are
    // allowed otherwise ("--format must be csv or jsonl"). No value: none.
    bool Choice(const char* name, std::initializer_list<const char*> choices,
                std::optional<std::string>& out, std::string& error) const;

  private:
    struct TDeclared {
        std::vector<std::string> typed;  // with their dashes
        bool value = false;
    };
    const TDeclared* Find(const std::string& typed) const;

    std::string command_;
    std::string usage_;
    std::string help_;
    QCommandLineParser parser_;
    std::vector<TDeclared> declared_;
    std::size_t maxPositionals_ = 0;
    std::string tooMany_;
    std::vector<std::string> positionals_;
};

}  // namespace cli
