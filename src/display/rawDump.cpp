#include "display/rawDump.h"

#include <iomanip>

namespace {
const char* const rule = "______________";
}

void rawDump(std::ostream& out, const std::vector<unsigned char>& frame) {
    out << rule << std::endl;
    out << std::hex << std::setfill('0');
    for (unsigned char byte : frame) {
        out << "0x" << std::setw(2) << static_cast<unsigned>(byte) << ' ';
    }
    out << std::endl << rule << std::endl;
}
