// The distance trailer: one 12-byte window searched for the last record followed by another.
#include <benchmark/benchmark.h>

#include "link/trailer.h"

namespace {

void BM_DistanceFromWindow(benchmark::State& state) {
    TrailerWindow window = {0xFF, 0x69, 0x00, 0xFA, 0xFF, 0x69, 0x00, 0xFA, 0xFF, 0x69, 0x00, 0xFA};
    int distance = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window);
        distance = distanceFromWindow(window, distance);
        benchmark::DoNotOptimize(distance);
    }
}
BENCHMARK(BM_DistanceFromWindow);

}  // namespace
