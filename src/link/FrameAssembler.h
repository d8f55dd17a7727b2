#pragma once

#include <cstddef>
#include <vector>

// A frame that grows past this without an end marker is not a camera frame (real ones are tens
// of kilobytes): it is dropped, so a stream that never closes its frame cannot eat the memory.
inline constexpr std::size_t maxFrameBytes = 4u << 20;

// Cuts one JPEG frame, start marker through end marker, out of the bytes that successive reads
// of the head's stream delivered. Pure: it does no I/O, so any stream cut into any reads can be
// fed to it. Bytes ahead of the start marker and behind the end marker in the same read are
// dropped; the read that holds the start marker is not searched for the end marker.
class FrameAssembler {
public:
    enum class Step {
        more,      // the frame is not complete yet
        complete,  // frame() holds the whole frame
        dropped,   // the frame outgrew maxFrameBytes and was dropped; seeking a start again
    };

    // `markerPending` is the receiver's flag that joins a marker split between two reads.
    explicit FrameAssembler(int& markerPending) : pending_(markerPending) {}

    // Takes the bytes of one read; an empty read changes nothing.
    Step take(const unsigned char* bytes, std::size_t length);

    // The device was opened again: its new stream owes nothing to the old one.
    void restart();

    std::vector<unsigned char>& frame() { return frame_; }

private:
    bool takeStart(const unsigned char* bytes, std::size_t length);
    bool takeUpToEnd(const unsigned char* bytes, std::size_t length);

    int& pending_;
    bool collecting_ = false;
    std::vector<unsigned char> frame_;
};
