#include "serve/accessToken.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/UniqueFd.h"
#include "os/regularFile.h"

std::string readTokenFile(const std::string& path, std::string& token) {
    auto refused = [&](const std::string& reason) {
        return "Failed to read token file " + path + ": " + reason;
    };
    // Opening a FIFO with no writer would wait for one, deaf to every signal.
    std::string kind;
    UniqueFd fd = openRegularFile(path, kind);
    if (!fd) return refused(kind);
    // The token is the one secret between the station and its clients: no other user may read it.
    std::string shared = notPrivateFile(fd.get(), path);
    if (!shared.empty()) return refused(shared);
    // A token is one short line, within the first kilobyte.
    char buffer[1024];
    ssize_t count = 0;
    do {
        count = ::read(fd.get(), buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return refused(std::strerror(errno));
    std::string line(buffer, static_cast<std::size_t>(count));
    std::size_t end = line.find('\n');
    if (end == std::string::npos && line.size() == sizeof buffer)
        return refused("its first line is too long");
    line = line.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return refused("its first line is empty");
    if (line.size() < minimumTokenLength) {
        return refused("its first line is shorter than " + std::to_string(minimumTokenLength) +
                       " characters, too easily guessed");
    }
    token = line;
    return {};
}

std::string generateToken() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        // getrandom fails only when interrupted before the pool is ready; try again.
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        // The high half goes first, so the byte 0x3f becomes "3f" and 16 bytes make 32 digits.
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

namespace {
bool sameText(const std::string& expected, const std::string& given) {
    // Unequal lengths count as a difference from the start: the loop alone would find none between
    // "ab" and a given "abc".
    unsigned difference = expected.size() == given.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(expected[i]) ^ other;
    }
    return difference == 0;
}

// The value of token= in a query, as given (the token is made of characters that need no
// percent-encoding); nothing when absent.
bool queryToken(const char* query, std::string& value) {
    std::string text = query;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('&', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, 6, "token=") == 0) {
            // In "a=1&token=xy" the parameter starts at 4 and ends at 12, which leaves 12 - 4 - 6
            // = 2 characters, "xy".
            value = text.substr(at + 6, end - at - 6);
            return true;
        }
        at = end + 1;
    }
    return false;
}
}  // namespace

bool tokenAccepted(const std::string& expected, const char* authorization, const char* query) {
    static const char bearer[] = "Bearer ";
    if (authorization != nullptr && std::strncmp(authorization, bearer, sizeof bearer - 1) == 0 &&
        sameText(expected, authorization + sizeof bearer - 1)) {
        return true;
    }
    std::string given;
    return query != nullptr && queryToken(query, given) && sameText(expected, given);
}
