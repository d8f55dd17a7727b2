// What the viewer serves of its frames, read by real clients: curl, a Python client, ffmpeg.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "expected.h"
#include "multipart.h"
#include "servedViewer.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// A stream client, started before the frames are sent, and what it has written so far.
struct StreamClient {
    // Becomes the last part of the test's name through the suite's name generator, so it may hold
    // only letters and digits.
    const char* name;
    // The command, given the stream's URL and a folder for what it writes.
    std::vector<std::string> (*command)(const std::string& url, const fs::path& folder, int frames);
    // The parts it has written whole so far.
    std::vector<Part> (*parts)(const fs::path& folder);
};

// The two clients store the stream differently. curl appends the raw multipart body to one file,
// which is parsed anew on each look; the Python client writes a pair of numbered files for each
// part. Only the Python client is told how many frames to expect.
const StreamClient streamClients[] = {
    {"curl",
     [](const std::string& url, const fs::path& folder, int) {
         // -N turns off curl's output buffering. Without it a small part could stay in curl's
         // buffer, and the test, which sends the next frame only once this part is on disk, would
         // wait in vain.
         return std::vector<std::string>{"curl", "-sN", "-o", (folder / "body").string(), url};
     },
     [](const fs::path& folder) { return wholeParts(textOf(folder / "body"), "frame"); }},
    {"python",
     [](const std::string& url, const fs::path& folder, int frames) {
         return std::vector<std::string>{"python3", pythonClients(), "parts",
                                         url,       folder.string(), std::to_string(frames)};
     },
     [](const fs::path& folder) {
         std::vector<Part> parts;
         // Counts up from 0 and stops at the first number without a .txt. A part counts as soon as
         // its .txt exists, so its .jpg has to be complete by then.
         for (int n = 0; fs::exists(folder / (std::to_string(n) + ".txt")); ++n) {
             Bytes bytes = contentOf(folder / (std::to_string(n) + ".jpg"));
             parts.push_back({textOf(folder / (std::to_string(n) + ".txt")), bytes});
         }
         return parts;
     }},
};

// Waits until /status counts `clients` streams.
bool streamsOpen(const ServedViewer& viewer, int clients) {
    return eventually(
        [&] {
            RunResult status = client({"curl", "-s", viewer.url("/status")});
            // The closing comma keeps a count of 1 from matching 10 or 12.
            return status.out.find("\"clients\":" + std::to_string(clients) + ",") != std::string::npos;
        },
        20s, 50ms);
}
}  // namespace

class StreamRead : public ::testing::TestWithParam<StreamClient> {};

// Each frame is sent once the client has the one before, so that none is skipped: every part is
// a frame, byte for byte, in order, with its own number and distance.
TEST_P(StreamRead, EveryPartIsAFrameSentWithItsDistance) {
    const StreamClient& reader = GetParam();
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    TempDir out;
    const int frames = 5;
    Child stream(command(reader.command(viewer.url("/stream.mjpg"), out.path(), frames)));
    // The first frame goes only once the server counts the client, so that part 0 can be frame 0.
    ASSERT_TRUE(streamsOpen(viewer, 1)) << viewer.output();
    for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE(i);
        // The arguments and the distance change with i, the distances being 1000, 1011, 1022, 1033
        // and 1044, so a part that carries another frame's bytes or headers fails.
        Bytes frame = sampleFrame(2000 + 300 * i, 40 + i);
        int distance = 1000 + 11 * i;
        ASSERT_TRUE(viewer.send(frame, distance)) << viewer.output();
        // The count has to be exact: a part sent twice would take it past i + 1 and fail the wait.
        // It also makes sure that index i exists for the read below.
        ASSERT_TRUE(eventually(
            [&] { return reader.parts(out.path()).size() == static_cast<std::size_t>(i + 1); }, 20s, 10ms))
            << reader.parts(out.path()).size() << " parts; " << stream.err();
        Part part = reader.parts(out.path())[i];
        EXPECT_EQ(part.bytes, frame);
        EXPECT_EQ(headerValue(part.headers, "Content-Type"), "image/jpeg");
        EXPECT_EQ(headerValue(part.headers, "Content-Length"), std::to_string(frame.size()));
        EXPECT_EQ(headerValue(part.headers, "X-Frame-Number"), std::to_string(i));
        EXPECT_EQ(headerValue(part.headers, "X-Distance-Mm"), std::to_string(distance));
        EXPECT_EQ(headerValue(part.headers, "X-Distance-Fresh"), "1");
    }
    // curl reads for as long as the stream stays open, so it has to be stopped. The exit status is
    // not checked, as a client ended by the signal reports no success.
    stream.signal(SIGTERM);
    stream.wait(30s);
}

