// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/broker_address.h"

#include <gtest/gtest.h>

#include "support/param_name.h"

namespace {

struct TGood {
    const char* url;
    bool tls;
    const char* host;
    int port;
    const char* prefix;
};

class BrokerAddressGood : public ::testing::TestWithParam<TGood> {};

TEST_P(BrokerAddressGood, ReadsHostPortAndPrefix) {
    std::string error;
    const auto a = mqtt::ParseBrokerAddress(GetParam().url, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->tls, GetParam().tls);
    EXPECT_EQ(a->host, GetParam().host);
    EXPECT_EQ(a->port, GetParam().port);
    EXPECT_EQ(a->prefix, GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, BrokerAddressGood,
    ::testing::Values(TGood{"mqtt://broker/lab", false, "broker", 1883, "lab"},
                      TGood{"mqtts://broker/lab", true, "broker", 8883, "lab"},
                      TGood{"mqtt://10.0.0.5:1884/plant/line2/", false, "10.0.0.5", 1884,
                            "plant/line2"},
                      TGood{"mqtts://[::1]:8884/lab", true, "::1", 8884, "lab"},
                      TGood{"mqtt://broker/цех", false, "broker", 1883, "цех"}),
    [](const auto& info) { return testing_support::ParamName(info.param.url); });

struct TBad {
    const char* name;
    const char* url;
    const char* says;
};

class BrokerAddressBad : public ::testing::TestWithParam<TBad> {};

TEST_P(BrokerAddressBad, IsRefusedSayingWhy) {
    std::string error;
    EXPECT_FALSE(mqtt::ParseBrokerAddress(GetParam().url, error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, BrokerAddressBad,
    ::testing::Values(TBad{"OtherScheme", "tcp://broker/lab", "mqtt://HOST"},
                      TBad{"NoHost", "mqtt:///lab", "no host"},
                      TBad{"PortZero", "mqtt://broker:0/lab", "port"},
                      TBad{"PortTooBig", "mqtt://broker:65536/lab", "port"},
                      TBad{"PortNotANumber", "mqtt://broker:x/lab", "port"},
                      TBad{"EmptyPort", "mqtt://broker:/lab", "port"},
                      TBad{"NoPrefix", "mqtt://broker", "prefix"},
                      TBad{"Wildcard", "mqtt://broker/lab/#", "prefix"},
                      TBad{"EmptyLevel", "mqtt://broker/a//b", "prefix"},
                      // The password would be seen by every user of the machine.
                      TBad{"PasswordInside", "mqtt://u:secret@broker/lab", "RLC_MQTT_PASSWORD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BenchName, GoesIntoTopicsAndJsonAsItIs) {
    EXPECT_TRUE(mqtt::BenchNameOk("bench-1"));
    EXPECT_TRUE(mqtt::BenchNameOk("Стенд 2"));
    for (const char* bad : {"", "a/b", "a+", "#", "a\"b", "a\\b", "a\tb", "\xFF"})
        EXPECT_FALSE(mqtt::BenchNameOk(bad)) << bad;
}

TEST(BrokerName, BracketsAnIpv6Address) {
    EXPECT_EQ(mqtt::BrokerName({false, "::1", 1883, "lab"}), "[::1]:1883");
    EXPECT_EQ(mqtt::BrokerName({true, "broker", 8883, "lab"}), "broker:8883");
}

}  // namespace
