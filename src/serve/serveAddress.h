#pragma once

#include <string>

// Where --serve listens: a host (an address or a name) and a TCP port, 0 for any free one.
struct ServeAddress {
    std::string host = "127.0.0.1";
    int port = 0;
};

// Reads "[ADDR:]PORT"; an IPv6 address goes in brackets, as in "[::1]:8080". Gives the reason
// when it cannot be used, empty otherwise.
std::string parseServeAddress(const std::string& text, ServeAddress& address);

// Whether only this machine can reach the host: 127.0.0.0/8, ::1 and "localhost". Any other
// address, 0.0.0.0 and :: included, is reachable from the network.
bool isLoopbackHost(const std::string& host);
