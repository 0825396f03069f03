// Diagnostics: the one message the library ever prints, the fatal notice of a
// module that cannot start, goes to standard error through debugPrint, and
// only while bit 0 of diagnosticFlags is set and standard error exists.
#pragma once

#include <cstdint>

namespace plinth {

// Bit 0 enables debugPrint; no other bit is consulted. 7 at load.
extern uint32_t diagnosticFlags;

// printf to standard error, then flush. The count the write reported, or 0
// when bit 0 of diagnosticFlags is clear or there is no standard error.
int32_t debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 1 when the process has a standard error, else 0; asked once, then fixed for
// the life of the process.
int32_t stderrAvailable();

// Prints "Cannot initialize <name> module, exiting...", cut to 127 bytes,
// through debugPrint and aborts the process without cleaning up.
[[noreturn]] void moduleFatal(const char* name);

}  // namespace plinth
