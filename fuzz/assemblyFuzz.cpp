// Frame assembly over an arbitrary stream cut into arbitrary reads, with the device now and then
// going away. The tail of the input chooses the read sizes, the head of it is the stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "frames/Bytes.h"
#include "link/FrameAssembler.h"

namespace {
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "assembly fuzz: %s\n", what);
        std::abort();
    }
}

// A frame the way the head sends one: markers around a body whose every FF is followed by 00.
const Bytes& intactFrame() {
    static const Bytes frame = [] {
        Bytes bytes{0xFF, 0xD8};
        for (int i = 0; i < 300; ++i) {
            bytes.push_back(static_cast<unsigned char>(i * 7));
            if (bytes.back() == 0xFF) {
                bytes.push_back(0x00);
            }
        }
        bytes.push_back(0xFF);
        bytes.push_back(0xD9);
        return bytes;
    }();
    return frame;
}

// The receiver's way with the assembler: a new one for every frame, fed first with what the
// last one took behind its end marker. `history` holds the bytes fed since the last frame.
struct Driver {
    int pending = 0;
    std::unique_ptr<FrameAssembler> assembler = std::make_unique<FrameAssembler>(pending);
    Bytes history;

    // Feeds one read; the number of frames it completed, the last of which `frame` then holds.
    int feed(const Bytes& read, Bytes& frame) {
        history.insert(history.end(), read.begin(), read.end());
        Bytes piece = read;
        for (int completed = 0;; ++completed) {
            FrameAssembler::Step step = assembler->take(piece.data(), piece.size());
            require(assembler->frame().size() <= maxFrameBytes, "the frame grew over the bound");
            require(pending == 0 || pending == 1, "the marker flag is neither 0 nor 1");
            for (const FrameAssembler::Drop& drop : assembler->drops()) {
                require(drop.bytes > 2 && drop.bytes <= maxFrameBytes + 65536, "a drop of an odd size");
            }
            if (piece.empty()) {
                require(step == FrameAssembler::Step::more, "a read of nothing changed the step");
            }
            if (step != FrameAssembler::Step::complete) {
                return completed;
            }
            frame = assembler->frame();
            piece = assembler->rest();
            check(frame, piece);
            assembler = std::make_unique<FrameAssembler>(pending);
            history = piece;
        }
    }

    // A complete frame is bytes of the stream as they came, and the rest is every byte behind it.
    void check(const Bytes& frame, const Bytes& rest) const {
        require(frame.size() >= 4, "a complete frame is shorter than its two markers");
        require(frame[0] == 0xFF && frame[1] == 0xD8, "a complete frame does not begin with FF D8");
        require(frame[frame.size() - 2] == 0xFF && frame.back() == 0xD9,
                "a complete frame does not end with FF D9");
        require(pending == 0, "the marker flag is set behind a complete frame");
        std::size_t tail = frame.size() + rest.size();
        require(tail <= history.size(), "a complete frame and its rest are more than was fed");
        auto at = history.end() - static_cast<long>(tail);
        require(std::equal(frame.begin(), frame.end(), at) &&
                    std::equal(rest.begin(), rest.end(), at + static_cast<long>(frame.size())),
                "a complete frame and its rest are not the last bytes fed");
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Driver driver;
    Bytes frame;
    while (input.remaining_bytes() > 0) {
        // Reads of the device deliver 1 to 64 bytes; a zero is a read that delivered nothing,
        // and 255 is the head going away.
        unsigned choice = input.ConsumeIntegral<std::uint8_t>();
        if (choice == 255) {
            driver.assembler->restart();
            require(driver.assembler->frame().empty() && driver.pending == 0, "a restart kept state");
            driver.history.clear();
            continue;
        }
        driver.feed(input.ConsumeBytes<unsigned char>(choice % 65), frame);
    }

    // Whatever came before, intact frames sent now, one read each, are assembled: once more
    // bytes than a declared segment length can cover have passed, every frame comes out whole.
    const Bytes& intact = intactFrame();
    const std::size_t settled = size + 65536 + 2 * intact.size();
    std::size_t sent = 0;
    bool exact = false;
    while (sent < settled + 10 * intact.size()) {
        if (driver.feed(intact, frame) > 0 && sent > settled) {
            require(frame == intact, "an intact frame after the stream came out changed");
            exact = true;
        }
        sent += intact.size();
    }
    require(exact, "no intact frame after the stream was assembled");
    return 0;
}
