// Times what a reader hands on, on CLOCK_MONOTONIC: one line "NANOSECONDS" on standard output
// per line of standard input that holds TEXT, or per record of N bytes.
//
//   perf_stamp lines TEXT      (the viewer's distance lines)
//   perf_stamp bytes N         (ffmpeg's decoded frames on a pipe)
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: perf_stamp lines TEXT | bytes N\n");
        return 2;
    }
    std::string mode = argv[1];
    std::vector<long long> stamps;
    if (mode == "lines") {
        const char* text = argv[2];
        std::string pending;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(0, buffer, sizeof buffer)) > 0) {
            long long now = monotonicNs();
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    pending.push_back(buffer[i]);
                    continue;
                }
                if (pending.find(text) != std::string::npos) stamps.push_back(now);
                pending.clear();
            }
        }
    } else {
        std::size_t record = static_cast<std::size_t>(std::atol(argv[2]));
        std::vector<char> buffer(1 << 20);
        std::size_t inRecord = 0;
        ssize_t n;
        while ((n = ::read(0, buffer.data(), buffer.size())) > 0) {
            long long now = monotonicNs();
            inRecord += static_cast<std::size_t>(n);
            while (inRecord >= record) {
                stamps.push_back(now);
                inRecord -= record;
            }
        }
    }
    for (long long at : stamps) std::printf("%lld\n", at);
    return 0;
}
