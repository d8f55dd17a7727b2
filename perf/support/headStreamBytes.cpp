/*
 * Builds one continuous stream in which the loop counter picks both frame and value: with 3
 * frames, i = 4 takes frames[1] and 104.
 */
#include "support/headStreamBytes.h"

#include "headsim/simulatedStream.h"

Bytes headStreamOf(const std::vector<Bytes>& frames, int count, int records) {
    Bytes stream;
    for (int i = 0; i < count; ++i) {
        Bytes one = frameWithTrailer(frames[i % frames.size()], 100 + i % 200, records);
        stream.insert(stream.end(), one.begin(), one.end());
    }
    return stream;
}
