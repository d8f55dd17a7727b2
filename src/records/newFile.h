#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Where saving a new file failed: before the bytes had a file to go into (or a name to be
// found under), or while they were written.
enum class SaveStep { create, write };

// How the bytes are kept out of sight until they are whole.
enum class Staging {
    unnamed,        // an O_TMPFILE file, named with linkat; a temporary name where unsupported
    temporaryName,  // always a hidden temporary name, renamed with RENAME_NOREPLACE
};

struct NewFile {
    // The name the file got; on a failure the one it was to get.
    std::string name;
    // Names found taken before the one it got, or before the search gave up.
    int namesTaken = 0;
    SaveStep step = SaveStep::create;
    // 0 when saved, else why not: EEXIST when every name was taken.
    int error = 0;
};

// Saves `bytes` as a new file in `folder` (a descriptor, or AT_FDCWD) under the first free one
// of nameFor(0) .. nameFor(names - 1). A file is never replaced, and a name is given only to a
// file already written whole, so that no reader, and no process killed mid-write, ever finds a
// part of it under its name. What a failure leaves is removed; only a temporary name (never a
// name of nameFor's) may outlive a process killed mid-write, where O_TMPFILE is unsupported.
NewFile saveNewFile(int folder, const std::function<std::string(int)>& nameFor, int names,
                    const unsigned char* bytes, std::size_t size, Staging staging = Staging::unnamed);
