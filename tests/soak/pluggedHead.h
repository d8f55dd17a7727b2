#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "Pty.h"
#include "os/UniqueFd.h"

// The soak's head behind a fixed device path: a symbolic link to a fresh pseudo-terminal while
// plugged, no link at all while unplugged. A hung-up pty is never used again: its number goes
// to the next pty at once, so the viewer must reach the new one through the link.
class PluggedHead {
public:
    explicit PluggedHead(std::filesystem::path link) : link_(std::move(link)) {}
    ~PluggedHead();

    const std::filesystem::path& link() const { return link_; }
    bool plugged() const { return pty_ != nullptr; }

    void plug();
    // Removes the link, then hangs the line up: bytes the viewer has not read are gone.
    void unplug();

    // Writes all of the bytes; false when the line failed.
    bool write(const unsigned char* bytes, std::size_t size);
    // Waits until the viewer has read every byte written; false when that took too long.
    bool drained(std::chrono::milliseconds timeout);

private:
    std::filesystem::path link_;
    std::unique_ptr<Pty> pty_;
    // A second descriptor on the slave, only for asking how many bytes wait unread.
    UniqueFd watch_;
};
