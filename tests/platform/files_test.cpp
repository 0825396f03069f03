// The platform layer's files: attributes, deletion and the directory search.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "plinth/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace plinth::platform {
namespace {

namespace fs = std::filesystem;

// Each test starts from a fresh tree in a temporary directory. It holds a subdirectory, a plain
// file, a read-only file, a link to a directory outside the tree, a link to the plain file and a
// link to a path that does not exist.
class FilesLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path means the temporary directory could not be made. ASSERT stops SetUp before
        // anything is created.
        ASSERT_FALSE(dir.path().empty());
        fs::create_directories(path("tree/sub"));
        fs::create_directories(path("outside"));
        ASSERT_TRUE(test::writeFile(path("tree/file.txt"), "x"));
        ASSERT_TRUE(test::writeFile(path("tree/read-only.dat"), "x"));
        ASSERT_TRUE(test::writeFile(path("outside/kept.txt"), "x"));
        ASSERT_EQ(1, setFileAttributes(path("tree/read-only.dat").c_str(), FILE_ATTRIBUTE_READONLY));
        // The links are made with absolute paths built by dir.file.
        fs::create_directory_symlink(path("outside"), path("tree/dir-link"));
        fs::create_symlink(path("tree/file.txt"), path("tree/file-link"));
        fs::create_symlink(path("nowhere"), path("tree/dangling"));
    }

    std::string path(const std::string& name) const { return dir.file(name); }

    // All names a search for `pattern` reports, or "error N" when it fails.
    static std::set<std::string> search(const std::string& pattern) {
        // On failure the search returns a single "error N" entry, so a test can compare one set.
        // After the loop, ERROR_NO_MORE_FILES shows the enumeration ended because the entries ran
        // out, not because of an error.
        FindData data;
        FindHandle handle = findFirstFile(pattern.c_str(), &data);
        if (handle == nullptr) return {"error " + std::to_string(getLastError())};
        std::set<std::string> names;
        do names.insert(data.fileName);
        while (findNextFile(handle, &data));
        EXPECT_EQ(ERROR_NO_MORE_FILES, getLastError());
        EXPECT_EQ(1, findClose(handle));
        return names;
    }

    test::TempDir dir;
};

