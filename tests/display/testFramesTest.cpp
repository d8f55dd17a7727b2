// The built-in frames: their bytes, the scan rebuilt from the colour bars with the standard
// Huffman tables, and what SDL_image makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "SdlFixture.h"
#include "frames/Bytes.h"
#include "frames/testFrames.h"

namespace {

constexpr std::size_t headerSize = 173;

std::vector<std::size_t> pairOffsets(const Bytes& frame, unsigned char second) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        if (frame[i] == 0xFF && frame[i + 1] == second) {
            found.push_back(i);
        }
    }
    return found;
}

TEST(TestFrames, SizesAndSharedHeader) {
    EXPECT_EQ(t1.size(), 511u);
    EXPECT_EQ(t2.size(), 512u);
    EXPECT_TRUE(std::equal(t1.begin(), t1.begin() + headerSize, t2.begin()));
}

// The header holds two quantisation tables, the frame and the scan header, and nothing else:
// no application segment, no restart interval and no Huffman tables.
TEST(TestFrames, HeaderSegments) {
    std::vector<int> markers;
    std::size_t at = 2;
    while (at + 4 <= headerSize) {
        ASSERT_EQ(t1[at], 0xFF) << "at " << at;
        markers.push_back(t1[at + 1]);
        at += 2 + (std::size_t{t1[at + 2]} << 8 | t1[at + 3]);
    }
    EXPECT_EQ(at, headerSize);
    EXPECT_EQ(markers, (std::vector<int>{0xDB, 0xDB, 0xC0, 0xDA}));
    // Quantisation tables 0 and 1, every value 255.
    for (std::size_t table : {6, 75}) {
        EXPECT_EQ(t1[table], table == 6 ? 0 : 1);
        for (std::size_t i = table + 1; i < table + 65; ++i) {
            ASSERT_EQ(t1[i], 0xFF) << "at " << i;
        }
    }
    // 96 lines of 128 samples; Y sampled 2x1 on table 0, Cb and Cr 1x1 on table 1.
    EXPECT_EQ(
        Bytes(t1.begin() + 144, t1.begin() + 159),
        (Bytes{0x08, 0x00, 0x60, 0x00, 0x80, 0x03, 0x01, 0x21, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01}));
}

TEST(TestFrames, MarkersOnlyAtTheEnds) {
    for (const Bytes* frame : {&t1, &t2}) {
        SCOPED_TRACE(frame == &t1 ? "t1" : "t2");
        EXPECT_EQ(pairOffsets(*frame, 0xD8), (std::vector<std::size_t>{0}));
        EXPECT_EQ(pairOffsets(*frame, 0xD9), (std::vector<std::size_t>{frame->size() - 2}));
    }
}

// Huffman codes of a table given as the number of codes of each length, 1 to 16, for the
// symbols 0, 1, 2, ... in order (T.81 Annex C).
struct Code {
    unsigned bits;
    int length;
};
std::vector<Code> huffmanCodes(const std::array<int, 16>& counts) {
    std::vector<Code> codes;
    unsigned code = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int n = 0; n < counts[static_cast<std::size_t>(length - 1)]; ++n) {
            codes.push_back({code++, length});
        }
        code <<= 1;
    }
    return codes;
}

