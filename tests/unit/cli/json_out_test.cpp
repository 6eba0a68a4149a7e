// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_out.h"

#include <gtest/gtest.h>

namespace {

// text is the input bytes; json is the whole expected output, including its surrounding quotes.
struct TJsonStringCase {
    const char* name;
    std::string text;
    std::string json;
};

class JsonStringTest : public ::testing::TestWithParam<TJsonStringCase> {};

// Well-formed UTF-8 passes as it is; every byte of a malformed sequence
// becomes U+FFFD, so the output is always UTF-8 and the rest of the text stays.
TEST_P(JsonStringTest, EscapesAndKeepsUtf8Whole) {
    // JsonString returns a quoted literal, so each expected value begins and ends with a double
    // quote.
    EXPECT_EQ(cli::JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    ::testing::Values(TJsonStringCase{"Escapes", "a\"b\\c\n\r\t\x01\x1f\x7f",
                                      R"("a\"b\\c\n\r\t\u0001\u001f\u007f")"},
                      TJsonStringCase{"CyrillicAndSymbols", "кОм Ω \xF0\x9F\x98\x80",
                                      "\"кОм Ω \xF0\x9F\x98\x80\""},
                      TJsonStringCase{"StrayByte",
                                      "1\xFF"
                                      "5",
                                      "\"1\xEF\xBF\xBD"
                                      "5\""},
                      TJsonStringCase{"StrayContinuation", "\x80x", "\"\xEF\xBF\xBDx\""},
                      TJsonStringCase{"CutAtTheEnd", "ab\xD0", "\"ab\xEF\xBF\xBD\""},
                      TJsonStringCase{"CutBeforeAscii",
                                      "\xE2\x82"
                                      "a",
                                      "\"\xEF\xBF\xBD\xEF\xBF\xBD"
                                      "a\""},
                      TJsonStringCase{"Overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      TJsonStringCase{"Surrogate", "\xED\xA0\x80",
                                      "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      TJsonStringCase{"BeyondUnicode", "\xF4\x90\x80\x80",
                                      "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const ::testing::TestParamInfo<TJsonStringCase>& info) { return info.param.name; });

}  // namespace
