// Saving one frame as a new file, both ways of keeping it out of sight until it is whole, with
// a file created straight under its name (O_EXCL, as saving did before) beside them for what the
// naming step costs. Into a folder under /tmp, which is where the page cache takes the bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "os/UniqueFd.h"
#include "os/writeAll.h"
#include "records/newFile.h"

namespace fs = std::filesystem;

namespace {
class Folder {
public:
    Folder() : path_(fs::temp_directory_path() / ("saving_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
        fd_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ~Folder() { fs::remove_all(path_); }
    int fd() const { return fd_.get(); }
    // Saved files are removed as the benchmark goes, so the folder stays small.
    void remove(const std::string& name) const { ::unlinkat(fd_.get(), name.c_str(), 0); }

private:
    fs::path path_;
    UniqueFd fd_;
};

void saveWith(benchmark::State& state, Staging staging) {
    const std::vector<unsigned char> frame(static_cast<std::size_t>(state.range(0)), 0x55);
    Folder folder;
    for (auto _ : state) {
        NewFile file = saveNewFile(
            folder.fd(), [](int n) { return std::to_string(n) + "_250_mm.jpg"; }, 1000, frame.data(),
            frame.size(), staging);
        if (file.error != 0) state.SkipWithError("saving failed");
        folder.remove(file.name);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_SaveUnnamedThenLinked(benchmark::State& state) { saveWith(state, Staging::unnamed); }
void BM_SaveTemporaryNameThenRenamed(benchmark::State& state) { saveWith(state, Staging::temporaryName); }

void BM_SaveStraightUnderItsName(benchmark::State& state) {
    const std::vector<unsigned char> frame(static_cast<std::size_t>(state.range(0)), 0x55);
    Folder folder;
    for (auto _ : state) {
        UniqueFd file(::openat(folder.fd(), "0_250_mm.jpg", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file || writeAndClose(file, frame.data(), frame.size()) != 0)
            state.SkipWithError("saving failed");
        folder.remove("0_250_mm.jpg");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A small frame, where the system calls count, and a frame as big as the viewer takes.
BENCHMARK(BM_SaveUnnamedThenLinked)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTemporaryNameThenRenamed)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveStraightUnderItsName)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
}  // namespace
