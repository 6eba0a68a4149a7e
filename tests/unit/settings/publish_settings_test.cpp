// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/publish_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/param_name.h"

namespace {

using settings::TPublishSettings;

TPublishSettings Full() {
    return {true,      "mqtts://broker.lab:8883/lab1/line2",
            "bench-3", "/etc/lab/ca.pem",
            "bench",   "/home/u/.mqtt-password",
            true};
}

TEST(PublishSettings, ReadsWhatItWrites) {
    EXPECT_EQ(settings::ReadPublishSettings(settings::WritePublishSettings(Full())), Full());
    EXPECT_EQ(settings::WritePublishSettings({}),
              "publish=0\nurl=\nbench=\nca_file=\nuser=\npassword_file=\nreadings=0\n");
    EXPECT_EQ(settings::ReadPublishSettings(""), TPublishSettings{});
}

// A file that is broken, whole or in part: what cannot be used keeps its
// default, the rest still counts, and publishing is never on without an address.
struct TBrokenCase {
    const char* name;
    std::string text;
    TPublishSettings expected;
};

TPublishSettings With(void (*change)(TPublishSettings&)) {
    TPublishSettings s;
    change(s);
    return s;
}

class BrokenFile : public testing::TestWithParam<TBrokenCase> {};

TEST_P(BrokenFile, GivesDefaults) {
    EXPECT_EQ(settings::ReadPublishSettings(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    PublishSettings, BrokenFile,
    testing::Values(
        TBrokenCase{"NotText", std::string("\x01\xff\xfe\0\0garbage", 10), {}},
        TBrokenCase{"OnWithoutAddress", "publish=1\nbench=b1\n",
                    With([](TPublishSettings& s) { s.bench = "b1"; })},
        TBrokenCase{"NoScheme", "publish=1\nurl=broker.lab/lab1\n", {}},
        TBrokenCase{"NoPrefix", "publish=1\nurl=mqtt://broker.lab\n", {}},
        TBrokenCase{"PortOutOfRange", "publish=1\nurl=mqtt://broker.lab:70000/lab\n", {}},
        TBrokenCase{"PasswordInAddress", "publish=1\nurl=mqtt://u:pw@broker.lab/lab\n", {}},
        TBrokenCase{"WildcardBench", "publish=1\nurl=mqtt://b/lab\nbench=a/#\n",
                    With([](TPublishSettings& s) {
                        s.publish = true;
                        s.url = "mqtt://b/lab";
                    })},
        TBrokenCase{"FlagsNotZeroOrOne", "publish=yes\nreadings=2\nurl=mqtt://b/lab\n",
                    With([](TPublishSettings& s) { s.url = "mqtt://b/lab"; })},
        TBrokenCase{"WindowsLineEndsAndUnknownKeys",
                    "colour=blue\r\npassword=s3cret\r\nuser=bench\r\npublish=1\r\n"
                    "url=mqtt://b:1884/lab\r\n",
                    With([](TPublishSettings& s) {
                        s.publish = true;
                        s.url = "mqtt://b:1884/lab";
                        s.user = "bench";
                    })},
        TBrokenCase{"CutInsideALine", "publish=1\nurl=mqtt://b/lab\nuser=ben",
                    With([](TPublishSettings& s) {
                        s.publish = true;
                        s.url = "mqtt://b/lab";
                        s.user = "ben";
                    })}),
    [](const testing::TestParamInfo<TBrokenCase>& info) {
        return testing_support::ParamName(info.param.name);
    });

// Neither a typed text with a line break nor a password ever reaches the file.
TEST(PublishSettings, WritesNoLineBreaksAndNoPassword) {
    TPublishSettings s = Full();
    s.user = "bench\npublish=0";
    const std::string text = settings::WritePublishSettings(s);
    EXPECT_EQ(text.find("publish=0"), std::string::npos) << text;
    EXPECT_TRUE(settings::ReadPublishSettings(text).publish);
    EXPECT_EQ(text.find("password="), std::string::npos) << text;
}

}  // namespace
