// The subcommands of the plinth tool and the small helpers they share.
#pragma once

namespace plinth::tool {

struct Command {
    const char* name;
    const char* usage;    // arguments after the name, for the help text
    const char* summary;  // one line
    // argv[0] is the subcommand's name; returns the process exit code.
    int (*run)(int argc, char** argv);
};

// Each subcommand file defines one of these.
extern const Command hashCommand;
extern const Command calcCommand;
extern const Command md5Command;
extern const Command sha1Command;
extern const Command randomCommand;
extern const Command lsCommand;
extern const Command rmtreeCommand;
extern const Command regCommand;
extern const Command openCommand;
extern const Command propsCommand;
extern const Command zipCommand;
extern const Command unzipCommand;
extern const Command base32Command;
extern const Command wrapCommand;

// Prints "plinth: <message>" and a newline to standard error; returns 1, the
// exit code of a failed command.
int fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the usage line of a command to standard error; returns 2, the exit
// code of a command given the wrong arguments.
int usageError(const Command& command);

}  // namespace plinth::tool
