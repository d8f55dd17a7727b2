#pragma once

#include <string>

// Whether a request's Host header names loopback: localhost, an address of 127.0.0.0/8 or
// [::1], with or without a port.
bool hostNamesLoopback(const std::string& host);
