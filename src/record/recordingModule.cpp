// The recording module's entry point: everything behind it is libavformat's, loaded with it.
#include <memory>

#include "record/MatroskaWriter.h"
#include "record/Recorder.h"
#include "records/RecordingModule.h"

extern "C" RecordingOutput* profilometer_open_recording(const RecordingRequest& request,
                                                        std::string& problem) {
    auto writer = std::make_unique<MatroskaWriter>();
    problem = writer->create(request.path,
                             {request.viewer, request.device, request.startUtc, request.lineSettings});
    if (!problem.empty()) return nullptr;
    return new Recorder(std::move(writer), request.path, request.tell);
}
