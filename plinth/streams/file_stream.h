// The standard file stream: a C library FILE behind the Stream interface. It
// is the default type of streamOpen, which takes the name as a path and hands
// the mode to fopen unchanged; it adds no buffering of its own.
#pragma once

#include <cstdio>

#include "plinth/streams/stream.h"

namespace plinth {

struct FileStream {
    Stream stream;  // must be first: a FileStream* is a Stream*
    // The open file; null once closed, forgotten by detach, or lost by a
    // failed reopen (reads and writes then fail, eof reports the end).
    FILE* file;
};

// open (fopen), reopen (closes the file, then opens the new path), read, write, flush, eof, detach (forgets
// the file), close and free. The C library's error indicator is never
// cleared: after a failed read or write every later one returns -1.
extern const StreamType fileStreamType;

}  // namespace plinth
