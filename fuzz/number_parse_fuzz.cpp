// scanInt64 and parseInt64 on arbitrary bytes: the first byte picks the base,
// the rest is the text, copied into an exact-size block so that AddressSanitizer
// catches any read past its terminator. The end pointer must stay within the
// text, and a number parseInt64 accepts must read back the same through
// scanInt64.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plinth/text/number_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Bases -2..38 cover every valid one and the bad ones around them.
    int32_t base = static_cast<int32_t>(data[0] % 41) - 2;
    size_t length = size - 1;
    char* text = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(text, data + 1, length);
    text[length] = '\0';
    size_t textLength = std::strlen(text);

    const char* end = nullptr;
    errno = 0;
    int64_t scanned = plinth::scanInt64(text, &end, base);
    bool rangeError = errno == ERANGE;
    if (end < text || end > text + textLength) std::abort();
    if (end == text && scanned != 0) std::abort();

    int64_t parsed = 0;
    if (plinth::parseInt64(text, &parsed, base) == 1) {
        if (rangeError || parsed != scanned || end == text) std::abort();
    }
    plinth::parseInt64(text, nullptr, base);
    std::free(text);
    return 0;
}
