#pragma once

#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Child.h"

// What the tests compare the viewer's output with.

// The environment of a viewer started without a display, as over ssh.
inline const Child::Environment withoutDisplay = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};

// The bytes of a file, such as a saved frame; empty when it cannot be read.
std::vector<unsigned char> contentOf(const std::filesystem::path& file);
// The same as text, such as a CSV file's.
std::string textOf(const std::filesystem::path& file);

// The raw dump of a frame, as the viewer prints it with -r.
std::string dumpOf(const std::vector<unsigned char>& frame);

// The line of `master` has the settings it had before the viewer made it raw: every flag and
// control character (a failure names the first that differs).
::testing::AssertionResult lineGivenBack(int master, const termios& before);

// The names in a folder, sorted.
std::vector<std::string> fileNamesIn(const std::filesystem::path& dir);

// The lines of a text file, without their newlines.
std::vector<std::string> linesOf(const std::filesystem::path& file);

// The comma-separated fields of one line of the frame log (a last empty field, as a frame
// without a file has, is not among them).
std::vector<std::string> csvFields(const std::string& line);
