// The picture size that the decoder reads from a frame's header, before anything is decoded.
#include <gtest/gtest.h>

#include "display/pictureSize.h"
#include "frames/Bytes.h"
#include "frames/testFrames.h"

namespace {
// Writes height, then width, high byte first: 65407 becomes 0xFF, 0x7F. The offsets are fixed for
// t1's header, and a frame under 149 bytes would be written past its end. The copy taken by value
// leaves t1 unchanged.
Bytes withSize(Bytes frame, int width, int height) {
    frame[145] = static_cast<unsigned char>(height >> 8);
    frame[146] = static_cast<unsigned char>(height & 0xFF);
    frame[147] = static_cast<unsigned char>(width >> 8);
    frame[148] = static_cast<unsigned char>(width & 0xFF);
    return frame;
}

struct SizeCase {
    const char* name;
    Bytes frame;
    long pixels;
};

TEST(PictureSize, FromTheHeader) {
    // 65407 x 63135 is 4129470945, more than a 32-bit int holds, so the products are computed in
    // long.
    const SizeCase cases[] = {
        {"built-in frame", t1, 128L * 96L},
        {"header claiming 65407 x 63135", withSize(t1, 65407, 63135), 65407L * 63135L},
        {"header claiming the largest decoded", withSize(t1, 4096, 4096), maxPicturePixels},
        {"no frame", Bytes{}, -1},
        {"no JPEG", Bytes{'h', 'e', 'l', 'l', 'o'}, -1},
        {"start marker only", Bytes{0xFF, 0xD8}, -1},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jpegPicturePixels(c.frame.data(), c.frame.size()), c.pixels);
    }
}
}  // namespace
