#pragma once

#include <string>

// A symlink at `path` to `target` for as long as this lives. It is made under a temporary
// name beside `path` and renamed over it, so a viewer never sees the path missing or half
// made, and an old link from an earlier run is replaced; a file that is no link is refused. At the end it is
// removed, unless something else has been put there meanwhile.
class StableLink {
public:
    StableLink(std::string path, std::string target);
    ~StableLink();
    StableLink(const StableLink&) = delete;
    StableLink& operator=(const StableLink&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string target_;
};
