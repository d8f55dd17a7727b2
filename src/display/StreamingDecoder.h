#pragma once

#include <cstddef>
#include <memory>

#include "display/sdlHandles.h"

// Decodes a frame while its bytes still arrive. A head paced as a real one takes tens of
// milliseconds to send a frame, and the line is idle most of that time; decoding what has come
// so far in those pauses leaves little of the decode for after the frame's last byte.
//
// The result is only ever used for the very bytes it was decoded from, and is then the picture
// decodeJpeg gives for them, pixel for pixel: libjpeg picks up where its input ran out as if
// the input had been there all along, and the end of the input is met as decodeJpeg meets it.
// Anything else (a frame that turns out different, bytes that do not decode, CMYK) leaves the
// frame to decodeJpeg, so that a failure is reported the one way it always was.
class StreamingDecoder {
public:
    // Bytes that make a decode step worth it: libjpeg takes a slower path over a short buffer and
    // starts again the code unit it ran out in, so that steps of a few bytes cost more in all.
    static constexpr std::size_t defaultStep = 512;

    // Decodes once `step` bytes have come since it last did (and always for a whole frame).
    explicit StreamingDecoder(std::size_t step = defaultStep);
    ~StreamingDecoder();
    StreamingDecoder(const StreamingDecoder&) = delete;
    StreamingDecoder& operator=(const StreamingDecoder&) = delete;

    // The first `size` bytes of the frame being received: the same frame as the last call with
    // more bytes behind, or a new frame (it starts over). Decodes as far as they allow, once
    // enough have come or when they are the `whole` frame.
    void advance(const unsigned char* bytes, std::size_t size, bool whole = false);

    // The whole frame. True when it is the frame advanced so far and its picture is decoded
    // whole: the picture is then swapped into `picture`, whose own picture (or null) is kept for
    // the next frame. False, with `picture` untouched, when the frame is to be decoded anew.
    // Either way the next advance starts a new frame.
    bool finish(const unsigned char* bytes, std::size_t size, SurfacePtr& picture);

    // The picture the next frame's rows go into, in place of the one held now (null: one is
    // made); a frame under way starts over. The display gives it the memory of the texture
    // slot that the next frame will take.
    void decodeInto(SurfacePtr picture);

private:
    struct Decode;
    std::unique_ptr<Decode> decode;
    std::size_t step;
};
