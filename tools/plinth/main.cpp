// plinth: the command-line face of the library. `plinth --help` lists the
// subcommands; each lives in its own file.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

const Command* const COMMANDS[] = {
    &hashCommand,
    &calcCommand,
    &md5Command,
    &sha1Command,
    &randomCommand,
    &lsCommand,
    &rmtreeCommand,
    &regCommand,
    &openCommand,
    &propsCommand,
    &zipCommand,
    &unzipCommand,
    &base32Command,
    &wrapCommand,
};

// One line per command: the name and usage, then the summary, indented by
// one more level when the usage is too long to leave room beside it.
void printHelp(FILE* out) {
    constexpr int USAGE_COLUMN = 40;
    std::fprintf(out, "usage: plinth COMMAND [ARGS...]\n\ncommands:\n");
    for (const Command* command : COMMANDS) {
        int written = std::fprintf(out, "  %s %s", command->name, command->usage);
        if (written < USAGE_COLUMN)
            std::fprintf(out, "%*s%s\n", USAGE_COLUMN - written, "", command->summary);
        else
            std::fprintf(out, "\n%*s%s\n", USAGE_COLUMN, "", command->summary);
    }
    std::fprintf(out, "\n  --help     show this text\n  --version  show the version\n");
}

const Command* findCommand(const char* name) {
    for (const Command* command : COMMANDS)
        if (std::strcmp(command->name, name) == 0) return command;
    return nullptr;
}

}  // namespace

int fail(const char* format, ...) {
    std::fputs("plinth: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    return 1;
}

int usageError(const Command& command) {
    std::fprintf(stderr, "usage: plinth %s %s\n", command.name, command.usage);
    return 2;
}

}  // namespace plinth::tool

int main(int argc, char** argv) {
    using namespace plinth::tool;
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printHelp(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("plinth %s\n", PLINTH_VERSION);
        return 0;
    }
    const Command* command = findCommand(argv[1]);
    if (command == nullptr) {
        fail("unknown command '%s' (see plinth --help)", argv[1]);
        return 2;
    }
    return command->run(argc - 1, argv + 1);
}
