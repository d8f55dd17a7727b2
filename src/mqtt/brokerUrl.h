#pragma once

#include <optional>
#include <string>

// Where the viewer publishes: mqtt://HOST[:PORT]/PREFIX, or mqtts:// for TLS.
struct BrokerUrl {
    bool tls = false;
    std::string host;    // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = 0;        // 1883 for mqtt:// and 8883 for mqtts:// when the URL gives none
    std::string prefix;  // the topics' first levels, such as line1/head3, without a '/' at either end
};

// What parseBrokerUrl found: the URL, or why it cannot be used.
struct BrokerUrlParse {
    std::optional<BrokerUrl> url;
    std::string problem;  // empty when url is set
};

BrokerUrlParse parseBrokerUrl(const std::string& text);

// The URL as the viewer tells it back: scheme, host and port, without the prefix.
std::string brokerAddress(const BrokerUrl& url);
