#include "plinth/text/base32.h"

#include <cstring>

#include "plinth/core/memory.h"
#include "plinth/streams/memory_stream.h"
#include "plinth/streams/ring_buffer.h"
#include "plinth/streams/stream.h"

namespace plinth {

namespace {

const char UPPER_ALPHABET[33] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
const char LOWER_ALPHABET[33] = "abcdefghijklmnopqrstuvwxyz234567";

// Symbols written for the r = length mod 5 bytes of a final partial group,
// and the '=' that complete it to 8 when padding is asked for.
constexpr int32_t PARTIAL_SYMBOLS[5] = {0, 2, 4, 5, 7};
constexpr const char* PADDING[5] = {"", "======", "====", "===", "="};

// 8 * ceil(length / 5): the longest encoding of `length` bytes, computed wide.
int64_t encodedCapacity(int32_t length) { return (static_cast<int64_t>(length) + 4) / 5 * 8; }

bool validInput(const void* data, int32_t length) {
    return length >= 0 && (data != nullptr || length == 0);
}

// Writes the 8 symbols of the 40-bit big-endian number `group`.
inline void encodeGroup(uint64_t group, const char* alphabet, char* out) {
    for (int32_t i = 0; i < 8; ++i) out[i] = alphabet[(group >> (35 - 5 * i)) & 31];
}

// Encodes into `out`, which has room for encodedCapacity(length) bytes, and
// returns the number of symbols (padding included) written. No terminator.
int64_t encodeInto(const unsigned char* data, int32_t length, int32_t flags, char* out) {
    const char* alphabet = (flags & BASE32_LOWERCASE) ? LOWER_ALPHABET : UPPER_ALPHABET;
    char* start = out;
    int32_t full = length / 5;
    for (int32_t g = 0; g < full; ++g, data += 5, out += 8) {
        uint64_t group = (uint64_t{data[0]} << 32) | (uint64_t{data[1]} << 24) |
                         (uint64_t{data[2]} << 16) | (uint64_t{data[3]} << 8) | data[4];
        encodeGroup(group, alphabet, out);
    }
    int32_t rest = length % 5;
    if (rest > 0) {
        uint64_t group = 0;
        for (int32_t i = 0; i < rest; ++i) group |= uint64_t{data[i]} << (32 - 8 * i);
        char symbols[8];
        encodeGroup(group, alphabet, symbols);
        std::memcpy(out, symbols, static_cast<size_t>(PARTIAL_SYMBOLS[rest]));
        out += PARTIAL_SYMBOLS[rest];
        if (flags & BASE32_PAD) {
            size_t padding = std::strlen(PADDING[rest]);
            std::memcpy(out, PADDING[rest], padding);
            out += padding;
        }
    }
    return out - start;
}

// --- Decoding ---------------------------------------------------------------------

// Classes of a text byte: the values 0-31 are symbols.
constexpr uint8_t PAD_BYTE = 0x40;
constexpr uint8_t SPACE_BYTE = 0x41;
constexpr uint8_t BAD_BYTE = 0xFF;

// Upper and lower case letters, the digits 2-7, '=' and C-locale white space;
// every other byte (0x80 and above included) is malformed.
constexpr auto DECODE_TABLE = [] {
    struct Table {
        uint8_t entries[256];
    } table{};
    for (uint8_t& entry : table.entries) entry = BAD_BYTE;
    for (int32_t i = 0; i < 26; ++i) {
        table.entries['A' + i] = static_cast<uint8_t>(i);
        table.entries['a' + i] = static_cast<uint8_t>(i);
    }
    for (int32_t i = 0; i < 6; ++i) table.entries['2' + i] = static_cast<uint8_t>(26 + i);
    table.entries[static_cast<uint8_t>('=')] = PAD_BYTE;
    table.entries[static_cast<uint8_t>(' ')] = SPACE_BYTE;
    for (int32_t c = '\t'; c <= '\r'; ++c) table.entries[c] = SPACE_BYTE;  // \t \n \v \f \r
    return table;
}();

// Bytes of a group with fewer than 8 significant symbols; -1 marks counts
// that no encoding produces.
constexpr int32_t BYTES_OF_FINAL_GROUP[8] = {0, -1, 1, -1, 2, 3, -1, 4};

// Text is read ahead in blocks only where the stream is private to the run;
// decoded bytes reach the ring buffer in batches.
constexpr int32_t READ_AHEAD_SIZE = 4096;
constexpr int32_t OUTPUT_BATCH_SIZE = 1280;

// The state of one decoding run.
struct Base32Decoder {
    Stream* stream;
    RingBuffer* ring;        // null: check the text only
    bool readAhead;          // the stream may be read past the last group
    bool error;              // malformed text or a failed append: the run fails
    bool paddingSeen;        // from now on only '=' and white space are accepted
    const uint8_t* next;     // text read but not yet decoded
    const uint8_t* end;
    int32_t outputCount;
    uint8_t input[READ_AHEAD_SIZE];
    uint8_t output[OUTPUT_BATCH_SIZE];
};

// Makes text available to decode; false at the end of the input (or when the
// stream fails, which ends the input too). Without read-ahead at most `wanted`
// bytes are read: never more than the symbols still missing in the group.
bool refill(Base32Decoder* decoder, int32_t wanted) {
    int32_t asked = decoder->readAhead ? READ_AHEAD_SIZE : wanted;
    int32_t got = streamRead(decoder->stream, decoder->input, asked);
    if (got <= 0) return false;
    decoder->next = decoder->input;
    decoder->end = decoder->input + got;
    return true;
}

void flushOutput(Base32Decoder* decoder) {
    if (decoder->outputCount > 0 && ringPut(decoder->ring, decoder->output, decoder->outputCount, 0) != decoder->outputCount)
        decoder->error = true;
    decoder->outputCount = 0;
}

void appendBytes(Base32Decoder* decoder, const uint8_t* bytes, int32_t count) {
    if (decoder->outputCount + count > OUTPUT_BATCH_SIZE) flushOutput(decoder);
    std::memcpy(decoder->output + decoder->outputCount, bytes, static_cast<size_t>(count));
    decoder->outputCount += count;
}

// The 5 bytes of a group of 8 symbol values, in RFC 4648 bit order.
void groupBytes(const uint8_t* g, uint8_t* b) {
    b[0] = static_cast<uint8_t>((g[0] << 3) | (g[1] >> 2));
    b[1] = static_cast<uint8_t>((g[1] << 6) | (g[2] << 1) | (g[3] >> 4));
    b[2] = static_cast<uint8_t>((g[3] << 4) | (g[4] >> 1));
    b[3] = static_cast<uint8_t>((g[4] << 7) | (g[5] << 2) | (g[6] >> 3));
    b[4] = static_cast<uint8_t>((g[6] << 5) | g[7]);
}

// Collects one group of 8 symbol values into g. Returns the number of
// significant symbols (those before the first '='; 8 for a full group, fewer
// when the input ended), or -1 with the error flag set for malformed text.
int32_t readGroup(Base32Decoder* decoder, uint8_t* g) {
    int32_t significant = decoder->paddingSeen ? 0 : -1;
    int32_t i = 0;
    while (i < 8) {
        if (decoder->next == decoder->end && !refill(decoder, 8 - i)) {
            for (int32_t k = i; k < 8; ++k) g[k] = 0;
            break;
        }
        uint8_t value = DECODE_TABLE.entries[*decoder->next++];
        if (value == SPACE_BYTE) continue;
        if (value == PAD_BYTE) {
            if (significant < 0) significant = i;
            decoder->paddingSeen = true;
            g[i++] = 0;
        } else if (value == BAD_BYTE || decoder->paddingSeen) {
            decoder->error = true;
            return -1;
        } else {
            g[i++] = value;
        }
    }
    return significant >= 0 ? significant : i;
}

// Gathers the next 8 symbols of the text already read, skipping white space,
// into a 40-bit group. False, with nothing consumed, at '=', a malformed byte
// or the end of what was read.
bool gatherGroup(Base32Decoder* decoder, uint64_t* group) {
    uint64_t value = 0;
    int32_t symbols = 0;
    const uint8_t* at = decoder->next;
    while (symbols < 8 && at < decoder->end) {
        uint8_t entry = DECODE_TABLE.entries[*at++];
        if (entry < 32) {
            value = (value << 5) | entry;
            ++symbols;
        } else if (entry != SPACE_BYTE) {
            return false;
        }
    }
    if (symbols < 8) return false;
    decoder->next = at;
    *group = value;
    return true;
}

// The common case, decoded in a tight loop: groups of 8 symbols, with white
// space between them at most, in the text already read. Returns where
// anything else begins: '=', a bad byte, or a group cut by the end of what
// was read, all left to readGroup.
void decodePlainGroups(Base32Decoder* decoder) {
    while (!decoder->error && !decoder->paddingSeen) {
        uint64_t group = 0;
        uint8_t classes = 0xFF;
        if (decoder->end - decoder->next >= 8) {
            classes = 0;
            for (int32_t k = 0; k < 8; ++k) {
                uint8_t entry = DECODE_TABLE.entries[decoder->next[k]];
                classes |= entry;
                group = (group << 5) | (entry & 31);
            }
        }
        if (classes < 32)
            decoder->next += 8;
        else if (!gatherGroup(decoder, &group))
            return;
        if (decoder->ring == nullptr) continue;
        if (decoder->outputCount + 5 > OUTPUT_BATCH_SIZE) flushOutput(decoder);
        uint8_t* out = decoder->output + decoder->outputCount;
        for (int32_t k = 0; k < 5; ++k) out[k] = static_cast<uint8_t>(group >> (32 - 8 * k));
        decoder->outputCount += 5;
    }
}

// Decodes until the first group with fewer than 8 significant symbols, or
// until a byte cannot be appended.
void decodeGroups(Base32Decoder* decoder) {
    uint8_t g[8];
    uint8_t b[5];
    int32_t n = 0;
    for (;;) {
        decodePlainGroups(decoder);
        if (decoder->error || (n = readGroup(decoder, g)) != 8) break;
        if (decoder->ring == nullptr) continue;
        groupBytes(g, b);
        appendBytes(decoder, b, 5);
    }
    if (decoder->error || n < 0 || decoder->ring == nullptr) return;
    if (BYTES_OF_FINAL_GROUP[n] < 0) {
        decoder->error = true;
        return;
    }
    groupBytes(g, b);
    appendBytes(decoder, b, BYTES_OF_FINAL_GROUP[n]);
    flushOutput(decoder);
}

// The number of bytes that `hint` text bytes are reckoned to decode to.
int64_t estimatedOutput(int32_t hint) {
    constexpr int32_t EXTRA[8] = {0, 0, 4, 4, 3, 2, 2, 1};
    return static_cast<int64_t>(hint / 8) * 5 + EXTRA[hint % 8];
}

int32_t decodeRun(Stream* stream, int32_t lengthHint, RingBuffer* ring, bool readAhead) {
    int32_t startCount = ring == nullptr ? 0 : ringCount(ring);
    if (ring != nullptr && lengthHint > 0) {
        int64_t needed = startCount + estimatedOutput(lengthHint);
        if (needed > INT32_MAX || !ringReserve(ring, static_cast<int32_t>(needed), 0)) return 0;
    }
    Base32Decoder decoder;
    decoder.stream = stream;
    decoder.ring = ring;
    decoder.readAhead = readAhead;
    decoder.error = false;
    decoder.paddingSeen = false;
    decoder.next = decoder.end = decoder.input;
    decoder.outputCount = 0;
    decodeGroups(&decoder);
    if (decoder.outputCount > 0) flushOutput(&decoder);
    bool failed = decoder.error;
    if (!failed) return 1;
    if (ring != nullptr) ringUnput(ring, ringCount(ring) - startCount);
    return 0;
}

}  // namespace

char* base32Encode(const void* data, int32_t length, int32_t flags) {
    if (!validInput(data, length)) return nullptr;
    int64_t capacity = encodedCapacity(length) + 1;
    if (capacity > INT32_MAX) return nullptr;
    auto* text = static_cast<char*>(memAlloc(static_cast<int32_t>(capacity)));
    if (text == nullptr) return nullptr;
    int64_t written = encodeInto(static_cast<const unsigned char*>(data), length, flags, text);
    text[written] = '\0';
    return text;
}

const char* base32EncodeAppend(const void* data, int32_t length, StringBuffer* buffer, int32_t flags) {
    if (buffer == nullptr || !validInput(data, length)) return nullptr;
    // One reservation up front, so that a refusal leaves the buffer untouched
    // and the symbols then go straight into its storage.
    int64_t needed = static_cast<int64_t>(buffer->length) + encodedCapacity(length);
    if (needed >= INT32_MAX || !reserve(buffer, static_cast<int32_t>(needed))) return nullptr;
    int64_t written = encodeInto(static_cast<const unsigned char*>(data), length, flags,
                                 buffer->data + buffer->length);
    buffer->length += static_cast<uint32_t>(written);
    buffer->data[buffer->length] = '\0';
    return text(buffer);
}

int32_t base32Decode(const char* text, RingBuffer* ring) {
    if (text == nullptr || text[0] == '\0') return 1;
    size_t length = std::strlen(text);
    if (length > INT32_MAX) return 0;
    Stream* stream = memInOpen(text, static_cast<int32_t>(length));
    if (stream == nullptr) return 0;
    // The stream is the run's own, so it may be read ahead in blocks.
    int32_t result = decodeRun(stream, static_cast<int32_t>(length), ring, true);
    streamFree(stream);
    return result;
}

int32_t base32DecodeStream(Stream* stream, int32_t lengthHint, RingBuffer* ring) {
    return decodeRun(stream, lengthHint, ring, false);
}

}  // namespace plinth
