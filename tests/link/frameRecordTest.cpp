// What is recorded of each frame: the CSV rows and the summary over a run.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "records/frameRecord.h"

using namespace std::chrono;

namespace {
// Leaving out the file and image describes a frame that was not saved.
FrameRecord record(long long epochMillis, long long sinceStartMillis, long frame, int distance, bool fresh,
                   std::string file = {}, std::optional<int> image = {}) {
    return {system_clock::time_point(milliseconds(epochMillis)),
            milliseconds(sinceStartMillis),
            frame,
            distance,
            fresh,
            std::move(file),
            image};
}
}  // namespace

TEST(CsvRow, FieldsInTheirColumns) {
    EXPECT_EQ(csvHeader(), "time,seconds,frame,distance_mm,distance_fresh,file,image\n");
    EXPECT_EQ(csvHeader(false), "time,seconds,frame,distance_mm,distance_fresh,file\n");
    struct Case {
        // The row stops after the file column, so a record without an image ends in a comma when
        // that column is on, and without one when it is off.
        FrameRecord record;
        std::string row;  // without the image column, which follows it
        std::string image;
    };
    // The edges are in the times: 3723045 ms must come out as 3723.045 seconds, one case falls a
    // millisecond before a leap day, and -1 ms must round down into the day before the epoch,
    // giving .999 and not a negative fraction.
    const Case cases[] = {
        {record(0, 0, 0, 250, true), "1970-01-01T00:00:00.000Z,0.000,0,250,1,", ""},
        {record(1798189203005, 3723045, 41, 0, false, "40_0_mm.jpg", 40),
         "2026-12-25T09:00:03.005Z,3723.045,41,0,0,40_0_mm.jpg", "40"},
        {record(951782399999, 999, 7, 65535, true, "1206_65535_mm.jpg", 1206),
         "2000-02-28T23:59:59.999Z,0.999,7,65535,1,1206_65535_mm.jpg", "1206"},
        {record(-1, 1, 1, -4, true), "1969-12-31T23:59:59.999Z,0.001,1,-4,1,", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csvRow(c.record), c.row + "," + c.image + "\n");
        EXPECT_EQ(csvRow(c.record, false), c.row + "\n");
    }
}

TEST(RecordJson, TheCsvFieldsByTheirColumnNames) {
    struct Case {
        FrameRecord record;
        std::string json;
    };
    // A missing image is null while a missing file is an empty string. In the last case the quote
    // and backslash gain a backslash and the newline becomes a six-character escape, which the raw
    // string literals show exactly as output.
    const Case cases[] = {
        {record(0, 0, 0, 250, true),
         R"({"time":"1970-01-01T00:00:00.000Z","seconds":0.000,"frame":0,"distance_mm":250,)"
         R"("distance_fresh":true,"file":"","image":null})"},
        {record(1798189203005, 3723045, 41, 0, false, "40_0_mm.jpg", 40),
         R"({"time":"2026-12-25T09:00:03.005Z","seconds":3723.045,"frame":41,"distance_mm":0,)"
         R"("distance_fresh":false,"file":"40_0_mm.jpg","image":40})"},
        {record(-1, 1, 1, -4, true, "a\"b\\c\n"),
         R"({"time":"1969-12-31T23:59:59.999Z","seconds":0.001,"frame":1,"distance_mm":-4,)"
         R"("distance_fresh":true,"file":"a\"b\\c\u000a","image":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(recordJson(c.record), c.json);
    }
}

TEST(FrameTally, CountsAndTheRangeOfFreshDistances) {
    FrameTally tally;
    // With no fresh distance there is no minimum, maximum or mean to give, so the second line
    // changes its wording.
    EXPECT_EQ(summaryText(tally),
              "Summary: 0 frames received, 0 saved, 0 dropped\n"
              "Summary: no distance read from a frame's trailer\n");
    tally.add(record(0, 0, 0, 250, true));
    tally.add(record(0, 0, 1, 240, true, "0_240_mm.jpg"));
    tally.add(record(0, 0, 2, 240, false, "1_240_mm.jpg"));  // held: not counted twice
    tally.add(record(0, 0, 3, 265, true, "2_265_mm.jpg"));
    // Drops are counted apart from add(), so received stays at 4. Saved is 3 because three records
    // name a file, though none has an image number. The mean is (250 + 240 + 265) / 3 = 251.67,
    // printed as 251.7; counting the held 240 again would give 248.75.
    ++tally.dropped;
    EXPECT_EQ(summaryText(tally),
              "Summary: 4 frames received, 3 saved, 1 dropped\n"
              "Summary: distance min 240 mm, max 265 mm, mean 251.7 mm over 3 frames\n");
}
