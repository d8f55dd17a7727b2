#pragma once

#include <string>

#include "link/FrameFeed.h"
#include "link/linkState.h"

// The texts the server sends, as plain functions of what they report.

// The boundary between the parts of the MJPEG stream, as its Content-Type names it.
inline constexpr const char* mjpegBoundary = "frame";

// The headers a frame's part (and /frame.jpg) carries beside its type and length.
inline constexpr const char* frameNumberHeader = "X-Frame-Number";
inline constexpr const char* distanceHeader = "X-Distance-Mm";
inline constexpr const char* distanceFreshHeader = "X-Distance-Fresh";

// The boundary line. The stream begins with one, and every part ends with one right after its
// JPEG bytes: a browser shows a part only once it has seen the boundary behind it, and would
// otherwise show each frame one frame late.
std::string mjpegBoundaryLine();

// The head of one part of the MJPEG stream: Content-Type, Content-Length and the frame's
// number and distance, up to the empty line before the JPEG bytes.
std::string mjpegPartHead(const FedFrame& frame);

// One Server-Sent Event: the frame's number as its id and its record as JSON.
std::string frameEvent(const FedFrame& frame);

// What the server itself counts, for /status.
struct ServerCounts {
    int clients = 0;          // streams and events being sent now
    long framesSkipped = 0;   // frames a stream or an event client was not ready for
    long clientsDropped = 0;  // clients dropped for taking nothing or not finishing their request
    long clientsServed = 0;   // requests answered, each on a connection of its own
};

// /status: the version, the link's state (as the overlay names it), the frame counts, the newest frame's
// record and the server's own counts, as one JSON object.
std::string statusJson(const char* version, LinkState link, const FedFrame& newest,
                       const ServerCounts& server);
