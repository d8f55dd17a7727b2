// The built headsim run as a user runs it: its command line, and the exact stream a viewer
// reads from the line it prints.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Child.h"
#include "TempDir.h"
#include "frames/testFrames.h"
#include "lineReader.h"
#include "testStream.h"
#include "version.h"

using namespace std::chrono_literals;

namespace {
// The streaming tests go through readWholeSession, which starts the program, takes the device path
// from its first output line, reads that device until the head hangs up and only then collects the
// exit status. They compare the status, both outputs and the received bytes with values built from
// the same frame and trailer helpers. The tests in which the program has to end by itself, with
// nobody reading, use run() and compare its whole result. Files, folders and links live in a
// TempDir of each test's own.
const std::string headsim = HEADSIM_BINARY;
// Compared word for word with standard error, so a new option or a changed order in the program's
// usage has to be repeated here. The literals join into one line with a single newline at its end.
const std::string usage =
    "Usage: headsim [--link PATH | --device PATH] [--frames DIR | --capture FILE | --replay FILE.mkv]"
    " [--fps N]"
    " [--distance MM | --ramp FROM:TO:STEP] [--records N] [--trailer-delay MS] [--chunk BYTES] [--count N]"
    " [--linger SECONDS]\n";

// Child and run take the program and its arguments as one list, program first. The list is passed
// by value, so a caller's own arguments stay as they were.
std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), headsim);
    return args;
}

// The stream is closed on return, so the bytes are in the file before a head is started on it. A
// file already there is overwritten.
void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Session {
    int status;
    std::string out;
    std::string err;
    Bytes received;
};

// Starts headsim, reads everything from the line it prints until it hangs up, and waits for
// its end.
Session readWholeSession(const std::vector<std::string>& args) {
    Child head(withProgram(args));
    EXPECT_TRUE(head.waitForOut("\n", 60s)) << head.err();
    std::string path = streamingPath(head.out());
    // With no path there is nothing to open, so the caller gets the status and messages with no
    // bytes. A braced list is evaluated left to right: the wait comes before the outputs are
    // taken.
    if (path.empty()) return {head.wait(30s), head.out(), head.err(), {}};
    LineReader reader(path);
    Bytes received = reader.readToHangUp(20s);
    // A read that ran out of time also returns what it has; this tells a finished stream from one
    // cut off after 20 seconds.
    EXPECT_TRUE(reader.hungUp());
    // Waited for ahead of the return, so that the outputs copied below include what the head
    // printed last.
    int status = head.wait(30s);
    return {status, head.out(), head.err(), received};
}
}  // namespace

// Covers the order of the frames, the distance in each trailer, the sizes of the writes and the
// closing count.
TEST(headsimRun, StreamsFramesEachFollowedByItsTrailer) {
    TempDir folder;
    Bytes a = sampleFrame(700, 11), b = sampleFrame(1500, 12);
    writeFile(folder.path() / "01.jpg", a);
    writeFile(folder.path() / "02.jpeg", b);
    const std::string dir = folder.path().string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Bytes expected;
        std::string sent;
    };
    // With the ramp 100:120:10 the distance goes 100, 110, 120 and starts again at 100, while the
    // folder's two files take turns: five frames give a 100, b 110, a 120, b 100, a 110. The
    // one-byte case also takes the highest distance, 65535, and 16 records in place of the default
    // 20.
    const Case cases[] = {
        {"built-in frames, defaults but the count",
         {"--count", "4", "--linger", "0.1"},
         concat({t1, trailer(250), t2, trailer(250), t1, trailer(250), t2, trailer(250)}),
         "headsim: sent 4 frames\n"},
        {"a folder of two JPEGs with a ramp",
         {"--frames", dir, "--ramp", "100:120:10", "--count", "5", "--fps", "0", "--linger", "0"},
         concat({a, trailer(100), b, trailer(110), a, trailer(120), b, trailer(100), a, trailer(110)}),
         "headsim: sent 5 frames\n"},
        {"one byte per write, few records",
         {"--count", "2", "--chunk", "1", "--records", "16", "--distance", "65535", "--fps", "0"},
         concat({t1, trailer(65535, 16), t2, trailer(65535, 16)}),
         "headsim: sent 2 frames\n"},
        {"large writes, more frames than the line holds",
         {"--count", "40", "--chunk", "65536", "--fps", "0", "--linger", "0"},
         [&] {
             // Twenty rounds of the two built-in frames make the 40 of --count, all at the default
             // distance.
             Bytes all;
             for (int i = 0; i < 20; ++i) all = concat({all, t1, trailer(250), t2, trailer(250)});
             return all;
         }(),
         "headsim: sent 40 frames\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = readWholeSession(c.args);
        EXPECT_EQ(session.status, 0) << session.err;
        EXPECT_EQ(session.err, "");
        // The size is compared by itself so that a failure shows how many bytes came; the
        // comparison of the bytes says only true or false.
        EXPECT_EQ(session.received.size(), c.expected.size());
        EXPECT_TRUE(session.received == c.expected);
        const std::string& out = session.out;
        // Only the end is compared, since the output begins with a device path that differs from
        // run to run. The min keeps substr within bounds: if the output is shorter than the
        // expected text, the whole of it is compared and the check fails instead of throwing.
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.sent.size())), c.sent);
    }
}

