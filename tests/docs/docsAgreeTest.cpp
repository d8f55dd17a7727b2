// Every option of a program's table is what its --help, its man page and the README list, no
// more and no fewer; an option the README uses with the program is one it has. The lists are
// read from the table, so a new row is covered by itself.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Child.h"
#include "app/optionTable.h"
#include "bench/benchCommand.h"
#include "cli/optionReader.h"
#include "headsim/options.h"
#include "optionNames.h"

namespace {
using Names = std::set<std::string>;

struct Program {
    const char* name;                // installed
    std::string binary;              // built
    std::vector<CliOption> options;  // its table
    const char* readmeHeading;       // the README section whose "| Option |" table lists them
    std::regex readmeCommand;        // how the README starts it
};

std::vector<Program> programs() {
    return {
        {"profilometer-viewer", MAIN_BINARY, cliOptions(optionRows()), "## Running on a real head",
         std::regex(R"((\./build/main|profilometer-viewer|scripts/run) )")},
        {"profilometer-headsim", HEADSIM_BINARY, headsimOptions(), "## The simulated head",
         std::regex(R"((\./build/headsim|profilometer-headsim) )")},
        {"profilometer-bench", BENCH_BINARY, benchOptionList(), "## Bench set-ups",
         std::regex(R"((\./build/bench|profilometer-bench) )")},
    };
}

Names tableNames(const Program& program) { return optionNames(program.options); }

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// The names at the start of `lead`: "-h, --help", "--csv FILE" or "-p PATH".
Names leadNames(const std::string& lead) {
    Names names;
    static const std::regex name(R"(^(-[A-Za-z0-9]|--[a-z][a-z0-9-]*)(, |=| |$))");
    std::string rest = lead;
    std::smatch match;
    while (std::regex_search(rest, match, name)) {
        names.insert(match[1]);
        if (match[2] != ", ") break;
        rest = match.suffix();
    }
    return names;
}

// The entries of --help: lines that begin with an option, indented as the help lays them out.
Names helpNames(const std::string& help) {
    Names names;
    static const std::regex entry(R"(^(  -[A-Za-z0-9]|      --[a-z]))");
    for (const std::string& line : lines(help)) {
        if (std::regex_search(line, entry)) names.merge(leadNames(line.substr(line.find('-'))));
    }
    return names;
}

// The tagged paragraphs of the man page whose tag is an option.
Names manNames(const std::string& page) {
    Names names;
    std::vector<std::string> all = lines(page);
    static const std::regex font(R"(\\f[BIRP])");
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i] != ".TP") continue;
        std::string tag = std::regex_replace(all[i + 1], font, "");
        for (std::size_t at; (at = tag.find("\\-")) != std::string::npos;) tag.replace(at, 2, "-");
        names.merge(leadNames(tag));
    }
    return names;
}

// The README section that begins at `heading`, up to the next one of its level.
std::string readmeSection(const std::string& readme, const std::string& heading) {
    std::size_t section = readme.find("\n" + heading + "\n");
    if (section == std::string::npos) return {};
    std::size_t end = readme.find("\n## ", section + 1);
    return readme.substr(section, end == std::string::npos ? std::string::npos : end - section);
}

// The first cells of the "| Option |" table in the README section that begins at `heading`.
Names readmeTableNames(const std::string& readme, const std::string& heading) {
    Names names;
    std::string text = readmeSection(readme, heading);
    bool inTable = false;
    static const std::regex cellName(R"(`(-[A-Za-z0-9]|--[a-z][a-z0-9-]*)[ `=])");
    for (const std::string& line : lines(text)) {
        if (line.starts_with("| Option |")) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (!line.starts_with("|")) break;
        std::string cell = line.substr(1, line.find('|', 1) - 1);
        for (std::sregex_iterator it(cell.begin(), cell.end(), cellName), last; it != last; ++it) {
            names.insert((*it)[1]);
        }
    }
    names.erase("--");
    return names;
}

// The options on the README's command lines that start the program, up to the end of the command.
Names readmeCommandNames(const std::string& readme, const std::regex& command) {
    Names names;
    static const std::regex option(R"((^| )(-[A-Za-z0-9]+|--[a-z][a-z0-9-]*)(?=[ =`]|$))");
    for (const std::string& line : lines(readme)) {
        for (std::sregex_iterator it(line.begin(), line.end(), command), last; it != last; ++it) {
            std::string rest = line.substr(it->position() + it->length());
            rest = rest.substr(0, rest.find_first_of("`|&;#)"));
            for (std::sregex_iterator o(rest.begin(), rest.end(), option), done; o != done; ++o) {
                std::string name = (*o)[2];
                if (name.size() > 2 && name[1] != '-') {  // a group of switches, "-rs"
                    for (char letter : name.substr(1)) names.insert(std::string("-") + letter);
                } else {
                    names.insert(name);
                }
            }
        }
    }
    return names;
}

