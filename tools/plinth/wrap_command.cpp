// plinth wrap -w WIDTH [--indent LEVEL WIDTH] [FILE]: the text of FILE (or
// standard input) with its lines broken at blanks to at most WIDTH columns, by
// the word-wrapping stream; lines after a break or a line feed are indented by
// LEVEL * WIDTH spaces.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plinth/streams/wrap_stream.h"
#include "tools/plinth/command.h"
#include "tools/plinth/stdio_stream.h"

namespace plinth::tool {

namespace {

struct WrapArguments {
    int32_t width = -1;
    int32_t indentLevel = 0;
    int32_t indentWidth = 0;
    const char* input = nullptr;
};

bool parseCount(const char* text, int32_t* value) {
    char* end;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

int parseWrapArguments(int argc, char** argv, WrapArguments* arguments) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-w") == 0) {
            if (++i == argc || !parseCount(argv[i], &arguments->width)) return 1;
        } else if (std::strcmp(argv[i], "--indent") == 0) {
            if (i + 2 >= argc || !parseCount(argv[i + 1], &arguments->indentLevel) ||
                !parseCount(argv[i + 2], &arguments->indentWidth))
                return 1;
            i += 2;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return 1;
        } else if (arguments->input == nullptr) {
            arguments->input = argv[i];
        } else {
            return 1;
        }
    }
    return arguments->width < 0;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The wrap stream breaks a line between two writes only where the later one
// begins with a blank, so each block is written up to its last white space and
// the rest goes in front of the next block.
int wrapText(Stream* in, Stream* wrap) {
    std::vector<char> block(1 << 16);
    std::string text;
    int32_t got;
    while ((got = streamRead(in, block.data(), static_cast<int32_t>(block.size()))) > 0) {
        text.append(block.data(), static_cast<size_t>(got));
        size_t cut = text.size();
        while (cut > 0 && !isSpace(text[cut - 1])) --cut;
        if (cut > 0) --cut;  // the white space starts the next write
        if (cut == 0) continue;
        if (streamWrite(wrap, text.data(), static_cast<int32_t>(cut)) != static_cast<int32_t>(cut))
            return fail("cannot write the output");
        text.erase(0, cut);
    }
    if (got < 0) return fail("cannot read the input");
    int32_t rest = static_cast<int32_t>(text.size());
    if (rest > 0 && streamWrite(wrap, text.data(), rest) != rest) return fail("cannot write the output");
    return 0;
}

int runWrap(int argc, char** argv);

}  // namespace

extern const Command wrapCommand = {
    .name = "wrap",
    .usage = "-w WIDTH [--indent LEVEL WIDTH] [FILE]",
    .summary = "break lines at blanks to WIDTH columns",
    .run = runWrap,
};

namespace {

int runWrap(int argc, char** argv) {
    WrapArguments arguments;
    if (parseWrapArguments(argc, argv, &arguments) != 0) return usageError(wrapCommand);
    Stream* in = openInput(arguments.input);
    if (in == nullptr) return 1;
    Stream* out = openOutput(nullptr);
    Stream* wrap = out == nullptr ? nullptr
                                  : wrapOpen(out, arguments.width, arguments.indentLevel, arguments.indentWidth, 0);
    int status;
    if (wrap == nullptr) {
        status = out == nullptr ? 1 : fail("out of memory");
        streamFree(out);
    } else {
        status = wrapText(in, wrap);
        if (status == 0) status = finishOutput(wrap);
        streamFree(wrap);  // frees the output stream with it
    }
    streamFree(in);
    return status;
}

}  // namespace

}  // namespace plinth::tool
