#pragma once

#include <optional>
#include <string>

// A frame's distance as the recording's subtitle shows it under the picture and as a program
// reads it back, exactly: "412 mm" when the frame's own trailer gave it, "412 mm (held)" when
// the frame kept the distance of one before it.
std::string distanceSubtitle(int distance, bool fresh);

struct SubtitleDistance {
    int distance = 0;
    bool fresh = false;
};

// The distance in a subtitle made by distanceSubtitle; nothing for any other text.
std::optional<SubtitleDistance> parseDistanceSubtitle(const std::string& text);
