// What the simulated head sends: distances, trailer records and the frames it reads.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "frames/testFrames.h"
#include "headsim/distanceSource.h"
#include "headsim/frameSources.h"
#include "headsim/simulatedStream.h"
#include "link/trailer.h"
#include "testStream.h"

namespace {
// The stream closes as the function returns, so the bytes are in the file before a test reads the
// folder.
void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The source is taken by value, so the values are drawn from a copy.
std::vector<int> take(DistanceSource source, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(source.next());
    return values;
}
}  // namespace

// A ramp starts at its first value and goes back there as soon as the next step would pass the
// end. From 0 to 10 by 4 that gives 0, 4, 8 and then 0, because 12 is too far. The step is
// positive in falling ramps too; the order of the ends sets the direction. A step wider than the
// range, as in 5 to 6 by 50, repeats the start.
TEST(headsimDistance, RampsWrapWithoutPassingTheirEnd) {
    struct Case {
        const char* name;
        Ramp ramp;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"step lands on the end", {100, 120, 10}, {100, 110, 120, 100, 110, 120, 100}},
        {"step overshoots the end", {0, 10, 4}, {0, 4, 8, 0, 4, 8}},
        {"falling", {300, 100, 100}, {300, 200, 100, 300, 200}},
        {"falling, overshooting", {10, 0, 3}, {10, 7, 4, 1, 10}},
        {"step beyond the range", {5, 6, 50}, {5, 5, 5}},
        {"one value", {42, 42, 1}, {42, 42, 42}},
        {"the whole range", {65534, 65535, 1}, {65534, 65535, 65534}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length of the expected list decides how many values are drawn, so a longer list
        // follows the ramp further.
        EXPECT_EQ(take(DistanceSource(c.ramp), static_cast<int>(c.values.size())), c.values);
    }
    EXPECT_EQ(take(DistanceSource(250), 3), (std::vector<int>{250, 250, 250}));
}

TEST(headsimStream, FrameIsFollowedByItsRecordsAsTheReceiverReadsThem) {
    struct Case {
        int distance;
        int records;
    };
    // 0x1234 has two different bytes, so swapping them would show, unlike with 0 or 65535. With 0
    // records the frame must go out alone.
    const Case cases[] = {{250, 20}, {0, 1}, {65535, 16}, {0x1234, 3}, {7, 0}};
    Bytes frame = sampleFrame(300, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.distance << " mm, " << c.records << " records");
        Bytes sent = frameWithTrailer(frame, c.distance, c.records);
        // The test support's trailer is written independently of the head's.
        EXPECT_EQ(sent, concat({frame, trailer(c.distance, c.records)}));
        // The copy takes a full window from behind the frame without checking bounds, so it is
        // tried only on trailers of four records, 16 bytes, or more. No case uses -1 as its
        // distance, so getting it back fails.
        if (c.records >= 4) {
            TrailerWindow window{};
            std::copy_n(sent.begin() + static_cast<long>(frame.size()), window.size(), window.begin());
            EXPECT_EQ(distanceFromWindow(window, -1), c.distance);
        }
    }
}

TEST(headsimFrames, BuiltInFramesAlternate) {
    std::vector<Bytes> frames = builtInFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], t1);
    EXPECT_EQ(frames[1], t2);
}

// The files are written out of order, b before a, so the result must come from sorting. The ending
// counts in either case, as b.JPEG shows. The name decides and not the content: z.png holds a good
// frame and is still left out, as is the folder d.jpg.
TEST(headsimFrames, FolderFramesAreTheJpegsByName) {
    TempDir dir;
    Bytes a = sampleFrame(200, 1), b = sampleFrame(333, 2), c = sampleFrame(64, 3);
    writeFile(dir.path() / "b.JPEG", b);
    writeFile(dir.path() / "a.jpg", a);
    // Bytes after the last end marker are not part of the frame the viewer sees.
    writeFile(dir.path() / "c.jpeg", concat({c, Bytes{0x00, 0x12, 0xFF}}));
    writeFile(dir.path() / "notes.txt", Bytes{1, 2, 3});
    writeFile(dir.path() / "z.png", a);
    std::filesystem::create_directory(dir.path() / "d.jpg");
    EXPECT_EQ(framesFromFolder(dir.path()), (std::vector<Bytes>{a, b, c}));
}

TEST(headsimFrames, BadFoldersAndFilesAreNamed) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::string error;  // "DIR" stands for the folder
    };
    // The start marker is checked first: the file 00 D8 FF D9 does end properly but is reported
    // for its start. FF D8 alone gets the same message, being too short for a frame. A single FF
    // at the end is not an end marker.
    const Case cases[] = {
        {"no JPEGs", {{"a.txt", sampleFrame(20, 1)}}, "read folder DIR: no *.jpg or *.jpeg files"},
        {"no start marker",
         {{"a.jpg", {0x00, 0xD8, 0xFF, 0xD9}}},
         "read frame DIR/a.jpg: no JPEG start marker FF D8"},
        {"too short", {{"a.jpg", {0xFF, 0xD8}}}, "read frame DIR/a.jpg: no JPEG start marker FF D8"},
        {"no end marker",
         {{"a.jpg", {0xFF, 0xD8, 0x01, 0x02, 0xFF}}},
         "read frame DIR/a.jpg: no JPEG end marker FF D9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) writeFile(dir.path() / name, bytes);
        std::string expected = c.error;
        // Every expected message must contain DIR, because replace throws when find comes back
        // with npos.
        expected.replace(expected.find("DIR"), 3, dir.path().string());
        try {
            framesFromFolder(dir.path());
            // Reached only if the folder was accepted; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
    // A missing path must throw too, not read as an empty folder or file.
    EXPECT_THROW(framesFromFolder("/nonexistent-headsim-folder"), std::runtime_error);
    EXPECT_THROW(readWholeFile("/nonexistent-headsim-file"), std::runtime_error);
}
