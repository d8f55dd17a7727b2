/*
 * Turns the CSV's path into a name fit for a quoted header value, and finds the end of its last
 * complete row by searching backwards from the end.
 */
#include "serve/csvDownload.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

std::string attachmentName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (char& c : name) {
        bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
        // isalnum follows the locale and may accept bytes above 0x7f, so those are replaced
        // separately.
        if (!kept || static_cast<unsigned char>(c) > 0x7f) c = '_';
    }
    return name.empty() || name == "." || name == ".." ? "run.csv" : name;
}

off_t wholeRowsLength(int fd, off_t size) {
    std::array<char, 4096> block;
    off_t end = size;
    while (end > 0) {
        off_t start = std::max<off_t>(0, end - static_cast<off_t>(block.size()));
        // With a size of 10000 the first read covers bytes 5904 to 9999; a newline at index 99
        // gives 5904 + 100 = 6004, itself counted in.
        ssize_t got = ::pread(fd, block.data(), static_cast<size_t>(end - start), start);
        if (got != end - start) return -1;
        for (off_t i = got; i > 0; --i) {
            if (block[static_cast<size_t>(i - 1)] == '\n') return start + i;
        }
        end = start;
    }
    return 0;
}
