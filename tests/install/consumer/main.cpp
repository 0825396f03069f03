/*
 * Puts "installed" into a string buffer backed by 16 bytes of stack storage and checks hashString.
 * It prints the outcome and exits 0 only when both checks hold.
 */
#include "plinth/text/string_buffer.h"

#include <cstdio>

int main() {
    char storage[16];
    plinth::StringBuffer buffer;
    plinth::initWithStorage(&buffer, storage, sizeof storage);
    plinth::append(&buffer, "installed");
    int ok = plinth::equals(&buffer, "installed") && plinth::hashString("abc") == 96354;
    plinth::release(&buffer);
    std::puts(ok ? "consumer ok" : "consumer FAILED");
    return ok ? 0 : 1;
}
