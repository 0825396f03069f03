#include "plinth/platform/posix/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace plinth::platform::posix {

namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The program name ends at a blank outside quotes; quotes only toggle and a
// backslash is an ordinary character, since paths are full of them.
const char* splitProgramName(const char* p, char** out) {
    bool quoted = false;
    for (; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted && isBlank(*p)) {
            break;
        } else {
            *(*out)++ = *p;
        }
    }
    *(*out)++ = '\0';
    return p;
}

// One later argument: 2n backslashes and a quote give n backslashes and open
// or close quoting; 2n + 1 backslashes and a quote give n backslashes and a
// literal quote; other backslashes are literal; two quotes inside quoting give
// one literal quote.
const char* splitArgument(const char* p, char** out, bool* quoted) {
    for (;;) {
        bool copy = true;
        uint32_t slashes = 0;
        while (*p == '\\') {
            ++p;
            ++slashes;
        }
        if (*p == '"') {
            if (slashes % 2 == 0) {
                if (*quoted && p[1] == '"') {
                    ++p;
                } else {
                    copy = false;
                    *quoted = !*quoted;
                }
            }
            slashes /= 2;
        }
        while (slashes-- > 0) *(*out)++ = '\\';
        if (*p == '\0' || (!*quoted && isBlank(*p))) break;
        if (copy) *(*out)++ = *p;
        ++p;
    }
    *(*out)++ = '\0';
    return p;
}

// Splitting never lengthens the text, and no more arguments than bytes can
// come out of it, which bounds the block.
}  // namespace

char** splitCommandLine(const char* line) {
    size_t size = std::strlen(line);
    size_t pointers = size + 2;
    if (size > SIZE_MAX / (2 * sizeof(char*))) return nullptr;
    void* block = std::malloc(pointers * sizeof(char*) + size + 1);
    if (block == nullptr) return nullptr;
    auto** argv = static_cast<char**>(block);
    char* out = reinterpret_cast<char*>(argv + pointers);
    size_t count = 0;
    argv[count++] = out;
    const char* p = splitProgramName(line, &out);
    bool quoted = false;
    for (;;) {
        while (isBlank(*p)) ++p;
        if (*p == '\0') break;
        argv[count++] = out;
        p = splitArgument(p, &out, &quoted);
    }
    argv[count] = nullptr;
    return argv;
}

}  // namespace plinth::platform::posix
