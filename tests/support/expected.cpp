/*
 * Turns files, folders, frames and terminal settings into plain values that a test can compare.
 * The functions share no state, and a file that cannot be opened gives an empty result, not an
 * error.
 */
#include "expected.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "display/rawDump.h"

std::vector<unsigned char> contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A stream that failed to open makes the first iterator equal the end one at once.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string dumpOf(const std::vector<unsigned char>& frame) {
    std::ostringstream out;
    rawDump(out, frame);
    return out.str();
}

::testing::AssertionResult lineGivenBack(int master, const termios& before) {
    termios after{};
    if (tcgetattr(master, &after) != 0) return ::testing::AssertionFailure() << "tcgetattr failed";
    // The order decides which field a failure names, as the loop below stops at the first unequal
    // entry. Line speeds held outside these fields are not compared.
    const std::pair<const char*, bool> same[] = {
        {"c_iflag", after.c_iflag == before.c_iflag},
        {"c_oflag", after.c_oflag == before.c_oflag},
        {"c_cflag", after.c_cflag == before.c_cflag},
        {"c_lflag", after.c_lflag == before.c_lflag},
        {"c_cc", std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) == 0},
    };
    for (const auto& [field, equal] : same) {
        if (!equal) return ::testing::AssertionFailure() << field << " differs from before the viewer";
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> fileNamesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    // An empty field between commas is kept: "7,,x," gives "7", "" and "x".
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    return fields;
}
