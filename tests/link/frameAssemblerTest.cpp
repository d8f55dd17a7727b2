// The frame assembler's core over streams in memory: where frames begin and end, and which
// frames a stream that breaks off or holds junk gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "frames/testFrames.h"
#include "link/FrameAssembler.h"
#include "testStream.h"

namespace {
using Drop = FrameAssembler::Drop;
using DropReason = FrameAssembler::DropReason;

struct Assembled {
    std::vector<Bytes> frames;
    std::vector<DropReason> drops;
};

// Feeds the stream in reads of `chunk` bytes as the receiver does: a new assembler for every
// frame, fed first with the bytes the last one took behind its end marker.
Assembled assembleAll(const Bytes& stream, std::size_t chunk) {
    Assembled out;
    int pending = 0;
    auto assembler = std::make_unique<FrameAssembler>(pending);
    Bytes carried;
    std::size_t at = 0;
    while (at < stream.size() || !carried.empty()) {
        Bytes piece;
        if (!carried.empty()) {
            piece.swap(carried);
        } else {
            std::size_t length = std::min(chunk, stream.size() - at);
            piece.assign(stream.begin() + static_cast<long>(at),
                         stream.begin() + static_cast<long>(at + length));
            at += length;
        }
        FrameAssembler::Step step = assembler->take(piece.data(), piece.size());
        for (const Drop& drop : assembler->drops()) out.drops.push_back(drop.reason);
        if (step == FrameAssembler::Step::complete) {
            out.frames.push_back(assembler->frame());
            carried.swap(assembler->rest());
            assembler = std::make_unique<FrameAssembler>(pending);
        }
    }
    return out;
}

Bytes head(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
}

Bytes realFrame() { return Bytes(t1.begin(), t1.end()); }

struct Case {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
    std::vector<DropReason> drops;
};

void expectAssembled(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(64), c.stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
            Assembled got = assembleAll(c.stream, chunk);
            EXPECT_EQ(got.frames, c.frames);
            EXPECT_EQ(got.drops, c.drops);
        }
    }
}

// The shape of a progressive JPEG: t1's header, then two scans, with the segments of the second
// one (a comment, a Huffman table, its scan header) between them.
Bytes progressiveFrame(const Bytes& comment) {
    const Bytes real = realFrame();
    const std::size_t scanStart = 173;  // behind t1's scan header
    Bytes firstScan(real.begin() + scanStart, real.begin() + scanStart + 100);
    Bytes commentSegment{0xFF, 0xFE, 0x00, static_cast<unsigned char>(comment.size() + 2)};
    Bytes huffmanTable{0xFF, 0xC4, 0x00, 0x15, 0x10};
    huffmanTable.insert(huffmanTable.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9});
    const Bytes scanHeader{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00};
    Bytes secondScan(real.begin() + scanStart + 100, real.end());
    return concat({Bytes(real.begin(), real.begin() + scanStart), firstScan, commentSegment, comment,
                   huffmanTable, scanHeader, secondScan});
}

// A frame whose APP1 declares a length that runs past its end marker, its trailer and the next
// frame's start marker, onto the next frame's first marker.
Bytes overreaching(const Bytes& picture, const Bytes& behind) {
    const Bytes exif{'E', 'x', 'i', 'f', 0, 0};
    std::size_t length = 2 + exif.size() + (picture.size() - 2) + behind.size();
    return concat({{0xFF, 0xD8, 0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                    static_cast<unsigned char>(length & 0xFF)},
                   exif,
                   Bytes(picture.begin() + 2, picture.end())});
}
}  // namespace

TEST(FrameAssembler, FramesAndDropsOfStreams) {
    Bytes frame = sampleFrame(3000, 1);
    Bytes other = sampleFrame(900, 2);
    Bytes tiny = sampleFrame(10, 3);
    Bytes thumbnailed = withThumbnail(realFrame(), Bytes(t2.begin(), t2.end()));
    // A start marker, then an APP1 length that covers 65533 bytes: the frames inside it are
    // found once no marker stands where the supposed segment ends.
    Bytes falseLength{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF};
    Bytes manyFrames;
    for (unsigned i = 0; i < 30; ++i)
        manyFrames = concat({manyFrames, sampleFrame(2500, 10 + i), trailer(7, 3)});
    Bytes flood;
    for (int i = 0; i < 500; ++i) flood = concat({flood, {0xFF, 0xD8}});
    // Junk between the markers, with no start marker inside, passes through unchanged.
    Bytes junk{0xFF, 0xD8, 0x01, 0xFF, 0xE0, 0x00, 0x10, 0xFF, 0x12, 0xFF, 0xFF, 0x00, 0xFF, 0xD9};

    const std::vector<Case> cases = {
        {"a tiny frame is cut at its own end marker",
         concat({tiny, trailer(1, 2), frame, trailer(2, 2)}),
         {tiny, frame},
         {}},
        {"frames back to back behind trailers of two records",
         concat({frame, trailer(1, 2), other, trailer(2, 2), tiny, trailer(3, 2)}),
         {frame, other, tiny},
         {}},
        {"a thumbnail inside APP1 stays in its frame",
         concat({thumbnailed, trailer(5, 2), frame}),
         {thumbnailed, frame},
         {}},
        {"a frame cut short in its data gives way to the next",
         concat({head(frame, 1700), other, trailer(1, 3)}),
         {other},
         {DropReason::newStart}},
        {"a real frame cut short in its scan gives way to the next",
         concat({head(realFrame(), 400), frame}),
         {frame},
         {DropReason::newStart}},
        // Its bytes, looked at again, hold the thumbnail's start, and the thumbnail's own
        // header cut short proves false in turn.
        {"a real frame cut short inside its APP1: the length proves false",
         concat({head(thumbnailed, 40), frame, trailer(1, 2)}),
         {frame},
         {DropReason::newStart, DropReason::newStart}},
        {"a false length gives back every frame it covered",
         concat({falseLength, manyFrames}),
         assembleAll(manyFrames, 64).frames,
         {DropReason::newStart}},
        {"a flood of start markers, then a frame", concat({flood, frame, trailer(1, 2)}), {frame}, {}},
        {"junk between the markers passes through", concat({junk, trailer(1, 2)}), {junk}, {}},
        {"an end marker ahead of any start is dropped", concat({{0xFF, 0xD9}, frame}), {frame}, {}},
    };
    ASSERT_EQ(cases[6].frames.size(), 30u);
    expectAssembled(cases);
}

