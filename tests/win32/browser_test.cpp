// openUrl: the browser command from the registry, the command line and
// application name it becomes, and a real browser started on an address.
#include "plinth/win32/browser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "plinth/platform/platform.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

using namespace platform;

class OpenUrl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ERROR_SUCCESS, regResetStore()); }
    void TearDown() override { regResetStore(); }

    // Stores `size` bytes of `command` as the browser command.
    static void setBrowserCommand(const std::string& command, uint32_t type = REG_SZ) {
        setBrowserValue(command.c_str(), static_cast<uint32_t>(command.size() + 1), type);
    }
    static void setBrowserValue(const char* bytes, uint32_t size, uint32_t type = REG_SZ) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, regCreateKey(HKEY_CLASSES_ROOT, BROWSER_COMMAND_KEY, 0,
                                              KEY_ALL_ACCESS, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  regSetValue(key, "", type, reinterpret_cast<const uint8_t*>(bytes), size));
        regCloseKey(key);
    }

    struct Start {
        std::string applicationName;
        std::string commandLine;
        bool operator==(const Start&) const = default;
    };
    // What the latest process start handed to the layer.
    static Start lastStart() {
        static char application[1024], line[1024];
        if (!lastProcessStart(application, sizeof application, line, sizeof line)) return {};
        return {application, line};
    }
};


