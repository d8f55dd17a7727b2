#include "records/newFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "os/UniqueFd.h"
#include "os/writeAll.h"

namespace {
// Gives the staged file the first free name; EEXIST means the name is taken and the next is
// tried. When every one is taken, the last one tried stays in `file`, with EEXIST. `place`
// makes the name point at the file and fails rather than replace anything.
template <typename Place>
void giveName(NewFile& file, const std::function<std::string(int)>& nameFor, int names, Place place) {
    file.error = EEXIST;
    for (file.namesTaken = 0; file.namesTaken < names; ++file.namesTaken) {
        file.name = nameFor(file.namesTaken);
        file.error = place(file.name);
        if (file.error != EEXIST) {
            return;
        }
    }
}

// Opens a file with no name in the folder; -1 where the filesystem or the kernel cannot do it.
int openUnnamed(int folder) { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); }

// linkat with AT_EMPTY_PATH needs a capability that the viewer seldom has; the file's
// /proc/self/fd entry names it for everyone else.
int linkUnnamed(int fd, int folder, const std::string& name) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

bool procMounted() { return ::access("/proc/self/fd", X_OK) == 0; }

NewFile saveUnnamed(UniqueFd staged, int folder, const std::function<std::string(int)>& nameFor, int names,
                    const unsigned char* bytes, std::size_t size) {
    NewFile file;
    if (!writeAll(staged.get(), bytes, size)) {
        return {nameFor(0), 0, SaveStep::write, errno};
    }
    giveName(file, nameFor, names,
             [&](const std::string& name) { return linkUnnamed(staged.get(), folder, name); });
    if (file.error == 0 && staged.close() != 0) {
        // What was written may not have reached the file, so the name goes again.
        file.error = errno;
        file.step = SaveStep::write;
        ::unlinkat(folder, file.name.c_str(), 0);
    }
    return file;
}

// A hidden name that no name of a saved frame or snapshot can be. Unique within the process
// (saves run on two threads) and, through the pid, among processes saving into one folder.
std::string temporaryName() {
    static std::atomic<unsigned> next{0};
    return ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(next++);
}

int renameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A filesystem without RENAME_NOREPLACE: a second link never replaces a file either.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
        return errno;
    }
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
}

NewFile saveUnderTemporaryName(int folder, const std::function<std::string(int)>& nameFor, int names,
                               const unsigned char* bytes, std::size_t size) {
    std::string staging;
    UniqueFd staged;
    for (int tries = 0; tries < 100 && !staged; ++tries) {
        staging = temporaryName();
        staged.reset(
            ::openat(folder, staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!staged && errno != EEXIST) {
            break;
        }
    }
    if (!staged) {
        return {nameFor(0), 0, SaveStep::create, errno};
    }
    NewFile file;
    if (int error = writeAndClose(staged, bytes, size); error != 0) {
        file = {nameFor(0), 0, SaveStep::write, error};
    } else {
        giveName(file, nameFor, names,
                 [&](const std::string& name) { return renameNoReplace(folder, staging, name); });
    }
    if (file.error != 0) {
        ::unlinkat(folder, staging.c_str(), 0);
    }
    return file;
}
}  // namespace

NewFile saveNewFile(int folder, const std::function<std::string(int)>& nameFor, int names,
                    const unsigned char* bytes, std::size_t size, Staging staging) {
    if (staging == Staging::unnamed) {
        UniqueFd unnamed(openUnnamed(folder));
        if (unnamed && procMounted()) {
            return saveUnnamed(std::move(unnamed), folder, nameFor, names, bytes, size);
        }
        // Unsupported (EOPNOTSUPP, EISDIR), or refused for a reason that an ordinary create
        // reports better: a folder that is gone gives EPERM here but ENOENT there.
    }
    return saveUnderTemporaryName(folder, nameFor, names, bytes, size);
}
