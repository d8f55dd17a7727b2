// What the server refuses and whom it drops, against the real viewer and real clients.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "expected.h"
#include "servedViewer.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// Each call runs a curl of its own, so the status shown in a failure message is a later answer
// than the one the check judged.
std::string statusOf(const ServedViewer& viewer) { return client({"curl", "-s", viewer.url("/status")}).out; }

// Polls the status every 100 ms until it gives exactly this many clients or the bound runs out.
// Connections to /events count as well as those to /stream.mjpg.
bool streamsCounted(const ServedViewer& viewer, int clients, std::chrono::seconds bound = 30s) {
    // The closing quote and the comma make the match exact: "clients":3, is not found in
    // "clients":32, nor in the clients_dropped field.
    std::string counted = "\"clients\":" + std::to_string(clients) + ",";
    return eventually([&] { return statusOf(viewer).find(counted) != std::string::npos; }, bound, 100ms);
}

// Counts once, without waiting and without going into subfolders, so the caller must first make
// sure that the viewer has taken the last frame.
std::size_t filesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().extension() == ".jpg" ? 1 : 0;
    return count;
}
}  // namespace

TEST(ServeLimits, StreamsPastTheLimitAreRefused) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    ASSERT_TRUE(viewer.send(sampleFrame(3000, 1), 10));
    // One stream more than the 32 places: 33 asked for, 32 held open, 1 answered 503.
    Child streams(command({"python3", pythonClients(), "hold", viewer.url("/stream.mjpg"), "33"}));
    // The refusal is printed before this line, so once it has come the whole output can be
    // compared exactly.
    ASSERT_TRUE(streams.waitForOut("open 32\n", 30s)) << streams.out() << streams.err();
    EXPECT_EQ(streams.out(), "refused 1 status 503\nopen 32\n");
    EXPECT_TRUE(streamsCounted(viewer, 32)) << statusOf(viewer);
    // The status and the frame are still answered with every stream taken.
    EXPECT_EQ(client({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", viewer.url("/frame.jpg")}).out,
              "200");
    // Ending the client closes all its connections at once. The count must then fall back to 0,
    // which shows that a place is given back when its stream goes.
    streams.signal(SIGTERM);
    streams.wait(30s);
    EXPECT_TRUE(streamsCounted(viewer, 0)) << statusOf(viewer);
}

// A stream client that reads nothing and a client that sends its request one byte a second,
// while the head sends at the camera's rate: every frame is still saved, the first client is
// dropped once it has taken nothing for 10 s, the second once its request has not come whole
// within 5 s. Neither can be dropped sooner than that after it was started; how much later
// depends on the machine, so the bounds above are loose.
TEST(ServeLimits, StalledClientsAreDroppedWhileEveryFrameIsSaved) {
    ServedViewer viewer({"-s"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    // The first frame of a run is not saved, so it goes ahead of the counted ones.
    ASSERT_TRUE(viewer.send(sampleFrame(50000, 0), 100));
    // Taken before the client is even started, so the time measured can only be longer than the
    // real stall and the lower bound below holds on a slow machine too.
    const auto stalledStart = std::chrono::steady_clock::now();
    Child stalled(command({"python3", pythonClients(), "stall", viewer.url("/stream.mjpg")}));
    // The stream must be counted before anything waits for the count to reach 0; otherwise that
    // wait could succeed before the client had connected at all.
    ASSERT_TRUE(streamsCounted(viewer, 1)) << statusOf(viewer);
    Child trickle(
        command({"python3", pythonClients(), "trickle", "127.0.0.1", std::to_string(viewer.port())}));

    std::atomic<bool> done{false};
    // Frames sent so far, the unsaved first one included. It also equals the files expected at the
    // end, because the closing frame makes up for the first: if the loop ends after i = 300, sent
    // is 301; frames 0 to 300 and the closing one make 302, less the first is 301 files.
    std::atomic<int> sent{1};
    std::thread head([&] {
        // The cap ends the thread by itself after 3,000 rounds of at least 33 ms, about 99 s, even
        // if done were never set.
        for (int i = 1; !done && i < 3000; ++i) {
            viewer.sendNow(sampleFrame(50000, static_cast<unsigned>(i)), 100 + i % 50);
            sent = i + 1;
            std::this_thread::sleep_for(33ms);  // the camera's 30 frames a second
        }
    });
    // Both outcomes are kept in variables and checked only after the join: an ASSERT that left the
    // test here would destroy a thread still joinable, which ends the whole test program.
    bool trickleDropped = trickle.waitForOut(" s\n", 60s);
    bool stalledDropped = streamsCounted(viewer, 0, 60s);
    const auto stalledFor = std::chrono::steady_clock::now() - stalledStart;
    done = true;
    head.join();
    // This send waits for the viewer, unlike sendNow, so the frames queued before it have been
    // taken when the files are counted. Its distance of 1 lies outside the 100 to 149 of the
    // head's frames.
    ASSERT_TRUE(viewer.send(sampleFrame(50000, 9999), 1)) << "the viewer took every frame";
    EXPECT_TRUE(trickleDropped) << trickle.out() << trickle.err();
    // The slow request must end by being dropped; an answer to it would mean the server had waited
    // for it to come whole.
    EXPECT_EQ(trickle.out().find("answered"), std::string::npos) << trickle.out();
    // The client reports its time as " in N s". Four characters on, stod reads N and stops at the
    // space; without a report the 0 fails the lower bound instead of throwing.
    const std::size_t in = trickle.out().find(" in ");
    const double trickledFor = in == std::string::npos ? 0 : std::stod(trickle.out().substr(in + 4));
    EXPECT_GE(trickledFor, 4.0) << trickle.out();
    EXPECT_LE(trickledFor, 30.0) << trickle.out();
    EXPECT_TRUE(stalledDropped) << statusOf(viewer);
    EXPECT_GE(stalledFor, 9s) << "a stalled client is given 10 s";
    EXPECT_LE(stalledFor, 40s);
    // Both count: the stream's client that took nothing, and the one whose request never came whole.
    EXPECT_NE(statusOf(viewer).find("\"clients_dropped\":2}"), std::string::npos) << statusOf(viewer);
    // Compared exactly, so a lost frame and a file too many both fail.
    EXPECT_EQ(filesIn(viewer.folder()), static_cast<std::size_t>(sent.load()))
        << "every frame after the first";
    stalled.signal(SIGTERM);
    stalled.wait(30s);
}

// A stream client reading 4 KB a second, far slower than the head sends, is sent the newest
// frame each time it has taken a part: it stays connected, and the frames it was not ready for
// are counted in the status.
TEST(ServeLimits, FramesASlowReaderMissesAreCountedAsSkipped) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    ASSERT_TRUE(viewer.send(sampleFrame(8000, 0), 100));
    // With no stream client connected, a frame that nobody took is not a skipped one: the count
    // starts from 0.
    EXPECT_NE(statusOf(viewer).find("\"frames_skipped\":0,"), std::string::npos) << statusOf(viewer);
    Child slow(command({"python3", pythonClients(), "slow", viewer.url("/stream.mjpg")}));
    ASSERT_TRUE(streamsCounted(viewer, 1)) << statusOf(viewer) << slow.err();
    std::atomic<bool> done{false};
    // 8,000 bytes up to 50 times a second is some 400 KB a second against the 4 KB the client
    // reads. The socket buffers take the first frames, so skipping may begin only after a while.
    // The 3,000 rounds last at least 60 s, as long as the wait below.
    std::thread head([&] {
        for (int i = 1; !done && i < 3000; ++i) {
            viewer.sendNow(sampleFrame(8000, static_cast<unsigned>(i)), 100 + i % 50);
            std::this_thread::sleep_for(20ms);
        }
    });
    const auto skipped = [&] {
        const std::string status = statusOf(viewer);
        const std::size_t at = status.find("\"frames_skipped\":");
        // 17 is the length of "frames_skipped": with its quotes and colon; stol stops at the comma
        // after the number. A status without the field reads as 0, so the polling just goes on.
        return at == std::string::npos ? 0L : std::stol(status.substr(at + 17));
    };
    const bool counted = eventually([&] { return skipped() > 0; }, 60s, 200ms);
    done = true;
    head.join();
    EXPECT_TRUE(counted) << statusOf(viewer);
    // Skipping frames must not turn into dropping the client: its stream is still the one counted.
    EXPECT_NE(statusOf(viewer).find("\"clients\":1,"), std::string::npos)
        << "the slow client is still served";
    slow.signal(SIGTERM);
    slow.wait(30s);
}

// Two rounds against one viewer: first what curl can send, by method and path, then requests
// written out byte for byte that curl would not make. The viewer must still be streaming after all
// of them.
TEST(ServeLimits, BadRequestsGetAnErrorAndNoFile) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    ASSERT_TRUE(viewer.send(sampleFrame(3000, 1), 10));
    struct Case {
        const char* method;
        const char* path;
        const char* status;
    };
    // Known paths with a method other than GET or HEAD give 405. Paths that climb out of the root
    // give 404, whether their dots and slashes are plain or percent-encoded in either case.
    const Case cases[] = {
        {"POST", "/", "405"},
        {"PUT", "/stream.mjpg", "405"},
        {"DELETE", "/frame.jpg", "405"},
        {"OPTIONS", "/", "405"},
        {"PATCH", "/status", "405"},
        {"GET", "/../../etc/passwd", "404"},
        {"GET", "/%2e%2e/%2e%2e/etc/passwd", "404"},
        {"GET", "/..%2f..%2f..%2fetc%2fpasswd", "404"},
        {"GET", "/stream.mjpg/../../../etc/passwd", "404"},
        {"GET", "/etc/passwd", "404"},
        {"GET", "/index.html", "404"},
        {"HEAD", "/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "404"},
    };
    TempDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        fs::path body = out.path() / "body";
        // Without --path-as-is curl would resolve the "/../" itself and ask for /etc/passwd, and
        // the server would never see the climbing path.
        RunResult answer = client({"curl", "-s", "--path-as-is", "-X", c.method, "-o", body.string(), "-w",
                                   "%{http_code}", viewer.url(c.path)});
        EXPECT_EQ(answer.out, c.status);
        std::ifstream in(body);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The status alone would not show a file sent along with an error. "root:" begins the
        // superuser's line in /etc/passwd, so finding it means that the file leaked.
        EXPECT_EQ(text.find("root:"), std::string::npos) << text;
    }

    struct RawCase {
        const char* name;
        // A std::string that owns its bytes: the large requests are joined from temporaries, which
        // a const char* would outlive.
        std::string request;
        const char* status;  // how the answer's status line begins
    };
    // The two sizes either side of the 8 KiB limit pin it down: 9 << 10 is 9,216 bytes, over
    // 8,192, while 7 << 10 is 7,168 and stays under it with the request line and Host added.
    // "HTTP/1.1 4" accepts any 4xx status.
    const RawCase raws[] = {
        {"headers of 1 MiB",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n",
         "HTTP/1.1 4"},
        // The headers may hold 8 KiB.
        {"headers of 9 KiB",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(9 << 10, 'a') + "\r\n\r\n",
         "HTTP/1.1 4"},
        {"headers of 7 KiB",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(7 << 10, 'a') + "\r\n\r\n",
         "HTTP/1.1 200"},
        {"a request line of 1 MiB",
         "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 4"},
        {"a body with a GET", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 4"},
        // A method HTTP does not define is not recognised at all: 501, as HTTP asks.
        {"a method no one knows", "BREW /../../etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 501"},
    };
    for (const RawCase& raw : raws) {
        SCOPED_TRACE(raw.name);
        fs::path file = out.path() / "request";
        // The stream is a temporary, closed at the end of this statement, so the file is whole
        // before the client reads it.
        std::ofstream(file, std::ios::binary) << raw.request;
        RunResult answer = client(
            {"python3", pythonClients(), "raw", "127.0.0.1", std::to_string(viewer.port()), file.string()});
        EXPECT_TRUE(answer.out.starts_with(raw.status)) << answer.out;
        // The client must print this line itself, so an output that ends early fails as well.
        EXPECT_NE(answer.out.find("root: no\n"), std::string::npos) << answer.out;
    }
    EXPECT_NE(statusOf(viewer).find("\"link\":\"streaming\""), std::string::npos) << "still serving";
}

// Runs the same requests against a token the viewer makes and one read from a file. Only where the
// token comes from, and whether it is printed, may differ.
TEST(ServeLimits, OffLoopbackATokenIsNeeded) {
    TempDir secrets;
    fs::path tokenFile = secrets.path() / "token";
    // The newline is not part of the token: the requests below send the text without it and are
    // let in.
    std::ofstream(tokenFile) << "s3cret-token_0123\n";
    // Only the owner may read it, since the viewer refuses a token file that others can read.
    fs::permissions(tokenFile, fs::perms::owner_read | fs::perms::owner_write);
    struct Viewer {
        const char* name;
        std::vector<std::string> options;
    };
    const Viewer viewers[] = {
        {"a token made and printed", {}},
        {"a token from a file", {"--serve-token-file", tokenFile.string()}},
    };
    for (const Viewer& v : viewers) {
        SCOPED_TRACE(v.name);
        ServedViewer viewer(v.options, "0.0.0.0:0");
        ASSERT_TRUE(viewer.ready()) << viewer.output();
        std::string token = viewer.printedToken();
        if (v.options.empty()) {
            EXPECT_EQ(token.size(), 32u) << viewer.output();
            // The line names an address another machine can use, and the link in it works.
            std::string line = viewer.output().substr(viewer.output().find("Serving on "));
            line = line.substr(0, line.find('\n'));
            EXPECT_EQ(line.find("0.0.0.0"), std::string::npos) << line;
            // The link runs from after "Serving on " to the first space, or to the end of the line
            // if there is none. It is asked for as it stands, so it must carry the token itself to
            // get 200.
            std::string link = line.substr(std::string("Serving on ").size());
            link = link.substr(0, link.find(' '));
            EXPECT_EQ(client({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", link}).out, "200")
                << link;
        } else {
            EXPECT_EQ(token, "") << "a token from a file is never printed";
            // From here on both viewers are treated alike, whichever way the token came.
            token = "s3cret-token_0123";
        }
        // Counted over all the viewer's output, so a token repeated in a later message fails too.
        EXPECT_EQ(countOf(viewer.output(), token), v.options.empty() ? 1u : 0u) << "printed once, or never";
        ASSERT_TRUE(viewer.send(sampleFrame(3000, 2), 10));
        struct Case {
            const char* name;
            std::vector<std::string> args;
            const char* status;
        };
        // Built anew for each viewer, as the port and the token differ. The right token under
        // "Basic" is still refused: the scheme counts, not just the value.
        const Case cases[] = {
            {"no token", {viewer.url("/status")}, "401"},
            {"no token for the stream", {viewer.url("/stream.mjpg")}, "401"},
            {"a wrong bearer", {"-H", "Authorization: Bearer nope", viewer.url("/frame.jpg")}, "401"},
            {"a wrong query", {viewer.url("/?token=nope")}, "401"},
            {"a right token of another kind",
             {"-H", "Authorization: Basic " + token, viewer.url("/")},
             "401"},
            {"the bearer", {"-H", "Authorization: Bearer " + token, viewer.url("/frame.jpg")}, "200"},
            {"the query", {viewer.url("/?token=" + token)}, "200"},
            {"the query on the status", {viewer.url("/status?token=" + token)}, "200"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            EXPECT_EQ(client(args).out, c.status);
        }
    }
}

TEST(ServeLimits, SigtermWithClientsConnectedEndsWithStatusZero) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    ASSERT_TRUE(viewer.send(sampleFrame(3000, 1), 10));
    Child streams(command({"python3", pythonClients(), "hold", viewer.url("/stream.mjpg"), "3"}));
    Child events(command({"curl", "-sN", viewer.url("/events")}));
    ASSERT_TRUE(streams.waitForOut("open 3\n", 30s)) << streams.err();
    // Three streams and the one /events connection make four. Waiting for them ensures that the
    // signal finds every client connected.
    ASSERT_TRUE(streamsCounted(viewer, 4)) << statusOf(viewer);
    std::atomic<bool> done{false};
    std::thread head([&] {
        // The distance is the frame's own number, so the wait below for " Distance: 20  mm" means
        // that frames have been flowing to the connected clients for a while.
        for (int i = 0; !done && i < 3000; ++i) {
            viewer.sendNow(sampleFrame(3000, static_cast<unsigned>(i)), i);
            std::this_thread::sleep_for(10ms);
        }
    });
    ASSERT_TRUE(viewer.process().waitForOut(" Distance: 20  mm\n", 30s));
    // The head stops first: once the viewer has ended, nothing would take its writes.
    done = true;
    head.join();
    viewer.process().signal(SIGTERM);
    int status = viewer.process().wait(30s);
    EXPECT_EQ(status, 0) << viewer.output();
    // curl exits with an error when a body is cut short of its announced end, so 0 asks for more
    // than a closed connection.
    EXPECT_EQ(events.wait(30s), 0) << "curl sees the stream end";
    streams.signal(SIGTERM);
    streams.wait(30s);
}

TEST(ServeOptions, RefusedValuesEndAtOnce) {
    // Gives the viewer a device that exists, so that the option is the only thing that can end it.
    Pty head;
    TempDir files;
    std::string fifo = (files.path() / "fifo").string();
    // Mode 0600 keeps the FIFO from being refused for its permissions; what is tested is that it
    // is not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = files.path().string();
    std::string shortToken = (files.path() / "short").string();
    std::ofstream(shortToken) << "x\n";
    fs::permissions(shortToken, fs::perms::owner_read | fs::perms::owner_write);
    std::string sharedToken = (files.path() / "shared").string();
    std::ofstream(sharedToken) << "s3cret-token_0123\n";
    // Sets exactly 0644 whatever the umask, the mode quoted in the expected message. The token
    // itself is long enough, so only the permissions are at fault.
    fs::permissions(sharedToken, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {{"--serve", "70000"}, "option '--serve' needs a port from 0 to 65535"},
        {{"--serve", "web"}, "option '--serve' needs a port from 0 to 65535"},
        {{"--serve", "::1:80"}, "option '--serve' needs an IPv6 address in brackets"},
        {{"--serve", "0", "--serve-token-file", "/nonexistent/token"},
         "Failed to read token file /nonexistent/token: No such file or directory"},
        {{"--serve", "192.0.2.1:0"}, "Failed to listen on 192.0.2.1:0: Cannot assign requested address"},
        {{"--serve", "nosuch.invalid:8080"}, "Failed to listen on nosuch.invalid:8080: "},
        // A FIFO would hold the start up for good, deaf to Ctrl-C.
        {{"--serve", "0", "--serve-token-file", fifo},
         "Failed to read token file " + fifo + ": not a regular file"},
        {{"--serve", "0", "--serve-token-file", folder},
         "Failed to read token file " + folder + ": Is a directory"},
        {{"--serve", "0", "--serve-token-file", shortToken},
         "Failed to read token file " + shortToken +
             ": its first line is shorter than 16 characters, too easily guessed"},
        {{"--serve", "0", "--serve-token-file", sharedToken},
         "Failed to read token file " + sharedToken +
             ": others may read it (mode 0644); only its owner may: chmod 600 " + sharedToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {MAIN_BINARY, "-p", head.slavePath()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Child viewer(args, {}, withoutDisplay);
        // The bound also catches a viewer that starts serving or hangs on its token file instead
        // of ending.
        EXPECT_EQ(viewer.wait(30s), 1);
        EXPECT_NE(viewer.err().find(c.message), std::string::npos) << viewer.err();
        // A failure must be the only line on stderr and start with the message. For a bad option
        // value the message need only appear somewhere.
        if (c.message.starts_with("Failed")) {
            EXPECT_TRUE(viewer.err().starts_with(c.message)) << viewer.err();
            EXPECT_EQ(countOf(viewer.err(), "\n"), 1u) << "one line: " << viewer.err();
            // ": Success" is what the C library gives for an errno of 0, so it would mean that the
            // reason was read after being lost.
            EXPECT_EQ(viewer.err().find(": Success"), std::string::npos) << viewer.err();
        }
    }
}
