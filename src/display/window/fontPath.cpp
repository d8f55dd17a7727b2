#include "display/window/fontPath.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstring>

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
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return found;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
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
