#include "plinth/props/property_text.h"

#include <cstring>

namespace plinth {

namespace {

constexpr char SEPARATORS[] = "=:";            // the first is the one written
constexpr char COMMENT_CHARACTERS[] = "#!";    // the first is the one written
constexpr char ESCAPED_CHARACTERS[] = " =:#!\\\t\r\n\f";
constexpr char ESCAPE_LETTERS[] = " =:#!\\trnf";  // one per escaped character
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Bytes below this, taken as signed, are written as \u escapes: the control
// bytes 0x01..0x13 and every byte from 0x80 up.
constexpr int32_t LOWEST_PLAIN_BYTE = 20;

bool isSeparator(char ch) { return ch == SEPARATORS[0] || ch == SEPARATORS[1]; }
bool isCommentCharacter(char ch) { return ch == COMMENT_CHARACTERS[0] || ch == COMMENT_CHARACTERS[1]; }

// How each byte is written: 0 as it is, 'u' as a \u escape, otherwise the
// letter that follows the backslash.
constexpr auto ESCAPE_OF = [] {
    struct Table {
        char letter[256];
    } table{};
    for (int byte = 0; byte < 256; ++byte)
        if (static_cast<signed char>(byte) < LOWEST_PLAIN_BYTE) table.letter[byte] = 'u';
    for (int i = 0; ESCAPED_CHARACTERS[i] != '\0'; ++i)
        table.letter[static_cast<unsigned char>(ESCAPED_CHARACTERS[i])] = ESCAPE_LETTERS[i];
    return table;
}();

char escapeOf(char ch) { return ESCAPE_OF.letter[static_cast<unsigned char>(ch)]; }

// The byte each escape letter stands for, 0 for the other letters.
constexpr auto BYTE_OF_LETTER = [] {
    struct Table {
        char byte[256];
    } table{};
    for (int i = 0; ESCAPE_LETTERS[i] != '\0'; ++i)
        table.byte[static_cast<unsigned char>(ESCAPE_LETTERS[i])] = ESCAPED_CHARACTERS[i];
    return table;
}();

int32_t hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

const char* skipSpace(const char* p) {
    while (isWhiteSpace(*p)) ++p;
    return p;
}

// Walks from `p` to the first byte that is a stop and that no backslash escapes; an
// escape pairs a backslash with the byte after it. Without such a byte the
// walk ends at `end`, or one beyond it when the text ends in a lone backslash.
template <typename Stop>
char* walkUnescaped(char* p, char* end, Stop isStop) {
    while (p < end) {
        if (*p == '\\') {
            p += 2;
        } else if (isStop(*p)) {
            return p;
        } else {
            ++p;
        }
    }
    return p;
}

// The end of [text, end) without its trailing white space, keeping white
// space that a backslash escapes. The pairing of backslashes is read from the
// start, so "\\ " ends in an escaped backslash and a plain space.
char* trimmedEnd(char* text, char* end, bool escapes) {
    if (!escapes) {
        while (end > text && isWhiteSpace(end[-1])) --end;
        return end;
    }
    char* kept = text;
    for (char* p = text; p < end;) {
        if (*p == '\\') {
            p = p + 1 < end ? p + 2 : p + 1;
            kept = p;
        } else {
            if (!isWhiteSpace(*p)) kept = p + 1;
            ++p;
        }
    }
    return kept;
}

// unescapePropertyText, where a line without a backslash needs only its terminator.
int32_t unescapeIn(char* text, char* end, bool escapes) {
    if (escapes) return unescapePropertyText(text, end);
    *end = '\0';
    return static_cast<int32_t>(end - text);
}

// Cuts the value and its comment after the separator; 0 when the value is
// made only of escapes that yield nothing. `escapes` tells whether the line
// holds a backslash at all: most lines do not, and need no escape handling.
int32_t parseValue(char* line, char* afterSeparator, char* end, bool escapes, PropertyLine* parsed) {
    char* start = const_cast<char*>(skipSpace(afterSeparator));
    parsed->value = start;
    if (start == end) return 1;  // "key =": the empty value, no comment
    char* stop =
        escapes ? walkUnescaped(start, end, isCommentCharacter) : start + std::strcspn(start, COMMENT_CHARACTERS);
    parsed->column = static_cast<int32_t>(stop - line);
    char* valueEnd = stop;
    if (stop < end) {
        parsed->comment = stop + 1;
    } else {
        valueEnd = end;
    }
    if (valueEnd == start) {
        *start = '\0';  // the comment character follows the separator directly
        return 1;
    }
    return unescapeIn(start, trimmedEnd(start, valueEnd, escapes), escapes) > 0 ? 1 : 0;
}

}  // namespace

int32_t unescapePropertyText(char* text, char* end) {
    char* out = text;
    const char* in = text;
    while (in < end) {
        if (*in != '\\' || in + 1 >= end) {
            *out++ = *in++;  // a backslash at the very end stays as it is
            continue;
        }
        char letter = in[1];
        in += 2;
        if (letter == 'u') {
            int32_t number = 0;
            for (int32_t i = 0; i < 4 && in < end; ++i, ++in) {
                int32_t digit = hexValue(*in);
                if (digit >= 0) number = number * 16 + digit;
            }
            *out++ = static_cast<char>(number & 0xFF);
        } else if (char byte = BYTE_OF_LETTER.byte[static_cast<unsigned char>(letter)]; byte != '\0') {
            *out++ = byte;
        }
        // Any other letter yields nothing: the escape vanishes with it.
    }
    *out = '\0';
    return static_cast<int32_t>(out - text);
}

int32_t parsePropertyLine(char* line, PropertyLine* parsed) {
    *parsed = {.kind = PropertyLineKind::blank, .key = nullptr, .value = nullptr, .comment = nullptr, .column = 0};
    char* end = line + std::strlen(line);
    char* start = const_cast<char*>(skipSpace(line));
    if (start == end) return 1;
    if (isCommentCharacter(*start)) {
        parsed->kind = PropertyLineKind::comment;
        parsed->comment = start + 1;
        parsed->column = static_cast<int32_t>(start - line);
        return 1;
    }
    parsed->kind = PropertyLineKind::property;
    parsed->column = -1;
    bool escapes = std::memchr(start, '\\', static_cast<size_t>(end - start)) != nullptr;
    // The line holds no 0 byte before `end`, so a plain span stops where the walk would.
    char* separator = escapes ? walkUnescaped(start, end, isSeparator) : start + std::strcspn(start, SEPARATORS);
    if (separator == start) return 0;
    bool hasSeparator = separator < end;
    char* keyEnd = hasSeparator ? separator : end;
    parsed->key = start;
    if (unescapeIn(start, trimmedEnd(start, keyEnd, escapes), escapes) == 0) return 0;
    if (!hasSeparator) {
        parsed->value = end;  // still the terminator: the empty value
        return *start != '\0' ? 1 : 0;
    }
    return parseValue(line, separator + 1, end, escapes, parsed);
}

char* storeEscapedPropertyText(char* at, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        char letter = escapeOf(*p);
        if (letter == '\0') {
            *at++ = *p;
            continue;
        }
        *at++ = '\\';
        if (letter != 'u') {
            *at++ = letter;
            continue;
        }
        // The signed byte extended to 16 bits: 0x01 gives 0001, 0xE9 gives FFE9.
        auto wide = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(*p)));
        *at++ = 'u';
        for (int32_t shift = 12; shift >= 0; shift -= 4) *at++ = HEX_DIGITS[(wide >> shift) & 0xF];
    }
    return at;
}

int32_t appendEscapedPropertyText(StringBuffer* out, const char* text) {
    uint64_t worst = out->length + PROPERTY_ESCAPE_GROWTH * static_cast<uint64_t>(std::strlen(text));
    if (worst >= INT32_MAX || !reserve(out, static_cast<int32_t>(worst))) return 0;
    char* end = storeEscapedPropertyText(out->data + out->length, text);
    *end = '\0';
    out->length = static_cast<uint32_t>(end - out->data);
    return 1;
}

}  // namespace plinth
