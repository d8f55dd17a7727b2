#pragma once

#include <filesystem>
#include <string>

#include "TempDir.h"

// A small tmpfs of its own, for a full or read-only filesystem that even root cannot write.
// Mounting needs the right to (root, or a user namespace); where it is not there, mounted() is
// false and the test skips itself.
class TmpfsMount {
public:
    // `options` are tmpfs's own, such as "size=4k".
    explicit TmpfsMount(const std::string& options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted, for the skip message.
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return dir_.path(); }

    // Makes the mounted filesystem read-only, as mount -o remount,ro; false when that is not
    // allowed.
    bool remountReadOnly();

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string reason_;
};