// The statuses of the help's "Exit status:" section.
Names helpStatuses(const std::string& help) {
    Names statuses;
    std::size_t start = help.find("\nExit status:\n");
    if (start == std::string::npos) return statuses;
    std::size_t end = help.find("\n\n", start + 1);
    static const std::regex entry(R"(^  ([0-9]+) )");
    for (const std::string& line : lines(help.substr(start, end - start))) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) statuses.insert(match[1]);
    }
    return statuses;
}

// Every "status N" the README's section of the program names.
Names readmeStatuses(const std::string& section) {
    Names statuses;
    static const std::regex status(R"(status ([0-9]+))");
    for (std::sregex_iterator it(section.begin(), section.end(), status), last; it != last; ++it) {
        statuses.insert((*it)[1]);
    }
    return statuses;
}

std::string listed(const Names& names) {
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}
}  // namespace

TEST(DocsAgree, HelpListsExactlyTheTable) {
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        RunResult result = run({program.binary, "--help"});
        ASSERT_EQ(result.status, 0);
        EXPECT_EQ(listed(helpNames(result.out)), listed(tableNames(program)));
    }
}

TEST(DocsAgree, ManPageListsExactlyTheTable) {
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        std::string page = std::string(MAN_DIR) + "/" + program.name + ".1";
        if (!std::filesystem::exists(page)) GTEST_SKIP() << "no man pages: built without help2man";
        EXPECT_EQ(listed(manNames(fileText(page))), listed(tableNames(program)));
    }
}

TEST(DocsAgree, ReadmeTableListsExactlyTheTable) {
    std::string readme = fileText(README_FILE);
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        EXPECT_EQ(listed(readmeTableNames(readme, program.readmeHeading)), listed(tableNames(program)));
    }
}

TEST(DocsAgree, ReadmeCommandsUseOnlyOptionsOfTheTable) {
    std::string readme = fileText(README_FILE);
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        Names unknown;
        Names known = tableNames(program);
        for (const std::string& name : readmeCommandNames(readme, program.readmeCommand)) {
            if (!known.count(name)) unknown.insert(name);
        }
        EXPECT_EQ(listed(unknown), "");
    }
}

TEST(DocsAgree, HelpAndReadmeGiveTheSameExitStatuses) {
    std::string readme = fileText(README_FILE);
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        Names inHelp = helpStatuses(run({program.binary, "--help"}).out);
        EXPECT_FALSE(inHelp.empty());
        EXPECT_EQ(listed(readmeStatuses(readmeSection(readme, program.readmeHeading))), listed(inHelp));
    }
}

// The names the files are saved under, as the help's "Files:" section gives them, are the
// README's.
TEST(DocsAgree, ReadmeNamesTheFilesTheHelpNames) {
    std::string readme = fileText(README_FILE);
    static const std::regex fileEntry(R"(^  ([A-Za-z0-9_.]+_mm\.jpg)\b)");
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        std::string help = run({program.binary, "--help"}).out;
        for (const std::string& line : lines(help)) {
            std::smatch match;
            if (std::regex_search(line, match, fileEntry)) {
                EXPECT_NE(readme.find("`" + match[1].str() + "`"), std::string::npos) << match[1];
            }
        }
    }
}

// The viewer's man page, as man renders it, has a section for each of what a user reaches beyond
// the options: each with what it must say.
TEST(DocsAgree, ManPageRendersTheViewersSections) {
    const std::string page = std::string(MAN_DIR) + "/profilometer-viewer.1";
    if (!std::filesystem::exists(page)) GTEST_SKIP() << "no man pages: built without help2man";
    RunResult rendered = run({"/bin/sh", "-c", "MANWIDTH=250 LC_ALL=C.UTF-8 man -l \"$0\" 2>&1", page});
    ASSERT_EQ(rendered.status, 0) << rendered.out;
    const std::vector<std::pair<const char*, std::vector<const char*>>> sections = {
        {"HTTP",
         {"/stream.mjpg", "/frame.jpg", "/events", "/status", "X-Distance-Mm", "mpv --untimed --no-cache"}},
        {"TOKEN", {"Authorization: Bearer TOKEN", "?token=TOKEN", "--serve-token-file"}},
        {"MQTT", {"PREFIX/distance", "PREFIX/state", "PREFIX/frame", "\"distance_mm\":251", "\"image\":369"}},
        {"FILES", {"70-profilometer.rules", "profilometer-viewer.desktop", "N_distance_mm.jpg"}},
        {"SIGNALS", {"SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE"}},
    };
    const std::string& text = rendered.out;
    for (const auto& [heading, phrases] : sections) {
        SCOPED_TRACE(heading);
        const std::size_t start = text.find(std::string("\n") + heading + "\n");
        ASSERT_NE(start, std::string::npos) << text;
        // The section runs to the next heading, a line that starts with a capital letter.
        std::size_t end = start + 1;
        while ((end = text.find('\n', end + 1)) != std::string::npos && end + 1 < text.size() &&
               !std::isupper(static_cast<unsigned char>(text[end + 1]))) {}
        const std::string section =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (const char* phrase : phrases) EXPECT_NE(section.find(phrase), std::string::npos) << phrase;
    }
}
