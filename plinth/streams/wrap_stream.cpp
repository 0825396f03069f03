#include "plinth/streams/wrap_stream.h"

#include <cstddef>
#include <cstring>

#include "plinth/core/memory.h"

namespace plinth {

static_assert(offsetof(WrapStream, stream) == 0, "a WrapStream must begin with its Stream");

namespace {

constexpr int32_t NONE = -1;

bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }
// White space other than the line-break bytes, in the C locale.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

WrapStream* asWrap(Stream* stream) {
    return stream != nullptr && stream->type == &wrapStreamType ? reinterpret_cast<WrapStream*>(stream)
                                                                : nullptr;
}

// The column is followed without wrapping; the text is written as it is.
void measure(WrapStream* wrap, const unsigned char* data, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (isLineBreak(data[i])) {
            wrap->column = 0;
            wrap->wrapFlags = (wrap->wrapFlags & ~WRAP_IN_WORD) | WRAP_LINE_START;
            continue;
        }
        ++wrap->column;
        if (isBlank(data[i]))
            wrap->wrapFlags &= ~WRAP_IN_WORD;
        else
            wrap->wrapFlags = (wrap->wrapFlags & ~WRAP_LINE_START) | WRAP_IN_WORD;
    }
}

// One wrapping write. `written` counts the bytes of data and indentation put
// out (inserted line feeds are not counted); `failed` is set when the inner
// stream refuses, and then the write stops where it is.
class Wrapper {
public:
    Wrapper(WrapStream* wrap, const unsigned char* data, int32_t count)
        : wrap_(wrap), data_(data), count_(count), startColumn_(wrap->column) {}

    int32_t run();

private:
    bool has(uint32_t flag) const { return (wrap_->wrapFlags & flag) != 0; }
    void set(uint32_t flag) { wrap_->wrapFlags |= flag; }
    void clearFlag(uint32_t flag) { wrap_->wrapFlags &= ~flag; }

    // Writes data[from..to) to the inner stream when it is not empty.
    bool writeRun(int32_t from, int32_t to);
    bool writeIndentation();
    // Puts out a line feed and starts a new line whose pending part begins at `from`.
    bool endLine(int32_t from);
    void startLine() {
        wrap_->column = 0;
        clearFlag(WRAP_IN_WORD);
        set(WRAP_LINE_START);
        lastWordEnd_ = NONE;
        lineEnded_ = true;
    }
    // Handles data_[i] when the line is full; returns the next index to scan.
    int32_t breakFullLine(int32_t i);
    void countVisible() {
        set(WRAP_IN_WORD);
        ++wrap_->column;
    }

    WrapStream* wrap_;
    const unsigned char* data_;
    int32_t count_;
    int32_t startColumn_;
    int32_t pending_ = 0;            // first byte neither written nor dropped
    int32_t lastWordEnd_ = NONE;     // last byte of the latest word on this line, within the data
    int32_t written_ = 0;
    bool lineEnded_ = false;         // a line has ended within this write
    bool failed_ = false;
};

bool Wrapper::writeRun(int32_t from, int32_t to) {
    if (to <= from) return true;
    int32_t result = streamWrite(wrap_->inner, data_ + from, to - from);
    if (result > 0) written_ += result;
    // Going on after a short write would leave a gap in the text.
    if (result != to - from) failed_ = true;
    return !failed_;
}

bool Wrapper::writeIndentation() {
    int64_t spaces = static_cast<int64_t>(wrap_->indentLevel) * wrap_->indentWidth;
    for (int64_t k = 0; k < spaces; ++k) {
        if (!streamPutChar(wrap_->inner, ' ')) {
            failed_ = true;
            return false;
        }
        ++written_;
        ++wrap_->column;
    }
    return true;
}

bool Wrapper::endLine(int32_t from) {
    if (!streamPutChar(wrap_->inner, '\n')) {
        failed_ = true;
        return false;
    }
    pending_ = from;
    startLine();
    set(WRAP_JUST_WRAPPED);
    return true;
}

int32_t Wrapper::breakFullLine(int32_t i) {
    bool blank = isBlank(data_[i]);
    if (lastWordEnd_ != NONE) {
        // Break after the last complete word; what follows it is scanned again.
        int32_t next = lastWordEnd_ + 1;
        if (!writeRun(pending_, next) || !endLine(next)) return count_;
        return next;
    }
    if (blank && has(WRAP_IN_WORD)) {
        // The word that just ended fills the line.
        if (!writeRun(pending_, i) || !endLine(i)) return count_;
        return i + 1;
    }
    if (blank) {
        // Only blanks so far in this data: they move to the new line.
        if (!endLine(0)) return count_;
        return 0;
    }
    if (startColumn_ > 0 && isBlank(data_[0]) && !lineEnded_) {
        // The line was begun by earlier writes and may break where this data begins.
        if (!endLine(0)) return count_;
        return 0;
    }
    // A word longer than the line runs past the limit. If it is the line's
    // first visible byte, the line's output starts here like any other.
    if (has(WRAP_LINE_START)) {
        if (!writeIndentation()) return count_;
        clearFlag(WRAP_LINE_START | WRAP_JUST_WRAPPED);
        pending_ = i;
    }
    countVisible();
    return i + 1;
}

