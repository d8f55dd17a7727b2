#include <iostream>

#include "link/Receiver.h"
#include "link/markers.h"

namespace {
using Frame = std::vector<unsigned char>;

// Phase 1: looks for the start marker in the bytes one read delivered. When found, the frame
// begins with it and the rest of these bytes; everything ahead of it is dropped.
bool takeStart(const Packet& packet, std::size_t length, int& pending, Frame& frame) {
    PairMatch start = findPair(packet.data(), length, markerLead, startMarkerSecond, pending);
    if (start.index < 0) {
        return false;
    }
    if (start.straddles) {
        frame.push_back(markerLead);
        frame.insert(frame.end(), packet.begin(), packet.begin() + length);
    } else {
        frame.insert(frame.end(), packet.begin() + start.index, packet.begin() + length);
    }
    return true;
}

// Phase 2: appends the bytes one read delivered, up to and including the first end marker.
// Returns true when that marker closed the frame; the bytes behind it are dropped.
bool takeUpToEnd(const Packet& packet, std::size_t length, int& pending, Frame& frame) {
    PairMatch end = findPair(packet.data(), length, markerLead, endMarkerSecond, pending);
    std::size_t taken = end.index < 0 ? length : end.straddles ? 1 : end.index + 2;
    frame.insert(frame.end(), packet.begin(), packet.begin() + taken);
    return end.index >= 0;
}
}  // namespace

int Receiver::findStart(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, startMarkerSecond, markerPending).index;
}

int Receiver::findEnd(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, endMarkerSecond, markerPending).index;
}

// Reads until a whole frame, start marker through end marker, is in `frame`. Only the bytes
// that each read delivered count: reads are often short (the trailer read alone leaves the next
// packet read short), and a marker split between two reads is joined through markerPending.
// The start packet is not searched for the end marker. False when a stop cut it short.
bool Receiver::assembleFrame(Frame& frame) {
    Packet packet;
    bool collecting = false;
    frame.clear();
    for (;;) {
        std::size_t length = 0;
        ReadResult result = readStreamPacket(packet, length);
        if (result == ReadResult::stopped) {
            return false;
        }
        if (result == ReadResult::deviceLost) {
            // The device was opened again; its new stream owes nothing to the old one.
            frame.clear();
            collecting = false;
            markerPending = 0;
            continue;
        }
        if (result == ReadResult::failed) {
            continue;
        }
        if (!collecting) {
            collecting = takeStart(packet, length, markerPending, frame);
            continue;
        }
        bool complete = takeUpToEnd(packet, length, markerPending, frame);
        if (frame.size() > maxFrameBytes) {
            std::cerr << "Dropped frame: no end marker within " << std::dec << maxFrameBytes
                      << " bytes" << std::endl;
            frame.clear();
            collecting = false;
            continue;
        }
        if (complete) {
            return true;
        }
    }
}

int Receiver::fillBuffer(bool saveImages) {
    Frame frame;
    // A stop ends the call without a frame: nothing is saved or published.
    if (!assembleFrame(frame)) {
        return 1;
    }
    getDistance();
    if (stopping()) {
        return 1;
    }
    // A frame whose file cannot be created goes no further.
    if (saveImages && !saveFrame(frame)) {
        return 1;
    }
    publishFrame(frame);
    return 1;
}
