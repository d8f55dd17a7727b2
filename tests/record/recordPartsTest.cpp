// The pure parts of a recording: the distance's subtitle, written and read back exactly, and the
// picture's size read from a frame's markers alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "expected.h"
#include "record/jpegSize.h"
#include "record/subtitleText.h"
#include "testStream.h"

TEST(RecordParts, TheDistanceSubtitleIsReadBackExactly) {
    struct Case {
        int distance;
        bool fresh;
        const char* text;
    };
    // Writing and parsing are checked against the same literal, so a change made to both that
    // still round-trips fails here too. When fresh is false the text gains " (held)": distance 0
    // becomes "0 mm (held)" and is read back as a real 0, not as a missing value.
    const Case cases[] = {{412, true, "412 mm"}, {0, false, "0 mm (held)"}, {65535, true, "65535 mm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(distanceSubtitle(c.distance, c.fresh), c.text);
        std::optional<SubtitleDistance> back = parseDistanceSubtitle(c.text);
        // ASSERT leaves the test when parsing gave nothing, since the next lines dereference the
        // optional.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->distance, c.distance);
        EXPECT_EQ(back->fresh, c.fresh);
    }
    // Near misses, which must give an empty optional: the whole text has to match, so one trailing
    // space is enough to refuse it, and so are six digits.
    for (const char* other :
         {"", " mm", "412mm", "412 mm ", "412 mm (held) ", "-1 mm", "123456 mm", "412 cm"}) {
        EXPECT_FALSE(parseDistanceSubtitle(other)) << "'" << other << "'";
    }
}

TEST(RecordParts, ThePictureSizeComesFromTheStartOfFrame) {
    namespace fs = std::filesystem;
    struct Case {
        const char* file;
        int width;
        int height;
    };
    // The odd size shows that the picture's own size is read: 162x122 rounded up to whole 16-pixel
    // blocks would be 176x128.
    const Case cases[] = {
        {"ffmpeg_640x480.jpg", 640, 480},
        {"magick_420_odd_size.jpg", 162, 122},
        {"magick_progressive.jpg", 160, 120},  // SOF2
        {"magick_cmyk.jpg", 160, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::optional<JpegSize> size = jpegSize(contentOf(fs::path(JPEG_FIXTURES) / c.file));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
    }
    Bytes whole = contentOf(fs::path(JPEG_FIXTURES) / "ffmpeg_640x480.jpg");
    EXPECT_FALSE(jpegSize(sampleFrame(900, 1))) << "no start-of-frame segment";
    EXPECT_FALSE(jpegSize(Bytes(whole.begin(), whole.begin() + 20))) << "cut short before it";
}