TEST(headsimRun, CaptureIsReplayedOnceByteForByte) {
    TempDir dir;
    // Half a frame, a frame without its trailer, noise and a cut-off record: nothing is
    // repaired, nothing added.
    Bytes cut = sampleFrame(900, 5);
    Bytes capture = concat({Bytes(cut.begin() + 450, cut.end()), sampleFrame(5000, 6), Bytes(3000, 0xFF),
                            trailer(321, 7), Bytes{0xFF, 0x69, 0x01}});
    writeFile(dir.path() / "capture.bin", capture);
    // The capture has 450 + 5000 + 3000 + 28 + 3 = 8481 bytes, a multiple of neither chunk size,
    // so the last write is a short one: 33 bytes with 64, 481 with 1000.
    for (const char* chunk : {"64", "1000"}) {
        SCOPED_TRACE(chunk);
        Session session = readWholeSession(
            {"--capture", (dir.path() / "capture.bin").string(), "--chunk", chunk, "--linger", "0.1"});
        EXPECT_EQ(session.status, 0) << session.err;
        EXPECT_TRUE(session.received == capture) << session.received.size() << " of " << capture.size();
        EXPECT_NE(session.out.find("headsim: replayed " + std::to_string(capture.size()) + " bytes\n"),
                  std::string::npos);
    }
}

TEST(headsimRun, BadCommandLinesEndWithTheProblemAndTheUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    // One case for each kind of problem: a malformed value, an unknown option, a missing value and
    // two options that exclude each other.
    const Case cases[] = {
        {{"--fps", "fast"}, "--fps 'fast': expected a whole number from 0 to 1000"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--count"}, "--count needs a value"},
        {{"--link", "a", "--device", "b"}, "--link and --device cannot go together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        RunResult result = run(withProgram(c.args));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "headsim: " + c.problem + "\n" + usage);
    }
}

// Standard output has to stay empty: a path printed there would send a viewer to a line that never
// streams.
TEST(headsimRun, MissingSourcesOrLinesFailBeforeStreaming) {
    TempDir empty;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--frames", empty.path().string()},
         "headsim: read folder " + empty.path().string() + ": no *.jpg or *.jpeg files\n"},
        {{"--capture", "/nonexistent/capture.bin"},
         "headsim: open /nonexistent/capture.bin: No such file or directory\n"},
        {{"--device", "/nonexistent/ttyACM0"},
         "headsim: open /nonexistent/ttyACM0: No such file or directory\n"},
        {{"--link", "/nonexistent/dir/head"},
         "headsim: symlink /nonexistent/dir/head.headsim-PID: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        RunResult result = run(withProgram(c.args));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        std::string err = result.err;
        std::size_t pid = err.find(".headsim-");
        // The process number differs in each run, so what stands between ".headsim-" (9
        // characters) and the next colon becomes PID: "head.headsim-4711: No such" turns into
        // "head.headsim-PID: No such". Messages without that text stay as they are.
        if (pid != std::string::npos) err.replace(pid + 9, err.find(':', pid) - pid - 9, "PID");
        EXPECT_EQ(err, c.err);
    }
}

TEST(headsimRun, TheLinkNeverReplacesAFileThatIsNoLink) {
    TempDir dir;
    std::filesystem::path precious = dir.path() / "notes";
    writeFile(precious, Bytes{'k', 'e', 'e', 'p'});
    RunResult result = run(withProgram({"--link", precious.string()}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "headsim: link " + precious.string() + ": exists and is not a symlink\n");
    EXPECT_EQ(std::filesystem::file_size(precious), 4u);
    // file_size follows links, so that the path itself is still a plain file needs this check of
    // its own.
    EXPECT_FALSE(std::filesystem::is_symlink(precious));
}

TEST(headsimRun, HelpGoesToStandardOutput) {
    RunResult result = run(withProgram({"--help"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Help names the program by the path it was started with, whereas the usage printed after a
    // problem says plain "headsim".
    EXPECT_TRUE(result.out.starts_with("Usage: " + headsim + " [OPTION]...\n")) << result.out;
    EXPECT_NE(result.out.find("so 2 records (8 bytes)"), std::string::npos);
}

TEST(headsimRun, VersionNamesTheInstalledProgramWhateverFollows) {
    // In the second list a valid option stands ahead of --version and an unknown one behind it;
    // neither may change the outcome. The first list spells out its type because the loop cannot
    // deduce one from bare braces.
    for (const auto& args : {std::vector<std::string>{"--version"}, {"--fps", "3", "--version", "--bogus"}}) {
        SCOPED_TRACE(args.back());
        RunResult result = run(withProgram(args));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, std::string("profilometer-headsim ") + projectVersion + "\n");
    }
}
