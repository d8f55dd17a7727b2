// The raw dump of one frame to a file stream, as standard output redirected to a file sees it.
#include <benchmark/benchmark.h>

#include <fstream>

#include "display/rawDump.h"
#include "support/syntheticJpeg.h"

namespace {

void BM_RawDumpPerMB(benchmark::State& state) {
    Bytes frame(1 << 20);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 31);
    std::ofstream out("/dev/null");
    for (auto _ : state) {
        rawDump(out, frame);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_RawDumpPerMB)->Unit(benchmark::kMillisecond);

}  // namespace
