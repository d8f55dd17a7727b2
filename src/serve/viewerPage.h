#pragma once

#include <string>

// The page served at /: the live picture, the distance in large figures, the frame rate, the
// counts, the link's state and a chart of the last 10 s of distances. The picture is the
// newest frame, fetched as each frame is announced by the events, so that the distance beside
// it is its own. Everything is in the one
// page, with no outside assets, so it works offline. A ?token= in the page's address is passed
// on to the stream, the events and the status. `recent`, a JSON array of the records of the
// last 10 s (RecentRecords::json), fills the chart at once when the page opens.
std::string viewerPage(const std::string& recent = "[]");
