#include "record/MatroskaWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <cstring>
#include <optional>

#include "os/UniqueFd.h"
#include "os/writeAll.h"
#include "record/jpegSize.h"
#include "record/subtitleText.h"

namespace {
// The file under libavformat's writes and seeks: its own descriptor, so that a failure keeps
// the system's reason (ENOSPC) and the file is created only where none was.
struct FileOutput {
    UniqueFd fd;
    int error = 0;  // errno of the first failed write or seek
};

int writeToFile(void* opaque, std::uint8_t* bytes, int size) {
    auto* file = static_cast<FileOutput*>(opaque);
    if (writeAll(file->fd.get(), bytes, static_cast<std::size_t>(size))) return size;
    if (file->error == 0) file->error = errno;
    return AVERROR(file->error);
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<FileOutput*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(file->fd.get(), &status) == 0 ? status.st_size : AVERROR(errno);
    }
    off_t at = ::lseek(file->fd.get(), offset, whence & ~AVSEEK_FORCE);
    if (at >= 0) return at;
    if (file->error == 0) file->error = errno;
    return AVERROR(file->error);
}

std::string libavText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Matroska counts in milliseconds; the streams get the muxer's own time base at the header.
constexpr AVRational milliseconds{1, 1000};
// The pause of a frame whose successor never came, for its subtitle's length.
constexpr std::int64_t lastSubtitleMs = 33;
// Reads the whole file into a buffer of this size at most before writing it.
constexpr int ioBufferSize = 64 * 1024;

struct PendingSubtitle {
    std::string text;
    std::int64_t ms = 0;
};
}  // namespace

struct MatroskaWriter::Muxer {
    std::string path;  // of the file created, removed when no frame came; empty for a FIFO
    FileOutput file;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVPacket* packet = nullptr;
    AVStream* video = nullptr;
    AVStream* subtitles = nullptr;
    bool headerWritten = false;
    bool failed = false;
    std::optional<PendingSubtitle> subtitle;  // the last frame's, written when the next one comes
    std::int64_t lastGapMs = lastSubtitleMs;

    ~Muxer() {
        av_packet_free(&packet);
        avformat_free_context(format);
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
    }

    std::string problem(int code) {
        failed = true;
        return file.error != 0 ? std::strerror(file.error) : libavText(code);
    }
    std::string writeHeader(const RecordedFrame& first);
    std::string writePacket(AVStream* stream, const unsigned char* bytes, std::size_t size, std::int64_t ms,
                            std::int64_t durationMs);
    std::string writeSubtitle(std::int64_t durationMs);
};

MatroskaWriter::MatroskaWriter() : muxer_(std::make_unique<Muxer>()) {}
MatroskaWriter::~MatroskaWriter() = default;

namespace {
// A new file, or a FIFO that a program reads (a player's, a copy to another machine): the one
// kind of path that exists already and is written all the same, since nothing is replaced.
std::string openOutput(const std::string& path, FileOutput& file, bool& stream) {
    file.fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat status {};
    if (!file.fd && errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
        // O_NONBLOCK: the open of a FIFO with no reader would wait for one, deaf to every signal.
        file.fd.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.fd && errno == ENXIO) return "a FIFO that no program reads; start its reader first";
        int flags = file.fd ? ::fcntl(file.fd.get(), F_GETFL) : -1;
        // The recorder's thread may wait in a write; the open must not have.
        if (flags == -1 || ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return std::strerror(errno);
        stream = true;
        return {};
    }
    return file.fd ? std::string() : std::strerror(errno);
}
}  // namespace

std::string MatroskaWriter::create(const std::string& path, const Tags& tags) {
    Muxer& m = *muxer_;
    bool stream = false;
    if (std::string problem = openOutput(path, m.file, stream); !problem.empty()) {
        return "Failed to create recording " + path + ": " + problem;
    }
    if (!stream) m.path = path;
    int code = avformat_alloc_output_context2(&m.format, nullptr, "matroska", nullptr);
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    m.packet = av_packet_alloc();
    if (code < 0 || buffer == nullptr || m.packet == nullptr) {
        av_free(buffer);
        return "Failed to create recording " + path + ": " + libavText(code < 0 ? code : AVERROR(ENOMEM));
    }
    // A FIFO cannot seek: the muxer then leaves out the index and the duration at the end.
    m.io = avio_alloc_context(buffer, ioBufferSize, 1, &m.file, nullptr, writeToFile,
                              stream ? nullptr : seekInFile);
    if (m.io == nullptr) {
        av_free(buffer);
        return "Failed to create recording " + path + ": " + libavText(AVERROR(ENOMEM));
    }
    m.format->pb = m.io;
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m.video = avformat_new_stream(m.format, nullptr);
    m.subtitles = avformat_new_stream(m.format, nullptr);
    if (m.video == nullptr || m.subtitles == nullptr) {
        return "Failed to create recording " + path + ": " + libavText(AVERROR(ENOMEM));
    }
    m.video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    m.video->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    m.video->time_base = milliseconds;
    m.subtitles->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    m.subtitles->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
    m.subtitles->time_base = milliseconds;
    av_dict_set(&m.subtitles->metadata, "title", "distance", 0);
    // Shown without being asked for: the distance is what the picture is watched with.
    m.subtitles->disposition = AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED;
    av_dict_set(&m.format->metadata, "VIEWER", tags.viewer.c_str(), 0);
    av_dict_set(&m.format->metadata, "DEVICE", tags.device.c_str(), 0);
    av_dict_set(&m.format->metadata, "START_TIME_UTC", tags.startUtc.c_str(), 0);
    av_dict_set(&m.format->metadata, "LINE_SETTINGS", tags.lineSettings.c_str(), 0);
    // The segment's DateUTC.
    av_dict_set(&m.format->metadata, "creation_time", tags.startUtc.c_str(), 0);
    return {};
}

