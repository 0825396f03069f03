// What the fuzz targets share: a check that stops the run when a property
// fails, and a reader that takes the input front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace plinth::fuzz {

// Aborts, so that libFuzzer reports the input, when `condition` is false.
inline void require(bool condition) {
    if (!condition) std::abort();
}

// Reads the input one byte at a time; zeros once it runs out.
struct InputReader {
    const uint8_t* data;
    size_t size;

    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

}  // namespace plinth::fuzz
