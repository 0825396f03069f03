// Files and directory search of the POSIX layer. Paths are copied with '\'
// turned into '/' and trailing separators dropped (a trailing '/' would make
// the system follow a final symbolic link). Nothing here follows a final link:
// attributes come from lstat and a search opens its directory with
// O_NOFOLLOW, so a directory swapped for a link is refused, not entered.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "plinth/platform/platform.h"

// Owns the stream from openDirectory and a heap copy of the name pattern; the struct itself comes
// from malloc, and findClose releases all three.
struct plinth::platform::FindSearch {
    DIR* directory;
    char* pattern;  // the name pattern; null when every entry matches
};

namespace plinth::platform {

namespace {

// ENOTDIR becomes a path error because a non-directory met along the path means the path, not the
// final name, is wrong. Any errno not listed falls to ERROR_ACCESS_DENIED.
uint32_t errorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOTEMPTY:
    case EEXIST: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EROFS, EBUSY, EISDIR ...
    }
}

// Returns 0 so that a caller can set the error and return failure in one expression.
int32_t failWith(uint32_t error) {
    setLastError(error);
    return 0;
}

int32_t failWithErrno() { return failWith(errorFromErrno(errno)); }

// A path in the system's form. Short paths stay on the stack.
class SystemPath {
public:
    // A null path becomes the empty string. Lengths up to 255 fit local_ with their terminator;
    // longer ones are malloc'd, and a failed malloc leaves text_ null for get() to report.
    // Trailing '/' are trimmed only while more than one byte remains, so "a\b\" becomes "a/b" and
    // "/" stays the root.
    explicit SystemPath(const char* path, size_t length) {
        if (path == nullptr) length = 0;
        text_ = length < sizeof local_ ? local_ : static_cast<char*>(std::malloc(length + 1));
        if (text_ == nullptr) return;
        for (size_t i = 0; i < length; ++i) text_[i] = path[i] == '\\' ? '/' : path[i];
        while (length > 1 && text_[length - 1] == '/') --length;
        text_[length] = 0;
    }
    explicit SystemPath(const char* path) : SystemPath(path, path == nullptr ? 0 : std::strlen(path)) {}
    // Frees only a heap copy; text_ is null when malloc failed, which free accepts.
    ~SystemPath() {
        if (text_ != local_) std::free(text_);
    }
    // text_ may point into this object's own local_, so a copy would point at another object's
    // buffer.
    SystemPath(const SystemPath&) = delete;
    SystemPath& operator=(const SystemPath&) = delete;

    // Null when the copy could not be made; the last error is then set.
    const char* get() const {
        if (text_ == nullptr) setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return text_;
    }

private:
    char local_[256];
    char* text_;
};

bool pointsAtDirectory(const char* path) {
    struct stat target;
    return stat(path, &target) == 0 && S_ISDIR(target.st_mode);
}

