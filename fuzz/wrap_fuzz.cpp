// Arbitrary text written through a word-wrapping stream in pieces: no output
// line is longer than the width unless it holds one word, and nothing but
// white space is lost or added. Pieces after the first begin with a blank,
// since a line begun by an earlier write breaks only where a write begins
// with one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plinth/streams/memory_stream.h"
#include "plinth/streams/wrap_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

using plinth::fuzz::require;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isSpace(char c) { return isBlank(c) || c == '\n' || c == '\r'; }

std::string withoutSpace(const std::string& text) {
    std::string visible;
    for (char c : text)
        if (!isSpace(c)) visible += c;
    return visible;
}

// A line over the width must be a single word after its leading blanks.
void checkLines(const std::string& output, int32_t width) {
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find_first_of("\n\r", start);
        if (end == std::string::npos) end = output.size();
        if (static_cast<int32_t>(end - start) > width) {
            size_t word = start;
            while (word < end && isBlank(output[word])) ++word;
            for (size_t i = word; i < end; ++i) require(!isBlank(output[i]));
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plinth;
    if (size < 3) return 0;
    int32_t width = 1 + data[0] % 40;
    int32_t indentLevel = data[1] % 4;
    int32_t indentWidth = data[1] / 4 % 4;
    uint32_t flags = data[2] & 1 ? WRAP_LINE_START : 0;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    Stream* memout = memOutOpen(-1);
    Stream* wrap = wrapOpen(memout, width, indentLevel, indentWidth, flags);
    require(wrap != nullptr);
    // Each blank run starts a new piece when bit 1 of the third byte is set.
    size_t start = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        bool cut = i == text.size() || ((data[2] & 2) && isBlank(text[i]) && !isBlank(text[i - 1]));
        if (!cut) continue;
        int32_t count = static_cast<int32_t>(i - start);
        require(streamWrite(wrap, text.data() + start, count) == count);
        start = i;
    }
    int32_t length = memStreamLength(memout);
    std::string output = length > 0 ? std::string(reinterpret_cast<const char*>(memStreamData(memout)),
                                                  static_cast<size_t>(length))
                                    : "";
    checkLines(output, width);
    require(withoutSpace(output) == withoutSpace(text));
    streamFree(wrap);
    return 0;
}
