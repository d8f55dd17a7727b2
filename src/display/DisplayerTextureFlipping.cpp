// The display's bench operation: the two built-in frames shown in turn, as fast as they convert.
#include "display/Displayer.h"
#include "frames/testFrames.h"

void Displayer::flipThroughTextures() {
    std::vector<unsigned char>* const frames[] = {&t2, &t1};
    for (;;) {
        for (std::vector<unsigned char>* frame : frames) {
            // A frame that does not decode is logged and leaves the slots as they are; the
            // other frame follows at once.
            imageFromVector(frame, false);
            createImageSurface();
            textureFromSurface();
        }
    }
}
