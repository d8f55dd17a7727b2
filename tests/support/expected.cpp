#include "expected.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "display/rawDump.h"

std::vector<unsigned char> contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string dumpOf(const std::vector<unsigned char>& frame) {
    std::ostringstream out;
    rawDump(out, frame);
    return out.str();
}
