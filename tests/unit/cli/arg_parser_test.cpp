// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arg_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A subcommand with a value, a flag with a short name and one file.
struct TParser {
    // Every test builds its own TParser, so no parsed state carries over between tests.
    cli::TArgParser p{"demo", "usage: demo\n"};
    TParser() {
        p.Value({"--out"});
        p.Value({"--bins"});
        p.Flag({"--quiet", "-q"});
        // Only one positional is allowed; the string is the exact message Problem returns for a
        // second one, as the OneFileTooMany row shows.
        p.Positional(1, "only one file");
    }
};

// args holds the arguments without a program name, and message holds the exact text Problem must
// return.
struct TRefused {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class ArgParserRefuses : public ::testing::TestWithParam<TRefused> {};

TEST_P(ArgParserRefuses, TheFirstProblemInTheToolsOwnWords) {
    TParser t;
    // Problem returns nullopt when it accepts the arguments and otherwise the first problem found;
    // in UnknownLong the unknown option is reported before the dangling --out after it.
    EXPECT_EQ(t.p.Problem(GetParam().args), std::optional<std::string>(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgParserRefuses,
    ::testing::Values(TRefused{"ValueMissingAtTheEnd", {"f", "--out"}, "--out needs a value"},
                      TRefused{"UnknownLong", {"--bogus", "--out"}, "unknown option --bogus"},
                      TRefused{"UnknownWithValue", {"--bogus=1"}, "unknown option --bogus"},
                      TRefused{"UnknownShort", {"-x"}, "unknown option -x"},
                      TRefused{"NoLettersBundled", {"-qh"}, "unknown option -qh"},
                      TRefused{"FlagWithValue", {"--quiet=yes"}, "--quiet takes no value"},
                      TRefused{"OneFileTooMany", {"a", "b"}, "only one file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArgParser, ReadsValuesAsTyped) {
    TParser t;
    // A value may start with a dash; '-' is a file (standard input); the
    // bytes of a name that is no UTF-8 come back unchanged.
    const std::string odd = "caf\xE9.csv";
    // "-1%:+2%" is taken as the value of --bins even though it starts with a dash, and "-" ends up
    // among the positionals.
    ASSERT_EQ(t.p.Problem({"--bins", "-1%:+2%", "-q", "--out=" + odd, "-"}), std::nullopt);
    EXPECT_EQ(t.p.Get("--bins"), "-1%:+2%");
    EXPECT_EQ(t.p.Get("--out"), odd);
    EXPECT_TRUE(t.p.Has("--quiet"));
    EXPECT_EQ(t.p.Positionals(), std::vector<std::string>{"-"});
}

TEST(ArgParser, RepeatedValuesKeepTheirOrderAndTheLastWins) {
    TParser t;
    ASSERT_EQ(t.p.Problem({"--out", "a", "--out", "b"}), std::nullopt);
    // All keeps every occurrence in order while Get returns the last one; an option never given
    // yields nullopt from Get and false from Has.
    EXPECT_EQ(t.p.All("--out"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.p.Get("--out"), "b");
    EXPECT_FALSE(t.p.Has("--quiet"));
    EXPECT_EQ(t.p.Get("--bins"), std::nullopt);
}

TEST(ArgParser, AfterTwoDashesEverythingIsAFile) {
    TParser t;
    // The "--" itself is not kept among the positionals.
    ASSERT_EQ(t.p.Problem({"--", "--bogus"}), std::nullopt);
    EXPECT_EQ(t.p.Positionals(), std::vector<std::string>{"--bogus"});
}

TEST(ArgParser, ChoiceNamesWhatIsAllowed) {
    TParser t;
    std::optional<std::string> v;
    std::string error;
    ASSERT_EQ(t.p.Problem({"--out", "xml"}), std::nullopt);
    // Choice fails for a value outside the list and writes an error that joins the choices with
    // commas and "or"; for an option that was never given it succeeds and leaves v as nullopt.
    EXPECT_FALSE(t.p.Choice("--out", {"csv", "jsonl", "text"}, v, error));
    EXPECT_EQ(error, "--out must be csv, jsonl or text");
    EXPECT_TRUE(t.p.Choice("--bins", {"a"}, v, error));
    EXPECT_EQ(v, std::nullopt);
}

}  // namespace
