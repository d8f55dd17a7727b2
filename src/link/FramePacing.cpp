#include "link/FramePacing.h"

#include <algorithm>

void FramePacing::received(std::size_t bytes, long long nowNs) {
    if (bytes == 0) return;
    if (firstByteNs_ < 0 || bytes < received_) firstByteNs_ = nowNs;
    if (bytes > received_) napped_ = false;
    received_ = bytes;
}

long FramePacing::napFor(long long nowNs) {
    // Within the last eighth of the expected size the frame may end at any read.
    if (napped_ || firstByteNs_ < 0 || received_ < paceFromBytes || received_ >= expected_ - expected_ / 8) {
        return 0;
    }
    const long long elapsed = nowNs - firstByteNs_;
    const std::size_t napBytes = std::min(maxNapBytes, (expected_ - received_) / 4);
    const long double nap = static_cast<long double>(elapsed) * static_cast<long double>(napBytes) /
                            static_cast<long double>(received_);
    if (nap < minNapNs) return 0;
    napped_ = true;
    return nap > maxNapNs ? maxNapNs : static_cast<long>(nap);
}
