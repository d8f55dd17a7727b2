/*
 * Builds the stream's boundary and part heads, the events and the status from the values passed
 * in, keeping no state. Events and status both take a frame's record from recordJson, so the page
 * reads the same fields in either.
 */
#include "serve/httpTexts.h"

std::string mjpegBoundaryLine() { return std::string("--") + mjpegBoundary + "\r\n"; }

std::string mjpegPartHead(const FedFrame& frame) {
    // A frame without JPEG bytes gets a length of 0, so the head still matches the empty body.
    std::size_t length = frame.jpeg ? frame.jpeg->size() : 0;
    return "Content-Type: image/jpeg\r\nContent-Length: " + std::to_string(length) + "\r\n" +
           frameNumberHeader + ": " + std::to_string(frame.record.frame) + "\r\n" + distanceHeader + ": " +
           std::to_string(frame.record.distance) + "\r\n" + distanceFreshHeader + ": " +
           (frame.record.distanceFresh ? "1" : "0") + "\r\n\r\n";
}

std::string frameEvent(const FedFrame& frame) {
    // The id is the frame's number, the same as in its record: a client that resumes with
    // Last-Event-ID, or matches ids to rows, meets one number per frame.
    return "id: " + std::to_string(frame.record.frame) + "\ndata: " + recordJson(frame.record) + "\n\n";
}

std::string statusJson(const char* version, LinkState link, const FedFrame& newest,
                       const ServerCounts& server) {
    const FrameTally& tally = newest.tally;
    // The version goes in unescaped, so it must hold no quote or backslash.
    std::string json = std::string("{\"version\":\"") + version + "\",\"link\":\"" + linkStateName(link) +
                       "\",\"received\":" + std::to_string(tally.received) +
                       ",\"saved\":" + std::to_string(tally.saved) +
                       ",\"dropped\":" + std::to_string(tally.dropped) +
                       ",\"last\":" + (newest.sequence > 0 ? recordJson(newest.record) : std::string("null"));
    return json + ",\"clients\":" + std::to_string(server.clients) +
           ",\"frames_skipped\":" + std::to_string(server.framesSkipped) +
           ",\"clients_dropped\":" + std::to_string(server.clientsDropped) + "}";
}