TEST_F(OpenUrl, CommandLineAndApplicationNameFollowTheRegistryCommand) {
    const char* url = "http://example.com/a?b=c";
    struct Case {
        const char* name;
        const char* command;
        const char* applicationName;
        const char* commandLine;
        int32_t result;
    } cases[] = {
        {"quoted executable, quoted %1", R"("/bin/true" -url "%1")", "/bin/true",
         R"("/bin/true" -url "http://example.com/a?b=c")", 1},
        {"no %1: the address is appended", "/bin/true -nohome", "/bin/true",
         "/bin/true -nohome http://example.com/a?b=c", 1},
        {"only the first % counts", R"(/bin/true %L "%1")", "/bin/true",
         R"(/bin/true %L "%1" http://example.com/a?b=c)", 1},
        {"%1 at the very start", "%1 /bin/true", "%1", "%1 /bin/true http://example.com/a?b=c", 0},
        {"%1 at the very end", "/bin/true %1", "/bin/true",
         "/bin/true %1 http://example.com/a?b=c", 1},
        {"%1 with one character after it", R"(/bin/true "%1")", "/bin/true",
         R"(/bin/true "http://example.com/a?b=c")", 1},
        {"%1 right after the first character", "x%1 y", "x%1", "xhttp://example.com/a?b=c y", 0},
        {"white space before the executable", " \t\"/bin/true\"  \"%1\"", "/bin/true",
         " \t\"/bin/true\"  \"http://example.com/a?b=c\"", 1},
        {"unterminated quote", R"("/bin/true)", "/bin/true", R"("/bin/true http://example.com/a?b=c)",
         1},
        {"nothing but white space", "  ", "", "   http://example.com/a?b=c", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBrowserCommand(c.command);
        EXPECT_EQ(c.result, openUrl(url));
        EXPECT_EQ((Start{c.applicationName, c.commandLine}), lastStart());
    }
}

TEST_F(OpenUrl, AddressCannotAddArgumentsOrLeaveItsQuotes) {
    setBrowserCommand(R"("/bin/true" "%1" -private)");
    struct Case {
        const char* address;
        const char* inserted;
    } cases[] = {
        {R"(http://x/a b"c)", "http://x/a%20b%22c"},
        {"http://x/\" -evil \"", "http://x/%22%20-evil%20%22"},
        {"http://x/dir\\", "http://x/dir%5C"},  // a backslash would make the closing quote literal
        {"http://x/\t\r\n\x01\x7f", "http://x/%09%0D%0A%01%7F"},
        {"http://x/%41~\xc3\xa9", "http://x/%41~\xc3\xa9"},  // already escaped, and UTF-8, stay
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(1, openUrl(c.address));
        EXPECT_EQ(std::string(R"("/bin/true" ")") + c.inserted + R"(" -private)",
                  lastStart().commandLine);
    }
}

TEST_F(OpenUrl, RefusesWhatCannotBeOpened) {
    setBrowserCommand("/bin/true");
    EXPECT_EQ(1, openUrl("http://example.com/"));
    EXPECT_EQ(0, openUrl(nullptr));
    EXPECT_EQ(0, openUrl("-new-window"));  // the browser would take it for its own option
    EXPECT_EQ(0, openUrl("--"));
    EXPECT_EQ("/bin/true http://example.com/", lastStart().commandLine);  // none of those started

    setBrowserCommand("/no/such/browser %1");
    EXPECT_EQ(0, openUrl("http://example.com/"));

    setBrowserValue("\x01\x02\x03\x04", 4, REG_DWORD);
    EXPECT_EQ(0, openUrl("http://example.com/"));

    regResetStore();
    EXPECT_EQ(0, openUrl("http://example.com/"));  // no browser command at all
}

TEST_F(OpenUrl, CommandFillsAtMost260Bytes) {
    // 260 bytes stored without a terminator are all used, and terminated.
    std::string command = "/bin/true " + std::string(250, 'a');
    ASSERT_EQ(260u, command.size());
    setBrowserValue(command.data(), 260);
    EXPECT_EQ(1, openUrl("u"));
    EXPECT_EQ((Start{"/bin/true", command + " u"}), lastStart());

    // A stored terminator ends the text, even with bytes after it.
    setBrowserValue("/bin/true\0junk", 15);
    EXPECT_EQ(1, openUrl("u"));
    EXPECT_EQ((Start{"/bin/true", "/bin/true u"}), lastStart());

    setBrowserValue((command + "b").data(), 261);
    EXPECT_EQ(0, openUrl("u"));
    EXPECT_EQ((Start{"/bin/true", "/bin/true u"}), lastStart());  // nothing was started
}

TEST_F(OpenUrl, ClosesTheHandlesOfTheProcessItStarts) {
    setBrowserCommand("/bin/true");
    int32_t handles = openHandleCount();
    EXPECT_EQ(1, openUrl("http://example.com/"));
    EXPECT_EQ(handles, openHandleCount());
}

TEST_F(OpenUrl, FailedGrowthReturnsZeroAndFreesEverything) {
    // Long enough that both the executable and the command line leave their storage.
    std::string browser = "/bin";
    while (browser.size() < 130) browser += "/.";
    browser += "/true";
    setBrowserCommand("\"" + browser + "\" \"%1\"");
    std::string address = "http://example.com/" + std::string(200, 'x');
    int32_t failures = test::forEachFailurePoint([&](test::FailingAllocator& allocator) {
        int32_t result = openUrl(address.c_str());
        EXPECT_EQ(allocator.failed() ? 0 : 1, result);
        EXPECT_EQ(0, allocator.liveBlocks());
    });
    EXPECT_GE(failures, 2);
}

// Waits up to five seconds for a file to appear and returns its contents.
std::string awaitFile(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
        if (access(path.c_str(), F_OK) == 0) return test::readFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(no file)";
}

TEST_F(OpenUrl, StartsTheBrowserWithTheAddressAsOneArgument) {
    test::TempDir dir;
    std::string browser = dir.file("browser");
    std::string received = dir.file("received");
    // Writes each argument and a 0 byte, then moves the file into place so that
    // the test never reads it half-written.
    ASSERT_TRUE(test::writeFile(browser, "#!/bin/sh\n"
                                         "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done"
                                         " > \"$0.tmp\" && mv \"$0.tmp\" \"" + received + "\"\n"));
    ASSERT_EQ(0, chmod(browser.c_str(), 0700));
    setBrowserCommand("\"" + browser + "\" --new-tab \"%1\" --end");

    ASSERT_EQ(1, openUrl(R"(http://example.com/a b"c\)"));
    using namespace std::string_literals;
    EXPECT_EQ("--new-tab\0http://example.com/a%20b%22c%5C\0--end\0"s, awaitFile(received));
}

}  // namespace
}  // namespace plinth
