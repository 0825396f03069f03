/*
 * Wraps an already open FILE in a library Stream so that commands can treat standard input and
 * output like named files, and opens each command's input or output. StdioStream puts the Stream
 * first, so the Stream pointer that callers hold can be cast back to reach the FILE. The type
 * table's read, write, flush and eof forward to stdio, while detach and close do nothing.
 * openInput and openOutput pick stdin or stdout for null or "-" and otherwise open by name;
 * copyStream and finishOutput then move the data and report failures.
 */
#include "tools/plinth/stdio_stream.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "plinth/core/memory.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

struct StdioStream {
    Stream stream;  // must be first
    FILE* file;
};

FILE* fileOf(Stream* stream) { return reinterpret_cast<StdioStream*>(stream)->file; }

int32_t stdioRead(Stream* stream, void* buffer, int32_t count) {
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), fileOf(stream));
    // ferror stays set once raised, so after any stdio error every later read reports -1, even
    // when some bytes were read.
    return std::ferror(fileOf(stream)) ? -1 : static_cast<int32_t>(got);
}

int32_t stdioWrite(Stream* stream, const void* data, int32_t count) {
    size_t written = std::fwrite(data, 1, static_cast<size_t>(count), fileOf(stream));
    return std::ferror(fileOf(stream)) ? -1 : static_cast<int32_t>(written);
}

// Also fails when an earlier write failed, so that a flush at the end tells.
int32_t stdioFlush(Stream* stream) { return std::fflush(fileOf(stream)) == 0 && !std::ferror(fileOf(stream)); }
int32_t stdioEof(Stream* stream) { return std::feof(fileOf(stream)) != 0; }
// Used for both detach and close, so the wrapped FILE stays open.
void stdioKeepOpen(Stream*) {}
void stdioFree(Stream* stream) { memFree(stream); }

const StreamType stdioStreamType = {
    .open = nullptr,
    .reopen = nullptr,
    .read = stdioRead,
    .write = stdioWrite,
    .flush = stdioFlush,
    .eof = stdioEof,
    .inner = nullptr,
    .detach = stdioKeepOpen,
    .close = stdioKeepOpen,
    .free = stdioFree,
};

bool isStandard(const char* path) { return path == nullptr || std::strcmp(path, "-") == 0; }

Stream* openNamed(const char* path, const char* mode) {
    // Cleared so that a null result with errno still 0 is reported as out of memory rather than as
    // a stale earlier error.
    errno = 0;
    Stream* stream = streamOpen(path, mode, nullptr);
    if (stream == nullptr)
        fail("cannot open '%s': %s", path, errno != 0 ? std::strerror(errno) : "out of memory");
    return stream;
}

}  // namespace

Stream* stdioStreamOpen(FILE* file, const char* name) {
    auto* stdio = static_cast<StdioStream*>(memAlloc(sizeof(StdioStream)));
    if (stdio == nullptr) return nullptr;
    std::memset(stdio, 0, sizeof *stdio);
    if (!streamInit(&stdio->stream, name, 0, &stdioStreamType)) {
        memFree(stdio);
        return nullptr;
    }
    stdio->file = file;
    return &stdio->stream;
}

Stream* openInput(const char* path) {
    if (!isStandard(path)) return openNamed(path, "rb");
    Stream* stream = stdioStreamOpen(stdin, "stdin");
    if (stream == nullptr) fail("out of memory");
    return stream;
}

Stream* openOutput(const char* path) {
    if (!isStandard(path)) return openNamed(path, "wb");
    Stream* stream = stdioStreamOpen(stdout, "stdout");
    if (stream == nullptr) fail("out of memory");
    return stream;
}

int copyStream(Stream* in, Stream* out, const char* badInput) {
    std::vector<char> buffer(1 << 16);
    int32_t got;
    // Reading stops at 0 for end of input or below 0 for an error; a write that takes fewer bytes
    // than were read is a failure.
    while ((got = streamRead(in, buffer.data(), static_cast<int32_t>(buffer.size()))) > 0) {
        if (streamWrite(out, buffer.data(), got) != got) return fail("cannot write the output");
    }
    if (got < 0) return fail("%s", badInput);
    return 0;
}

int finishOutput(Stream* out) {
    if (!streamFlush(out)) return fail("cannot write the output");
    return 0;
}

}  // namespace plinth::tool
