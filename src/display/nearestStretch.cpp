#include "display/nearestStretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// The source column or row of each target one, as SDL's stretch computes it.
std::vector<int> sourceIndices(int fromSize, int toSize) {
    std::vector<int> indices(static_cast<std::size_t>(toSize));
    const std::uint32_t step =
        (static_cast<std::uint32_t>(fromSize) << 16) / static_cast<std::uint32_t>(toSize);
    std::uint32_t position = step / 2;
    for (int& index : indices) {
        index = static_cast<int>(position >> 16);
        position += step;
    }
    return indices;
}

// The whole number k when column x of the target is column x / k of the source, else 0.
int wholeFactor(const std::vector<int>& columns, int fromWidth) {
    const int toWidth = static_cast<int>(columns.size());
    if (fromWidth <= 0 || toWidth % fromWidth != 0) {
        return 0;
    }
    const int factor = toWidth / fromWidth;
    for (int x = 0; x < toWidth; ++x) {
        if (columns[static_cast<std::size_t>(x)] != x / factor) {
            return 0;
        }
    }
    return factor;
}

// The target rows that all show one source row: `count` of them from `first`, `pitch` bytes apart.
struct RowRun {
    std::uint8_t* first;
    int count;
    int pitch;
    std::uint32_t* row(int index) const {
        return reinterpret_cast<std::uint32_t*>(first + static_cast<std::ptrdiff_t>(index) * pitch);
    }
};

void copyDown(const RowRun& run, std::size_t rowBytes) {
    for (int r = 1; r < run.count; ++r) {
        std::memcpy(run.row(r), run.row(0), rowBytes);
    }
}

#ifdef __SSE2__
// Stores into the window's surface: it is far larger than the caches and is read next by the X
// server, not by us, so that stores which bypass the caches spare the read of every line before
// it is written. They need 16-byte alignment, which a window's surface has; another target gets
// plain stores.
template <bool streaming>
void store(std::uint32_t* to, __m128i pixels) {
    if constexpr (streaming) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), pixels);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), pixels);
    }
}

// Three and two times, four source pixels at a time through 32-bit lane shuffles, each result
// stored into every row of the run while it is at hand; the pixels left over, one by one.
template <bool streaming>
int widenFour(const std::uint32_t* from, int fromWidth, int factor, const RowRun& run) {
    int x = 0;
    if (factor == 3) {
        for (; x + 4 <= fromWidth; x += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            // a b c d becomes a a a b | b b c c | c d d d
            const __m128i first = _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 0, 0));
            const __m128i second = _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1));
            const __m128i third = _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 2));
            for (int r = 0; r < run.count; ++r) {
                std::uint32_t* to = run.row(r) + static_cast<std::ptrdiff_t>(3) * x;
                store<streaming>(to, first);
                store<streaming>(to + 4, second);
                store<streaming>(to + 8, third);
            }
        }
    } else if (factor == 2) {
        for (; x + 4 <= fromWidth; x += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            const __m128i first = _mm_unpacklo_epi32(four, four);
            const __m128i second = _mm_unpackhi_epi32(four, four);
            for (int r = 0; r < run.count; ++r) {
                std::uint32_t* to = run.row(r) + static_cast<std::ptrdiff_t>(2) * x;
                store<streaming>(to, first);
                store<streaming>(to + 4, second);
            }
        }
    }
    return x;
}
#endif

// Each source pixel written `factor` times into every row of the run. Storing one pixel at a
// time and copying the row down runs at a fraction of the speed of memory; the head's frames
// are widened by three, which is done in whole vectors.
void widenRow(const std::uint32_t* from, int fromWidth, int factor, const RowRun& run) {
    const std::size_t rowBytes = static_cast<std::size_t>(fromWidth) * factor * sizeof(std::uint32_t);
    if (factor == 1) {
        for (int r = 0; r < run.count; ++r) {
            std::memcpy(run.row(r), from, rowBytes);
        }
        return;
    }
    int x = 0;
#ifdef __SSE2__
    const bool aligned = reinterpret_cast<std::uintptr_t>(run.first) % 16 == 0 && run.pitch % 16 == 0;
    x = aligned ? widenFour<true>(from, fromWidth, factor, run)
                : widenFour<false>(from, fromWidth, factor, run);
    if (x > 0) {
        for (int r = 0; r < run.count; ++r) {
            std::uint32_t* to = run.row(r);
            for (int left = x; left < fromWidth; ++left) {
                std::fill_n(to + static_cast<std::ptrdiff_t>(left) * factor, factor, from[left]);
            }
        }
        if (aligned) {
            _mm_sfence();  // the streamed stores are done before the picture goes to the X server
        }
        return;
    }
#endif
    std::uint32_t* to = run.row(0);
    for (; x < fromWidth; ++x, to += factor) {
        std::fill_n(to, factor, from[x]);
    }
    copyDown(run, rowBytes);
}

void sampleRow(const std::uint32_t* from, std::uint32_t* to, const std::vector<int>& columns) {
    for (int column : columns) {
        *to++ = from[column];
    }
}
}  // namespace

void stretchNearest(const PixelRows& from, const PixelRows& to) {
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) {
        return;
    }
    const std::vector<int> columns = sourceIndices(from.width, to.width);
    const std::vector<int> rows = sourceIndices(from.height, to.height);
    const int factor = wholeFactor(columns, from.width);
    const std::size_t rowBytes = static_cast<std::size_t>(to.width) * sizeof(std::uint32_t);
    for (int y = 0; y < to.height;) {
        const int source = rows[static_cast<std::size_t>(y)];
        int count = 1;
        while (y + count < to.height &&
               rows[static_cast<std::size_t>(y) + static_cast<std::size_t>(count)] == source) {
            ++count;
        }
        const RowRun run{to.first + static_cast<std::ptrdiff_t>(y) * to.pitch, count, to.pitch};
        const auto* sourceRow = reinterpret_cast<const std::uint32_t*>(
            from.first + static_cast<std::ptrdiff_t>(source) * from.pitch);
        if (factor > 0) {
            widenRow(sourceRow, from.width, factor, run);
        } else {
            sampleRow(sourceRow, run.row(0), columns);
            copyDown(run, rowBytes);
        }
        y += count;
    }
}