// Segments whose declared length lies by a few bytes, which a decoder gets over by skipping to
// the next marker; segments between the scans of a progressive JPEG; a length that runs past the
// end marker that the head's trailer follows.
TEST(FrameAssembler, SegmentsThatLieAreToleratedAsADecoderToleratesThem) {
    const Bytes thumbnail(t2.begin(), t2.end());
    const Bytes frame = sampleFrame(900, 6);
    const Bytes withEnd = progressiveFrame({'o', 'k', 0xFF, 0xD9, '!'});
    const Bytes withStart = progressiveFrame({0xFF, 0xD8, 0xFF, 0xD9});
    const Bytes next = realFrame();
    const Bytes over = overreaching(realFrame(), concat({trailer(5, 3), {0xFF, 0xD8}}));
    std::vector<Case> cases;
    for (int off : {-2, -1, 1, 2}) {
        Bytes thumbnailed = withThumbnail(realFrame(), thumbnail, off);
        cases.push_back({"an EXIF APP1 whose length is off by a few bytes",
                         concat({thumbnailed, trailer(5, 2), frame}),
                         {thumbnailed, frame},
                         {}});
    }
    cases.push_back({"a comment holding an end marker between two scans",
                     concat({withEnd, trailer(4, 2), frame}),
                     {withEnd, frame},
                     {}});
    cases.push_back({"a comment holding a start marker between two scans",
                     concat({withStart, trailer(4, 2), frame, trailer(3, 2)}),
                     {withStart, frame},
                     {}});
    cases.push_back({"an APP1 length running past the end marker and its trailer onto the next frame",
                     concat({over, trailer(5, 3), next, trailer(6, 3)}),
                     {over, next},
                     {}});
    cases.push_back({"the same without the next frame",
                     concat({over, trailer(5, 3), frame, trailer(6, 3)}),
                     {over, frame},
                     {}});
    expectAssembled(cases);
}

// A stream built to prove declared lengths false over and over (start marker, comment, length
// 65535, again and again) costs a few times its size, not its size for every start marker, and
// tells of a handful of dropped frames, not of one every six bytes.
TEST(FrameAssembler, FalseLengthsOverAndOverCostLittle) {
    Bytes hostile;
    while (hostile.size() < (1u << 20)) hostile.insert(hostile.end(), {0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xFF});
    const Bytes frame = sampleFrame(900, 7);
    Assembled got = assembleAll(concat({hostile, {0x00}, frame, trailer(1, 2)}), 4096);
    EXPECT_EQ(got.frames, std::vector<Bytes>{frame});
    EXPECT_LT(got.drops.size(), 100u);
}

TEST(FrameAssembler, AFrameOneByteOverTheBoundIsDropped) {
    Bytes body(maxFrameBytes - 4, 0x11);
    for (std::size_t extra : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(extra);
        Bytes frame = concat({{0xFF, 0xD8}, body, Bytes(extra, 0x22), {0xFF, 0xD9}});
        Bytes next = sampleFrame(300, 8);
        Assembled got = assembleAll(concat({frame, trailer(1, 2), next, trailer(2, 2)}), 65536);
        EXPECT_EQ(got.frames.size(), extra == 0 ? 2u : 1u);
        EXPECT_EQ(got.frames.back(), next);
        EXPECT_EQ(got.drops.size(), extra);
    }
}

TEST(FrameAssembler, TheBytesBehindTheEndMarkerAreKept) {
    Bytes frame = sampleFrame(100, 4);
    Bytes behind = concat({trailer(9, 2), {0xFF, 0xD8, 0x01}});
    int pending = 0;
    FrameAssembler assembler(pending);
    Bytes stream = concat({frame, behind});
    ASSERT_EQ(assembler.take(stream.data(), stream.size()), FrameAssembler::Step::complete);
    EXPECT_EQ(assembler.frame(), frame);
    EXPECT_EQ(assembler.rest(), behind);
    EXPECT_EQ(pending, 0);
}

TEST(FrameAssembler, AFrameOverTheBoundIsDropped) {
    Bytes endless = concat({{0xFF, 0xD8}, Bytes(maxFrameBytes + 10, 0x00)});
    Bytes frame = sampleFrame(500, 5);
    Assembled got = assembleAll(concat({endless, frame}), 4096);
    EXPECT_EQ(got.frames, std::vector<Bytes>{frame});
    EXPECT_EQ(got.drops, std::vector<DropReason>{DropReason::tooLong});
}
