#include "display/StreamingDecoder.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "display/jpegSetup.h"

namespace {
enum class Phase { header, starting, rows, finishing, done, failed };

// A frame that is not the one advanced so far shows it in its first or its latest bytes; a
// difference anywhere else is caught by finish's whole comparison.
constexpr std::size_t checkedBytes = 64;

// libjpeg's source over the frame's bytes as far as they have come. libjpeg hands its
// callbacks the manager, the first member, from which the rest is reached.
struct FrameSource {
    jpeg_source_mgr manager{};
    // The frame is whole: running out of bytes is then the end of the input, met as
    // decodeJpeg's memory source meets it, with an end marker put in.
    bool ended = false;
    // Bytes libjpeg asked to skip that have not arrived yet.
    std::size_t skipPending = 0;
};

FrameSource& sourceOf(j_decompress_ptr info) { return *reinterpret_cast<FrameSource*>(info->src); }

void noSourceWork(j_decompress_ptr) {}

// Before the end: no more bytes yet, and libjpeg suspends where it stands.
boolean fillInput(j_decompress_ptr info) {
    if (!sourceOf(info).ended) {
        return FALSE;
    }
    static const JOCTET endMarker[2] = {0xFF, JPEG_EOI};
    info->src->next_input_byte = endMarker;
    info->src->bytes_in_buffer = sizeof endMarker;
    return TRUE;
}

// Past the end, libjpeg's memory source walks through the end markers it puts in; doing the
// same leaves the input where decodeJpeg's leaves it.
void skipPastTheEnd(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    while (count > static_cast<long>(source.bytes_in_buffer)) {
        count -= static_cast<long>(source.bytes_in_buffer);
        fillInput(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void skipInput(j_decompress_ptr info, long count) {
    if (count <= 0) {
        return;
    }
    FrameSource& frame = sourceOf(info);
    jpeg_source_mgr& source = frame.manager;
    if (frame.ended) {
        skipPastTheEnd(info, count);
    } else if (static_cast<std::size_t>(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= static_cast<std::size_t>(count);
    } else {
        frame.skipPending += static_cast<std::size_t>(count) - source.bytes_in_buffer;
        source.next_input_byte += source.bytes_in_buffer;
        source.bytes_in_buffer = 0;
    }
}
}  // namespace

// libjpeg's state for one frame at a time, and the frame's bytes it reads from. Plain data
// between the setjmp of step and libjpeg's longjmp.
struct StreamingDecoder::Decode {
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    FrameSource frame;
    std::vector<unsigned char> bytes;
    // How many of them the last decode step had.
    std::size_t decodedUpTo = 0;
    Phase phase = Phase::header;
    SDL_Surface* picture = nullptr;  // owned; the rows go here

    Decode();
    ~Decode();
    void restart();
    void append(const unsigned char* from, std::size_t count);
    void step();
};

StreamingDecoder::Decode::Decode() {
    useDecodeErrors(info, errors);
    jpeg_create_decompress(&info);
    jpeg_source_mgr& source = frame.manager;
    source.init_source = noSourceWork;
    source.fill_input_buffer = fillInput;
    source.skip_input_data = skipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = noSourceWork;
    info.src = &source;
    bytes.reserve(std::size_t{64} << 10);  // frames are tens of kilobytes
}

StreamingDecoder::Decode::~Decode() {
    jpeg_destroy_decompress(&info);
    SDL_FreeSurface(picture);
}

// A new object for every frame: tables that a frame defines would otherwise stay for the next
// one, where a frame without its own must get libjpeg's defaults, as decodeJpeg's fresh object
// gives them.
void StreamingDecoder::Decode::restart() {
    jpeg_destroy_decompress(&info);
    jpeg_create_decompress(&info);
    info.src = &frame.manager;
    bytes.clear();
    decodedUpTo = 0;
    frame.manager.next_input_byte = bytes.data();
    frame.manager.bytes_in_buffer = 0;
    phase = Phase::header;
    frame.ended = false;
    frame.skipPending = 0;
}

// The bytes may move as they grow: libjpeg's place in them is kept as an offset.
void StreamingDecoder::Decode::append(const unsigned char* from, std::size_t count) {
    jpeg_source_mgr& source = frame.manager;
    const std::size_t at =
        bytes.empty() ? 0 : static_cast<std::size_t>(source.next_input_byte - bytes.data());
    bytes.insert(bytes.end(), from, from + count);
    std::size_t next = at;
    const std::size_t skipped = std::min(frame.skipPending, bytes.size() - next);
    next += skipped;
    frame.skipPending -= skipped;
    source.next_input_byte = bytes.data() + next;
    source.bytes_in_buffer = bytes.size() - next;
}

// As far as the bytes allow; every call to libjpeg may suspend and is made again next time.
void StreamingDecoder::Decode::step() {
    if (phase == Phase::done || phase == Phase::failed) {
        return;
    }
    if (setjmp(errors.failed) != 0) {
        phase = Phase::failed;
        return;
    }
    if (phase == Phase::header) {
        if (jpeg_read_header(&info, TRUE) == JPEG_SUSPENDED) {
            return;
        }
        Uint32 format = 0;
        // CMYK is decoded otherwise and converted: it is left to decodeJpeg.
        if (!chooseOutput(info, format) || format != SDL_PIXELFORMAT_RGB888) {
            phase = Phase::failed;
            return;
        }
        phase = Phase::starting;
    }
    if (phase == Phase::starting) {
        if (!jpeg_start_decompress(&info)) {
            return;
        }
        picture = pictureFor(picture, static_cast<int>(info.output_width),
                             static_cast<int>(info.output_height), SDL_PIXELFORMAT_RGB888);
        phase = picture == nullptr ? Phase::failed : Phase::rows;
    }
    if (phase == Phase::rows) {
        if (!readRows(info, picture)) {
            return;
        }
        phase = Phase::finishing;
    }
    if (phase == Phase::finishing && jpeg_finish_decompress(&info)) {
        phase = Phase::done;
    }
}

StreamingDecoder::StreamingDecoder(std::size_t step) : decode(std::make_unique<Decode>()), step(step) {}

StreamingDecoder::~StreamingDecoder() = default;

void StreamingDecoder::advance(const unsigned char* bytes, std::size_t size, bool whole) {
    Decode& d = *decode;
    const std::size_t fed = d.bytes.size();
    const std::size_t tail = std::min(checkedBytes, fed);
    const bool sameFrame =
        fed == 0 || (size >= fed && std::memcmp(bytes, d.bytes.data(), tail) == 0 &&
                     std::memcmp(bytes + fed - tail, d.bytes.data() + fed - tail, tail) == 0);
    if (!sameFrame) {
        d.restart();
    }
    if (size > d.bytes.size()) {
        d.append(bytes + d.bytes.size(), size - d.bytes.size());
    }
    if (size > d.decodedUpTo && (whole || size - d.decodedUpTo >= step)) {
        d.step();
        d.decodedUpTo = size;
    }
}

bool StreamingDecoder::finish(const unsigned char* bytes, std::size_t size, SurfacePtr& picture) {
    Decode& d = *decode;
    const std::size_t fed = d.bytes.size();
    bool decoded = false;
    if (fed > 0 && size >= fed && std::memcmp(bytes, d.bytes.data(), fed) == 0 && d.phase != Phase::failed) {
        d.append(bytes + fed, size - fed);
        d.frame.ended = true;
        if (d.frame.skipPending > 0) {
            skipPastTheEnd(&d.info, static_cast<long>(d.frame.skipPending));
            d.frame.skipPending = 0;
        }
        d.step();
        decoded = d.phase == Phase::done;
    }
    if (decoded) {
        SDL_Surface* kept = picture.release();
        picture.reset(std::exchange(d.picture, kept));
    }
    d.restart();
    return decoded;
}

void StreamingDecoder::decodeInto(SurfacePtr picture) {
    Decode& d = *decode;
    // Given right after finish, which has started over already: no bytes, nothing under way.
    if (!d.bytes.empty()) {
        d.restart();
    }
    SDL_FreeSurface(d.picture);
    d.picture = picture.release();
}
