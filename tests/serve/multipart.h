#pragma once

#include <string>
#include <vector>

#include "frames/Bytes.h"

// One part of a multipart/x-mixed-replace body: its header lines and its bytes.
struct Part {
    std::string headers;
    Bytes bytes;
};

// The whole parts in a body (as curl writes it), each taken by its Content-Length; a part cut
// short at the end is left out.
std::vector<Part> wholeParts(const std::string& body, const std::string& boundary);
