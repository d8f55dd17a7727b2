/*
 * Splits a Host value into name and port, rejects malformed ones, and leaves the verdict on the
 * bare name to isLoopbackHost.
 */
#include "serve/hostCheck.h"

#include <algorithm>
#include <cctype>

#include "serve/serveAddress.h"

namespace {
bool isPort(const std::string& text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
}  // namespace

bool hostNamesLoopback(const std::string& host) {
    std::string name = host;
    std::string port;
    if (name.starts_with('[')) {
        std::size_t close = name.find(']');
        if (close == std::string::npos) return false;
        // "[::1]:8080" leaves ":8080" as the rest and "::1" as the name; text behind the bracket
        // that is not a port is refused.
        std::string rest = name.substr(close + 1);
        if (!rest.empty() && !(rest.front() == ':' && isPort(rest.substr(1)))) return false;
        name = name.substr(1, close - 1);
        // Only an IPv6 address goes in brackets.
        if (name.find(':') == std::string::npos) return false;
    } else {
        std::size_t colon = name.find(':');
        if (colon != std::string::npos) {
            // An IPv6 address without brackets fails here: "::1" splits at its first colon, and
            // ":1" is no port.
            if (!isPort(name.substr(colon + 1))) return false;
            name = name.substr(0, colon);
        }
    }
    // Host names ignore case, so "LOCALHOST:80" must pass too.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return isLoopbackHost(name);
}
