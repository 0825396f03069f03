// Platform layer: file attributes, deleting files and directories, and the
// directory search. Paths take '/' or '\' as the separator. Each call that
// fails leaves its reason as the thread's last error.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x0001;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x0010;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x0080;
// A symbolic link (or junction); with FILE_ATTRIBUTE_DIRECTORY, one that
// points at a directory.
inline constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x0400;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of the entry at `path` itself (a link is not followed), or
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
uint32_t getFileAttributes(const char* path);
// Sets or clears FILE_ATTRIBUTE_READONLY, the only attribute that can be set;
// 1, or 0 on failure.
int32_t setFileAttributes(const char* path, uint32_t attributes);
// Deletes a file or a symbolic link (never what it points at); 1, or 0 on
// failure. A read-only file is refused with ERROR_ACCESS_DENIED, also for a
// privileged user; so is a directory.
int32_t deleteFile(const char* path);
// Removes an empty directory, or a link to a directory (never what it points
// at); 1, or 0 on failure (ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file).
int32_t removeDirectory(const char* path);

// --- Directory search ---------------------------------------------------------

// One entry of a search. The attributes carry FILE_ATTRIBUTE_DIRECTORY and
// FILE_ATTRIBUTE_REPARSE_POINT as getFileAttributes would, without its cost;
// ask getFileAttributes for the rest.
struct FindData {
    uint32_t fileAttributes;
    char fileName[260];
};

struct FindSearch;
using FindHandle = FindSearch*;

// Starts a search over "DIRECTORY\PATTERN", where the pattern may hold '*'
// and '?' ("*.*" and "*" match every entry, "." and ".." included) and fills
// `data` with the first match. Null on failure: ERROR_PATH_NOT_FOUND for a
// missing directory, ERROR_DIRECTORY for a file, ERROR_CANT_RESOLVE_FILENAME
// for a symbolic link (the search never follows a final link), and
// ERROR_FILE_NOT_FOUND when nothing matches.
FindHandle findFirstFile(const char* pattern, FindData* data);
// The next match into `data`; 1, or 0 with ERROR_NO_MORE_FILES at the end.
int32_t findNextFile(FindHandle search, FindData* data);
// 1, or 0 for a null handle.
int32_t findClose(FindHandle search);

}  // namespace plinth::platform
