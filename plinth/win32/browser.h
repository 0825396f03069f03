// Opening a web address in the user's default browser: the browser's command
// is the default value of the key "http\shell\open\command" under
// HKEY_CLASSES_ROOT, the command line that the system uses to open web
// addresses, with "%1" standing for the address.
#pragma once

#include <cstdint>

namespace plinth {

// The key under HKEY_CLASSES_ROOT whose default value is the browser command.
inline constexpr const char* BROWSER_COMMAND_KEY = "http\\shell\\open\\command";

// Starts the browser on `address`; 1 when the process was started. The
// address replaces the first "%" of the command when that is a "%1" with at
// least one character before it and after it; otherwise it is appended after
// a space. The address cannot add arguments or leave the quotes around "%1":
// its double quotes, backslashes, white space and control bytes go in
// percent-encoded. 0 for a null address, one that begins with '-' (the
// browser would take it for an option of its own), no browser command (or
// one stored in more than 260 bytes), a failed start, or no memory.
int32_t openUrl(const char* address);

}  // namespace plinth
