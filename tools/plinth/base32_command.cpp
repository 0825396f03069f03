// plinth base32 [-d] [--pad] [--lower] [-w COLS] [FILE]: base32 text of FILE
// (or standard input) on standard output, in lines of COLS characters (76 by
// default, 0 for one line), or with -d the bytes that such text decodes to.
// With --pad the output is the same as coreutils base32 gives.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plinth/streams/ring_buffer.h"
#include "plinth/text/base32.h"
#include "tools/plinth/command.h"
#include "tools/plinth/stdio_stream.h"

namespace plinth::tool {

namespace {

constexpr int32_t DEFAULT_COLUMNS = 76;
// Input is taken in blocks of whole 5-byte groups, so that every block but the
// last encodes without padding.
constexpr int32_t ENCODE_BLOCK = 5 * 12288;
constexpr int32_t DECODE_BLOCK = 1 << 16;

struct Base32Arguments {
    bool decode = false;
    int32_t flags = 0;
    int32_t columns = DEFAULT_COLUMNS;
    const char* input = nullptr;
};

bool parseColumns(const char* text, int32_t* columns) {
    char* end;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > INT32_MAX) return false;
    *columns = static_cast<int32_t>(value);
    return true;
}

int parseBase32Arguments(int argc, char** argv, Base32Arguments* arguments) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-d") == 0 || std::strcmp(argument, "--decode") == 0) {
            arguments->decode = true;
        } else if (std::strcmp(argument, "--pad") == 0) {
            arguments->flags |= BASE32_PAD;
        } else if (std::strcmp(argument, "--lower") == 0) {
            arguments->flags |= BASE32_LOWERCASE;
        } else if (std::strcmp(argument, "-w") == 0) {
            if (++i == argc || !parseColumns(argv[i], &arguments->columns)) return 1;
        } else if (argument[0] == '-' && argument[1] != '\0') {
            return 1;
        } else if (arguments->input == nullptr) {
            arguments->input = argument;
        } else {
            return 1;
        }
    }
    return 0;
}

// Reads until `count` bytes are in or the input ends; -1 on a read error.
int32_t readFull(Stream* in, char* buffer, int32_t count) {
    int32_t total = 0;
    while (total < count) {
        int32_t got = streamRead(in, buffer + total, count - total);
        if (got < 0) return -1;
        if (got == 0) break;
        total += got;
    }
    return total;
}

// Writes text broken into lines of `columns` characters; `column` carries the
// position in the current line from one call to the next.
bool writeLines(Stream* out, const char* text, uint32_t length, int32_t columns, int32_t* column) {
    if (columns == 0) return streamWrite(out, text, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
    std::string lines;
    lines.reserve(length + length / static_cast<uint32_t>(columns) + 1);
    for (uint32_t at = 0; at < length;) {
        uint32_t take = std::min(length - at, static_cast<uint32_t>(columns - *column));
        lines.append(text + at, take);
        at += take;
        *column += static_cast<int32_t>(take);
        if (*column == columns) {
            lines += '\n';
            *column = 0;
        }
    }
    return streamWrite(out, lines.data(), static_cast<int32_t>(lines.size())) == static_cast<int32_t>(lines.size());
}

int encodeStream(Stream* in, Stream* out, const Base32Arguments& arguments) {
    std::vector<char> block(ENCODE_BLOCK);
    StringBuffer text;
    init(&text);
    int32_t column = 0;
    int status = 0;
    int32_t got;
    while (status == 0 && (got = readFull(in, block.data(), ENCODE_BLOCK)) != 0) {
        if (got < 0) {
            status = fail("cannot read the input");
            break;
        }
        clear(&text);
        if (base32EncodeAppend(block.data(), got, &text, arguments.flags) == nullptr)
            status = fail("out of memory");
        else if (!writeLines(out, text.data, text.length, arguments.columns, &column))
            status = fail("cannot write the output");
        if (got < ENCODE_BLOCK) break;
    }
    if (status == 0 && column > 0 && streamWrite(out, "\n", 1) != 1) status = fail("cannot write the output");
    release(&text);
    return status;
}

// The number of bytes below '!' (white space, or bytes that make the text
// invalid anyway), eight at a time: in a word with the high bits forced on,
// subtracting '!' from each byte borrows exactly where the byte was below it.
size_t countLowBytes(const char* text, size_t length) {
    constexpr uint64_t HIGH = 0x8080808080808080u;
    constexpr uint64_t EXCLAMATION = 0x2121212121212121u;
    size_t count = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        uint64_t low = (~((word | HIGH) - EXCLAMATION) & ~word & HIGH) >> 7;  // 1 in each such byte
        count += static_cast<size_t>((low * 0x0101010101010101u) >> 56);      // their sum, in the top byte
    }
    for (; i < length; ++i) count += static_cast<unsigned char>(text[i]) < '!';
    return count;
}

