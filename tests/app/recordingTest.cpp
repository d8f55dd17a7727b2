// What the viewer keeps of a run, run as a user runs it: saved frames that never replace
// anything, the output folder, the CSV file of every frame and the summary.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Child.h"
#include "HeadlessViewer.h"
#include "Pty.h"
#include "TempDir.h"
#include "TmpfsMount.h"
#include "expected.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
using Viewer = HeadlessViewer;

const std::string header = "time,seconds,frame,distance_mm,distance_fresh,file,image";

// True when `text` has the shape of `pattern`, in which 'd' stands for any digit.
bool shaped(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i])
            return false;
    }
    return true;
}
}  // namespace

TEST(Recording, AnEarlierRunsFilesAreKeptAndTheNewOnesNumberedAfterThem) {
    TempDir cwd;
    std::vector<Bytes> frames;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Viewer viewer({"-s"}, cwd.path());
        // The same distances in both runs: once they made the same names.
        for (int i = 0; i < 3; ++i) {
            Bytes frame = sampleFrame(900 + 10 * i, 10 * run + i);
            ASSERT_TRUE(viewer.send(frame, 401 + i)) << viewer.child().out() << viewer.child().err();
            if (i > 0) frames.push_back(frame);
        }
        // A stop right after the distance line would end the run before the frame is saved.
        ASSERT_TRUE(eventually([&] { return fileNamesIn(cwd.path()).size() == 2u * (run + 1); }));
        EXPECT_EQ(viewer.stop(), 0);
        EXPECT_EQ(viewer.child().err(),
                  "No window: running without a display; frames are still received, Ctrl-C "
                  "ends the viewer\n");
    }
    EXPECT_EQ(fileNamesIn(cwd.path()),
              (std::vector<std::string>{"0_402_mm.jpg", "1_403_mm.jpg", "2_402_mm.jpg", "3_403_mm.jpg"}));
    const char* names[] = {"0_402_mm.jpg", "1_403_mm.jpg", "2_402_mm.jpg", "3_403_mm.jpg"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(contentOf(cwd.path() / names[i]), frames[i]) << names[i];
    }
}

TEST(Recording, TheOutputFolderIsCreatedAndSavedInto) {
    TempDir cwd;
    Viewer viewer({"-s", "--output-dir", "run/today"}, cwd.path());
    Bytes frame = sampleFrame(1200, 3);
    ASSERT_TRUE(viewer.send(sampleFrame(800, 2), 250));
    ASSERT_TRUE(viewer.send(frame, 251)) << viewer.child().err();
    ASSERT_TRUE(
        eventually([&] { return contentOf(cwd.path() / "run" / "today" / "0_251_mm.jpg") == frame; }));
    EXPECT_EQ(viewer.stop(), 0);
    EXPECT_EQ(fileNamesIn(cwd.path()), std::vector<std::string>{"run"});
    EXPECT_EQ(fileNamesIn(cwd.path() / "run" / "today"), std::vector<std::string>{"0_251_mm.jpg"});
    EXPECT_EQ(contentOf(cwd.path() / "run" / "today" / "0_251_mm.jpg"), frame);
}

