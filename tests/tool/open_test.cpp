// plinth open: the tool fills the browser command and opens the address.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace std::string_literals;

// Runs the tool with `arguments` and PATH set to `path`; returns its exit code.
int runTool(std::vector<std::string> arguments, const std::string& path) {
    const std::string tool = plinth::test::toolPath();
    // Without a tool path there is nothing to spawn, so -1 is returned and it can never equal an
    // expected exit code of 0, 1 or 2.
    if (tool.empty()) return -1;
    arguments.insert(arguments.begin(), tool);
    std::vector<char*> argv;
    // The pointers point into the strings of the by-value `arguments`, which lives until the
    // function returns, after the spawned child has been waited for.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string pathVariable = "PATH=" + path;
    // The child gets no other environment, so the only place the tool can look for a browser is
    // the PATH given here.
    std::vector<char*> envp = {pathVariable.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal also yields -1, so it fails every exit-code check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A browser script named `name` in `dir` that writes its arguments, each
// ended by a 0 byte, to the file `received` in `dir`.
std::string writeBrowser(const plinth::test::TempDir& dir, const std::string& name) {
    std::string browser = dir.file(name);
    // The script sets its own PATH because the tool runs it with the test's PATH, where printf and
    // mv may not be found. It writes to a .tmp file and then moves it, so the result only appears
    // once it is complete.
    plinth::test::writeFile(browser, "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                     "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done"
                                     " > \"$0.tmp\" && mv \"$0.tmp\" \"" + dir.file("received") +
                                         "\"\n");
    chmod(browser.c_str(), 0700);
    return browser;
}

std::string awaitFile(const std::string& path) {
    // 500 tries of 10 ms is about five seconds, because the browser may still be running after the
    // tool has exited.
    for (int i = 0; i < 500; ++i) {
        if (access(path.c_str(), F_OK) == 0) return plinth::test::readFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(no file)";
}

TEST(ToolOpen, UsesXdgOpenFoundOnThePath) {
    plinth::test::TempDir dir;
    writeBrowser(dir, "xdg-open");
    // The first PATH entry does not exist, so the tool must go on to the test directory to find
    // xdg-open.
    ASSERT_EQ(0, runTool({"open", "http://example.com/a b"}, "/nowhere:" + dir.path()));
    // One argument ending in one 0 byte: the space became %20 and was not split into two
    // arguments.
    EXPECT_EQ("http://example.com/a%20b\0"s, awaitFile(dir.file("received")));
}

TEST(ToolOpen, UsesTheBrowserCommandGiven) {
    plinth::test::TempDir dir;
    std::string browser = writeBrowser(dir, "browser");
    // The address's own quotes must come out as %22 so that they cannot close the quote around %1.
    ASSERT_EQ(0, runTool({"open", "--browser", "\"" + browser + "\" -x \"%1\"", "http://a/\"q\""},
                         dir.path()));
    // $@ leaves out the script's own path, so only the argument before %1 and the address are
    // received.
    EXPECT_EQ("-x\0http://a/%22q%22\0"s, awaitFile(dir.file("received")));
}

TEST(ToolOpen, FailsWithoutABrowserOrWithAnOptionForAnAddress) {
    plinth::test::TempDir dir;
    std::string browser = writeBrowser(dir, "xdg-open");
    // There is no xdg-open on this PATH, so the tool fails with 1.
    EXPECT_EQ(1, runTool({"open", "http://example.com/"}, "/nowhere"));
    EXPECT_EQ(1, runTool({"open", "--browser", "/no/such/browser", "http://example.com/"}, "/"));
    // An address that starts with '-' is refused with 1 even though the browser exists.
    EXPECT_EQ(1, runTool({"open", "--browser", browser, "-x"}, "/"));
    // A wrong number of arguments is a usage error, 2, not a failure, 1.
    EXPECT_EQ(2, runTool({"open"}, "/"));
    EXPECT_EQ(2, runTool({"open", "a", "b"}, "/"));
    // This gives a browser that was started wrongly time to write its file before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(0, access(dir.file("received").c_str(), F_OK));  // no browser ran
}

}  // namespace
