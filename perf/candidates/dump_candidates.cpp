// The raw dump's byte line written through a lookup table of the five characters of each byte
// into one buffer, set beside the iostream formatting of BM_RawDumpPerMB. Same output.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void tableDump(std::ostream& out, const std::vector<unsigned char>& frame) {
    static const std::array<std::array<char, 5>, 256> table = [] {
        std::array<std::array<char, 5>, 256> t{};
        const char* digits = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) t[b] = {'0', 'x', digits[b >> 4], digits[b & 15], ' '};
        return t;
    }();
    out << "______________" << std::endl;
    std::string line(frame.size() * 5, ' ');
    char* at = line.data();
    for (unsigned char byte : frame) {
        std::memcpy(at, table[byte].data(), 5);
        at += 5;
    }
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out << std::endl << "______________" << std::endl;
}

void BM_TableDumpPerMB(benchmark::State& state) {
    std::vector<unsigned char> frame(1 << 20);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 31);
    std::ofstream out("/dev/null");
    for (auto _ : state) tableDump(out, frame);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_TableDumpPerMB)->Unit(benchmark::kMillisecond);

}  // namespace
