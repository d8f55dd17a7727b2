// The server's pure parts: its address and token, and the texts it sends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <fstream>

#include "TempDir.h"
#include "serve/RecentRecords.h"
#include "serve/accessToken.h"
#include "serve/connectionCap.h"
#include "serve/csvDownload.h"
#include "serve/httpTexts.h"
#include "serve/serveAddress.h"
#include "serve/viewerPage.h"
#include "waiting.h"

TEST(ServeAddress, HostAndPort) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused
        int port;
    };
    // A port alone gets the loopback host, and port 0 is accepted. An IPv6 address needs brackets,
    // which are not part of the resulting host: in ::1:8080 nothing tells the port from the
    // address. 65535 is the highest port a TCP address can hold, so 65536 is refused, as is a
    // trailing space.
    const Case cases[] = {
        {"8080", "127.0.0.1", 8080},
        {"0", "127.0.0.1", 0},
        {"0.0.0.0:80", "0.0.0.0", 80},
        {"192.168.1.20:65535", "192.168.1.20", 65535},
        {"localhost:9000", "localhost", 9000},
        {"[::1]:8080", "::1", 8080},
        {"[::]:1", "::", 1},
        {"65536", nullptr, 0},
        {"-1", nullptr, 0},
        {"", nullptr, 0},
        {"http", nullptr, 0},
        {":8080", nullptr, 0},
        {"::1:8080", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {"8080 ", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Made afresh for each case, so that a value left by the case before can't pass for a
        // parsed one.
        ServeAddress address;
        std::string problem = parseServeAddress(c.text, address);
        if (c.host == nullptr) {
            EXPECT_FALSE(problem.empty());
            continue;
        }
        EXPECT_EQ(problem, "");
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
    }
}

TEST(ServeAddress, OnlyLoopbackGoesWithoutAToken) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true}, {"127.1.2.3", true}, {"localhost", true},    {"::1", true},
        {"0.0.0.0", false},  {"::", false},       {"192.168.1.2", false}, {"128.0.0.1", false},
        {"10.0.0.1", false}, {"example", false},
    };
    for (const auto& [host, loopback] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(isLoopbackHost(host), loopback);
    }
}

// The server's share of the descriptors: a quarter, within bounds, whatever the limit.
TEST(ConnectionCap, AQuarterOfTheDescriptorsWithinBounds) {
    // 1024 / 4 gives 256 and 100 / 4 gives 25. 4096 / 4 would be 1024 and is held at 512; 8 / 4
    // would be 2 and is raised to 4, which is also the result for a limit of 0.
    const std::pair<long, int> cases[] = {{1024, 256}, {4096, 512}, {1048576, 512},
                                          {100, 25},   {8, 4},      {0, 4}};
    for (const auto& [descriptors, cap] : cases) EXPECT_EQ(connectionCap(descriptors), cap) << descriptors;
}

TEST(AccessToken, AsBearerOrInTheQuery) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* authorization;
        const char* query;
        bool accepted;
    };
    // nullptr stands for an absent header or query. The token has to match in full, so one
    // character less or more is refused, and the parameter has to be called exactly token,
    // wherever it stands in the query. In the last case a wrong header does not rule out a right
    // token in the query.
    const Case cases[] = {
        {"Bearer 0123456789abcdef0123456789abcdef", nullptr, true},
        {nullptr, "token=0123456789abcdef0123456789abcdef", true},
        {nullptr, "t=5&token=0123456789abcdef0123456789abcdef", true},
        {nullptr, "token=0123456789abcdef0123456789abcdef&t=5", true},
        {nullptr, nullptr, false},
        {"Bearer 0123456789abcdef0123456789abcde", nullptr, false},
        {"Bearer 0123456789abcdef0123456789abcdef0", nullptr, false},
        {"Basic 0123456789abcdef0123456789abcdef", nullptr, false},
        {"bearer0123456789abcdef0123456789abcdef", nullptr, false},
        {nullptr, "token=", false},
        {nullptr, "xtoken=0123456789abcdef0123456789abcdef", false},
        {"Bearer wrong", "token=0123456789abcdef0123456789abcdef", true},
    };
    for (const Case& c : cases) {
        // The "-" stands in for nullptr, from which a std::string must not be built.
        SCOPED_TRACE(std::string(c.authorization ? c.authorization : "-") + " " + (c.query ? c.query : "-"));
        EXPECT_EQ(tokenAccepted(token, c.authorization, c.query), c.accepted);
    }
}

TEST(AccessToken, MadeTokensAreHexAndDiffer) {
    std::string first = generateToken();
    std::string second = generateToken();
    // 32 hex digits hold 128 bits; the next check allows lower-case digits only.
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, second);
}

namespace {
FedFrame fedFrame() {
    FedFrame frame;
    // The sequence 8, the frame 41 and the image 40 all differ, so a text that takes one for
    // another fails.
    frame.sequence = 8;
    // 3723045 ms is expected as 3723.045 seconds, and the time of day ends in 005 ms, so a text
    // that drops leading zeros from the fraction fails.
    frame.record = {std::chrono::system_clock::time_point(std::chrono::milliseconds(1798189203005)),
                    std::chrono::milliseconds(3723045),
                    41,
                    250,
                    true,
                    "40_250_mm.jpg",
                    40};
    frame.tally.received = 42;
    frame.tally.saved = 41;
    frame.tally.dropped = 2;
    // Only the size matters here: it is the 1234 expected as Content-Length.
    frame.jpeg = std::make_shared<const std::vector<unsigned char>>(std::vector<unsigned char>(1234, 0));
    return frame;
}
}  // namespace

