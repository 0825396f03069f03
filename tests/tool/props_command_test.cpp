// The `plinth props` subcommand, run as a whole process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using plinth::test::ProcessResult;
using plinth::test::readFile;
using plinth::test::runTool;
using plinth::test::TempDir;
using plinth::test::ToolProcessTest;
using plinth::test::writeFile;

using PropsCommand = ToolProcessTest;

// Everything in the directory but the given file: what an edit left behind.
std::vector<std::string> strays(const TempDir& dir, const std::string& keep) {
    std::vector<std::string> out;
    // Not recursive: only names directly in the directory are listed, which is where a leftover
    // temporary file of a replaced file would be.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename() != keep) out.push_back(entry.path().filename().string());
    return out;
}

// Covers a comment with #, a blank line, an indented ! remark, a trailing remark after the value,
// ':' with no spaces, and an escaped colon and backslash.
const std::string SAMPLE =
    "# settings\n"
    "\n"
    "name = plinth        # the name\n"
    "  ! indented remark\n"
    "size:3\n"
    "path = C\\:\\\\dir\n";

TEST_F(PropsCommand, GetAndListRead) {
    std::string file = dir.file("a.properties");
    ASSERT_TRUE(writeFile(file, SAMPLE));
    ProcessResult get = runTool({"props", "get", file, "path"});
    EXPECT_EQ(0, get.exitCode);
    // Escapes are undone on read: the stored C\:\\dir gives C:\dir.
    EXPECT_EQ("C:\\dir\n", get.out);
    ProcessResult list = runTool({"props", "list", file});
    EXPECT_EQ(0, list.exitCode);
    // Comments and remarks are dropped, every separator becomes " = ", and the value is escaped
    // again as it would be written.
    EXPECT_EQ("name = plinth\nsize = 3\npath = C\\:\\\\dir\n", list.out);
    ProcessResult missing = runTool({"props", "get", file, "nope"});
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.err.find("nope"));
    // Reading never rewrites the file, not even to normalise it.
    EXPECT_EQ(SAMPLE, readFile(file));
}

TEST_F(PropsCommand, EditsKeepEveryOtherLine) {
    std::string file = dir.file("a.properties");
    ASSERT_TRUE(writeFile(file, SAMPLE));
    ASSERT_EQ(0, runTool({"props", "set", file, "name", "a b"}).exitCode);
    // The expected text shows a new key added at the end, with the space in the key and the '=' in
    // the value escaped.
    ASSERT_EQ(0, runTool({"props", "set", file, "new key", "x=1"}).exitCode);
    ASSERT_EQ(0, runTool({"props", "del", file, "size"}).exitCode);
    // Besides the edits, the expected text shows the '!' remark rewritten with '#' and the
    // rewritten lines ending in a space before the newline.
    EXPECT_EQ(
        "# settings\n"
        "\n"
        "name = a\\ b          # the name\n"
        "  # indented remark\n"
        "path = C\\:\\\\dir \n"
        "new\\ key = x\\=1 \n",
        readFile(file));
    EXPECT_EQ("a b\n", runTool({"props", "get", file, "name"}).out);
    // A replacement must leave no temporary file behind.
    EXPECT_TRUE(strays(dir, "a.properties").empty());

    // Deleting a key that is already gone fails with 1.
    ProcessResult missing = runTool({"props", "del", file, "size"});
    EXPECT_EQ(1, missing.exitCode);
}

TEST_F(PropsCommand, FileThatDoesNotLoadIsLeftUntouched) {
    std::string file = dir.file("bad.properties");
    // The middle line has an empty key, so the whole file fails to load.
    const std::string bad = "a = 1\n= no key\nb = 2\n";
    ASSERT_TRUE(writeFile(file, bad));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"props", "set", file, "a", "9"}, {"props", "del", file, "a"},
          {"props", "list", file}, {"props", "get", file, "a"}}) {
        ProcessResult run = runTool(arguments);
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.err.find("cannot load")) << run.err;
        // A failed load prints nothing on standard output, not even from list or get.
        EXPECT_EQ("", run.out);
    }
    EXPECT_EQ(bad, readFile(file));
    EXPECT_TRUE(strays(dir, "bad.properties").empty());

    // Setting a key in a file that does not exist fails without creating the file.
    ProcessResult absent = runTool({"props", "set", dir.file("absent"), "a", "1"});
    EXPECT_EQ(1, absent.exitCode);
    EXPECT_NE(std::string::npos, absent.err.find("cannot open"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent")));
}

TEST_F(PropsCommand, ReplacementKeepsAccessRightsAndLinks) {
    std::string file = dir.file("secret.properties");
    ASSERT_TRUE(writeFile(file, "password = hunter2\n"));
    // The replacement must keep mode 0600, and an edit made through the link must change the
    // target while the link stays a link.
    ASSERT_EQ(0, chmod(file.c_str(), 0600));
    std::string link = dir.file("link.properties");
    std::filesystem::create_symlink(file, link);
    ASSERT_EQ(0, runTool({"props", "set", link, "password", "s3cret"}).exitCode);
    struct stat info {};
    ASSERT_EQ(0, stat(file.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ("password = s3cret \n", readFile(file));
}

TEST_F(PropsCommand, WrongArgumentsShowTheUsage) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"props"}, {"props", "get", "f"}, {"props", "set", "f", "k"},
          {"props", "list"}, {"props", "frobnicate", "f"}}) {
        ProcessResult run = runTool(arguments);
        EXPECT_EQ(2, run.exitCode);
        EXPECT_NE(std::string::npos, run.err.find("usage: plinth props"));
    }
}

}  // namespace
