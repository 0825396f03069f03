// Streams for the tool's standard input and output, which the library does not
// offer (it opens files only by name), and the opening of a command's input
// and output: a path, or "-" / nothing for the standard files.
#pragma once

#include <cstdio>

#include "plinth/streams/stream.h"

namespace plinth::tool {

// A stream over an open FILE that is never closed by the stream; null when
// memory runs out. Free it with streamFree.
Stream* stdioStreamOpen(FILE* file, const char* name);

// The input named by `path` (standard input for null or "-"), opened for
// binary reading; null after printing an error.
Stream* openInput(const char* path);
// The same for output, created or truncated.
Stream* openOutput(const char* path);

// Copies everything readable from `in` to `out` in large blocks. 0 on success;
// otherwise prints an error naming what failed ("input" or "output", or
// `badInput` when the input stream reports an error) and returns 1.
int copyStream(Stream* in, Stream* out, const char* badInput);

// Flushes `out` and reports a failure to write; 0 or 1 as copyStream.
int finishOutput(Stream* out);

}  // namespace plinth::tool