TEST(Recording, AFolderOrCsvThatCannotBeUsedEndsTheStartUp) {
    TempDir cwd;
    std::ofstream(cwd.path() / "file") << "x";
    fs::create_directory(cwd.path() / "folder");
    TmpfsMount readOnly("size=64k");
    bool mounted = readOnly.mounted() && readOnly.remountReadOnly();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string err;
    };
    std::vector<Case> cases = {
        {"a folder under a file",
         {"-s", "--output-dir=file/sub"},
         "Failed to create output folder file/sub: Not a directory\n"},
        {"a file for the folder",
         {"-s", "--output-dir", "file"},
         "Failed to create output folder file: Not a directory\n"},
        {"a CSV in a missing folder",
         {"--csv", "missing/run.csv"},
         "Failed to open CSV file missing/run.csv: No such file or directory\n"},
        {"a folder for the CSV", {"--csv=folder"}, "Failed to open CSV file folder: Is a directory\n"},
    };
    if (mounted) {
        std::string path = readOnly.path().string();
        cases.push_back({"a read-only folder",
                         {"-s", "--output-dir", path},
                         "Output folder " + path + " cannot be written: Read-only file system\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult viewer = runWithoutHead(c.options, cwd.path());
        EXPECT_EQ(viewer.status, 1);
        EXPECT_EQ(viewer.err, c.err) << "nothing is opened";
        EXPECT_TRUE(viewer.out.starts_with("Serial port: /dev/null/no-head\n")) << viewer.out;
    }
    EXPECT_EQ(fileNamesIn(cwd.path()), (std::vector<std::string>{"file", "folder"}));
    if (!mounted) GTEST_SKIP() << "the read-only case needs a tmpfs: " << readOnly.reason();
}

// Saving fails frame after frame: every frame is still shown and dumped, and the failure is
// told once, with its count at the end.
TEST(Recording, AFolderThatCannotBeWrittenStillShowsAndDumpsEveryFrame) {
    struct Case {
        const char* name;
        std::string reason;
    };
    const Case cases[] = {
        {"the output folder removed while the viewer runs", "No such file or directory"},
        {"a read-only working directory", "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TmpfsMount readOnly("size=64k");
        std::vector<std::string> options = {"-s", "-r"};
        fs::path cwd = dir.path();
        if (c.reason == "Read-only file system") {
            if (!readOnly.mounted() || !readOnly.remountReadOnly()) {
                std::cout << "skipped: " << c.name << ": " << readOnly.reason() << std::endl;
                continue;
            }
            cwd = readOnly.path();
        } else {
            options.insert(options.end(), {"--output-dir", "out"});
        }
        Viewer viewer(options, cwd, true);
        fs::remove_all(dir.path() / "out");
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(viewer.send(sampleFrame(700 + i, i), 300 + i))
                << viewer.child().out() << viewer.child().err();
        }
        EXPECT_EQ(viewer.stop(), 0);
        EXPECT_TRUE(
            viewer.child().err().ends_with("Failed to create file 0.jpg\nSaving frames fails: " + c.reason +
                                           "; every frame is still shown, and each one is tried again\n"
                                           "Saving failed to the end: 3 frames were not saved\n"))
            << viewer.child().err();
    }
}

// The CSV is read while the viewer still runs: every frame has its row at once.
TEST(Recording, TheCsvHasARowForEveryFrameAsItComes) {
    TempDir cwd;
    fs::path csv = cwd.path() / "run.csv";
    Viewer viewer({"-s", "--csv", "run.csv", "--summary"}, cwd.path());
    ASSERT_TRUE(viewer.send(sampleFrame(800, 1), 250));
    ASSERT_TRUE(viewer.send(sampleFrame(800, 2), 260));
    // No record behind this frame: the distance of the one before is held.
    ASSERT_TRUE(viewer.send(sampleFrame(800, 3), 260, Bytes(80, 0x00)));
    ASSERT_TRUE(viewer.send(sampleFrame(800, 4), 0));

    // The image column is the saved file's N, one less than the frame's number here.
    const std::string expected[] = {",0,250,1,,", ",1,260,1,0_260_mm.jpg,0", ",2,260,0,1_260_mm.jpg,1",
                                    ",3,0,1,2_0_mm.jpg,2"};
    // The row follows the distance line as soon as the frame is published.
    ASSERT_TRUE(eventually([&] { return linesOf(csv).size() == 5u; })) << textOf(csv);
    std::vector<std::string> lines = linesOf(csv);
    EXPECT_EQ(lines[0], header);
    double lastSeconds = -1;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        // time, seconds, then the rest: 2026-12-22T09:15:39.614Z,0.081,0,250,1,
        std::size_t secondsEnd = lines[i + 1].find(',', 25);
        ASSERT_NE(secondsEnd, std::string::npos);
        EXPECT_TRUE(shaped(lines[i + 1].substr(0, 25), "dddd-dd-ddTdd:dd:dd.dddZ,"));
        std::string seconds = lines[i + 1].substr(25, secondsEnd - 25);
        EXPECT_TRUE(seconds.size() >= 5 && shaped(seconds.substr(seconds.size() - 4), ".ddd")) << seconds;
        EXPECT_EQ(lines[i + 1].substr(secondsEnd), expected[i]);
        EXPECT_GE(std::stod(seconds), lastSeconds);
        lastSeconds = std::stod(seconds);
    }
    EXPECT_EQ(fileNamesIn(cwd.path()),
              (std::vector<std::string>{"0_260_mm.jpg", "1_260_mm.jpg", "2_0_mm.jpg", "run.csv"}));

    EXPECT_EQ(viewer.stop(), 0);
    EXPECT_TRUE(viewer.child().err().ends_with(
        "Summary: 4 frames received, 3 saved, 0 dropped\n"
        "Summary: distance min 0 mm, max 260 mm, mean 170.0 mm over 3 frames\n"))
        << viewer.child().err();

    // A second run adds its rows to the same file, under the same header.
    Viewer again({"--csv=run.csv"}, cwd.path());
    ASSERT_TRUE(again.send(sampleFrame(800, 5), 270));
    ASSERT_TRUE(eventually([&] { return linesOf(csv).size() == 6u; })) << textOf(csv);
    EXPECT_EQ(again.stop(), 0);
    lines = linesOf(csv);
    EXPECT_EQ(lines[0], header);
    EXPECT_TRUE(lines[5].ends_with(",0,270,1,,")) << lines[5];
    EXPECT_EQ(again.child().err().find("Summary"), std::string::npos)
        << "the summary is asked for on its own";
}

