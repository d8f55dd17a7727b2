#pragma once

// What the receiver knows about the frame it hands to the display, beyond its bytes.
struct FrameFacts {
    // The frame's distance in millimetres; -1 for the start-up picture, which has none.
    int distance = -1;
    // Frames saved so far, this one included.
    int framesSaved = 0;
};
