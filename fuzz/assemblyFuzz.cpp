// Frame assembly over an arbitrary stream cut into arbitrary reads, with the device now and then
// going away. The tail of the input chooses the read sizes, the head of it is the stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>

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

// Where the first end marker in this read closes: a pair inside the read, or one whose FF ended
// the previous read when the marker flag says that read completed no pair.
std::size_t endOfFirstEndMarker(const Bytes& history, std::size_t readStart, int pendingBefore) {
    if (pendingBefore == 1 && readStart < history.size() && history[readStart] == 0xD9) {
        return readStart + 1;
    }
    for (std::size_t i = readStart + 1; i < history.size(); ++i) {
        if (history[i] == 0xD9 && history[i - 1] == 0xFF) {
            return i + 1;
        }
    }
    return 0;
}

// Checks one completed frame against the bytes fed since the device was last opened.
void checkComplete(const Bytes& frame, const Bytes& history, std::size_t readStart,
                   int pendingBefore) {
    require(frame.size() >= 4, "a complete frame is shorter than its two markers");
    require(frame.size() <= maxFrameBytes, "a complete frame is over the bound");
    require(frame[0] == 0xFF && frame[1] == 0xD8, "a complete frame does not begin with FF D8");
    require(frame[frame.size() - 2] == 0xFF && frame.back() == 0xD9,
            "a complete frame does not end with FF D9");
    std::size_t end = endOfFirstEndMarker(history, readStart, pendingBefore);
    require(end >= frame.size(), "a complete frame ends where the read holds no end marker");
    require(std::equal(frame.begin(), frame.end(), history.begin() + static_cast<long>(end - frame.size())),
            "a complete frame is not the bytes of the stream that end at its end marker");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    int pending = 0;
    std::optional<FrameAssembler> assembler(std::in_place, pending);
    Bytes history;  // the bytes fed since the last restart
    bool idle = true;

    while (input.remaining_bytes() > 0) {
        // Reads of the device deliver 1 to 64 bytes; a zero is a read that delivered nothing,
        // and 255 is the head going away.
        unsigned choice = input.ConsumeIntegral<std::uint8_t>();
        if (choice == 255) {
            assembler->restart();
            require(assembler->frame().empty() && pending == 0, "a restart kept state");
            history.clear();
            idle = true;
            continue;
        }
        Bytes read = input.ConsumeBytes<unsigned char>(choice % 65);
        std::size_t readStart = history.size();
        history.insert(history.end(), read.begin(), read.end());
        int pendingBefore = pending;
        FrameAssembler::Step step = assembler->take(read.data(), read.size());
        require(assembler->frame().size() <= maxFrameBytes, "the frame grew over the bound");
        require(pending == 0 || pending == 1, "the marker flag is neither 0 nor 1");
        if (step == FrameAssembler::Step::complete) {
            checkComplete(assembler->frame(), history, readStart, pendingBefore);
            // The receiver starts each frame with a new assembler.
            assembler.emplace(pending);
            history.clear();
            idle = true;
        } else if (step == FrameAssembler::Step::dropped) {
            require(assembler->frame().empty(), "a dropped frame left bytes behind");
            idle = true;
        } else {
            idle = assembler->frame().empty();
        }
        if (read.empty()) {
            require(step == FrameAssembler::Step::more, "a read of nothing changed the step");
        }
    }

    // Whatever came before, an intact frame sent now in reads of 64 bytes is assembled: alone
    // when the assembler was seeking, behind the unfinished frame's bytes when it was not.
    const Bytes& frame = intactFrame();
    FrameAssembler::Step step = FrameAssembler::Step::more;
    for (std::size_t at = 0; at < frame.size() && step == FrameAssembler::Step::more; at += 64) {
        std::size_t length = std::min<std::size_t>(64, frame.size() - at);
        step = assembler->take(frame.data() + at, length);
    }
    if (idle) {
        require(step == FrameAssembler::Step::complete, "an intact frame after the stream was not assembled");
        require(assembler->frame() == frame, "an intact frame after the stream came out changed");
    } else if (step == FrameAssembler::Step::complete) {
        const Bytes& got = assembler->frame();
        require(got.size() >= frame.size() &&
                    std::equal(frame.begin(), frame.end(), got.end() - static_cast<long>(frame.size())),
                "the frame that an intact frame closed does not end with it");
    }
    return 0;
}
