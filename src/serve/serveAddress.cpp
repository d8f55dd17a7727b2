/*
 * Splits a --serve value into host and port, and tells whether a host is loopback. The address is
 * written only after both parts have passed, so a refused text leaves it as it was; names are not
 * looked up.
 */
#include "serve/serveAddress.h"

#include <arpa/inet.h>

#include "cli/numbers.h"

std::string parseServeAddress(const std::string& text, ServeAddress& address) {
    std::string host = "127.0.0.1";
    std::string port = text;
    // The last colon splits: "[::1]:8080" gives "[::1]" and "8080", while a bare "::1" leaves the
    // host ":" and is refused.
    std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        } else if (host.find(':') != std::string::npos) {
            return "needs an IPv6 address in brackets, as in [::1]:8080";
        }
        if (host.empty()) {
            return "needs an address before the ':'";
        }
    }
    std::optional<long> number = wholeNumber(port, 0, 65535);
    if (!number) {
        return "needs a port from 0 to 65535, optionally after an address and ':'";
    }
    address.host = host;
    address.port = static_cast<int>(*number);
    return {};
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}
