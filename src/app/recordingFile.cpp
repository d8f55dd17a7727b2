#include "app/recordingFile.h"

#include <ctime>
#include <iostream>

#include "app/optionTable.h"
#include "link/Receiver.h"

#if VIEWER_RECORD
#include <dlfcn.h>

#include <filesystem>

#include "records/RecordingModule.h"

namespace {
// As the receiver configures the line (initSerial).
constexpr const char* lineSettings = "115200 baud, 8 data bits, no parity, 1 stop bit, no flow control, raw";

std::string utcNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The installed module lies where the package puts it, seen from the installed program (so an
// unpacked package finds its own); a program in the build tree uses the one built beside it.
std::string modulePath() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path installed = program.parent_path() / RECORD_MODULE_FROM_PROGRAM;
        if (std::filesystem::exists(installed, error)) return installed.string();
    }
    return RECORD_MODULE_BUILT;
}

// Loads the module for the rest of the run, never to be closed: the recorder's thread runs in
// it, and one stuck in a write is left to the end of the process.
OpenRecording loadModule(std::string& problem) {
    std::string path = modulePath();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        problem = "Cannot load the recording module " + path + ": " + ::dlerror();
        return nullptr;
    }
    auto open = reinterpret_cast<OpenRecording>(::dlsym(module, openRecordingName));
    if (open == nullptr) problem = "Cannot load the recording module " + path + ": " + ::dlerror();
    return open;
}
}  // namespace

bool RecordingFile::start(const Settings& settings, Receiver& receiver) {
    if (settings.recordPath.empty()) return true;
    std::string problem;
    OpenRecording open = loadModule(problem);
    if (open == nullptr) {
        std::cerr << problem << std::endl;
        return false;
    }
    std::string version = versionText();
    version.pop_back();  // its newline
    RecordingRequest request{
        settings.recordPath, version,
        settings.serialPort, utcNow(),
        lineSettings,        [](const std::string& line) {
                                 std::cerr << line << std::endl; }};
    std::shared_ptr<RecordingOutput> recording(open(request, problem));
    if (!recording) {
        std::cerr << problem << std::endl;
        return false;
    }
    receiver.addFrameSink(recording.get());
    recording_ = std::move(recording);
    path_ = settings.recordPath;
    return true;
}

void RecordingFile::end(std::chrono::steady_clock::time_point deadline, bool summary) {
    if (!recording_) return;
    recording_->finish(deadline);
    if (summary) {
        RecordingOutput::Tally tally = recording_->tally();
        std::cerr << "Summary: recording " << path_ << ": " << tally.recorded << " frames recorded, "
                  << tally.notRecorded << " not recorded" << std::endl;
    }
}

std::optional<std::uint64_t> RecordingFile::framesRecorded() const {
    if (!recording_) return std::nullopt;
    return recording_->tally().recorded;
}
#else
bool RecordingFile::start(const Settings&, Receiver&) { return true; }
std::optional<std::uint64_t> RecordingFile::framesRecorded() const { return std::nullopt; }
void RecordingFile::end(std::chrono::steady_clock::time_point, bool) {}
#endif

RecordingFile::RecordingFile() = default;
RecordingFile::~RecordingFile() = default;
