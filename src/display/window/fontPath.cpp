/*
 * Finds a readable font file for the overlay and loads it into memory. The fixed paths are tried
 * first, and fontconfig is asked only if none of them can be read and the caller allows it.
 * Loading reports a failure as text, and an empty string means success.
 */
#include "display/window/fontPath.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/UniqueFd.h"

const std::vector<std::string> dejaVuPaths = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
};

namespace {
// fontconfig always answers with its nearest match; only a DejaVu one has the glyphs and sizes
// the overlay is laid out for.
std::optional<std::string> dejaVuFromFontconfig() {
    std::optional<std::string> found;
    // This configuration is separate from fontconfig's current one, so destroying it below affects
    // no other user of the library.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return found;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
    // FcFontMatch expects both substitutions to have been made on the pattern; without them the
    // match can be wrong.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strncmp(reinterpret_cast<const char*>(family), "DejaVu", 6) == 0 &&
        access(reinterpret_cast<const char*>(file), R_OK) == 0) {
        // The strings belong to the match, so the path is copied before the match is destroyed.
        found = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}
}  // namespace

std::optional<std::string> findOverlayFont(const std::vector<std::string>& fixedPaths, bool askFontconfig) {
    // The order is the preference: the first readable path wins, whatever comes later.
    for (const std::string& path : fixedPaths) {
        if (access(path.c_str(), R_OK) == 0) {
            return path;
        }
    }
    if (!askFontconfig) {
        return std::nullopt;
    }
    return dejaVuFromFontconfig();
}

std::string readFontFile(const std::string& path, std::vector<unsigned char>& bytes) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO, so the check for
    // a regular file is reached. O_NOCTTY stops a terminal from becoming the controlling one.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    // A read may return less than asked: of 700000 bytes, 400000 may come first, and the next call
    // asks for 300000 at that offset. Zero before the end means that the file shrank after fstat.
    // On failure `bytes` keeps its full size, only partly filled.
    while (done < bytes.size()) {
        ssize_t count = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (count == -1 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0 ? "shorter than it was" : std::strerror(errno);
        }
        done += static_cast<std::size_t>(count);
    }
    return {};
}
