/*
 * Polls the X server's screen and remembers which of the wanted pictures it has shown.
 */
#include "screenWatch.h"

#include <algorithm>
#include <thread>

bool screenHasShown(const std::vector<std::array<Rgb, 8>>& pictures, std::chrono::milliseconds timeout) {
    std::vector<bool> seen(pictures.size(), false);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<Picture> screen = XvfbServer::screenshot()) {
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                // Once seen, a picture stays seen, so pictures shown in turn need not share a
                // screenshot.
                seen[i] = seen[i] || showsBars(*screen, pictures[i]);
            }
        }
        // An empty list of pictures is satisfied on the first pass.
        if (std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
