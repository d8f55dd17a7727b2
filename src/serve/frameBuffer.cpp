/*
 * Lends a frame's bytes to libevent together with a shared_ptr on the heap, which the cleanup
 * callback deletes to end the loan.
 */
#include "serve/frameBuffer.h"

#include <event2/buffer.h>

namespace {
using Share = std::shared_ptr<const std::vector<unsigned char>>;

void releaseShare(const void*, size_t, void* share) { delete static_cast<Share*>(share); }
}  // namespace

void addFrameBytes(evbuffer* buffer, const FedFrame& frame) {
    auto* share = new Share(frame.jpeg);
    evbuffer_add_reference(buffer, frame.jpeg->data(), frame.jpeg->size(), releaseShare, share);
}
