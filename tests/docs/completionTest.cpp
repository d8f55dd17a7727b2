// The bash completion as bash runs it: sourced, then called the way bash calls it for a command
// line (COMP_WORDS, COMP_CWORD), by the function it registered for the installed name. The
// options it offers are the option tables'.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Child.h"
#include "TempDir.h"
#include "app/optionTable.h"
#include "bench/benchCommand.h"
#include "cli/optionReader.h"
#include "headsim/options.h"
#include "optionNames.h"

namespace {
using Names = std::set<std::string>;

// Sources the completion, puts the programs on PATH under their installed names, and prints
// what completing `words` (the last one being completed) offers, one per line. With a fake
// /dev, runs in a mount namespace of its own with a tmpfs on /dev holding these names.
const char* completeScript = R"(
set -e
completion=$1 bin=$2 devices=$3
shift 3
if [[ -n $devices ]]; then
  mount -t tmpfs tmpfs /dev
  ln -s /proc/self/fd /dev/fd  # for bash's process substitution
  for device in $devices; do touch "/dev/$device"; done
fi
PATH=$bin:$PATH
source "$completion"
function=$(complete -p "$1" | sed -E 's/.* -F ([^ ]+) .*/\1/')
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

// The script's printf prints one blank line when COMPREPLY is empty, so blank lines are dropped
// and no offers become an empty set. Order and duplicates are lost in the set and are not tested.
Names outLines(const std::string& out) {
    Names names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) names.insert(line);
    }
    return names;
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(bin());
        // The links carry the installed names because the script asks complete -p for the function
        // registered under the first word.
        for (auto [name, binary] : {std::pair{"profilometer-viewer", MAIN_BINARY},
                                    {"profilometer-headsim", HEADSIM_BINARY},
                                    {"profilometer-bench", BENCH_BINARY}}) {
            std::filesystem::create_symlink(binary, bin() / name);
        }
    }

    std::filesystem::path bin() const { return dir.path() / "bin"; }

    Names complete(const std::vector<std::string>& words, const std::string& devices = "") {
        std::vector<std::string> args;
        // Private propagation keeps the tmpfs that the script mounts on /dev inside the child's
        // namespace; otherwise it could cover the /dev of the machine running the test.
        if (!devices.empty()) args = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
        // Bash takes the word after the script as $0, so the completion file is $1, bin $2 and
        // devices $3. devices is passed even when empty, or shift 3 would drop the program's name
        // from the words.
        args.insert(args.end(),
                    {"/bin/bash", "-c", completeScript, "bash", COMPLETION_FILE, bin().string(), devices});
        args.insert(args.end(), words.begin(), words.end());
        RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        // set -e turns a failing step into a bad status; text on standard error is checked apart,
        // since a user would see it in the middle of the command line.
        EXPECT_EQ(result.err, "");
        return outLines(result.out);
    }

    TempDir dir;
};
}  // namespace

TEST_F(Completion, OffersTheOptionsOfTheTables) {
    struct Case {
        std::vector<std::string> words;
        Names expected;
    };
    const Case cases[] = {
        {{"profilometer-viewer", "-"}, optionNames(cliOptions(optionRows()), "-")},
        {{"profilometer-viewer", "-p", "/dev/ttyACM0", "--"}, optionNames(cliOptions(optionRows()), "--")},
        {{"profilometer-viewer", "--o"}, optionNames(cliOptions(optionRows()), "--o")},
        {{"profilometer-headsim", "--"}, optionNames(headsimOptions(), "--")},
        {{"profilometer-bench", "capture", "-"}, optionNames(benchOptionList(), "-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        // Without this, an empty expectation would match a completion that offers nothing.
        ASSERT_FALSE(c.expected.empty());
        EXPECT_EQ(complete(c.words), c.expected);
    }
}

TEST_F(Completion, OffersTheBenchSetUpsFirst) {
    std::vector<std::string> setUps = benchSubcommands();
    EXPECT_EQ(complete({"profilometer-bench", ""}), Names(setUps.begin(), setUps.end()));
    // The prefix c leaves one set-up; a second one starting with c has to be added here by hand.
    EXPECT_EQ(complete({"profilometer-bench", "c"}), Names{"capture"});
}

// After every option that takes a value, in each program's table, what its value's name calls
// for: folders for DIR, files for FILE and PATH, the words of a list such as 0|1, and nothing
// (never the options) for a number, a URL or an address. Each in both of its spellings where it
// has two, and as --option=value.
TEST_F(Completion, OffersWhatEachOptionsValueCallsFor) {
    std::filesystem::create_directories(dir.path() / "runs" / "first");
    std::ofstream(dir.path() / "runs" / "notes.txt") << "not a folder\n";
    const std::string runs = (dir.path() / "runs").string() + "/";
    const Names folders{runs + "first"}, files{runs + "first", runs + "notes.txt"};
    struct Program {
        const char* name;
        std::vector<CliOption> options;
        std::vector<std::string> lead;  // the words before the option
    };
    const Program programs[] = {
        {"profilometer-viewer", cliOptions(optionRows()), {}},
        {"profilometer-headsim", headsimOptions(), {}},
        {"profilometer-bench", benchOptionList(), {"capture"}},
    };
    int values = 0;
    for (const Program& program : programs) {
        for (const CliOption& option : program.options) {
            if (option.valueName == nullptr) continue;
            const std::string value = option.valueName;
            const bool path = value == "FILE" || value == "PATH" || value == "DIR";
            Names expected = value == "DIR" ? folders : value == "FILE" || value == "PATH" ? files : Names{};
            if (value.find('|') != std::string::npos) {
                std::istringstream words(value);
                for (std::string word; std::getline(words, word, '|');) expected.insert(word);
            }
            std::vector<std::string> spellings;
            if (option.shortName != '\0') spellings.push_back(std::string("-") + option.shortName);
            if (option.longName != nullptr) spellings.push_back(std::string("--") + option.longName);
            for (const std::string& spelling : spellings) {
                SCOPED_TRACE(std::string(program.name) + " " + spelling + " " + value);
                std::vector<std::string> words{program.name};
                words.insert(words.end(), program.lead.begin(), program.lead.end());
                words.insert(words.end(), {spelling, path ? runs : ""});
                EXPECT_EQ(complete(words), expected);
                if (spelling.starts_with("--")) {
                    words.back() = "=";
                    words.push_back(path ? runs : "");
                    EXPECT_EQ(complete(words), expected) << "as " << spelling << "=";
                }
                ++values;
            }
        }
    }
    EXPECT_GE(values, 20) << "every program's options with a value were tried";
}

TEST_F(Completion, OffersTheHeadsDevicesForP) {
    if (geteuid() != 0) GTEST_SKIP() << "a /dev of its own needs root";
    // The last three devices are decoys: a completion that offered every tty, or everything in
    // /dev, would fail.
    const std::string devices = "ttyACM0 ttyACM1 profilometer ttyS0 ttyUSB0 null";
    EXPECT_EQ(complete({"profilometer-viewer", "-p", ""}, devices),
              (Names{"/dev/profilometer", "/dev/ttyACM0", "/dev/ttyACM1"}));
    // profilometer falls out here because it does not start with the typed /dev/ttyA.
    EXPECT_EQ(complete({"profilometer-bench", "monitor", "-p", "/dev/ttyA"}, devices),
              (Names{"/dev/ttyACM0", "/dev/ttyACM1"}));
}
