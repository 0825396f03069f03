// plinth hash [TEXT...]: the library's string hash of each text, or of each
// line of standard input when no text is given.
#include <cstdio>

#include "plinth/text/string_buffer.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

void printHash(const char* text) { std::printf("%d\t%s\n", hashString(text), text); }

// Reads lines of any length into a StringBuffer that starts on the stack.
int hashLines(FILE* in) {
    char storage[128];
    StringBuffer line;
    initWithStorage(&line, storage, sizeof storage);
    int ch;
    int status = 0;
    while ((ch = std::fgetc(in)) != EOF) {
        if (ch == '\n') {
            printHash(text(&line));
            clear(&line);
        } else if (ch != '\r' && !appendChar(&line, ch)) {
            status = fail("out of memory");
            break;
        }
    }
    if (status == 0 && length(&line) > 0) printHash(text(&line));
    release(&line);
    return status;
}

int runHash(int argc, char** argv) {
    if (argc == 1) return hashLines(stdin);
    for (int i = 1; i < argc; ++i) printHash(argv[i]);
    return 0;
}

}  // namespace

extern const Command hashCommand = {
    .name = "hash",
    .usage = "[TEXT...]",
    .summary = "string hash of each TEXT (or each line of stdin)",
    .run = runHash,
};

}  // namespace plinth::tool
