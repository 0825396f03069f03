#include "plinth/win32/browser.h"

#include <cstring>

#include "plinth/platform/platform.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

namespace {

// The most bytes of browser command the registry may report.
constexpr int32_t COMMAND_ROOM = 260;

// Bytes that may not stand in a web address unescaped and that would change
// how the command line splits: a double quote opens or closes quoting, a
// backslash before the closing quote would make it literal, white space ends
// an argument, and control bytes have no business on a command line.
bool needsEscape(unsigned char byte) {
    return byte <= ' ' || byte == 0x7F || byte == '"' || byte == '\\';
}

int32_t appendEscaped(StringBuffer* buffer, const char* address) {
    static const char HEX[] = "0123456789ABCDEF";
    for (const char* p = address; *p != '\0'; ++p) {
        auto byte = static_cast<unsigned char>(*p);
        if (!needsEscape(byte)) {
            if (!appendChar(buffer, byte)) return 0;
            continue;
        }
        const char escape[] = {'%', HEX[byte >> 4], HEX[byte & 15], '\0'};
        if (!append(buffer, escape)) return 0;
    }
    return 1;
}

// Reads the browser command into `command` (COMMAND_ROOM + 1 bytes) as text:
// the bytes the registry reports, up to the first 0 byte, terminated even when
// the stored value lacks its terminator.
int32_t readBrowserCommand(char* command) {
    int32_t size = COMMAND_ROOM;
    if (platform::regQueryDefaultValue(platform::HKEY_CLASSES_ROOT, BROWSER_COMMAND_KEY, command,
                                       &size) != platform::ERROR_SUCCESS)
        return 0;
    if (size < 0 || size > COMMAND_ROOM) return 0;
    command[size] = '\0';
    return 1;
}

// The program to start: the command's first word, or the text after its
// opening double quote up to the next one when it begins with a quote.
int32_t findExecutable(StringBuffer* exe, const char* command) {
    while (isWhiteSpace(*command)) ++command;
    const char* end;
    if (*command == '"') {
        ++command;
        end = std::strchr(command, '"');
        if (end == nullptr) end = command + std::strlen(command);
    } else {
        end = command;
        while (*end != '\0' && !isWhiteSpace(*end)) ++end;
    }
    return assignN(exe, command, static_cast<uint32_t>(end - command));
}

// The command with the escaped address in place of its placeholder, or after
// it. Only the first '%' is looked at, and a "%1" that starts or ends the
// command is no placeholder.
int32_t buildCommandLine(StringBuffer* line, const char* command, const char* address) {
    const char* percent = std::strchr(command, '%');
    size_t at = percent == nullptr ? 0 : static_cast<size_t>(percent - command);
    if (percent == nullptr || at == 0 || at + 2 >= std::strlen(command) || percent[1] != '1')
        return assign(line, command) && appendChar(line, ' ') && appendEscaped(line, address);
    return assignN(line, command, static_cast<uint32_t>(at)) && appendEscaped(line, address) &&
           append(line, percent + 2);
}

int32_t startProcess(const char* exe, const char* commandLine) {
    platform::ProcessInformation started = {};
    if (!platform::createProcess(exe, commandLine, &started)) return 0;
    platform::closeHandle(started.process);
    platform::closeHandle(started.thread);
    return 1;
}

}  // namespace

int32_t openUrl(const char* address) {
    if (address == nullptr || address[0] == '-') return 0;
    char command[COMMAND_ROOM + 1];
    if (!readBrowserCommand(command)) return 0;
    char lineStorage[128];
    char exeStorage[128];
    StringBuffer line;
    StringBuffer exe;
    initWithStorage(&line, lineStorage, sizeof lineStorage);
    initWithStorage(&exe, exeStorage, sizeof exeStorage);
    int32_t result = findExecutable(&exe, command) && buildCommandLine(&line, command, address) &&
                     startProcess(text(&exe), text(&line));
    release(&line);
    release(&exe);
    return result;
}

}  // namespace plinth
