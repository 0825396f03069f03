/*
 * Lists a directory with one search of directory\*.* that skips "." and "..", and uses it in three
 * ways: forEachDirEntry hands each name to a callback; removeDirectory empties a directory through
 * that callback with removeDirEntry, which calls removeDirectory again for subdirectories; and the
 * ListDir iterator keeps the search open between calls. The iterator reads one entry ahead into
 * its find data. Its path buffer holds the listed directory and is lengthened only for a moment
 * while an entry is removed. The DirEntry it returns points into its own buffers.
 */
#include "plinth/win32/directory.h"

#include <cstddef>
#include <cstring>

#include "plinth/core/memory.h"
#include "plinth/platform/platform.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

namespace {

// Paths are built in buffers that start in this much local storage, so short
// paths cost no heap block.
constexpr uint32_t PATH_STORAGE = 64;

bool isDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

const char* directoryOrCurrent(const char* directory) {
    return directory == nullptr || *directory == 0 ? "." : directory;
}

// Starts the search of directory\*.* with `data` holding the first entry that
// is neither "." nor ".."; `*hasEntry` tells whether there is one. Null when
// the pattern cannot be built or the search cannot start.
platform::FindHandle startSearch(const char* directory, platform::FindData* data, bool* hasEntry) {
    char storage[PATH_STORAGE];
    StringBuffer pattern;
    initWithStorage(&pattern, storage, sizeof storage);
    platform::FindHandle search = nullptr;
    if (append(&pattern, directory) && append(&pattern, "\\*.*"))
        search = platform::findFirstFile(text(&pattern), data);
    release(&pattern);
    *hasEntry = search != nullptr;
    while (*hasEntry && isDotEntry(data->fileName)) *hasEntry = platform::findNextFile(search, data);
    return search;
}

// --- The "ListDir" iterator ---------------------------------------------------

struct ListDir {
    // Being first lets an Iterator* and a ListDir* stand for the same address, which asListDir
    // relies on.
    Iterator header;  // must be first
    DirEntry entry;
    StringBuffer path;
    StringBuffer nameBuffer;
    // Nonzero while findData holds an entry that next has not yet returned.
    int32_t hasMore;
    platform::FindHandle findHandle;
    platform::FindData findData;
};
static_assert(offsetof(ListDir, header) == 0, "the iterator header must come first");

ListDir* asListDir(Iterator* iterator) { return reinterpret_cast<ListDir*>(iterator); }

int32_t listDirHasNext(Iterator* iterator) { return asListDir(iterator)->hasMore; }

// Makes the look-ahead entry current and reads the following one. Room for
// each look-ahead name is reserved as it is read, so taking it over cannot
// fail; when that room cannot be had the walk ends there.
uintptr_t listDirNext(Iterator* iterator) {
    ListDir* list = asListDir(iterator);
    if (!list->hasMore) return 0;
    // Room for this name was reserved when it was read ahead, so this assign is not checked.
    assign(&list->nameBuffer, list->findData.fileName);
    bool isDirectoryEntry = (list->findData.fileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
    list->entry.entryKind = isDirectoryEntry ? DIR_ENTRY_DIRECTORY : DIR_ENTRY_FILE;
    // Cleared first: when the search ends, or room for the next name cannot be had, the walk stops
    // after this entry.
    list->hasMore = 0;
    while (platform::findNextFile(list->findHandle, &list->findData)) {
        if (isDotEntry(list->findData.fileName)) continue;
        auto nameLength = static_cast<int32_t>(std::strlen(list->findData.fileName));
        list->hasMore = reserve(&list->nameBuffer, nameLength);
        break;
    }
    // remove may reallocate the path, so both pointers are refreshed on every call.
    list->entry.directory = text(&list->path);
    list->entry.entryName = text(&list->nameBuffer);
    return reinterpret_cast<uintptr_t>(&list->entry);
}

int32_t listDirRemove(Iterator* iterator) {
    ListDir* list = asListDir(iterator);
    // Refuses before the first next, while no entry has been returned.
    if (list->entry.entryKind == DIR_ENTRY_NONE) return 0;
    uint32_t pathLength = length(&list->path);
    // The directory, one separator and the name; for example "C:\tmp" (6) and "a.txt" (5) need 12
    // bytes.
    uint64_t wanted = uint64_t{pathLength} + 1 + length(&list->nameBuffer);
    // Reserving first lets the two appends below go unchecked.
    if (wanted >= INT32_MAX || !reserve(&list->path, static_cast<int32_t>(wanted))) return 0;
    appendChar(&list->path, '\\');
    appendBuffer(&list->path, &list->nameBuffer);
    int32_t removed = list->entry.entryKind == DIR_ENTRY_DIRECTORY ? removeDirectory(text(&list->path), 1)
                                                                   : deleteFile(text(&list->path));
    // Cuts the path back to the listed directory. The directory pointer is refreshed because the
    // reserve may have moved the text.
    truncate(&list->path, pathLength);
    list->entry.directory = text(&list->path);
    return removed;
}

void listDirFree(Iterator* iterator) {
    ListDir* list = asListDir(iterator);
    release(&list->path);
    release(&list->nameBuffer);
    // The handle is null when listDirCreate failed before the search started.
    if (list->findHandle != nullptr) platform::findClose(list->findHandle);
    memFree(list);
}

constexpr IteratorClass listDirClass = {
    .name = "ListDir",
    .hasNext = listDirHasNext,
    .next = listDirNext,
    .remove = listDirRemove,
    .reserved = nullptr,
    .free = listDirFree,
};

// The path without trailing separators (a lone separator, the root, stays).
uint32_t trimmedLength(const char* path) {
    auto length = static_cast<uint32_t>(std::strlen(path));
    while (length > 1 && (path[length - 1] == '\\' || path[length - 1] == '/')) --length;
    return length;
}

}  // namespace

int32_t isDirectory(const char* path) {
    if (path == nullptr) return 0;
    uint32_t attributes = platform::getFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int32_t deleteFile(const char* path) { return path != nullptr && platform::deleteFile(path) ? 1 : 0; }

int32_t forEachDirEntry(const char* directory, DirEntryCallback callback, void* user) {
    directory = directoryOrCurrent(directory);
    platform::FindData data;
    bool hasEntry = false;
    platform::FindHandle search = startSearch(directory, &data, &hasEntry);
    if (search == nullptr) return -1;
    int32_t count = 0;
    while (hasEntry) {
        if (!isDotEntry(data.fileName)) {
            // A null callback only counts. A stop returns -1 even though some entries were already
            // visited.
            if (callback != nullptr && callback(directory, data.fileName, user) == 0) {
                count = -1;
                break;
            }
            ++count;
        }
        hasEntry = platform::findNextFile(search, &data);
    }
    platform::findClose(search);
    return count;
}

int32_t removeDirectory(const char* path, int32_t recursive) {
    if (path == nullptr) return 0;
    uint32_t attributes = platform::getFileAttributes(path);
    if (attributes == platform::INVALID_FILE_ATTRIBUTES ||
        (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0)
        return 0;
    // A link to a directory is removed as it is; its target is not emptied.
    if (recursive && (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        forEachDirEntry(path, removeDirEntry, nullptr);
    // The walk's result is ignored; an entry that could not be removed leaves the directory
    // non-empty, and this removal then fails.
    return platform::removeDirectory(path);
}

int32_t removeDirEntry(const char* directory, const char* entryName, void*) {
    char storage[PATH_STORAGE];
    StringBuffer path;
    initWithStorage(&path, storage, sizeof storage);
    // built is 0 only when the path cannot be built, and that stops the walk.
    int32_t built = assign(&path, directory) && appendChar(&path, '\\') && append(&path, entryName);
    if (built) {
        // A link to a directory also counts as a directory here; removeDirectory then removes the
        // link without looking inside it.
        if (isDirectory(text(&path)))
            removeDirectory(text(&path), 1);
        else
            deleteFile(text(&path));
    }
    release(&path);
    return built;
}

Iterator* listDirCreate(const char* directory) {
    directory = directoryOrCurrent(directory);
    auto* list = static_cast<ListDir*>(memAlloc(sizeof(ListDir)));
    if (list == nullptr) return nullptr;
    *list = {};
    // The class is set before any step that can fail, so listDirFree can undo a half-built
    // iterator.
    list->header.iteratorClass = &listDirClass;
    init(&list->path);
    init(&list->nameBuffer);
    bool hasEntry = false;
    list->findHandle = startSearch(directory, &list->findData, &hasEntry);
    // The first name's room is reserved here so that the first next cannot fail on memory.
    bool ready = list->findHandle != nullptr &&
                 assignN(&list->path, directory, trimmedLength(directory)) &&
                 (!hasEntry || reserve(&list->nameBuffer,
                                       static_cast<int32_t>(std::strlen(list->findData.fileName))));
    if (!ready) {
        listDirFree(&list->header);
        return nullptr;
    }
    list->hasMore = hasEntry;
    // DIR_ENTRY_NONE makes a remove before the first next return 0.
    list->entry = {text(&list->path), text(&list->nameBuffer), DIR_ENTRY_NONE};
    return &list->header;
}

}  // namespace plinth