INSTANTIATE_TEST_SUITE_P(Clients, StreamRead, ::testing::ValuesIn(streamClients),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamDecode, FfmpegDecodesTheStream) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    const int colours[3][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
    // The mpjpeg demuxer splits the multipart stream into JPEGs, ffmpeg ends by itself after three
    // decoded frames, and framemd5 prints one line for each of them to stdout.
    Child ffmpeg(command({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "mpjpeg", "-i",
                          viewer.url("/stream.mjpg"), "-frames:v", "3", "-f", "framemd5", "-"}));
    ASSERT_TRUE(streamsOpen(viewer, 1)) << viewer.output();
    // Frames go on until ffmpeg has what it asked for: it may take a few to settle.
    std::atomic<bool> done{false};
    // Frames are sent from a second thread because this one blocks in ffmpeg.wait. The thread ends
    // when done is set, when a send fails or after 600 frames, so it can't run on if ffmpeg never
    // finishes.
    std::thread head([&] {
        for (int i = 0; !done && i < 600; ++i) {
            const int* c = colours[i % 3];
            if (!viewer.send(colourJpeg(160, 120, c[0], c[1], c[2]), 300 + i)) return;
        }
    });
    int status = ffmpeg.wait(60s);
    // Set before the join, which would otherwise last until the thread had sent all its frames.
    done = true;
    head.join();
    EXPECT_EQ(status, 0) << ffmpeg.err();
    // framemd5 starts its header lines with # and each frame's line with the stream's index, 0
    // here, so a newline followed by "0, " marks one decoded frame.
    EXPECT_EQ(countOf(ffmpeg.out(), "\n0, "), 3u) << ffmpeg.out();
}

namespace {
// The CSV's rows as the JSON /events and /status give them.
std::vector<std::string> csvAsJson(const fs::path& csv) {
    std::vector<std::string> rows;
    std::istringstream lines(textOf(csv));
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> f = csvFields(line);
        // Makes f[6] exist even if the split yields fewer fields for a row that ends in an empty
        // one; the missing field then reads as empty and becomes null.
        f.resize(7);
        // Numbers are pasted in as the CSV spells them, so the comparison also demands the same
        // digits in both places: seconds written with three decimals in one and two in the other
        // would fail.
        rows.push_back("{\"time\":\"" + f[0] + "\",\"seconds\":" + f[1] + ",\"frame\":" + f[2] +
                       ",\"distance_mm\":" + f[3] +
                       ",\"distance_fresh\":" + (f[4] == "1" ? "true" : "false") + ",\"file\":\"" + f[5] +
                       "\",\"image\":" + (f[6].empty() ? "null" : f[6]) + "}");
    }
    return rows;
}
}  // namespace

TEST(ServedRecords, EventsFrameAndStatusMatchTheCsv) {
    ServedViewer viewer({"--csv", "frames.csv", "-s"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    TempDir out;
    Child events(command({"curl", "-sN", "-o", (out.path() / "events").string(), viewer.url("/events")}));
    ASSERT_TRUE(streamsOpen(viewer, 1)) << viewer.output();
    std::vector<Bytes> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(sampleFrame(1500 + 100 * i, 70 + i));
        ASSERT_TRUE(viewer.send(frames.back(), 2000 + i)) << viewer.output();
        // Waiting for each event before the next frame goes makes sure that none is passed over,
        // so every row has its own event to be found below.
        ASSERT_TRUE(
            eventually([&] { return countOf(textOf(out.path() / "events"), "data: ") == i + 1u; }, 20s))
            << textOf(out.path() / "events");
    }
    RunResult frame = client({"curl", "-s", "-D", (out.path() / "headers").string(), "-o",
                              (out.path() / "frame.jpg").string(), viewer.url("/frame.jpg")});
    RunResult status = client({"curl", "-s", viewer.url("/status")});
    std::vector<std::string> rows = csvAsJson(viewer.folder() / "frames.csv");
    // Stops the test here if rows are missing, since rows[3] is read further down.
    ASSERT_EQ(rows.size(), 4u);

    std::string sent = textOf(out.path() / "events");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The event's id is the frame's number, as in its row.
        EXPECT_NE(sent.find("id: " + std::to_string(i) + "\ndata: " + rows[i] + "\n\n"), std::string::npos)
            << sent;
    }
    EXPECT_EQ(frame.status, 0);
    EXPECT_EQ(contentOf(out.path() / "frame.jpg"), frames[3]);
    std::string headers = textOf(out.path() / "headers");
    // curl -s exits with 0 even when the server answers with an HTTP error, so the status line is
    // checked as well.
    EXPECT_NE(headers.find("HTTP/1.1 200"), std::string::npos) << headers;
    EXPECT_EQ(headerValue(headers, "Content-Type"), "image/jpeg");
    EXPECT_EQ(headerValue(headers, "X-Frame-Number"), "3");
    EXPECT_EQ(headerValue(headers, "X-Distance-Mm"), "2003");
    EXPECT_NE(status.out.find("\"link\":\"streaming\",\"received\":4,\"saved\":3,\"dropped\":0,\"last\":" +
                              rows[3]),
              std::string::npos)
        << status.out;
    EXPECT_NE(status.out.find("\"version\":\""), std::string::npos);
    events.signal(SIGTERM);
    events.wait(30s);
}