// A file an earlier viewer began, without the image column, gets rows of its own columns.
TEST(Recording, ACsvBegunWithoutTheImageColumnKeepsItsColumns) {
    TempDir cwd;
    const fs::path csv = cwd.path() / "run.csv";
    const std::string oldHeader = "time,seconds,frame,distance_mm,distance_fresh,file";
    const std::string oldRow = "2026-12-22T09:15:39.614Z,0.081,1,250,1,0_250_mm.jpg";
    std::ofstream(csv) << oldHeader << "\n" << oldRow << "\n";
    Viewer viewer({"-s", "--csv", "run.csv"}, cwd.path());
    ASSERT_TRUE(viewer.send(sampleFrame(800, 1), 250));
    ASSERT_TRUE(viewer.send(sampleFrame(800, 2), 260));
    ASSERT_TRUE(eventually([&] { return linesOf(csv).size() == 4u; })) << textOf(csv);
    EXPECT_EQ(viewer.stop(), 0);
    const std::vector<std::string> lines = linesOf(csv);
    EXPECT_EQ(lines[0], oldHeader);
    EXPECT_EQ(lines[1], oldRow);
    EXPECT_TRUE(lines[2].ends_with(",0,250,1,")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with(",1,260,1,0_260_mm.jpg")) << lines[3];
}

// A full disk under the CSV: told once, and the viewer goes on with a file of whole rows.
TEST(Recording, ACsvOnAFullFilesystemIsReportedOnceAndTheViewerGoesOn) {
    TmpfsMount full("size=4k");
    if (!full.mounted()) GTEST_SKIP() << full.reason();
    fs::path csv = full.path() / "run.csv";
    Viewer viewer({"--csv", csv.string()}, full.path());
    const std::string failed = "Failed to write CSV file " + csv.string() +
                               ": No space left on device; no more rows are written to it\n";
    int sent = 0;
    // About 45 bytes a row: a page of 4096 bytes is full after some 90 frames. The rows are
    // written by a thread of their own, so the failure is told a moment after its frame.
    while (!viewer.child().waitForErr(failed, 1ms) && sent < 1000) {
        ASSERT_TRUE(viewer.send(sampleFrame(300, sent), sent % 1000)) << viewer.child().err();
        ++sent;
    }
    ASSERT_TRUE(viewer.child().waitForErr(failed, 60s)) << viewer.child().err();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(viewer.send(sampleFrame(300, i), 7)) << "the viewer goes on";
    }
    EXPECT_EQ(viewer.stop(), 0);
    EXPECT_EQ(countOf(viewer.child().err(), "Failed to write CSV file"), 1u) << viewer.child().err();

    std::string text = textOf(csv);
    ASSERT_TRUE(text.ends_with("\n")) << "the file ends with a whole row";
    std::vector<std::string> lines = linesOf(csv);
    EXPECT_EQ(lines[0], header);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].ends_with("," + std::to_string(i - 1) + "," + std::to_string(i - 1) + ",1,,"))
            << lines[i];
    }
    EXPECT_GT(lines.size(), 50u) << "the rows up to the failing one";
}