std::string MatroskaWriter::Muxer::writeHeader(const RecordedFrame& first) {
    // The track states the picture's size; a frame without one (never decoded, so never known
    // to be a picture at all) gets the head's usual size, which players take as a hint only.
    JpegSize size = jpegSize(*first.jpeg).value_or(JpegSize{640, 480});
    video->codecpar->width = size.width;
    video->codecpar->height = size.height;
    AVDictionary* options = nullptr;
    // A whole cluster at least every half second; a large frame starts one of its own anyway.
    av_dict_set(&options, "cluster_time_limit", "500", 0);
    av_dict_set(&options, "cluster_size_limit", "1048576", 0);
    int code = avformat_write_header(format, &options);
    av_dict_free(&options);
    if (code < 0) return problem(code);
    headerWritten = true;
    return {};
}

std::string MatroskaWriter::Muxer::writePacket(AVStream* stream, const unsigned char* bytes, std::size_t size,
                                               std::int64_t ms, std::int64_t durationMs) {
    // The bytes stay the caller's: libavformat copies a packet that holds no buffer of its own.
    packet->data = const_cast<unsigned char*>(bytes);
    packet->size = static_cast<int>(size);
    packet->stream_index = stream->index;
    packet->pts = av_rescale_q(ms, milliseconds, stream->time_base);
    packet->dts = packet->pts;
    packet->duration = av_rescale_q(durationMs, milliseconds, stream->time_base);
    packet->flags = AV_PKT_FLAG_KEY;
    int code = av_write_frame(format, packet);
    packet->data = nullptr;
    packet->size = 0;
    if (code < 0) return problem(code);
    // Only whole clusters reach the buffer, which goes to the file at once.
    avio_flush(io);
    return io->error < 0 ? problem(io->error) : std::string();
}

std::string MatroskaWriter::Muxer::writeSubtitle(std::int64_t durationMs) {
    PendingSubtitle pending = std::move(*subtitle);
    subtitle.reset();
    const auto* text = reinterpret_cast<const unsigned char*>(pending.text.data());
    return writePacket(subtitles, text, pending.text.size(), pending.ms,
                       std::max<std::int64_t>(durationMs, 1));
}

std::string MatroskaWriter::write(const RecordedFrame& frame) {
    Muxer& m = *muxer_;
    if (m.failed) return "an earlier write failed";
    if (!m.headerWritten) {
        if (std::string problem = m.writeHeader(frame); !problem.empty()) return problem;
    }
    if (m.subtitle) {
        m.lastGapMs = std::max<std::int64_t>(frame.milliseconds - m.subtitle->ms, 1);
        if (std::string problem = m.writeSubtitle(m.lastGapMs); !problem.empty()) return problem;
    }
    std::string problem =
        m.writePacket(m.video, frame.jpeg->data(), frame.jpeg->size(), frame.milliseconds, 0);
    m.subtitle = PendingSubtitle{distanceSubtitle(frame.distance, frame.distanceFresh), frame.milliseconds};
    return problem;
}

std::string MatroskaWriter::flush() {
    Muxer& m = *muxer_;
    if (m.failed || !m.headerWritten) return {};
    int code = av_write_frame(m.format, nullptr);
    if (code < 0) return m.problem(code);
    avio_flush(m.io);
    return m.io->error < 0 ? m.problem(m.io->error) : std::string();
}

std::string MatroskaWriter::close() {
    Muxer& m = *muxer_;
    std::string problem;
    if (!m.failed && m.headerWritten) {
        if (m.subtitle) problem = m.writeSubtitle(m.lastGapMs);
        int code = problem.empty() ? av_write_trailer(m.format) : 0;
        if (code < 0) problem = m.problem(code);
        avio_flush(m.io);
        if (problem.empty() && m.io->error < 0) problem = m.problem(m.io->error);
    }
    if (m.file.fd && m.file.fd.close() != 0 && problem.empty()) problem = std::strerror(errno);
    // A run that brought no frame leaves no file: an empty one would not even open.
    if (!m.headerWritten && !m.path.empty()) ::unlink(m.path.c_str());
    return problem;
}
