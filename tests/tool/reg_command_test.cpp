// plinth reg over a store file, run as whole processes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

struct ToolRun {
    int exitCode;
    std::string out;
    std::string errors;
};

class RegCommand : public ::testing::Test {
protected:
    // Runs "plinth reg ACTION --store STORE ARGUMENTS" (arguments quoted by the caller).
    ToolRun reg(const std::string& action, const std::string& arguments) {
        const char* tool = std::getenv("PLINTH_TOOL");
        EXPECT_NE(nullptr, tool);
        if (tool == nullptr) return {-1, "", ""};
        std::string command = std::string(tool) + " reg " + action + " --store " + store + " " +
                              arguments + " 2>" + dir.file("stderr");
        FILE* pipe = popen(command.c_str(), "r");
        ToolRun run{-1, "", ""};
        char chunk[256];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
        int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.errors = test::readFile(dir.file("stderr"));
        return run;
    }

    test::TempDir dir;
    std::string store = dir.file("store.db");
};

TEST_F(RegCommand, SetGetListAndDeleteAcrossRuns) {
    struct Set {
        const char* key;   // quoted for the shell
        const char* name;  // quoted for the shell
        const char* typeAndValue;
        const char* shown;  // by get
    };
    const Set sets[] = {
        {"'HKCU\\Software\\Demo'", "Name", "sz 'hello world'", "hello world\n"},
        {"'HKCU\\Software\\Demo'", "Count", "REG_DWORD 0x10", "16\n"},
        {"'HKCU\\Software\\Demo'", "Blob", "binary 00ff10", "00ff10\n"},
        {"'HKCU\\Software\\Demo'", "Multi", "multi_sz one two", "one\ntwo\n"},
        {"'HKEY_CURRENT_USER\\Software\\Demo\\Sub'", "''", "expand_sz '%HOME%'", "%HOME%\n"},
    };
    for (const Set& set : sets) {
        const std::string target = std::string(set.key) + " " + set.name;
        ToolRun run = reg("set", target + " " + set.typeAndValue);
        ASSERT_EQ(0, run.exitCode) << target << run.errors;
        ToolRun get = reg("get", target);
        EXPECT_EQ(set.shown, get.out) << target << get.errors;
    }
    ToolRun list = reg("list", "'hkcu\\software\\DEMO'");
    EXPECT_EQ(0, list.exitCode);
    EXPECT_EQ("key\tSub\n"
              "value\tBlob\tREG_BINARY\t00ff10\n"
              "value\tCount\tREG_DWORD\t16\n"
              "value\tMulti\tREG_MULTI_SZ\tone\\0two\n"
              "value\tName\tREG_SZ\thello world\n",
              list.out);
    EXPECT_EQ("%HOME%\n", reg("get", "'HKCU\\Software\\Demo\\Sub'").out);

    EXPECT_EQ(0, reg("del", "'HKCU\\Software\\Demo' blob").exitCode);
    ToolRun again = reg("del", "'HKCU\\Software\\Demo' blob");
    EXPECT_EQ(1, again.exitCode);
    EXPECT_NE(std::string::npos, again.errors.find("not found"));
    EXPECT_EQ(0, reg("del", "'HKCU\\Software'").exitCode);
    ToolRun gone = reg("get", "'HKCU\\Software\\Demo' Name");
    EXPECT_EQ(1, gone.exitCode);
    EXPECT_EQ("", reg("list", "HKCU").out);
}

TEST_F(RegCommand, RefusesBadRequests) {
    EXPECT_EQ(1, reg("get", "HKCU").exitCode);  // no store yet: get does not create one
    EXPECT_EQ(0, reg("set", "'HKCU\\k' v dword 7").exitCode);
    struct Case {
        const char* action;
        const char* arguments;
        int exitCode;
    };
    const Case cases[] = {
        {"set", "'HKCU\\k' v dword -1", 1},       {"set", "'HKCU\\k' v dword 4294967296", 1},
        {"set", "'HKCU\\k' v binary 0g", 1},      {"set", "'HKCU\\k' v binary abc", 1},
        {"set", "'HKCU\\k' v nosuchtype x", 1},   {"set", "'HKCU\\k' v dword_big_endian 1", 1},
        {"set", "'NOWHERE\\k' v sz x", 1},        {"del", "HKCU", 1},
        {"get", "'HKCU\\k' v extra", 2},          {"frob", "HKCU", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.exitCode, reg(c.action, c.arguments).exitCode) << c.action << " " << c.arguments;
    EXPECT_EQ("7\n", reg("get", "'HKCU\\k' v").out);
}

}  // namespace
}  // namespace plinth
