#include "plinth/core/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "plinth/platform/platform.h"

namespace plinth {

namespace {

constexpr int32_t NOT_YET_KNOWN = 2;
// Atomic only so that two threads printing at once may both find it out.
std::atomic<int32_t> standardErrorState{NOT_YET_KNOWN};

constexpr int32_t FATAL_MESSAGE_SIZE = 128;

}  // namespace

uint32_t diagnosticFlags = 7;

int32_t stderrAvailable() {
    int32_t state = standardErrorState.load(std::memory_order_relaxed);
    if (state == NOT_YET_KNOWN) {
        state = platform::standardErrorExists() ? 1 : 0;
        standardErrorState.store(state, std::memory_order_relaxed);
    }
    return state;
}

int32_t debugPrint(const char* format, ...) {
    if ((diagnosticFlags & 1) == 0 || stderrAvailable() == 0) return 0;
    va_list arguments;
    va_start(arguments, format);
    int written = std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
    return written;
}

void moduleFatal(const char* name) {
    char message[FATAL_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "Cannot initialize %s module, exiting...\n", name);
    debugPrint("%s", message);  // the name is text, never a format
    std::abort();
}

}  // namespace plinth
