// The broker's URL, read without a broker.
#include <gtest/gtest.h>

#include "mqtt/brokerUrl.h"

TEST(BrokerUrl, HostPortAndPrefix) {
    struct Case {
        const char* text;
        bool tls;
        const char* host;
        int port;
        const char* prefix;
        const char* address;
    };
    const Case cases[] = {
        {"mqtt://broker/line1", false, "broker", 1883, "line1", "mqtt://broker:1883"},
        {"mqtts://broker/line1", true, "broker", 8883, "line1", "mqtts://broker:8883"},
        {"mqtt://10.0.0.5:1884/plant/line1/head3", false, "10.0.0.5", 1884, "plant/line1/head3",
         "mqtt://10.0.0.5:1884"},
        {"mqtts://[::1]:8884/p", true, "::1", 8884, "p", "mqtts://[::1]:8884"},
        {"mqtt://[fe80::1]/p", false, "fe80::1", 1883, "p", "mqtt://[fe80::1]:1883"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BrokerUrlParse parse = parseBrokerUrl(c.text);
        ASSERT_TRUE(parse.url) << parse.problem;
        EXPECT_EQ(parse.url->tls, c.tls);
        EXPECT_EQ(parse.url->host, c.host);
        EXPECT_EQ(parse.url->port, c.port);
        EXPECT_EQ(parse.url->prefix, c.prefix);
        EXPECT_EQ(brokerAddress(*parse.url), c.address);
    }
}

TEST(BrokerUrl, WhatCannotBeUsedSaysWhy) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"tcp://broker/p", "the scheme must be mqtt:// or mqtts://"},
        {"broker/p", "the scheme must be mqtt:// or mqtts://"},
        {"mqtt:///p", "no host"},
        {"mqtt://:1883/p", "no host"},
        {"mqtt://broker:/p", "no port after ':'"},
        {"mqtt://broker:0/p", "the port 0 is not a number from 1 to 65535"},
        {"mqtt://broker:18x3/p", "the port 18x3 is not a number from 1 to 65535"},
        {"mqtt://[::1/p", "an IPv6 address without its closing ']'"},
        {"mqtt://[::1]x/p", "text after the IPv6 address"},
        {"mqtt://broker", "no topic prefix after the host"},
        {"mqtt://broker/", "no topic prefix after the host"},
        {"mqtt://broker/a/+/b", "the topic prefix holds a wildcard ('+' or '#')"},
        {"mqtt://broker/a//b", "the topic prefix has an empty level"},
        {"mqtt://broker/a/", "the topic prefix has an empty level"},
        {"mqtt://broker/a?x=1", "the topic prefix holds '?' or a NUL"},
        {"mqtt://user:secret@broker/p", "credentials belong in --mqtt-auth-file, never on the command line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BrokerUrlParse parse = parseBrokerUrl(c.text);
        EXPECT_FALSE(parse.url);
        EXPECT_EQ(parse.problem, c.problem);
    }
}
