#include "mqtt/authFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/UniqueFd.h"
#include "os/regularFile.h"

namespace {
AuthFileRead refused(const std::string& path, const std::string& why) {
    return {std::nullopt, "Failed to use MQTT auth file " + path + ": " + why};
}

// The first line, without its newline (and a carriage return before it), taken off `text`.
std::string takeLine(std::string& text) {
    std::size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    // Without a newline the whole text is the line and nothing is left, so a further call returns
    // an empty line.
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}
}  // namespace

AuthFileRead readAuthFile(const std::string& path) {
    // The mode is looked at on the file opened, so that it cannot be swapped in between.
    std::string kind;
    UniqueFd fd = openRegularFile(path, kind);
    if (!fd) return refused(path, kind);
    std::string shared = notPrivateFile(fd.get(), path);
    if (!shared.empty()) return refused(path, shared);
    std::string text;
    char buffer[1024];
    for (;;) {
        ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return refused(path, std::strerror(errno));
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
        if (text.size() > std::size_t{64} * 1024)
            return refused(path, "longer than a user name and a password");
    }
    BrokerCredentials credentials;
    credentials.user = takeLine(text);
    credentials.password = takeLine(text);
    if (credentials.user.empty()) return refused(path, "no user name on its first line");
    return {credentials, {}};
}
