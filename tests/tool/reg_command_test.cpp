// plinth reg over a store file, run as whole processes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace plinth {
namespace {

using test::ProcessResult;

class RegCommand : public test::ToolProcessTest {
protected:
    // Runs "plinth reg ACTION --store STORE ARGUMENTS" (arguments quoted by the caller).
    ProcessResult reg(const std::string& action, const std::string& arguments) {
        // The store path is quoted so that it reaches the tool as one argument; `arguments` must
        // already be quoted by the caller.
        return test::runShell(
            test::toolCommand("reg " + action + " --store " + test::shellQuote(store) + " " + arguments));
    }

    // The store lies in the per-test temporary directory, so each test starts with no store file.
    std::string store = dir.file("store.db");
};

TEST_F(RegCommand, SetGetListAndDeleteAcrossRuns) {
    struct Set {
        const char* key;   // quoted for the shell
        const char* name;  // quoted for the shell
        const char* typeAndValue;
        const char* shown;  // by get
    };
    // Type names are accepted in lower case and with the REG_ prefix. A dword given in hex is
    // shown in decimal (0x10 as 16), a multi_sz is shown one string per line, and '' names the
    // default value.
    const Set sets[] = {
        {"'HKCU\\Software\\Demo'", "Name", "sz 'hello world'", "hello world\n"},
        {"'HKCU\\Software\\Demo'", "Count", "REG_DWORD 0x10", "16\n"},
        {"'HKCU\\Software\\Demo'", "Blob", "binary 00ff10", "00ff10\n"},
        {"'HKCU\\Software\\Demo'", "Multi", "multi_sz one two", "one\ntwo\n"},
        {"'HKEY_CURRENT_USER\\Software\\Demo\\Sub'", "''", "expand_sz '%HOME%'", "%HOME%\n"},
    };
    for (const Set& set : sets) {
        const std::string target = std::string(set.key) + " " + set.name;
        ProcessResult run = reg("set", target + " " + set.typeAndValue);
        ASSERT_EQ(0, run.exitCode) << target << run.err;
        ProcessResult get = reg("get", target);
        EXPECT_EQ(set.shown, get.out) << target << get.err;
    }
    // The key is matched whatever its case. Subkeys are listed before values, values are sorted by
    // name, and the parts of a multi_sz are joined with a literal \0.
    ProcessResult list = reg("list", "'hkcu\\software\\DEMO'");
    EXPECT_EQ(0, list.exitCode);
    EXPECT_EQ("key\tSub\n"
              "value\tBlob\tREG_BINARY\t00ff10\n"
              "value\tCount\tREG_DWORD\t16\n"
              "value\tMulti\tREG_MULTI_SZ\tone\\0two\n"
              "value\tName\tREG_SZ\thello world\n",
              list.out);
    // A get with no value name reads the key's default value, here set through the long root name.
    EXPECT_EQ("%HOME%\n", reg("get", "'HKCU\\Software\\Demo\\Sub'").out);

    // The value name is matched whatever its case: "blob" deletes Blob.
    EXPECT_EQ(0, reg("del", "'HKCU\\Software\\Demo' blob").exitCode);
    ProcessResult again = reg("del", "'HKCU\\Software\\Demo' blob");
    EXPECT_EQ(1, again.exitCode);
    EXPECT_NE(std::string::npos, again.err.find("not found"));
    // Deleting a parent key also removes Demo, Sub and all their values.
    EXPECT_EQ(0, reg("del", "'HKCU\\Software'").exitCode);
    ProcessResult gone = reg("get", "'HKCU\\Software\\Demo' Name");
    EXPECT_EQ(1, gone.exitCode);
    // HKCU is left with nothing to list after the subtree is gone.
    EXPECT_EQ("", reg("list", "HKCU").out);
}

TEST_F(RegCommand, RefusesBadRequests) {
    EXPECT_EQ(1, reg("get", "HKCU").exitCode);  // no store yet: get does not create one
    // This value must still read 7 after the refused sets below.
    EXPECT_EQ(0, reg("set", "'HKCU\\k' v dword 7").exitCode);
    struct Case {
        const char* action;
        const char* arguments;
        int exitCode;
    };
    // A dword below 0 or above 4294967295, bad or odd-length hex, an unknown type or root, and
    // deleting a root all fail with 1. An extra argument or an unknown action exits with 2.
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
