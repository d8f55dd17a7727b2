#pragma once

#include <filesystem>
#include <vector>

#include "headsim/simulatedStream.h"

// The two built-in test frames, t1 then t2.
std::vector<Bytes> builtInFrames();

// Every *.jpg and *.jpeg (any case) in the folder, sorted by file name. Each must start with
// FF D8 and hold an FF D9; bytes after its last FF D9 are dropped, since the viewer takes
// the end marker as the end of the frame. Throws one line naming the folder or file and why.
std::vector<Bytes> framesFromFolder(const std::filesystem::path& folder);

// The whole file. Throws one line naming the file and why.
Bytes readWholeFile(const std::filesystem::path& file);
