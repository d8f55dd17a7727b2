/*
 * Runs a real mosquitto process for a test, from writing its configuration to picking messages out
 * of a subscriber's output. The constructor chooses a port and calls start(), which writes the
 * configuration, launches the child and waits for its notice. The port and the settings outlive
 * the process, so a start() after kill() comes up at the same address.
 */
#include "Broker.h"

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
// A port that nothing listens on now. Another test may take it before the broker does; the
// broker is then started again on another one.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 in the zeroed address lets the kernel choose; getsockname then overwrites the address
    // with the port it chose.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}
}  // namespace

Broker::Broker(std::vector<std::string> listenerSettings) : settings_(std::move(listenerSettings)) {
    // Each attempt takes a new port, since a failed start may mean that the last one was taken.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        if (start()) return;
    }
    throw std::runtime_error("mosquitto did not start: " + (process_ ? process_->err() : std::string()));
}

bool Broker::start() {
    std::filesystem::path config = dir_.path() / "mosquitto.conf";
    {
        // Opening truncates the file, so a restart replaces the old configuration; the block
        // closes and flushes it before the child reads it.
        std::ofstream out(config);
        out << "listener " << port_ << " 127.0.0.1\n";
        // Started by root, it would take another user's rights, which cannot read the test's files.
        if (const passwd* user = ::getpwuid(::geteuid())) out << "user " << user->pw_name << "\n";
        for (const std::string& line : settings_) out << line << "\n";
        bool passwords = false;
        // One line beginning with password_file is enough to turn anonymous clients away; with no
        // settings they are let in.
        for (const std::string& line : settings_) passwords |= line.starts_with("password_file");
        out << "allow_anonymous " << (passwords ? "false" : "true") << "\n"
            << "persistence false\nlog_dest stderr\nlog_type error\nlog_type warning\nlog_type "
               "notice\nlog_type information\n";
    }
    // The new child is launched before the assignment lets go of the old one, so a running broker
    // must be killed first, or it still holds the port.
    process_ = std::make_unique<Child>(std::vector<std::string>{MOSQUITTO_BINARY, "-c", config.string()});
    // Its notice line says it runs once the listener is open.
    return process_->waitForErr(" running", 60s);
}

bool Broker::start(std::vector<std::string> listenerSettings) {
    settings_ = std::move(listenerSettings);
    return start();
}

bool Broker::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    return process_ && process_->waitForErr(text, timeout);
}

std::string Broker::log() {
    if (!process_) return {};
    process_->waitForErr("\n\n", std::chrono::milliseconds(20));  // takes in what has come
    return process_->err();
}

void Broker::kill() {
    // process_ stays set after the kill, so log() still returns the dead broker's text until the
    // next start().
    if (process_) {
        process_->signal(SIGKILL);
        process_->wait(10s);
    }
}

std::string Broker::url(const std::string& prefix, bool tls) const {
    return std::string(tls ? "mqtts://" : "mqtt://") + "127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

std::unique_ptr<Child> subscribe(const Broker& broker, const std::string& topic,
                                 std::vector<std::string> extra) {
    std::vector<std::string> args = {MOSQUITTO_SUB_BINARY,          "-h", "127.0.0.1", "-p",
                                     std::to_string(broker.port()), "-t", topic,       "-v"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<Child>(args);
}

std::vector<std::string> payloadsOn(const std::string& out, const std::string& topic) {
    std::vector<std::string> payloads;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The space ends the topic: for "a/b", the line "a/b 12" gives "12", while "a/bc 12" is
        // passed over. The comparison is literal, so a wildcard topic matches no ordinary line.
        if (line.starts_with(topic + " ")) payloads.push_back(line.substr(topic.size() + 1));
    }
    return payloads;
}
