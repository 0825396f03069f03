// plinth open [--browser COMMAND] URL: opens URL in the user's browser through
// the library's openUrl. The browser command is read from the registry, which
// starts empty in this process; the tool fills it with COMMAND, or on a
// desktop with xdg-open, before it asks.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plinth/platform/platform.h"
#include "plinth/win32/browser.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

// The full path of an executable `name` on PATH, or empty. The browser
// command needs the path: a program named without one is not searched for.
std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string directories = path;
    size_t start = 0;
    for (;;) {
        size_t end = directories.find(':', start);
        std::string directory = directories.substr(start, end - start);
        if (!directory.empty()) {
            std::string candidate = directory + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

bool setBrowserCommand(const std::string& command) {
    using namespace platform;
    HKEY key = nullptr;
    if (regCreateKey(HKEY_CLASSES_ROOT, BROWSER_COMMAND_KEY, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                     &key, nullptr) != ERROR_SUCCESS)
        return false;
    uint32_t error = regSetValue(key, nullptr, REG_SZ,
                                 reinterpret_cast<const uint8_t*>(command.c_str()),
                                 static_cast<uint32_t>(command.size() + 1));
    regCloseKey(key);
    return error == ERROR_SUCCESS;
}

int runOpen(int argc, char** argv) {
    std::string browser;
    int next = 1;
    if (argc == 4 && std::strcmp(argv[1], "--browser") == 0) {
        browser = argv[2];
        next = 3;
    } else if (argc != 2) {
        return usageError(openCommand);
    }
    const char* address = argv[next];
    if (browser.empty()) {
        std::string opener = findOnPath("xdg-open");
        if (!opener.empty()) browser = "\"" + opener + "\" \"%1\"";
    }
    if (!browser.empty() && !setBrowserCommand(browser)) return fail("cannot store the browser command");
    if (address[0] == '-') return fail("refusing '%s': an address cannot begin with '-'", address);
    if (openUrl(address)) return 0;
    if (browser.empty()) return fail("no browser command (xdg-open not found; try --browser)");
    return fail("cannot start the browser: %s", browser.c_str());
}

}  // namespace

extern const Command openCommand = {
    .name = "open",
    .usage = "[--browser COMMAND] URL",
    .summary = "open URL in the browser (COMMAND: \"%1\" is the URL)",
    .run = runOpen,
};

}  // namespace plinth::tool
