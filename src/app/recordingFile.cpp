#include "app/recordingFile.h"

#include <ctime>
#include <iostream>

#include "app/optionTable.h"
#include "link/Receiver.h"

#if VIEWER_RECORD
#include "record/Recorder.h"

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
}  // namespace

bool RecordingFile::start(const Settings& settings, Receiver& receiver) {
    if (settings.recordPath.empty()) return true;
    auto writer = std::make_unique<MatroskaWriter>();
    std::string version = versionText();
    version.pop_back();  // its newline
    std::string problem =
        writer->create(settings.recordPath, {version, settings.serialPort, utcNow(), lineSettings});
    if (!problem.empty()) {
        std::cerr << problem << std::endl;
        return false;
    }
    auto recorder =
        std::make_shared<Recorder>(std::move(writer), settings.recordPath,
                                   [](const std::string& line) { std::cerr << line << std::endl; });
    receiver.addFrameSink(recorder.get());
    recorder_ = std::move(recorder);
    path_ = settings.recordPath;
    return true;
}

void RecordingFile::end(std::chrono::steady_clock::time_point deadline, bool summary) {
    if (!recorder_) return;
    recorder_->finish(deadline);
    if (summary) {
        Recorder::Tally tally = recorder_->tally();
        std::cerr << "Summary: recording " << path_ << ": " << tally.recorded << " frames recorded, "
                  << tally.notRecorded << " not recorded" << std::endl;
    }
}

std::optional<std::uint64_t> RecordingFile::framesRecorded() const {
    if (!recorder_) return std::nullopt;
    return recorder_->tally().recorded;
}
#else
bool RecordingFile::start(const Settings&, Receiver&) { return true; }
std::optional<std::uint64_t> RecordingFile::framesRecorded() const { return std::nullopt; }
void RecordingFile::end(std::chrono::steady_clock::time_point, bool) {}
#endif

RecordingFile::RecordingFile() = default;
RecordingFile::~RecordingFile() = default;
