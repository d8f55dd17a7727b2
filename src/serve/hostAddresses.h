#pragma once

#include <string>
#include <vector>

// The numeric addresses of one family (AF_INET or AF_INET6) by which other machines may reach
// this one: those of every network interface that is up, loopback left out, and for IPv6 the
// link-local ones left out too, which need an interface's name to be used. Empty when there is none (a
// machine with loopback alone) or the interfaces cannot be listed.
std::vector<std::string> hostAddresses(int family);
