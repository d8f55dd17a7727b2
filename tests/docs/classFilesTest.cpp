// The Receiver and the Displayer are each defined over several files. A newcomer finds a
// method by the file's name and by the table in docs/architecture.md, so both must stay true as
// methods come and go: every definition is in a file named after its class, and the table lists
// each file with exactly the methods it defines.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {
using Methods = std::map<std::string, std::set<std::string>>;  // file (from the source root) -> names

const char* const classes[] = {"Receiver", "Displayer"};

bool isName(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Definitions start a line: a return type, then Class::method( with the body further on.
// Comments and calls, which are indented or follow other text, are not taken.
Methods definedIn(const fs::path& sourceRoot) {
    Methods found;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / "src")) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        const std::string file = fs::relative(entry.path(), sourceRoot).string();
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) || line.starts_with("//"))
                continue;
            for (const std::string owner : classes) {
                const std::string scope = owner + "::";
                for (std::size_t at = line.find(scope); at != std::string::npos;
                     at = line.find(scope, at + 1)) {
                    if (at > 0 && isName(line[at - 1])) continue;
                    std::size_t end = at + scope.size();
                    while (end < line.size() && isName(line[end])) ++end;
                    if (end < line.size() && line[end] == '(') {
                        const std::string method = line.substr(at + scope.size(), end - at - scope.size());
                        found[file].insert(method == owner ? "constructor" : method);
                    }
                }
            }
        }
    }
    return found;
}

// The rows of the table under "## Finding a class by its files": | `file` | `a`, `b` |.
Methods listedIn(const fs::path& architecture) {
    Methods listed;
    std::ifstream in(architecture);
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("## ")) inSection = line == "## Finding a class by its files";
        if (!inSection || !line.starts_with("| `src/")) continue;
        const std::size_t split = line.find('|', 1);
        const std::string file = line.substr(3, line.find('`', 3) - 3);
        std::set<std::string>& names = listed[file];
        for (std::size_t open = line.find('`', split); open != std::string::npos;
             open = line.find('`', line.find('`', open + 1) + 1)) {
            const std::size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            names.insert(line.substr(open + 1, close - open - 1));
        }
        if (line.find("| constructor") != std::string::npos) names.insert("constructor");
    }
    return listed;
}
}  // namespace

TEST(ClassFiles, EveryMethodIsInAFileNamedAfterItsClassAndListedThere) {
    const Methods defined = definedIn(SOURCE_DIR);
    ASSERT_FALSE(defined.empty());
    for (const auto& [file, methods] : defined) {
        const std::string name = fs::path(file).filename().string();
        bool named = false;
        for (const std::string owner : classes) named = named || name.starts_with(owner);
        EXPECT_TRUE(named) << file
                           << " defines methods of the Receiver or the Displayer but is not named after it";
    }
    const Methods listed = listedIn(fs::path(SOURCE_DIR) / "docs" / "architecture.md");
    std::set<std::string> files;
    for (const auto& [file, methods] : defined) files.insert(file);
    for (const auto& [file, methods] : listed) files.insert(file);
    for (const std::string& file : files) {
        const auto in = [&](const Methods& table) {
            return table.contains(file) ? table.at(file) : std::set<std::string>{};
        };
        EXPECT_EQ(in(listed), in(defined))
            << "docs/architecture.md, \"Finding a class by its files\": the row of " << file;
    }
}
