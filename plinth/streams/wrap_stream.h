// The word-wrapping stream: a filter for text output that breaks lines at
// blanks so that none exceeds a column limit, indents each line after a break
// or a line feed, and drops the blanks that would start a line. Words longer
// than a line run past the limit. Reads, flushes and the end test go straight
// to the inner stream; freeing the wrap stream frees the inner one unless it
// was detached first.
#pragma once

#include <cstdint>

#include "plinth/streams/stream.h"

namespace plinth {

// Bits of WrapStream::wrapFlags.
inline constexpr uint32_t WRAP_MEASURE_ONLY = 1;  // pass text unchanged, only follow the column
inline constexpr uint32_t WRAP_JUST_WRAPPED = 2;  // a wrap ended the line; no visible byte since
inline constexpr uint32_t WRAP_LINE_START = 4;    // blanks are dropped, the indentation is still due
inline constexpr uint32_t WRAP_IN_WORD = 8;       // the last byte counted was part of a word

struct WrapStream {
    Stream stream;  // must be first: a WrapStream* is a Stream*
    Stream* inner;  // null after detaching
    int32_t width;  // at most this many bytes a line, unless one word is longer; <= 0: no wrapping
    int32_t indentLevel;
    int32_t indentWidth;  // lines after a break start with indentLevel * indentWidth spaces
    int32_t column;       // bytes in the current output line, indentation included
    uint32_t wrapFlags;   // WRAP_* bits; the owner may set or clear WRAP_MEASURE_ONLY at any time
};

// Writes return the count given, or when the inner stream fails or takes
// fewer bytes than offered, the bytes of text and indentation put out so far
// (inserted line feeds not counted), -1 when there are none; the column and
// state bits keep what they had reached.
extern const StreamType wrapStreamType;

// A new wrap stream named "wrap" over `inner`, starting at column 0 with the
// given WRAP_* flags (WRAP_LINE_START also drops the leading blanks of the very
// first line and indents it). Null when `inner` is null or memory runs out.
Stream* wrapOpen(Stream* inner, int32_t width, int32_t indentLevel, int32_t indentWidth, uint32_t flags);

}  // namespace plinth
