/*
 * Supplies JPEG frames from memory or from a folder, and whole files as raw bytes. For a folder
 * the names are gathered and sorted first; then each file is read and passed through asFrame,
 * which checks its markers and cuts its tail. One bad file throws, so the caller gets the full set
 * or nothing.
 */
#include "headsim/frameSources.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "frames/markers.h"
#include "frames/testFrames.h"

namespace {
bool isJpegName(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg";
}

// The frame up to and with its last end marker.
Bytes asFrame(Bytes bytes, const std::filesystem::path& file) {
    if (bytes.size() < 4 || bytes[0] != markerLead || bytes[1] != startMarkerSecond) {
        throw std::runtime_error("read frame " + file.string() + ": no JPEG start marker FF D8");
    }
    // Searched from the back, so an FF D9 inside the image, as in an embedded thumbnail, does not
    // cut it short. Stopping at 4 keeps the end marker clear of the start marker: FF D8 FF D9 00
    // matches at end 4 and loses its last byte.
    for (std::size_t end = bytes.size(); end >= 4; --end) {
        if (bytes[end - 2] == markerLead && bytes[end - 1] == endMarkerSecond) {
            bytes.resize(end);
            return bytes;
        }
    }
    throw std::runtime_error("read frame " + file.string() + ": no JPEG end marker FF D9");
}
}  // namespace

std::vector<Bytes> builtInFrames() { return {t1, t2}; }

Bytes readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("open " + file.string() + ": " + std::strerror(errno));
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("read " + file.string() + ": " + std::strerror(errno));
    return bytes;
}

std::vector<Bytes> framesFromFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw std::runtime_error("read folder " + folder.string() + ": " + error.message());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : entries) {
        if (entry.is_regular_file() && isJpegName(entry.path())) files.push_back(entry.path());
    }
    // streamFrames takes its index modulo the number of frames, so an empty list must not get
    // through.
    if (files.empty()) {
        throw std::runtime_error("read folder " + folder.string() + ": no *.jpg or *.jpeg files");
    }
    // Names compare as text, not as numbers: frame10.jpg goes before frame2.jpg.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    std::vector<Bytes> frames;
    frames.reserve(files.size());
    for (const auto& file : files) frames.push_back(asFrame(readWholeFile(file), file));
    return frames;
}