TEST_F(FilesLayer, AttributesDoNotFollowTheFinalLink) {
    struct Case {
        const char* name;
        uint32_t attributes;
    };
    const Case cases[] = {
        {"tree", FILE_ATTRIBUTE_DIRECTORY},
        {"tree/file.txt", FILE_ATTRIBUTE_NORMAL},
        {"tree\\file.txt", FILE_ATTRIBUTE_NORMAL},
        {"tree/sub/", FILE_ATTRIBUTE_DIRECTORY},
        {"tree/read-only.dat", FILE_ATTRIBUTE_READONLY},
        {"tree/dir-link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {"tree\\dir-link\\", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {"tree/file-link", FILE_ATTRIBUTE_REPARSE_POINT},
        {"tree/dangling", FILE_ATTRIBUTE_REPARSE_POINT},
    };
    // Each name is checked with forward slashes, backslashes and trailing separators. A link
    // reports itself as a reparse point, and a directory link also reports the directory bit.
    for (const Case& c : cases) EXPECT_EQ(c.attributes, getFileAttributes(path(c.name).c_str())) << c.name;

    // The last error is cleared so the codes checked next can only come from these calls.
    setLastError(0);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, getFileAttributes(path("missing").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, getLastError());
    // A path that runs through a regular file gives a different code than a plain missing name.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, getFileAttributes(path("tree/file.txt/x").c_str()));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, getLastError());

    ASSERT_EQ(1, setFileAttributes(path("tree/read-only.dat").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, getFileAttributes(path("tree/read-only.dat").c_str()));
}

TEST_F(FilesLayer, DeleteFileRefusesReadOnlyFilesAndDirectories) {
    struct Case {
        const char* name;
        int32_t result;
        uint32_t error;
    };
    // The layer refuses a read-only file even to a privileged user.
    const Case cases[] = {
        {"tree/read-only.dat", 0, ERROR_ACCESS_DENIED},
        {"tree/sub", 0, ERROR_ACCESS_DENIED},
        {"tree/missing", 0, ERROR_FILE_NOT_FOUND},
        {"tree\\file-link", 1, ERROR_SUCCESS},
        {"tree/dangling", 1, ERROR_SUCCESS},
        {"tree/file.txt", 1, ERROR_SUCCESS},
    };
    // The cases run in order on the same tree. Success removes the name, and a refusal leaves it.
    // symlink_status checks a link itself, so deleting file-link must not be confused with its
    // target, which the last case deletes.
    for (const Case& c : cases) {
        setLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.result, deleteFile(path(c.name).c_str())) << c.name;
        EXPECT_EQ(c.error, getLastError()) << c.name;
        bool remains = fs::symlink_status(path(c.name)).type() != fs::file_type::not_found;
        EXPECT_EQ(c.error == ERROR_ACCESS_DENIED, remains) << c.name;
    }
}

// A non-empty directory, a file, a link to a file and a missing path are each refused with their
// own code.
TEST_F(FilesLayer, RemoveDirectoryRemovesEmptyDirectoriesAndLinksOnly) {
    setLastError(ERROR_SUCCESS);
    EXPECT_EQ(0, removeDirectory(path("tree").c_str()));
    EXPECT_EQ(ERROR_DIR_NOT_EMPTY, getLastError());
    EXPECT_EQ(0, removeDirectory(path("tree/file.txt").c_str()));
    EXPECT_EQ(ERROR_DIRECTORY, getLastError());
    EXPECT_EQ(0, removeDirectory(path("tree/file-link").c_str()));
    EXPECT_EQ(ERROR_DIRECTORY, getLastError());
    EXPECT_EQ(0, removeDirectory(path("missing").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, getLastError());

    // Removing the directory link deletes only the link. The file in the directory it pointed to
    // stays.
    EXPECT_EQ(1, removeDirectory(path("tree\\dir-link").c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("tree/dir-link"))));
    EXPECT_TRUE(fs::exists(path("outside/kept.txt")));
    EXPECT_EQ(1, removeDirectory(path("tree\\sub\\").c_str()));
    EXPECT_FALSE(fs::exists(path("tree/sub")));
}

TEST_F(FilesLayer, SearchMatchesPatternsAndReportsKinds) {
    const std::set<std::string> all = {".",         "..",          "sub",      "file.txt",
                                       "dir-link",  "file-link",   "dangling", "read-only.dat"};
    EXPECT_EQ(all, search(path("tree") + "\\*.*"));
    EXPECT_EQ(all, search(path("tree") + "//*"));
    EXPECT_EQ((std::set<std::string>{"file.txt", "file-link"}), search(path("tree/file*")));
    EXPECT_EQ((std::set<std::string>{"file.txt", "read-only.dat"}), search(path("tree/*.???")));
    EXPECT_EQ((std::set<std::string>{"error 2"}), search(path("tree/*.none")));
    EXPECT_EQ((std::set<std::string>{"error 3"}), search(path("missing/*.*")));
    EXPECT_EQ((std::set<std::string>{"error 267"}), search(path("tree/file.txt/*.*")));
    // A search never enters a directory through a final link.
    EXPECT_EQ((std::set<std::string>{"error 1921"}), search(path("tree/dir-link/*.*")));

    FindData data;
    // A second pass checks each entry's attributes. Links are reported as links, never as what
    // they point to.
    FindHandle handle = findFirstFile((path("tree") + "\\*").c_str(), &data);
    ASSERT_NE(nullptr, handle);
    int found = 0;
    do {
        std::string name = data.fileName;
        uint32_t expected = FILE_ATTRIBUTE_NORMAL;
        if (name == "." || name == ".." || name == "sub") expected = FILE_ATTRIBUTE_DIRECTORY;
        if (name == "dir-link") expected = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
        if (name == "file-link" || name == "dangling") expected = FILE_ATTRIBUTE_REPARSE_POINT;
        EXPECT_EQ(expected, data.fileAttributes) << name;
        ++found;
    } while (findNextFile(handle, &data));
    EXPECT_EQ(8, found);
    // Once exhausted, the handle keeps returning 0. findClose reports 0 for a null handle.
    EXPECT_EQ(0, findNextFile(handle, &data));
    EXPECT_EQ(1, findClose(handle));
    EXPECT_EQ(0, findClose(nullptr));
}

}  // namespace
}  // namespace plinth::platform
