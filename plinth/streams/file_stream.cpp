#include "plinth/streams/file_stream.h"

#include <cstddef>
#include <cstring>

#include "plinth/core/memory.h"

namespace plinth {

static_assert(offsetof(FileStream, stream) == 0, "a FileStream must start with its Stream");

namespace {

// The file of a stream of this type; null for any other stream or a lost file.
FILE* fileOf(Stream* stream) {
    if (stream == nullptr || stream->type != &fileStreamType) return nullptr;
    return reinterpret_cast<FileStream*>(stream)->file;
}

Stream* fileOpen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    FILE* file = std::fopen(path, mode);
    if (file == nullptr) return nullptr;
    auto* record = static_cast<FileStream*>(memAlloc(sizeof(FileStream)));
    if (record == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    std::memset(record, 0, sizeof *record);
    record->file = file;
    return &record->stream;
}

// Closes the file, then opens the new path, as freopen does, but through
// fclose and fopen: a FILE that freopen fails on stays allocated with no way
// to release it. A failed reopen therefore loses the file, and a stream whose
// file is lost cannot be reopened.
int32_t fileReopen(Stream* stream, const char* path, const char* mode) {
    FILE* file = fileOf(stream);
    if (file == nullptr || path == nullptr || mode == nullptr) return 0;
    std::fclose(file);
    file = std::fopen(path, mode);
    reinterpret_cast<FileStream*>(stream)->file = file;
    return file != nullptr ? 1 : 0;
}

int32_t fileRead(Stream* stream, void* buffer, int32_t count) {
    FILE* file = fileOf(stream);
    if (file == nullptr || count < 0) return -1;
    size_t read = std::fread(buffer, 1, static_cast<size_t>(count), file);
    if (std::ferror(file)) return -1;
    return static_cast<int32_t>(read);
}

int32_t fileWrite(Stream* stream, const void* bytes, int32_t count) {
    FILE* file = fileOf(stream);
    if (file == nullptr || count < 0) return -1;
    size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), file);
    if (std::ferror(file)) return -1;
    return static_cast<int32_t>(written);
}

int32_t fileFlush(Stream* stream) {
    FILE* file = fileOf(stream);
    return file != nullptr && std::fflush(file) != EOF ? 1 : 0;
}

int32_t fileEof(Stream* stream) {
    if (stream == nullptr || stream->type != &fileStreamType) return 0;
    FILE* file = fileOf(stream);
    return file == nullptr || std::feof(file) ? 1 : 0;
}

void fileDetach(Stream* stream) {
    if (fileOf(stream) != nullptr) reinterpret_cast<FileStream*>(stream)->file = nullptr;
}

void fileClose(Stream* stream) {
    FILE* file = fileOf(stream);
    if (file == nullptr) return;
    std::fclose(file);
    reinterpret_cast<FileStream*>(stream)->file = nullptr;
}

void fileFree(Stream* stream) {
    if (stream != nullptr && stream->type == &fileStreamType) memFree(stream);
}

}  // namespace

const StreamType fileStreamType = {
    .open = fileOpen,
    .reopen = fileReopen,
    .read = fileRead,
    .write = fileWrite,
    .flush = fileFlush,
    .eof = fileEof,
    .inner = nullptr,
    .detach = fileDetach,
    .close = fileClose,
    .free = fileFree,
};

}  // namespace plinth
