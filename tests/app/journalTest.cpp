// Standard error into the journal, as systemd connects it: when JOURNAL_STREAM names the stream
// that standard error is, every line carries its priority, errors as errors.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>

#include "Child.h"
#include "TempDir.h"
#include "expected.h"
#include "os/journalStream.h"

using namespace std::chrono_literals;

// Checks the priority marks that journald reads at the start of a line, first in the functions
// that choose and insert them, then in a running viewer. The numbers are the syslog levels: 3 is
// an error, 4 a warning and 6 information. The first test calls the functions directly with sample
// messages. The second starts the viewer through a shell that sets JOURNAL_STREAM, and looks at
// what arrives on standard error.
TEST(Journal, EachLineHasThePriorityOfWhatItTells) {
    struct Case {
        const char* line;
        int priority;
    };
    // Similar subjects get different levels: failing to save is an error, while saving again is
    // information. A device that cannot be opened is an error, but one held by another program is
    // only a warning.
    const Case cases[] = {
        {"Failed to open CDC device file", 3},
        {"Cannot open /dev/ttyACM0: No such file or directory; waiting for the head to be plugged in", 3},
        {"Lost CDC device (end of file), reopening /dev/ttyACM0", 3},
        {"Error in read", 3},
        {"Saving frames fails: No space left on device; every frame is still shown", 3},
        {"Dropped frame: no end marker within 4194304 bytes", 4},
        {"No distance behind frame 3 within 1 s; frames keep the last distance", 4},
        {"No window: running without a display; frames are still received, Ctrl-C ends the viewer", 4},
        {"Standard output is not keeping up: its lines are dropped until it does", 4},
        {"/dev/ttyACM0 is in use by another program; waiting until it lets go", 4},
        {"Summary: 3 frames received, 2 saved, 0 dropped", 6},
        {"Distances again from frame 9", 6},
        {"Saving works again: frame 12", 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journalPriority(c.line), c.priority) << c.line;
    }
    // Each line of a longer text gets its own mark, chosen from that line alone: 3 for the first,
    // 6 for the second.
    EXPECT_EQ(withJournalPriorities("Error in read\nSummary: x\n"), "<3>Error in read\n<6>Summary: x\n");
}

// Marks are right only if standard error itself is the journal's stream, so the variable being set
// is not enough. Its value is a device and an inode number, which the viewer has to match against
// its own standard error.
TEST(Journal, OnlyStandardErrorNamedByJournalStreamIsMarked) {
    struct Case {
        const char* name;
        const char* stream;  // the descriptor whose device and inode JOURNAL_STREAM names
        bool marked;
    };
    const Case cases[] = {{"standard error is the journal", "2", true},
                          {"the journal is another stream", "1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The shell names its own stream, which the viewer it becomes inherits.
        std::string script = std::string("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/") + c.stream +
                             ") exec \"$0\" \"$@\"";
        // After -c the shell takes the next argument as $0, here the viewer's path, and the rest
        // as "$@". Because of exec the viewer keeps the shell's process and descriptors, so the
        // signal reaches it and the inode still fits. The device is a name in a new folder, so
        // opening it is sure to fail, and --summary adds a line of level 6.
        Child viewer(
            {"/bin/sh", "-c", script, MAIN_BINARY, "-p", (dir.path() / "missing").string(), "--summary"}, {},
            withoutDisplay);
        // Stopping only after a failed open ensures that messages of levels 3 and 4 are there
        // before the summary at the end.
        ASSERT_TRUE(viewer.waitForErr("Failed to open CDC device file\n", 20s)) << viewer.err();
        viewer.signal(SIGTERM);
        ASSERT_EQ(viewer.wait(20s), 0) << viewer.err();
        const std::string& err = viewer.err();
        // Empty when no marks are expected, so the same checks serve both cases.
        const std::string mark3 = c.marked ? "<3>" : "";
        const std::string mark4 = c.marked ? "<4>" : "";
        const std::string mark6 = c.marked ? "<6>" : "";
        // The newline in front proves that the mark stands at the very start of the line, or that
        // nothing stands before the text when unmarked.
        EXPECT_NE(err.find("\n" + mark3 + "Failed to open CDC device file\n"), std::string::npos) << err;
        EXPECT_NE(err.find(mark3 + "Cannot open "), std::string::npos) << err;
        EXPECT_TRUE(err.starts_with(mark4 + "No window")) << err;
        EXPECT_NE(err.find("\n" + mark6 + "Summary: "), std::string::npos) << err;
        std::istringstream lines(err);
        // Covers the lines not named above as well: one unmarked line in the first case, or one
        // marked line in the second, is a failure.
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.starts_with("<"), c.marked) << line;
        }
    }
}
