// New files, both ways of staging them: nothing replaced or written through, a file cut short
// by a full disk or every name taken leaves nothing behind.
#include "records/newFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "TmpfsMount.h"
#include "expected.h"
#include "os/UniqueFd.h"

namespace fs = std::filesystem;

namespace {
const std::vector<unsigned char> bytes{0xff, 0xd8, 1, 2, 3, 0xff, 0xd9};
std::string shot(int attempt) { return "shot" + std::to_string(attempt) + ".jpg"; }

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // The order of directory_iterator is unspecified; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter is the way of staging, so every TEST_P below runs once for each and must hold for
// both.
class NewFileTest : public ::testing::TestWithParam<Staging> {
protected:
    NewFile save(const fs::path& dir, int names = 10, const std::vector<unsigned char>& what = bytes) {
        UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // The descriptor stays open for the whole call and closes on return. If the folder could
        // not be opened, -1 is passed on.
        return saveNewFile(folder ? folder.get() : -1, shot, names, what.data(), what.size(), GetParam());
    }
    TempDir dir;
};
}  // namespace

TEST_P(NewFileTest, TakenNamesAreSkippedAndLeftAsTheyWere) {
    std::ofstream(dir.path() / "shot0.jpg") << "older";
    // The link dangles: its target does not exist. Following it while creating a file would make
    // the target appear, which the exists check below would notice.
    fs::create_symlink(dir.path() / "target", dir.path() / "shot1.jpg");
    // Nobody reads this FIFO, so a plain blocking open for writing would hang here instead of
    // failing.
    ASSERT_EQ(::mkfifo((dir.path() / "shot2.jpg").c_str(), 0666), 0);

    NewFile file = save(dir.path());
    EXPECT_EQ(file.error, 0);
    EXPECT_EQ(file.name, "shot3.jpg");
    // Attempts count from 0: 0, 1 and 2 are refused, and the fourth, number 3, succeeds.
    EXPECT_EQ(file.namesTaken, 3);
    EXPECT_EQ(contentOf(dir.path() / "shot3.jpg"), bytes);
    EXPECT_EQ(textOf(dir.path() / "shot0.jpg"), "older");
    EXPECT_FALSE(fs::exists(dir.path() / "target")) << "nothing written through the symlink";
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"shot0.jpg", "shot1.jpg", "shot2.jpg", "shot3.jpg"}))
        << "no staging file is left";
}

TEST_P(NewFileTest, EveryNameTakenLeavesNothingBehind) {
    std::ofstream(dir.path() / "shot0.jpg") << "older";
    std::ofstream(dir.path() / "shot1.jpg") << "older";
    // A limit of 2 allows attempts 0 and 1 only, both taken, so shot2.jpg must not be tried
    // although it is free.
    NewFile file = save(dir.path(), 2);
    EXPECT_EQ(file.error, EEXIST);
    EXPECT_EQ(file.step, SaveStep::create);
    EXPECT_EQ(file.namesTaken, 2);
    EXPECT_EQ(file.name, "shot1.jpg") << "the last one tried";
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"shot0.jpg", "shot1.jpg"}));
}

TEST_P(NewFileTest, AFolderThatIsGoneFailsAtCreation) {
    fs::create_directory(dir.path() / "gone");
    // Opened before the folder is removed, so the descriptor stays valid while its directory can
    // take no new entries. The helper save() would not do: it opens the path itself and would pass
    // -1.
    UniqueFd folder(::open((dir.path() / "gone").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    fs::remove(dir.path() / "gone");
    NewFile file = saveNewFile(folder.get(), shot, 10, bytes.data(), bytes.size(), GetParam());
    EXPECT_EQ(file.error, ENOENT);
    EXPECT_EQ(file.step, SaveStep::create);
    // Still the first name: only a taken name leads to another attempt, not an error like this
    // one.
    EXPECT_EQ(file.name, "shot0.jpg");
}

// A full disk: the bytes cannot all be written, and nothing is left under any name.
TEST_P(NewFileTest, AFileCutShortIsNeverNamed) {
    TmpfsMount full("size=4k");
    if (!full.mounted()) GTEST_SKIP() << full.reason();
    // 9000 bytes cannot fit into the 4096 of this file system, so creation succeeds and the
    // failure comes in the write step.
    NewFile file = save(full.path(), 10, std::vector<unsigned char>(9000, 0x55));
    EXPECT_EQ(file.error, ENOSPC);
    EXPECT_EQ(file.step, SaveStep::write);
    EXPECT_EQ(file.name, "shot0.jpg");
    // Checks for staging files too, since a leftover under a temporary name would also make the
    // folder non-empty.
    EXPECT_TRUE(fs::is_empty(full.path()));
}

INSTANTIATE_TEST_SUITE_P(Staging, NewFileTest, ::testing::Values(Staging::unnamed, Staging::temporaryName),
                         [](const auto& info) {
                             // Test name suffixes may hold only letters, digits and underscores,
                             // and must differ between the parameters.
                             return std::string(info.param == Staging::unnamed ? "Unnamed" : "TemporaryName");
                         });
