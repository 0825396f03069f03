// How a Windows program's start-up code splits its command line into
// arguments, for the layer's process start: the child on this side receives
// the arguments a Windows child would find.
#pragma once

namespace plinth::platform::posix {

// The argument vector of `line`, null-terminated and always with at least the
// program name, in one block (pointers, then the texts) that the caller frees
// with std::free; null when memory runs out.
//
// The program name ends at a blank (space or tab) outside double quotes; a
// quote only toggles quoting. Later arguments are separated by blanks outside
// quotes, where 2n backslashes and a quote give n backslashes and toggle
// quoting, 2n + 1 backslashes and a quote give n backslashes and a literal
// quote, other backslashes are literal, and two quotes inside quoting give one
// literal quote.
char** splitCommandLine(const char* line);

}  // namespace plinth::platform::posix
