// Starting processes: the arguments a child receives from a command line, the
// errors of a start that fails, and the handles a start hands out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plinth/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace plinth::platform {
namespace {

// Started with this variable set, the test binary writes the arguments it
// received, each ended by a 0 byte, to the file the variable names, and exits
// before any test runs. That lets a test see argv[0] exactly as it arrived.
constexpr const char* ECHO_VARIABLE = "PLINTH_ARGUMENT_ECHO";

[[maybe_unused]] const bool echoing = [] {
    const char* path = std::getenv(ECHO_VARIABLE);
    if (path == nullptr) return false;
    std::string arguments = test::readFile("/proc/self/cmdline");
    _exit(test::writeFile(path, arguments) ? 0 : 1);
}();

std::string selfPath() {
    char path[4096];
    ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
    return size < 0 ? std::string() : std::string(path, static_cast<size_t>(size));
}

// Starts `applicationName` with `commandLine`, waits for it and returns its exit code.
uint32_t runToEnd(const char* applicationName, const char* commandLine) {
    ProcessInformation information = {};
    EXPECT_EQ(1, createProcess(applicationName, commandLine, &information));
    uint32_t exitCode = 999;
    EXPECT_EQ(1, waitForProcess(information.process, &exitCode));
    closeHandle(information.thread);
    closeHandle(information.process);
    return exitCode;
}

// The arguments the test binary receives when started with `commandLine`.
std::vector<std::string> argumentsReceived(const std::string& commandLine) {
    test::TempDir dir;
    std::string out = dir.file("argv");
    setenv(ECHO_VARIABLE, out.c_str(), 1);
    uint32_t exitCode = runToEnd(selfPath().c_str(), commandLine.c_str());
    unsetenv(ECHO_VARIABLE);
    EXPECT_EQ(0u, exitCode);
    std::string bytes = test::readFile(out);
    std::vector<std::string> arguments;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

TEST(PlatformProcess, CommandLineSplitsByTheWindowsRules) {
    using Args = std::vector<std::string>;
    struct Case {
        const char* line;
        Args expected;
    } cases[] = {
        {"prog a b\tc", {"prog", "a", "b", "c"}},
        {"prog   a  ", {"prog", "a"}},
        {R"("C:\Program Files\app.exe" -x)", {R"(C:\Program Files\app.exe)", "-x"}},
        {R"(dir\prog\ x)", {R"(dir\prog\)", "x"}},  // no escapes in the program name
        {R"(pr"o g"x y)", {"pro gx", "y"}},
        {R"(prog "a b" c)", {"prog", "a b", "c"}},
        {R"(prog a"b c"d)", {"prog", "ab cd"}},
        {R"(prog "")", {"prog", ""}},
        {R"(prog a\\b a\b)", {"prog", R"(a\\b)", R"(a\b)"}},
        {R"(prog a\\"b c" d)", {"prog", R"(a\b c)", "d"}},
        {R"(prog a\"b c)", {"prog", R"(a"b)", "c"}},
        {R"(prog a\\\"b c)", {"prog", R"(a\"b)", "c"}},
        {R"(prog "a""b" c)", {"prog", R"(a"b)", "c"}},
        {R"(prog "a\" b" c)", {"prog", R"(a" b)", "c"}},
        {R"(prog "unterminated x)", {"prog", "unterminated x"}},
        {R"(prog "http://a/b\" -flag)", {"prog", R"(http://a/b" -flag)"}},
        {"", {""}},
        {" prog a", {"", "prog", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.expected, argumentsReceived(c.line));
    }
}

TEST(PlatformProcess, ApplicationNameAcceptsBackslashesAndMayBeLeftToTheCommandLine) {
    EXPECT_EQ(3u, runToEnd(R"(\bin\sh)", R"(sh -c "exit 3")"));
    EXPECT_EQ(4u, runToEnd(nullptr, R"(sh -c "exit 4")"));
    EXPECT_EQ(128u + 9u, runToEnd("/bin/sh", R"(sh -c "kill -9 $$")"));
}

TEST(PlatformProcess, FailedStartsSetTheLastError) {
    test::TempDir dir;
    std::string plain = dir.file("plain");
    std::string junk = dir.file("junk");
    ASSERT_TRUE(test::writeFile(plain, "#!/bin/sh\n"));
    ASSERT_TRUE(test::writeFile(junk, "not a program\n"));
    ASSERT_EQ(0, chmod(junk.c_str(), 0700));
    struct Case {
        std::string application;
        uint32_t error;
    } cases[] = {
        {dir.file("missing"), ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {plain, ERROR_ACCESS_DENIED},
        {junk, ERROR_BAD_EXE_FORMAT},
    };
    int32_t handles = openHandleCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        ProcessInformation information = {};
        setLastError(0);
        EXPECT_EQ(0, createProcess(c.application.c_str(), "x", &information));
        EXPECT_EQ(c.error, getLastError());
        EXPECT_EQ(handles, openHandleCount());
    }
}

TEST(PlatformProcess, StartHandsOutTwoHandlesEachClosedOnce) {
    int32_t handles = openHandleCount();
    ProcessInformation information = {};
    ASSERT_EQ(1, createProcess("/bin/sh", "sh -c true", &information));
    EXPECT_NE(nullptr, information.process);
    EXPECT_NE(nullptr, information.thread);
    EXPECT_NE(information.process, information.thread);
    EXPECT_NE(0u, information.processId);
    EXPECT_EQ(handles + 2, openHandleCount());
    EXPECT_EQ(0, waitForProcess(information.thread, nullptr));  // not a process handle

    EXPECT_EQ(1, closeHandle(information.thread));
    EXPECT_EQ(1, closeHandle(information.process));  // before the child ends
    EXPECT_EQ(handles, openHandleCount());
    setLastError(0);
    EXPECT_EQ(0, closeHandle(information.process));
    EXPECT_EQ(ERROR_INVALID_HANDLE, getLastError());
    EXPECT_EQ(0, waitForProcess(information.process, nullptr));
}

}  // namespace
}  // namespace plinth::platform
