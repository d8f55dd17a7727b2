#include "display/rawDump.h"

#include <array>
#include <iomanip>

namespace {
const char* const rule = "______________";

// "0x", two lowercase hex digits and a space: the text of one byte.
constexpr std::size_t byteText = 5;
constexpr char hexDigits[] = "0123456789abcdef";
}  // namespace

void rawDump(std::ostream& out, const std::vector<unsigned char>& frame) {
    out << rule << std::endl;
    // Formatting every byte through the stream cost more than decoding the frame; the line is
    // built in blocks from a table instead, with the same text.
    std::array<char, byteText * 4096> block;
    std::size_t used = 0;
    for (unsigned char byte : frame) {
        char* text = block.data() + used;
        text[0] = '0';
        text[1] = 'x';
        text[2] = hexDigits[byte >> 4];
        text[3] = hexDigits[byte & 0x0F];
        text[4] = ' ';
        used += byteText;
        if (used == block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(used));
            used = 0;
        }
    }
    out.write(block.data(), static_cast<std::streamsize>(used));
    // Printed number by number, the bytes would leave the stream in hexadecimal with '0' as its
    // fill character; other output relies on selecting its own base, so leave it the same way.
    out << std::hex << std::setfill('0');
    out << std::endl << rule << std::endl;
}
