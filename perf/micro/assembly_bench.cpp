// Frame assembly from an in-memory stream of the head's bytes cut into 64-byte reads: the
// whole of the receiver's work per frame except the reads themselves.
#include <benchmark/benchmark.h>

#include <optional>

#include "link/FrameAssembler.h"
#include "link/Packet.h"
#include "support/headStreamBytes.h"

namespace {

void assembleStream(benchmark::State& state, const Bytes& frame) {
    constexpr int framesInStream = 50;
    Bytes stream = headStreamOf({frame}, framesInStream);
    for (auto _ : state) {
        int pending = 0;
        std::optional<FrameAssembler> assembler;
        assembler.emplace(pending);
        int complete = 0;
        for (std::size_t at = 0; at < stream.size(); at += packetSize) {
            std::size_t length = std::min(packetSize, stream.size() - at);
            if (assembler->take(stream.data() + at, length) == FrameAssembler::Step::complete) {
                ++complete;
                // The receiver starts every frame in a new vector, fed first with the bytes
                // behind the last end marker.
                std::vector<unsigned char> rest = std::move(assembler->rest());
                assembler.emplace(pending);
                assembler->take(rest.data(), rest.size());
            }
        }
        benchmark::DoNotOptimize(complete);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    state.SetItemsProcessed(state.iterations() * framesInStream);
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}

void BM_AssembleFrames640x480(benchmark::State& state) { assembleStream(state, syntheticJpeg(640, 480)); }
BENCHMARK(BM_AssembleFrames640x480);

void BM_AssembleFrames1920x1080(benchmark::State& state) { assembleStream(state, syntheticJpeg(1920, 1080)); }
BENCHMARK(BM_AssembleFrames1920x1080);

}  // namespace