// The length of the longest prefix of `text` that holds only whole groups of
// 8 symbols, white space between them included. (A byte below '!' that is not
// white space makes the decoding fail wherever the cut falls.)
size_t wholeGroups(const std::string& text) {
    size_t extra = (text.size() - countLowBytes(text.data(), text.size())) % 8;
    size_t cut = text.size();
    while (extra > 0) {
        if (static_cast<unsigned char>(text[--cut]) >= '!') --extra;
    }
    return cut;
}

// Decodes the first `length` bytes of `text` and writes the bytes; 0 or the
// exit code of a failure.
int decodeAndWrite(std::string& text, size_t length, RingBuffer* ring, Stream* out) {
    ringClear(ring);
    char saved = text[length];  // the terminator when length is the size
    text[length] = '\0';
    int32_t decoded = base32Decode(text.c_str(), ring);
    text[length] = saved;
    if (!decoded) return fail("the input is not valid base32 text");
    int32_t count = ringCount(ring);
    if (count == 0) return 0;
    const uint8_t* bytes = ringMakeContiguous(ring);
    if (bytes == nullptr) return fail("out of memory");
    if (streamWrite(out, bytes, count) != count) return fail("cannot write the output");
    return 0;
}

// The text is decoded block by block, each block cut after its last whole
// group; the rest is carried into the next block. Text with '=' ends the
// data, as it does for the library's decoder: what follows is not read.
int decodeStream(Stream* in, Stream* out) {
    std::vector<char> block(DECODE_BLOCK);
    std::string pending;
    RingBuffer ring;
    ringInit(&ring);
    int status = 0;
    int32_t got;
    while (status == 0 && (got = streamRead(in, block.data(), DECODE_BLOCK)) > 0) {
        if (std::memchr(block.data(), '\0', static_cast<size_t>(got)) != nullptr) {
            status = fail("the input is not valid base32 text");
            break;
        }
        pending.append(block.data(), static_cast<size_t>(got));
        if (std::memchr(block.data(), '=', static_cast<size_t>(got)) != nullptr) break;
        size_t cut = wholeGroups(pending);
        status = decodeAndWrite(pending, cut, &ring, out);
        pending.erase(0, cut);
    }
    if (status == 0 && got < 0) status = fail("cannot read the input");
    if (status == 0 && !pending.empty()) status = decodeAndWrite(pending, pending.size(), &ring, out);
    ringRelease(&ring);
    return status;
}

int runBase32(int argc, char** argv);

}  // namespace

extern const Command base32Command = {
    .name = "base32",
    .usage = "[-d] [--pad] [--lower] [-w COLS] [FILE]",
    .summary = "base32 text of FILE or stdin (-d: decode it)",
    .run = runBase32,
};

namespace {

int runBase32(int argc, char** argv) {
    Base32Arguments arguments;
    if (parseBase32Arguments(argc, argv, &arguments) != 0) return usageError(base32Command);
    Stream* in = openInput(arguments.input);
    if (in == nullptr) return 1;
    Stream* out = openOutput(nullptr);
    if (out == nullptr) {
        streamFree(in);
        return 1;
    }
    int status = arguments.decode ? decodeStream(in, out) : encodeStream(in, out, arguments);
    if (status == 0) status = finishOutput(out);
    streamFree(in);
    streamFree(out);
    return status;
}

}  // namespace

}  // namespace plinth::tool
