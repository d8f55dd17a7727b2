/*
 * Splits a broker URL into scheme, host, port and topic prefix, and writes one back without the
 * prefix. Parsing stops at the first problem, returned as text in place of a URL. The scheme sets
 * a default port, which an explicit one then replaces.
 */
#include "mqtt/brokerUrl.h"

#include "cli/numbers.h"

namespace {
BrokerUrlParse refused(const std::string& why) { return {std::nullopt, why}; }

// The topic levels under which every message goes: no wildcard, which a publisher may not use,
// and no empty level, which would make a topic that no subscriber means to ask for.
std::string prefixProblem(const std::string& prefix) {
    if (prefix.empty()) return "no topic prefix after the host";
    if (prefix.find_first_of("+#") != std::string::npos)
        return "the topic prefix holds a wildcard ('+' or '#')";
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string::npos) {
        return "the topic prefix has an empty level";
    }
    // The length of 2 makes the search include the NUL, which would otherwise end the character
    // list.
    if (prefix.find_first_of("?\0", 0, 2) != std::string::npos) return "the topic prefix holds '?' or a NUL";
    return {};
}
}  // namespace

BrokerUrlParse parseBrokerUrl(const std::string& text) {
    BrokerUrl url;
    std::string rest;
    if (text.starts_with("mqtt://")) {
        rest = text.substr(7);
        url.port = 1883;
    } else if (text.starts_with("mqtts://")) {
        rest = text.substr(8);
        url.tls = true;
        url.port = 8883;
    } else {
        return refused("the scheme must be mqtt:// or mqtts://");
    }
    std::size_t slash = rest.find('/');
    // Without a slash the authority is all that is left; the prefix then stays empty and is
    // refused at the end.
    std::string authority = rest.substr(0, slash);
    if (authority.find('@') != std::string::npos) {
        return refused("credentials belong in --mqtt-auth-file, never on the command line");
    }
    std::string port;
    // Brackets are handled first because the address's own colons would be taken for the port's:
    // "[::1]:1884" gives the host "::1" and leaves ":1884".
    if (authority.starts_with("[")) {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) return refused("an IPv6 address without its closing ']'");
        url.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return refused("text after the IPv6 address");
        if (!after.empty()) port = after.substr(1);
        if (after == ":") return refused("no port after ':'");
    } else {
        std::size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            port = authority.substr(colon + 1);
            if (port.empty()) return refused("no port after ':'");
        }
    }
    if (url.host.empty()) return refused("no host");
    // An empty port means none was given, since a bare ':' has been refused by now, and the
    // scheme's default stands.
    if (!port.empty()) {
        std::optional<long> number = wholeNumber(port, 1, 65535);
        if (!number) return refused("the port " + port + " is not a number from 1 to 65535");
        url.port = static_cast<int>(*number);
    }
    url.prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    std::string problem = prefixProblem(url.prefix);
    if (!problem.empty()) return refused(problem);
    return {url, {}};
}

std::string brokerAddress(const BrokerUrl& url) {
    // A parsed host holds a colon only if it came in brackets, so a colon tells when to put them
    // back.
    std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    return std::string(url.tls ? "mqtts://" : "mqtt://") + host + ":" + std::to_string(url.port);
}