// Standard DC tables, T.81 Tables K.3 (luminance) and K.4 (chrominance).
const std::vector<Code> luminanceDc = huffmanCodes({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
const std::vector<Code> chrominanceDc = huffmanCodes({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0});
// End of block in the standard AC tables, Tables K.5 and K.6.
constexpr Code luminanceEob{0b1010, 4};
constexpr Code chrominanceEob{0b00, 2};

class BitWriter {
public:
    void put(Code code) {
        for (int i = code.length - 1; i >= 0; --i) {
            current = static_cast<unsigned char>(current << 1 | ((code.bits >> i) & 1));
            if (++filled == 8) {
                flush();
            }
        }
    }
    // Completes the last byte with 1 bits; returns how many it took.
    int finish() {
        int padding = filled == 0 ? 0 : 8 - filled;
        for (int i = 0; i < padding; ++i) {
            put({1, 1});
        }
        return padding;
    }
    Bytes bytes;

private:
    void flush() {
        bytes.push_back(current);
        if (current == 0xFF) {
            bytes.push_back(0x00);
        }
        current = 0;
        filled = 0;
    }
    unsigned char current = 0;
    int filled = 0;
};

// A DC difference: its size category from the table, then the category's extra bits
// (T.81 F.1.2.1: negative values as the low bits of value - 1).
void putDifference(BitWriter& out, const std::vector<Code>& table, int difference) {
    int category = 0;
    for (int magnitude = std::abs(difference); magnitude != 0; magnitude >>= 1) {
        ++category;
    }
    out.put(table[static_cast<std::size_t>(category)]);
    if (category > 0) {
        int extra = difference > 0 ? difference : difference + (1 << category) - 1;
        out.put({static_cast<unsigned>(extra), category});
    }
}

struct Dc {
    int y, cb, cr;
};

// 12 rows of 8 units; each unit two luminance blocks, one Cb, one Cr, DC only.
Bytes encodeScan(const std::array<Dc, 8>& columns, int* padding) {
    BitWriter out;
    int previous[3] = {0, 0, 0};
    for (int row = 0; row < 12; ++row) {
        for (const Dc& unit : columns) {
            const int blocks[4][2] = {{0, unit.y}, {0, unit.y}, {1, unit.cb}, {2, unit.cr}};
            for (const auto& [component, value] : blocks) {
                const bool luminance = component == 0;
                putDifference(out, luminance ? luminanceDc : chrominanceDc, value - previous[component]);
                previous[component] = value;
                out.put(luminance ? luminanceEob : chrominanceEob);
            }
        }
    }
    *padding = out.finish();
    return out.bytes;
}

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes repeatedPattern(const std::string& lead, const std::string& group, std::size_t tail,
                      const std::string& end) {
    Bytes unitRow = fromHex(group + " ");
    Bytes pattern = fromHex(lead + " ");
    for (int i = 0; i < 11; ++i) {
        pattern.insert(pattern.end(), unitRow.begin(), unitRow.end());
    }
    pattern.insert(pattern.end(), unitRow.begin(), unitRow.begin() + static_cast<long>(tail));
    Bytes last = fromHex(end + " ");
    pattern.insert(pattern.end(), last.begin(), last.end());
    return pattern;
}

struct ScanCase {
    const char* name;
    const Bytes* frame;
    std::array<Dc, 8> columns;
    Bytes pattern;
    int padding;
};

TEST(TestFrames, ScanRebuiltWithStandardTables) {
    const ScanCase cases[] = {
        {"t1",
         &t1,
         {{{4, 0, 0}, {3, -4, 1}, {2, 1, -4}, {1, -3, -3}, {-1, 3, 3}, {-2, -1, 4}, {-3, 4, -1}, {-4, 0, 0}}},
         repeatedPattern("92",
                         "8a 00 4a 2b 31 89 45 6a 64 25 15 98 c6 d1 5b 1b 09 45 66 31 28 ad 4c 84 "
                         "a2 b3 19 62",
                         27, ""),
         1},
        {"t2",
         &t2,
         {{{-2, -1, 4}, {-3, 4, -1}, {-4, 0, 0}, {4, 0, 0}, {3, -4, 1}, {2, 1, -4}, {1, -3, -3}, {-1, 3, 3}}},
         repeatedPattern("6d 14 8d 04",
                         "a2 b5 32 12 8a cc 65 8a 28 01 28 ac c6 25 15 a9 90 94 56 63 1b 45 6c 6c "
                         "25 15 98 c4",
                         24, "7f"),
         7},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        int padding = -1;
        Bytes scan = encodeScan(c.columns, &padding);
        EXPECT_EQ(padding, c.padding);
        EXPECT_EQ(scan, c.pattern);
        EXPECT_EQ(scan, Bytes(c.frame->begin() + headerSize, c.frame->end() - 2));
    }
}

// The frames carry no Huffman tables, so this also proves that the decoder behind SDL_image
// supplies the standard ones.
TEST(TestFrames, DecodeToColourBars) {
    const std::pair<const Bytes*, const std::array<Rgb, 8>*> cases[] = {{&t1, &t1Bars}, {&t2, &t2Bars}};
    for (const auto& [frame, bars] : cases) {
        SCOPED_TRACE(frame == &t1 ? "t1" : "t2");
        SurfacePtr surface = decodeFrame(*frame);
        ASSERT_TRUE(surface) << SDL_GetError();
        EXPECT_EQ(surface->w, 128);
        EXPECT_EQ(surface->h, 96);
        expectBars(pictureOf(surface.get()), *bars);
    }
}

}  // namespace
