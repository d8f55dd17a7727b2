#pragma once

#include <cstddef>
#include <string>

// The token that a server on a non-loopback address asks of every request.

// The fewest characters a token from a file may have.
constexpr std::size_t minimumTokenLength = 16;

// Reads the token from the first line of `path`, a regular file, without its line end. Gives
// the reason when the file cannot be read or holds no token long enough, empty otherwise.
std::string readTokenFile(const std::string& path, std::string& token);

// 32 random hexadecimal digits from the kernel's random source.
std::string generateToken();

// Whether a request carries `expected`: as "Authorization: Bearer TOKEN" (`authorization` is
// the header's value, nullptr without one) or as token=TOKEN in the query (`query` without
// its '?', nullptr without one). The comparison takes the same time wherever it differs.
bool tokenAccepted(const std::string& expected, const char* authorization, const char* query);
