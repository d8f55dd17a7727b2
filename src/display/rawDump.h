#pragma once

#include <ostream>
#include <vector>

// Prints a frame's bytes as three lines: a line of underscores, every byte as "0x" and two
// lowercase hex digits followed by a space, and the underscores again. The stream is left in
// hexadecimal with '0' as fill: whatever prints numbers on it next chooses its own base.
void rawDump(std::ostream& out, const std::vector<unsigned char>& frame);
