// Directories: test for a directory, delete a file, call a function for every
// entry of a directory, remove a directory with everything below it, and walk
// the entries with a "ListDir" iterator whose remove deletes from the disk.
// The separator put between a directory and an entry name is the backslash;
// "." and ".." are never reported. Removal never follows a symbolic link (or
// junction) to a directory: the link itself is removed, its target is left.
#pragma once

#include <cstdint>

#include "plinth/containers/iterator.h"

namespace plinth {

// Values of DirEntry::entryKind.
inline constexpr int32_t DIR_ENTRY_NONE = 0;  // before the first next
inline constexpr int32_t DIR_ENTRY_FILE = 1;  // anything but a directory
inline constexpr int32_t DIR_ENTRY_DIRECTORY = 2;

// What the "ListDir" iterator's next returns; the next call overwrites it.
struct DirEntry {
    const char* directory;  // the directory listed, or the shared empty string
    const char* entryName;  // the bare name of the entry
    int32_t entryKind;
};

// Called for each entry; returning 0 stops the walk.
using DirEntryCallback = int32_t (*)(const char* directory, const char* entryName, void* user);

// 1 when the path names a directory (or a link to one), else 0.
int32_t isDirectory(const char* path);
// 1 when the file is gone; 0 on failure (a read-only file is refused).
int32_t deleteFile(const char* path);
// Calls `callback` (may be null) with the directory as used ("." for a null or
// empty one), each entry's name and `user`, in the order of the file system.
// The number of entries; -1 when the directory cannot be searched (missing, a
// file, a link), a path cannot be built, or the callback asked to stop.
int32_t forEachDirEntry(const char* directory, DirEntryCallback callback, void* user);
// Removes the directory; with `recursive` nonzero, first everything below it,
// depth first, going on past entries that cannot be removed. Nonzero when the
// directory is gone; 0 when it is not a directory or anything was left in it.
int32_t removeDirectory(const char* path, int32_t recursive);
// The callback of removeDirectory: removes directory\entryName (a directory
// with everything below it). 1 whatever the outcome of the removal, 0 only when
// the path cannot be built, which stops the walk.
int32_t removeDirEntry(const char* directory, const char* entryName, void* user);

// A "ListDir" iterator over the entries of `directory` ("." for null or empty):
// next yields a DirEntry*, remove deletes the entry last returned (a directory
// with everything below it) and the walk goes on with the following entry.
// Null when the directory cannot be searched or memory runs out.
Iterator* listDirCreate(const char* directory);

}  // namespace plinth
