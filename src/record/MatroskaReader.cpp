/*
 * Pairs each picture of a recording with the distance that follows it in the file. The constructor
 * opens the file and picks the tracks; next then reads packets one at a time, holding a frame back
 * until its subtitle, the next frame or the end of the file releases it. A distance carries over
 * to later frames that have no readable subtitle of their own.
 */
#include "record/MatroskaReader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <stdexcept>
#include <utility>

#include "record/subtitleText.h"

namespace {
std::string libavText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

constexpr AVRational milliseconds{1, 1000};
}  // namespace

struct MatroskaReader::Demuxer {
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    int video = -1;
    int subtitles = -1;
    // The frame read last, until its subtitle (the packet behind it) gives its distance.
    std::optional<RecordedFrame> waiting;
    int lastDistance = 0;

    ~Demuxer() {
        av_packet_free(&packet);
        avformat_close_input(&format);
    }

    // Tracks may differ in time base; in milliseconds a frame and its subtitle can be compared.
    std::int64_t packetMs() const {
        return av_rescale_q(packet->pts, format->streams[packet->stream_index]->time_base, milliseconds);
    }
};

MatroskaReader::MatroskaReader(const std::string& path) : demuxer_(std::make_unique<Demuxer>()) {
    Demuxer& d = *demuxer_;
    int code = avformat_open_input(&d.format, path.c_str(), av_find_input_format("matroska"), nullptr);
    // demuxer_ already owns the Demuxer here, so whatever was opened is freed when this or a later
    // check throws.
    if (code < 0) throw std::runtime_error("open recording " + path + ": " + libavText(code));
    d.packet = av_packet_alloc();
    if (d.packet == nullptr)
        throw std::runtime_error("read recording " + path + ": " + libavText(AVERROR(ENOMEM)));
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        const AVCodecParameters* stream = d.format->streams[i]->codecpar;
        if (stream->codec_id == AV_CODEC_ID_MJPEG && d.video < 0) d.video = static_cast<int>(i);
        // A file without subtitles is accepted: the index stays -1, which matches no packet.
        if (stream->codec_type == AVMEDIA_TYPE_SUBTITLE && d.subtitles < 0) d.subtitles = static_cast<int>(i);
    }
    if (d.video < 0) throw std::runtime_error("read recording " + path + ": no MJPEG video track");
}

MatroskaReader::~MatroskaReader() = default;

std::optional<RecordedFrame> MatroskaReader::next() {
    Demuxer& d = *demuxer_;
    // Any failure to read on is the end of the file: one cut short ends in a partial cluster.
    while (av_read_frame(d.format, d.packet) >= 0) {
        std::optional<RecordedFrame> ready;
        if (d.packet->stream_index == d.video) {
            auto bytes =
                std::make_shared<std::vector<unsigned char>>(d.packet->data, d.packet->data + d.packet->size);
            // The frame held so far leaves without a subtitle: with frames at 0, 33 and 66 ms and
            // a subtitle only at 0, the one at 33 comes out when 66 arrives, with the distance
            // read at 0 and not fresh.
            ready = std::exchange(d.waiting,
                                  RecordedFrame{std::move(bytes), d.packetMs(), d.lastDistance, false});
        } else if (d.packet->stream_index == d.subtitles && d.waiting &&
                   d.packetMs() == d.waiting->milliseconds) {
            std::string text(reinterpret_cast<const char*>(d.packet->data),
                             static_cast<std::size_t>(d.packet->size));
            // Text that does not parse still releases the frame, with the distance it was given on
            // arrival.
            if (std::optional<SubtitleDistance> reading = parseDistanceSubtitle(text)) {
                d.waiting->distance = reading->distance;
                d.waiting->distanceFresh = reading->fresh;
                d.lastDistance = reading->distance;
            }
            ready = std::exchange(d.waiting, std::nullopt);
        }
        av_packet_unref(d.packet);
        if (ready) return ready;
    }
    return std::exchange(d.waiting, std::nullopt);
}