// A link's own mode bits are ignored: it is a reparse point, a directory only when its target is
// one, and never read-only. Otherwise read-only means the owner write bit is clear, and an empty
// set becomes NORMAL: mode 0444 gives READONLY, 0644 gives NORMAL.
uint32_t attributesOf(const struct stat& status, bool linkToDirectory) {
    if (S_ISLNK(status.st_mode))
        return FILE_ATTRIBUTE_REPARSE_POINT | (linkToDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0);
    uint32_t attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if ((status.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// '*' matches any run of bytes, '?' any one byte.
bool matchesPattern(const char* pattern, const char* name) {
    // Backtracks to the last '*': on a mismatch, the star takes one more byte of the name and
    // matching resumes after it. "*.txt" against "a.b.txt" retries from 'a', '.', 'b' and '.'
    // before ".txt" lines up. Bytes are compared exactly, so case matters.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name != 0) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern != nullptr) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

// The attributes of a search entry: from the entry type where the file system
// gives it, else from a stat of the entry.
uint32_t entryAttributes(DIR* directory, const struct dirent* entry) {
    // A known type other than a link settles the answer without a stat; links and DT_UNKNOWN are
    // stat'ed relative to the open directory. An entry that vanished in between is reported as
    // NORMAL instead of failing the search.
    if (entry->d_type == DT_DIR) return FILE_ATTRIBUTE_DIRECTORY;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return FILE_ATTRIBUTE_NORMAL;
    struct stat status;
    if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return FILE_ATTRIBUTE_NORMAL;
    struct stat target;
    bool linkToDirectory = S_ISLNK(status.st_mode) &&
                           fstatat(dirfd(directory), entry->d_name, &target, 0) == 0 &&
                           S_ISDIR(target.st_mode);
    // Read-only is not reported in search results (see FindData).
    return attributesOf(status, linkToDirectory) & ~FILE_ATTRIBUTE_READONLY;
}

// The next entry that matches, into `data`; false at the end.
bool readMatch(FindSearch* search, FindData* data) {
    for (;;) {
        // readdir returns null both at the end and on error; only a cleared errno tells them
        // apart.
        errno = 0;
        const struct dirent* entry = readdir(search->directory);
        if (entry == nullptr) {
            setLastError(errno == 0 ? ERROR_NO_MORE_FILES : errorFromErrno(errno));
            return false;
        }
        if (search->pattern != nullptr && !matchesPattern(search->pattern, entry->d_name)) continue;
        size_t length = std::strlen(entry->d_name);
        // fileName holds at most 259 bytes and a terminator, so longer names are skipped, not
        // truncated.
        if (length >= sizeof data->fileName) continue;  // cannot be named through this interface
        std::memcpy(data->fileName, entry->d_name, length + 1);
        data->fileAttributes = entryAttributes(search->directory, entry);
        return true;
    }
}

DIR* openDirectory(const char* path) {
    // With O_NOFOLLOW a final link is refused. Whether the system reports ELOOP or ENOTDIR, the
    // caller gets ERROR_CANT_RESOLVE_FILENAME, from errorFromErrno or from the lstat below. ENOENT
    // means the directory itself is missing, hence a path error.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat status;
        if (errno == ENOENT) {
            setLastError(ERROR_PATH_NOT_FOUND);
        } else if (errno == ENOTDIR && lstat(path, &status) == 0) {
            setLastError(S_ISLNK(status.st_mode) ? ERROR_CANT_RESOLVE_FILENAME : ERROR_DIRECTORY);
        } else {
            failWithErrno();
        }
        return nullptr;
    }
    // On success the stream owns fd; on failure fd is closed here.
    DIR* directory = fdopendir(fd);
    if (directory == nullptr) {
        failWithErrno();
        close(fd);
    }
    return directory;
}

}  // namespace

uint32_t getFileAttributes(const char* path) {
    SystemPath systemPath(path);
    if (systemPath.get() == nullptr) return INVALID_FILE_ATTRIBUTES;
    struct stat status;
    if (lstat(systemPath.get(), &status) != 0) {
        failWithErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    // pointsAtDirectory follows the link and is consulted only for links.
    return attributesOf(status, S_ISLNK(status.st_mode) && pointsAtDirectory(systemPath.get()));
}

int32_t setFileAttributes(const char* path, uint32_t attributes) {
    SystemPath systemPath(path);
    if (systemPath.get() == nullptr) return 0;
    struct stat status;
    // stat follows a link, so the target's mode changes. Setting read-only clears all three write
    // bits; clearing it restores only the owner's. The mask 07777 keeps the other permission and
    // special bits.
    if (stat(systemPath.get(), &status) != 0) return failWithErrno();
    mode_t mode = status.st_mode & 07777;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR;
    return chmod(systemPath.get(), mode) == 0 ? 1 : failWithErrno();
}

int32_t deleteFile(const char* path) {
    SystemPath systemPath(path);
    if (systemPath.get() == nullptr) return 0;
    struct stat status;
    if (lstat(systemPath.get(), &status) != 0) return failWithErrno();
    // The test is the owner write bit, not permission to unlink, so a privileged user is refused
    // as well. Links have no meaningful mode and are never read-only.
    bool readOnly = !S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
    if (S_ISDIR(status.st_mode) || readOnly) return failWith(ERROR_ACCESS_DENIED);
    return unlink(systemPath.get()) == 0 ? 1 : failWithErrno();
}

int32_t removeDirectory(const char* path) {
    SystemPath systemPath(path);
    if (systemPath.get() == nullptr) return 0;
    struct stat status;
    if (lstat(systemPath.get(), &status) != 0) return failWithErrno();
    // A link is unlinked, never passed to rmdir; a link to a file, or one whose target is gone,
    // gets ERROR_DIRECTORY.
    if (S_ISLNK(status.st_mode)) {
        if (!pointsAtDirectory(systemPath.get())) return failWith(ERROR_DIRECTORY);
        return unlink(systemPath.get()) == 0 ? 1 : failWithErrno();
    }
    if (!S_ISDIR(status.st_mode)) return failWith(ERROR_DIRECTORY);
    // rmdir refuses anything that became a link since the lstat.
    return rmdir(systemPath.get()) == 0 ? 1 : failWithErrno();
}

FindHandle findFirstFile(const char* pattern, FindData* data) {
    if (pattern == nullptr || data == nullptr) {
        failWith(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const char* name = pattern + std::strlen(pattern);
    while (name > pattern && name[-1] != '/' && name[-1] != '\\') --name;
    size_t directoryLength = static_cast<size_t>(name - pattern);
    SystemPath directoryPath(directoryLength == 0 ? "." : pattern,
                             directoryLength == 0 ? 1 : directoryLength);
    if (directoryPath.get() == nullptr) return nullptr;

    auto* search = static_cast<FindSearch*>(std::malloc(sizeof(FindSearch)));
    // "*" and "*.*" skip matching, so names without a dot also match "*.*", which matchesPattern
    // alone would reject.
    bool matchAll = std::strcmp(name, "*") == 0 || std::strcmp(name, "*.*") == 0;
    char* namePattern = matchAll ? nullptr : strdup(name);
    if (search == nullptr || (!matchAll && namePattern == nullptr)) {
        std::free(search);
        std::free(namePattern);
        failWith(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    *search = {openDirectory(directoryPath.get()), namePattern};
    // findClose accepts a search whose directory is null and frees the pattern copy.
    if (search->directory == nullptr) {
        findClose(search);
        return nullptr;
    }
    if (!readMatch(search, data)) {
        uint32_t error = getLastError();
        findClose(search);
        // An empty first read becomes ERROR_FILE_NOT_FOUND; a readdir error passes through
        // unchanged.
        setLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
        return nullptr;
    }
    return search;
}

int32_t findNextFile(FindHandle search, FindData* data) {
    // A null data pointer is also reported as an invalid handle.
    if (search == nullptr || data == nullptr) return failWith(ERROR_INVALID_HANDLE);
    return readMatch(search, data) ? 1 : 0;
}

int32_t findClose(FindHandle search) {
    if (search == nullptr) return failWith(ERROR_INVALID_HANDLE);
    if (search->directory != nullptr) closedir(search->directory);
    std::free(search->pattern);
    std::free(search);
    return 1;
}

}  // namespace plinth::platform
