/*
 * Walks the system's interface list once and turns each address that passes the filters into text,
 * in the order the system lists them.
 */
#include "serve/hostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

std::vector<std::string> hostAddresses(int family) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    // Frees the list on every way out, also when adding to the vector throws.
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, ::freeifaddrs);
    std::vector<std::string> found;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may have no address, so this test must come before sa_family is read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        if (entry->ifa_addr->sa_family != family) continue;
        const void* raw = nullptr;
        // Any family but AF_INET is read as IPv6, so callers must pass one of the two.
        if (family == AF_INET) {
            raw = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        } else {
            const in6_addr* address = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            if (IN6_IS_ADDR_LINKLOCAL(address)) continue;
            raw = address;
        }
        char text[INET6_ADDRSTRLEN] = {};
        if (::inet_ntop(family, raw, text, sizeof text) != nullptr) found.emplace_back(text);
    }
    return found;
}
