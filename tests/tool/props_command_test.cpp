// The `plinth props` subcommand, run as a whole process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using plinth::test::readFile;
using plinth::test::TempDir;
using plinth::test::writeFile;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

ToolRun runTool(const TempDir& dir, const std::vector<std::string>& arguments) {
    const char* tool = std::getenv("PLINTH_TOOL");
    EXPECT_NE(nullptr, tool) << "PLINTH_TOOL names the tool under test";
    std::string command = shellQuoted(tool != nullptr ? tool : "plinth");
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    std::string errFile = dir.file("stderr.txt");
    command += " 2>" + shellQuoted(errFile);
    ToolRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errFile);
    std::remove(errFile.c_str());
    return run;
}

// Everything in the directory but the given file: what an edit left behind.
std::vector<std::string> strays(const TempDir& dir, const std::string& keep) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename() != keep) out.push_back(entry.path().filename().string());
    return out;
}

const std::string SAMPLE =
    "# settings\n"
    "\n"
    "name = plinth        # the name\n"
    "  ! indented remark\n"
    "size:3\n"
    "path = C\\:\\\\dir\n";

TEST(PropsCommand, GetAndListRead) {
    TempDir dir;
    std::string file = dir.file("a.properties");
    ASSERT_TRUE(writeFile(file, SAMPLE));
    ToolRun get = runTool(dir, {"props", "get", file, "path"});
    EXPECT_EQ(0, get.status);
    EXPECT_EQ("C:\\dir\n", get.out);
    ToolRun list = runTool(dir, {"props", "list", file});
    EXPECT_EQ(0, list.status);
    EXPECT_EQ("name = plinth\nsize = 3\npath = C\\:\\\\dir\n", list.out);
    ToolRun missing = runTool(dir, {"props", "get", file, "nope"});
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find("nope"));
    EXPECT_EQ(SAMPLE, readFile(file));
}

TEST(PropsCommand, EditsKeepEveryOtherLine) {
    TempDir dir;
    std::string file = dir.file("a.properties");
    ASSERT_TRUE(writeFile(file, SAMPLE));
    ASSERT_EQ(0, runTool(dir, {"props", "set", file, "name", "a b"}).status);
    ASSERT_EQ(0, runTool(dir, {"props", "set", file, "new key", "x=1"}).status);
    ASSERT_EQ(0, runTool(dir, {"props", "del", file, "size"}).status);
    EXPECT_EQ(
        "# settings\n"
        "\n"
        "name = a\\ b          # the name\n"
        "  # indented remark\n"
        "path = C\\:\\\\dir \n"
        "new\\ key = x\\=1 \n",
        readFile(file));
    EXPECT_EQ("a b\n", runTool(dir, {"props", "get", file, "name"}).out);
    EXPECT_TRUE(strays(dir, "a.properties").empty());

    ToolRun missing = runTool(dir, {"props", "del", file, "size"});
    EXPECT_EQ(1, missing.status);
}

TEST(PropsCommand, FileThatDoesNotLoadIsLeftUntouched) {
    TempDir dir;
    std::string file = dir.file("bad.properties");
    const std::string bad = "a = 1\n= no key\nb = 2\n";
    ASSERT_TRUE(writeFile(file, bad));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"props", "set", file, "a", "9"}, {"props", "del", file, "a"},
          {"props", "list", file}, {"props", "get", file, "a"}}) {
        ToolRun run = runTool(dir, arguments);
        EXPECT_EQ(1, run.status);
        EXPECT_NE(std::string::npos, run.err.find("cannot load")) << run.err;
        EXPECT_EQ("", run.out);
    }
    EXPECT_EQ(bad, readFile(file));
    EXPECT_TRUE(strays(dir, "bad.properties").empty());

    ToolRun absent = runTool(dir, {"props", "set", dir.file("absent"), "a", "1"});
    EXPECT_EQ(1, absent.status);
    EXPECT_NE(std::string::npos, absent.err.find("cannot open"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent")));
}

TEST(PropsCommand, ReplacementKeepsAccessRightsAndLinks) {
    TempDir dir;
    std::string file = dir.file("secret.properties");
    ASSERT_TRUE(writeFile(file, "password = hunter2\n"));
    ASSERT_EQ(0, chmod(file.c_str(), 0600));
    std::string link = dir.file("link.properties");
    std::filesystem::create_symlink(file, link);
    ASSERT_EQ(0, runTool(dir, {"props", "set", link, "password", "s3cret"}).status);
    struct stat info {};
    ASSERT_EQ(0, stat(file.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ("password = s3cret \n", readFile(file));
}

TEST(PropsCommand, WrongArgumentsShowTheUsage) {
    TempDir dir;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"props"}, {"props", "get", "f"}, {"props", "set", "f", "k"},
          {"props", "list"}, {"props", "frobnicate", "f"}}) {
        ToolRun run = runTool(dir, arguments);
        EXPECT_EQ(2, run.status);
        EXPECT_NE(std::string::npos, run.err.find("usage: plinth props"));
    }
}

}  // namespace
