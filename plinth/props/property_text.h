// The property text format, one line at a time: classifying a line and cutting
// a property line into key, value and trailing comment, unescaping and
// escaping keys and values. Internal to the property set.
#pragma once

#include <cstdint>

#include "plinth/text/string_buffer.h"

namespace plinth {

enum class PropertyLineKind : int32_t { blank, comment, property };

// One parsed line. The strings point into the line, which parsing rewrites.
struct PropertyLine {
    PropertyLineKind kind;
    const char* key;      // property: the unescaped key
    const char* value;    // property: the unescaped value, "" when there is none
    const char* comment;  // the raw text after the comment character, or null
    // Comment lines and commented properties: the comment character's
    // position. A property without a comment keeps the position where its
    // value ended, or -1 when it had no value text at all.
    int32_t column;
};

// Parses a NUL-terminated line without its line break, unescaping key and
// value in place. 1, or 0 when the line cannot be a property (it starts with a
// separator, or its key or value consists only of escapes that yield nothing,
// or a key without a separator unescapes to an empty string).
int32_t parsePropertyLine(char* line, PropertyLine* parsed);

// Unescapes the bytes [text, end) in place and terminates them; returns the
// number of bytes the escapes yielded (a "\u0000" yields a 0 byte).
int32_t unescapePropertyText(char* text, char* end);

// The most bytes the escaped form takes per byte of text (a \uXXXX escape).
inline constexpr int32_t PROPERTY_ESCAPE_GROWTH = 6;

// Stores the escaped form of a key or value at `at`, which has room for
// PROPERTY_ESCAPE_GROWTH bytes per byte of text; returns the end of what it
// stored (no terminator).
char* storeEscapedPropertyText(char* at, const char* text);
// Appends the escaped form of a key or value; 1, or 0 when memory runs out.
int32_t appendEscapedPropertyText(StringBuffer* out, const char* text);

}  // namespace plinth
