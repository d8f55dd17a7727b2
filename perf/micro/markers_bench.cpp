// The marker search: over one packet, as each read delivers it, and over a long stream cut
// into packets, the way frame assembly runs it.
#include <benchmark/benchmark.h>

#include "frames/markers.h"
#include "link/Packet.h"
#include "support/syntheticJpeg.h"

namespace {

// A packet of image data: no marker, so the search looks at every pair.
void BM_FindEndInPacketWithoutMarker(benchmark::State& state) {
    Packet packet{};
    for (std::size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<unsigned char>(i * 7 + 1);
    int pending = 0;
    for (auto _ : state) {
        PairMatch match = findPair(packet.data(), packet.size(), markerLead, endMarkerSecond, pending);
        benchmark::DoNotOptimize(match);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(packet.size()));
}
BENCHMARK(BM_FindEndInPacketWithoutMarker);

void BM_FindEndInPacketAtLastPair(benchmark::State& state) {
    Packet packet{};
    packet[62] = markerLead;
    packet[63] = endMarkerSecond;
    int pending = 0;
    for (auto _ : state) {
        PairMatch match = findPair(packet.data(), packet.size(), markerLead, endMarkerSecond, pending);
        benchmark::DoNotOptimize(match);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(packet.size()));
}
BENCHMARK(BM_FindEndInPacketAtLastPair);

// The body of a real 640x480 frame searched packet by packet for its end marker.
void BM_FindEndOverFrameBody(benchmark::State& state) {
    Bytes jpeg = syntheticJpeg(640, 480);
    std::size_t body = jpeg.size() - 2;  // stop ahead of the end marker
    int pending = 0;
    for (auto _ : state) {
        int found = 0;
        for (std::size_t at = 0; at < body; at += packetSize) {
            std::size_t length = std::min(packetSize, body - at);
            found += findPair(jpeg.data() + at, length, markerLead, endMarkerSecond, pending).index >= 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body));
    state.counters["frame_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_FindEndOverFrameBody);

}  // namespace