int32_t Wrapper::run() {
    int32_t i = 0;
    while (i < count_ && !failed_) {
        unsigned char c = data_[i];
        if (isLineBreak(c)) {
            if (has(WRAP_JUST_WRAPPED)) {
                clearFlag(WRAP_JUST_WRAPPED);  // stays pending: dropped if a visible byte follows
            } else if (writeRun(pending_, i + 1)) {
                pending_ = i + 1;
                startLine();
            }
            ++i;
        } else if (wrap_->column >= wrap_->width) {
            i = breakFullLine(i);
        } else if (isBlank(c)) {
            if (!has(WRAP_LINE_START)) {
                if (has(WRAP_IN_WORD)) {
                    lastWordEnd_ = i == 0 ? NONE : i - 1;
                    clearFlag(WRAP_IN_WORD);
                }
                ++wrap_->column;
            }
            ++i;
        } else {
            if (has(WRAP_LINE_START)) {
                if (!writeIndentation()) break;
                clearFlag(WRAP_LINE_START | WRAP_JUST_WRAPPED);
                pending_ = i;  // drops the blanks before this byte
            }
            countVisible();
            ++i;
        }
    }
    // When the line has not started, what is pending is blanks or a dropped
    // line break, and it is discarded.
    if (!failed_ && pending_ < count_ && !has(WRAP_LINE_START)) writeRun(pending_, count_);
    if (failed_) return written_ > 0 ? written_ : -1;
    return count_;
}

// --- Type operations ----------------------------------------------------------

int32_t wrapReopen(Stream* stream, const char* name, const char* mode) {
    WrapStream* wrap = asWrap(stream);
    if (wrap == nullptr) return 0;
    wrap->column = 0;
    return streamReopen(wrap->inner, name, mode);
}

int32_t wrapRead(Stream* stream, void* buffer, int32_t count) {
    WrapStream* wrap = asWrap(stream);
    return wrap == nullptr ? -1 : streamRead(wrap->inner, buffer, count);
}

int32_t wrapWrite(Stream* stream, const void* data, int32_t count) {
    WrapStream* wrap = asWrap(stream);
    if (wrap == nullptr) return -1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    bool measureOnly = (wrap->wrapFlags & WRAP_MEASURE_ONLY) != 0;
    if (count == 0 || wrap->width <= 0 || measureOnly) {
        if (measureOnly && wrap->width > 0) measure(wrap, bytes, count);
        int32_t result = streamWrite(wrap->inner, data, count);
        return result < 0 ? result : count;
    }
    return Wrapper(wrap, bytes, count).run();
}

int32_t wrapFlush(Stream* stream) {
    WrapStream* wrap = asWrap(stream);
    return wrap == nullptr ? 1 : streamFlush(wrap->inner);
}

int32_t wrapEof(Stream* stream) {
    WrapStream* wrap = asWrap(stream);
    return wrap == nullptr ? 1 : streamEof(wrap->inner);
}

Stream* wrapInner(Stream* stream) {
    WrapStream* wrap = asWrap(stream);
    return wrap == nullptr ? nullptr : wrap->inner;
}

void wrapDetach(Stream* stream) {
    if (WrapStream* wrap = asWrap(stream)) wrap->inner = nullptr;
}

void wrapClose(Stream* stream) {
    if (WrapStream* wrap = asWrap(stream)) streamClose(wrap->inner);
}

void wrapFree(Stream* stream) {
    WrapStream* wrap = asWrap(stream);
    if (wrap == nullptr) return;
    if (wrap->inner != nullptr) streamFree(wrap->inner);
    memFree(wrap);
}

}  // namespace

const StreamType wrapStreamType = {
    .open = nullptr,
    .reopen = wrapReopen,
    .read = wrapRead,
    .write = wrapWrite,
    .flush = wrapFlush,
    .eof = wrapEof,
    .inner = wrapInner,
    .detach = wrapDetach,
    .close = wrapClose,
    .free = wrapFree,
};

Stream* wrapOpen(Stream* inner, int32_t width, int32_t indentLevel, int32_t indentWidth, uint32_t flags) {
    if (inner == nullptr) return nullptr;
    auto* wrap = static_cast<WrapStream*>(memAlloc(sizeof(WrapStream)));
    if (wrap == nullptr) return nullptr;
    std::memset(wrap, 0, sizeof *wrap);
    if (!streamInit(&wrap->stream, "wrap", 1, &wrapStreamType)) {
        memFree(wrap);
        return nullptr;
    }
    wrap->inner = inner;
    wrap->width = width;
    wrap->indentLevel = indentLevel;
    wrap->indentWidth = indentWidth;
    wrap->wrapFlags = flags;
    return &wrap->stream;
}

}  // namespace plinth
