// A saved frame is whole or absent, whatever ends the viewer in the middle of saving it: a
// SIGKILL, or the X server going away under its window (after which the line is given back).
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "Child.h"
#include "Pty.h"
#include "SdlFixture.h"
#include "TempDir.h"
#include "expected.h"
#include "records/imageName.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// As big as a frame may be, so that writing one takes long enough to be caught at it.
const Bytes bigFrame = sampleFrame((4u << 20) - 1024, 23);

// The viewer has a file in `folder` open: it is saving a frame there right now.
bool savingInto(pid_t viewer, const fs::path& folder) {
    std::error_code error;
    const std::string inside = folder.string() + "/";
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(viewer) + "/fd", error)) {
        char target[PATH_MAX];
        ssize_t length = ::readlink(entry.path().c_str(), target, sizeof target - 1);
        if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)).starts_with(inside)) {
            return true;
        }
    }
    return false;
}

// Every thread of the process has taken a SIGSTOP (or is gone).
bool allStopped(pid_t pid) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        std::size_t name = stat.rfind(") ");
        if (name == std::string::npos) continue;
        char state = stat[name + 2];
        if (state != 'T' && state != 't' && state != 'Z' && state != 'X') return false;
    }
    return true;
}

// Stops the viewer and looks at it while nothing in it can move: when it is saving a frame into
// `folder`, it is left stopped in the middle of that save and true comes back; otherwise it
// goes on.
bool stoppedWhileSaving(pid_t viewer, const fs::path& folder) {
    ::kill(viewer, SIGSTOP);
    if (eventually([&] { return allStopped(viewer); }, 10s, 0ms) && savingInto(viewer, folder)) return true;
    ::kill(viewer, SIGCONT);
    return false;
}

// Every frame saved under a frame's name is the whole frame sent; nothing else is there but a
// staging file of the fallback, which no frame's name can be.
void expectOnlyWholeFrames(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (imageNumberOf(name)) {
            EXPECT_TRUE(contentOf(entry.path()) == bigFrame) << name << " is not the whole frame";
        } else {
            EXPECT_TRUE(name.starts_with(".saving-")) << name;
        }
    }
}

struct Ending {
    const char* name;
    bool window;  // the viewer runs in a window on an Xvfb, which is what is killed
};
const Ending endings[] = {{"SIGKILL of the viewer", false}, {"the X server killed", true}};
}  // namespace

TEST(WholeFiles, AFrameBeingSavedIsNeverLeftCutShortUnderItsName) {
    for (const Ending& ending : endings) {
        if (ending.window && !XvfbServer::installed()) {
            std::cout << "skipped: " << ending.name << ": no Xvfb" << std::endl;
            continue;
        }
        // Rounds go on until three have caught the viewer in a save, or ten have been run.
        int caughtRounds = 0;
        for (int round = 0; round < 10 && caughtRounds < 3; ++round) {
            SCOPED_TRACE(std::string(ending.name) + ", round " + std::to_string(round));
            TempDir dir;
            std::unique_ptr<XvfbServer> xvfb;
            if (ending.window) xvfb = std::make_unique<XvfbServer>();
            Pty head;
            // A line as a shell leaves it, which the viewer makes raw while it runs.
            termios before{};
            ASSERT_EQ(tcgetattr(head.master(), &before), 0);
            before.c_lflag |= ICANON | ECHO | ISIG;
            ASSERT_EQ(tcsetattr(head.master(), TCSANOW, &before), 0);
            ASSERT_EQ(tcgetattr(head.master(), &before), 0);
            Child viewer(
                {MAIN_BINARY, "-p", head.slavePath(), "-s"}, dir.path(),
                ending.window ? Child::Environment{{"SDL_VIDEODRIVER", std::nullopt}} : withoutDisplay);
            ASSERT_TRUE(eventually(
                [&] {
                    termios now{};
                    return tcgetattr(head.master(), &now) == 0 && (now.c_lflag & ICANON) == 0;
                },
                10s))
                << "the viewer makes the line raw before the head sends";

            // The first frame is only shown; each one after it is saved once its trailer is in.
            // A killed viewer is caught in a save when it was seen with the file open and the
            // frame's name never came; an X server, when the viewer was stopped in the save
            // while the server went. A save that was over before it was seen lets the next
            // frame try again.
            bool caught = false;
            bool ended = false;
            for (int frame = 0; frame < 20 && !ended; ++frame) {
                head.write(concat({bigFrame, trailer(250)}), 65536);
                if (frame == 0) continue;
                const fs::path saved = dir.path() / (std::to_string(frame - 1) + "_250_mm.jpg");
                bool saving = false;
                ASSERT_TRUE(eventually(
                    [&] {
                        saving = ending.window ? stoppedWhileSaving(viewer.pid(), dir.path())
                                               : savingInto(viewer.pid(), dir.path());
                        return saving || fs::exists(saved);
                    },
                    60s, 0ms));
                if (!saving) continue;
                ended = true;
                if (ending.window) {
                    xvfb->kill();
                    ::kill(viewer.pid(), SIGCONT);
                    caught = true;
                } else {
                    viewer.signal(SIGKILL);
                    EXPECT_EQ(viewer.wait(30s), 128 + SIGKILL);
                    caught = !fs::exists(saved);
                }
            }
            caughtRounds += caught ? 1 : 0;
            if (!ending.window) {
                viewer.signal(SIGKILL);
                EXPECT_EQ(viewer.wait(30s), 128 + SIGKILL);
            } else {
                xvfb->kill();
                EXPECT_EQ(viewer.wait(30s), 1) << viewer.err();
                EXPECT_NE(viewer.err().find("Lost the connection to the X server; ending the run\n"),
                          std::string::npos)
                    << viewer.err();
                EXPECT_TRUE(lineGivenBack(head.master(), before));
            }
            expectOnlyWholeFrames(dir.path());
        }
        EXPECT_GT(caughtRounds, 0) << ending.name << ": no round caught the viewer in a save";
    }
}