TEST(HttpTexts, PartEventAndStatus) {
    FedFrame frame = fedFrame();
    EXPECT_EQ(mjpegBoundaryLine(), "--frame\r\n");
    // The empty line at the end closes the part's headers; the JPEG's bytes come straight after
    // it.
    EXPECT_EQ(mjpegPartHead(frame),
              "Content-Type: image/jpeg\r\nContent-Length: 1234\r\nX-Frame-Number: 41\r\n"
              "X-Distance-Mm: 250\r\nX-Distance-Fresh: 1\r\n\r\n");
    const std::string json = R"({"time":"2026-12-25T09:00:03.005Z","seconds":3723.045,"frame":41,)"
                             R"("distance_mm":250,"distance_fresh":true,"file":"40_250_mm.jpg","image":40})";
    // The id is the frame's number, not the feed's sequence.
    EXPECT_EQ(frameEvent(frame), "id: 41\ndata: " + json + "\n\n");
    // The three numbers in braces come out in this order as clients, frames_skipped and
    // clients_dropped.
    EXPECT_EQ(statusJson("1.2.3", LinkState::lostAndReopening, frame, {3, 17, 1}),
              R"({"version":"1.2.3","link":"lost, reopening","received":42,"saved":41,"dropped":2,"last":)" +
                  json + R"(,"clients":3,"frames_skipped":17,"clients_dropped":1})");
    EXPECT_EQ(
        statusJson("1.2.3", LinkState::waitingForDevice, FedFrame{}, {}),
        R"({"version":"1.2.3","link":"waiting for the device","received":0,"saved":0,"dropped":0,"last":null,)"
        R"("clients":0,"frames_skipped":0,"clients_dropped":0})");
}

// What goes with the page: the records of the last 10 s before the newest, oldest first.
TEST(RecentRecords, KeepTheLastTenSeconds) {
    RecentRecords recent;
    EXPECT_EQ(recent.json(), "[]");
    FrameRecord record;
    for (long frame = 0; frame < 4; ++frame) {
        record.frame = frame;
        // The window runs back from the newest record at 10001 ms, not from the clock: frame 0 is
        // 10001 ms older and goes, while frame 1 is 6001 ms older and stays.
        record.sinceStart = std::chrono::milliseconds(std::array{0, 4000, 10000, 10001}[frame]);
        recent.add(record);
    }
    const std::string json = recent.json();
    EXPECT_EQ(json.find("\"frame\":0,"), std::string::npos) << "10.001 s before the newest: gone";
    EXPECT_EQ(countOf(json, "\"frame\":"), 3u) << json;
    EXPECT_LT(json.find("\"frame\":1,"), json.find("\"frame\":3,")) << json;
    // In the page's script, where no "</script>" may close it early.
    const std::string page = viewerPage(R"([{"file":"</script>"}])");
    // Looks for the tag together with the JSON that follows it, as the page may well have a
    // closing script tag of its own.
    EXPECT_EQ(page.find("</script>\"}]"), std::string::npos);
    EXPECT_NE(page.find(R"([{"file":"\u003c/script>"}].map()"), std::string::npos);
}

// The name goes inside a quoted header value: nothing in it may end the quotes or the line.
TEST(CsvDownload, TheAttachmentKeepsOnlyPlainCharactersOfTheName) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Only the last component of the path counts, and each byte outside the plain set turns into
    // one underscore: the quote, CR and LF give three, and é, two bytes in UTF-8, gives two. Where
    // no usable name is left, as with folder/ or .., run.csv takes its place.
    const Case cases[] = {
        {"run.csv", "run.csv"},
        {"/home/bench/line-2_run.csv", "line-2_run.csv"},
        {"out/a b\"\r\n.csv", "a_b___.csv"},
        {"/tmp/\xc3\xa9t\xc3\xa9.csv", "__t__.csv"},
        {"folder/", "run.csv"},
        {"..", "run.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(attachmentName(c.path), c.name) << c.path;
}

// A row being appended as the download begins is left out; the rows before it go whole, also
// when the last newline lies more than one read back.
TEST(CsvDownload, OnlyWholeRowsAreSent) {
    TempDir folder;
    struct Case {
        std::string text;
        off_t length;
    };
    const std::string longRow(5000, 'x');
    // The length runs up to and including the last newline: 11 for the header alone, with or
    // without the unfinished 1,2 after it, and 0 without a newline. A long row with its newline
    // takes 5001 bytes, so two make 10002.
    const Case cases[] = {
        {"", 0},
        {"time,frame\n", 11},
        {"time,frame\n1,2", 11},
        {"no newline yet", 0},
        {longRow + "\n" + longRow, 5001},
        {longRow + "\n" + longRow + "\n", 10002},
    };
    for (const Case& c : cases) {
        const std::string path = (folder.path() / "run.csv").string();
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before it is opened for reading.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(wholeRowsLength(fd, static_cast<off_t>(c.text.size())), c.length) << c.text.substr(0, 20);
        ::close(fd);
    }
}
