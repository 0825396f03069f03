// Directory walking, recursive removal and the "ListDir" iterator.
#include "plinth/win32/directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plinth/platform/platform.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

namespace fs = std::filesystem;

struct Call {
    std::string directory;
    std::string name;
};

// Records each call; stops the walk at call number `stopAt` (0: never).
struct Recorder {
    std::vector<Call> calls;
    size_t stopAt = 0;

    // Returns 0 to stop the walk on call number stopAt and 1 to go on. A stopAt of 0 never
    // matches, because the count is at least 1 after each push.
    static int32_t record(const char* directory, const char* name, void* user) {
        auto* self = static_cast<Recorder*>(user);
        self->calls.push_back({directory, name});
        return self->calls.size() == self->stopAt ? 0 : 1;
    }
    // A set, because the order of directory entries is not fixed.
    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const Call& call : calls) result.insert(call.name);
        return result;
    }
};

class Directories : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }

    std::string path(const std::string& name) const { return dir.file(name); }

    // Creates files and directories (names ending in '/') below the temp dir.
    void make(std::initializer_list<const char*> entries) const {
        for (const char* entry : entries) {
            std::string name = entry;
            // For "d/" the parent path of ".../d/" is ".../d", so the directory itself is created.
            fs::create_directories(fs::path(path(name)).parent_path());
            if (name.back() != '/') {
                // Each file holds its own name as its contents.
                ASSERT_TRUE(test::writeFile(path(name), name));
            }
        }
    }

    // Every path below `root`, relative to the temp dir, links not followed.
    std::set<std::string> contents(const std::string& root) const {
        std::set<std::string> found;
        // symlink_status looks at a link itself, so a link at `root` is found even if its target
        // is gone.
        if (!fs::exists(fs::symlink_status(path(root)))) return found;
        found.insert(root);
        // A link is not descended into, so a check that contents outside a link are unchanged sees
        // the real target only through its own path.
        if (fs::is_symlink(path(root)) || !fs::is_directory(path(root))) return found;
        for (const auto& entry : fs::recursive_directory_iterator(path(root)))
            found.insert(entry.path().lexically_relative(dir.path()).string());
        return found;
    }

    test::TempDir dir;
};

TEST_F(Directories, IsDirectory) {
    make({"d/", "f"});
    fs::create_directory_symlink(path("d"), path("link"));
    struct Case {
        const char* name;
        int32_t expected;
    };
    // A link to a directory counts as a directory, and a trailing backslash is accepted.
    const Case cases[] = {{"d", 1}, {"f", 0}, {"missing", 0}, {"link", 1}, {"d\\", 1}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, isDirectory(path(c.name).c_str())) << c.name;
    EXPECT_EQ(0, isDirectory(nullptr));
}

TEST_F(Directories, ForEachDirEntryCountsAndCalls) {
    make({"empty/", "three/a", "three/b", "three/c", "file"});
    Recorder empty;
    // An empty directory gives a count of 0 and never calls the callback.
    EXPECT_EQ(0, forEachDirEntry(path("empty").c_str(), Recorder::record, &empty));
    EXPECT_TRUE(empty.calls.empty());

    Recorder three;
    const std::string directory = path("three");
    EXPECT_EQ(3, forEachDirEntry(directory.c_str(), Recorder::record, &three));
    EXPECT_EQ((std::set<std::string>{"a", "b", "c"}), three.names());
    for (const Call& call : three.calls) EXPECT_EQ(directory, call.directory);
    // A null callback still counts the entries, and a trailing backslash is accepted.
    EXPECT_EQ(3, forEachDirEntry((directory + "\\").c_str(), nullptr, nullptr));

    // A missing path, a file and a file below a directory all give -1 without calling the
    // callback.
    for (const char* bad : {"missing", "file", "three/a"}) {
        Recorder none;
        EXPECT_EQ(-1, forEachDirEntry(path(bad).c_str(), Recorder::record, &none)) << bad;
        EXPECT_TRUE(none.calls.empty());
    }
}

TEST_F(Directories, CallbackStopsTheWalk) {
    make({"three/a", "three/b", "three/c"});
    Recorder stopping;
    stopping.stopAt = 2;
    // Stopping early gives -1, not the count so far, and no third call is made.
    EXPECT_EQ(-1, forEachDirEntry(path("three").c_str(), Recorder::record, &stopping));
    EXPECT_EQ(2u, stopping.calls.size());
}

TEST_F(Directories, NullOrEmptyDirectoryListsTheCurrentOne) {
    make({"here/x", "here/y/"});
    const fs::path previous = fs::current_path();
    // This changes the working directory of the whole test process; it is set back only at the
    // end.
    fs::current_path(path("here"));
    for (const char* directory : {static_cast<const char*>(nullptr), ""}) {
        Recorder recorder;
        EXPECT_EQ(2, forEachDirEntry(directory, Recorder::record, &recorder));
        EXPECT_EQ((std::set<std::string>{"x", "y"}), recorder.names());
        // For a null or empty directory the callback is given "." as the directory.
        for (const Call& call : recorder.calls) EXPECT_EQ(".", call.directory);
    }
    Iterator* list = listDirCreate("");
    ASSERT_NE(nullptr, list);
    auto* entry = reinterpret_cast<DirEntry*>(iteratorNext(list));
    EXPECT_STREQ(".", entry->directory);
    iteratorFree(list);
    fs::current_path(previous);
}

TEST_F(Directories, RemoveDirectory) {
    make({"tree/a/b/c/deep", "tree/a/f1", "tree/f2", "tree/empty/", "file"});
    // With 0 a non-empty directory is kept whole. The 8 paths are tree, a, a/b, a/b/c, a/b/c/deep,
    // a/f1, f2 and empty.
    EXPECT_EQ(0, removeDirectory(path("tree").c_str(), 0));
    EXPECT_EQ(8u, contents("tree").size());
    // A file is never removed as a directory, even with 1.
    EXPECT_EQ(0, removeDirectory(path("file").c_str(), 1));
    EXPECT_TRUE(fs::exists(path("file")));
    // A missing path and null both give 0.
    EXPECT_EQ(0, removeDirectory(path("missing").c_str(), 1));
    EXPECT_EQ(0, removeDirectory(nullptr, 1));
    // With 0 an empty directory is removed, and the result is non-zero.
    EXPECT_NE(0, removeDirectory(path("tree/empty").c_str(), 0));
    EXPECT_NE(0, removeDirectory(path("tree").c_str(), 1));
    EXPECT_FALSE(fs::exists(path("tree")));
}

TEST_F(Directories, ReadOnlyFileKeepsTheDirectoriesOnItsWay) {
    make({"tree/a/b/locked", "tree/a/b/other", "tree/a/side/x", "tree/top", "tree/empty/"});
    ASSERT_EQ(1, platform::setFileAttributes(path("tree/a/b/locked").c_str(),
                                             platform::FILE_ATTRIBUTE_READONLY));
    // The walk removes everything it can and gives 0. The locked file and each directory on its
    // way stay, because they are not empty.
    EXPECT_EQ(0, removeDirectory(path("tree").c_str(), 1));
    EXPECT_EQ((std::set<std::string>{"tree", "tree/a", "tree/a/b", "tree/a/b/locked"}), contents("tree"));
    // The read-only file refuses deletion, and the reason is left as the platform's last error.
    EXPECT_EQ(0, deleteFile(path("tree/a/b/locked").c_str()));
    EXPECT_EQ(platform::ERROR_ACCESS_DENIED, platform::getLastError());
}

TEST_F(Directories, LinksToDirectoriesAreRemovedNotFollowed) {
    make({"outside/kept1", "outside/sub/kept2", "tree/file"});
    fs::create_directory_symlink(path("outside"), path("tree/link"));
    fs::create_symlink(path("outside/kept1"), path("tree/file-link"));
    fs::create_directory_symlink(path("outside"), path("start-link"));
    const std::set<std::string> outside = contents("outside");
    // outside, kept1, sub and sub/kept2.
    ASSERT_EQ(4u, outside.size());

    // Links inside the tree are removed as links, so nothing is removed in their targets.
    EXPECT_NE(0, removeDirectory(path("tree").c_str(), 1));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("tree"))));
    EXPECT_EQ(outside, contents("outside"));

    // Also when the starting path is itself the link.
    EXPECT_NE(0, removeDirectory(path("start-link").c_str(), 1));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("start-link"))));
    EXPECT_EQ(outside, contents("outside"));
}

TEST_F(Directories, DeleteFile) {
    make({"f", "d/"});
    // 1 for a deleted file. A file already gone, a directory and null give 0.
    EXPECT_EQ(1, deleteFile(path("f").c_str()));
    EXPECT_FALSE(fs::exists(path("f")));
    EXPECT_EQ(0, deleteFile(path("f").c_str()));
    EXPECT_EQ(0, deleteFile(path("d").c_str()));
    EXPECT_EQ(0, deleteFile(nullptr));
    EXPECT_TRUE(fs::exists(path("d")));
}

// Walks a "ListDir" iterator to the end: "kind name" of each entry.
std::vector<std::string> walk(Iterator* list) {
    std::vector<std::string> seen;
    while (iteratorHasNext(list)) {
        auto* entry = reinterpret_cast<DirEntry*>(iteratorNext(list));
        seen.push_back(std::to_string(entry->entryKind) + " " + entry->entryName);
    }
    return seen;
}

TEST_F(Directories, ListDirYieldsEntriesWithKinds) {
    make({"list/file", "list/sub/inner"});
    fs::create_directory_symlink(path("list/sub"), path("list/link"));
    Iterator* list = listDirCreate((path("list") + "\\").c_str());
    ASSERT_NE(nullptr, list);
    // The iterator names its class "ListDir".
    EXPECT_STREQ("ListDir", list->iteratorClass->name);
    EXPECT_EQ(0, iteratorRemove(list));  // nothing returned yet
    std::vector<std::string> seen = walk(list);
    std::sort(seen.begin(), seen.end());
    // A plain file shows kind 1; a directory and a link to a directory both show kind 2.
    EXPECT_EQ((std::vector<std::string>{"1 file", "2 link", "2 sub"}), seen);
    // Past the end, iteratorNext gives 0.
    EXPECT_EQ(0u, iteratorNext(list));
    iteratorFree(list);
    // Listing alone changes nothing on disk.
    EXPECT_EQ((std::set<std::string>{"list", "list/file", "list/link", "list/sub", "list/sub/inner"}),
              contents("list"));

    list = listDirCreate(path("list").c_str());
    auto* entry = reinterpret_cast<DirEntry*>(iteratorNext(list));
    // The directory field keeps the path as given, here without a trailing backslash.
    EXPECT_EQ(path("list"), entry->directory);
    iteratorFree(list);

    EXPECT_EQ(nullptr, listDirCreate(path("missing").c_str()));
    EXPECT_EQ(nullptr, listDirCreate(path("list/file").c_str()));
    // A link to a directory cannot be listed, though isDirectory counts it as one.
    EXPECT_EQ(nullptr, listDirCreate(path("list/link").c_str()));
    make({"empty/"});
    list = listDirCreate(path("empty").c_str());
    ASSERT_NE(nullptr, list);
    // An empty directory gives a working iterator that has no entries, not null.
    EXPECT_EQ(0, iteratorHasNext(list));
    iteratorFree(list);
}

TEST_F(Directories, ListDirRemoveDeletesWholeSubtreesAndGoesOn) {
    make({"list/a", "list/b/x/y", "list/b/z", "list/c", "list/d/"});
    fs::create_directory_symlink(path("list/b"), path("list/e"));
    Iterator* list = listDirCreate(path("list").c_str());
    ASSERT_NE(nullptr, list);
    std::vector<std::string> seen;
    while (iteratorHasNext(list)) {
        auto* entry = reinterpret_cast<DirEntry*>(iteratorNext(list));
        std::string name = entry->entryName;
        seen.push_back(name);
        // A file, a directory with a subtree and a link to a directory are each removed as the
        // walk passes them.
        if (name == "b" || name == "a" || name == "e") {
            EXPECT_NE(0, iteratorRemove(list)) << name;
            // The entry can still be read after its removal.
            EXPECT_EQ(path("list"), entry->directory);
            // A second remove of the same entry finds nothing and gives 0.
            EXPECT_EQ(0, iteratorRemove(list)) << name;  // already gone
        }
    }
    iteratorFree(list);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), seen);
    // Removing the link e removed only the link, while b's subtree went with b itself; c and the
    // empty d stay.
    EXPECT_EQ((std::set<std::string>{"list", "list/c", "list/d"}), contents("list"));
}

// --- Running out of memory -----------------------------------------------------

// Paths longer than the local storage of the path buffers.
std::string longName(char c) { return std::string(70, c); }

TEST_F(Directories, OutOfMemoryWhileBuildingPaths) {
    const std::string deep = path(longName('d'));
    fs::create_directories(deep + "/" + longName('s'));
    ASSERT_TRUE(test::writeFile(deep + "/" + longName('f'), "x"));

    {
        test::FailingAllocator allocator;
        // The first allocation fails, which is the one that builds the long path.
        allocator.failAt(1);
        EXPECT_EQ(-1, forEachDirEntry(deep.c_str(), nullptr, nullptr));
        EXPECT_EQ(0, allocator.liveBlocks());
        allocator.failAt(1);
        // When the entry's path cannot be built, removeDirEntry gives 0 and the file stays.
        EXPECT_EQ(0, removeDirEntry(deep.c_str(), longName('f').c_str(), nullptr));
        EXPECT_EQ(0, allocator.liveBlocks());
        // The walk stops at the first path that cannot be built.
        allocator.failAt(2);
        // The walk gives 0 and leaves the directory and both its entries.
        EXPECT_EQ(0, removeDirectory(deep.c_str(), 1));
        EXPECT_EQ(0, allocator.liveBlocks());
    }
    EXPECT_TRUE(fs::exists(deep));
    EXPECT_EQ(2, forEachDirEntry(deep.c_str(), nullptr, nullptr));

    // Each run of the body must give either a working iterator or null, with no blocks left. At
    // least two allocations must have been made to fail.
    int32_t failures = test::forEachFailurePoint([&](test::FailingAllocator& allocator) {
        Iterator* list = listDirCreate(deep.c_str());
        if (allocator.failed()) {
            EXPECT_EQ(nullptr, list);
        } else {
            ASSERT_NE(nullptr, list);
            iteratorFree(list);
        }
        EXPECT_EQ(0, allocator.liveBlocks());
    });
    EXPECT_GE(failures, 2);

    Iterator* list = listDirCreate(deep.c_str());
    ASSERT_NE(nullptr, list);
    // The iterator is moved onto an entry so that remove has something to act on.
    iteratorNext(list);
    {
        test::FailingAllocator allocator;
        allocator.failAt(1);
        // When the entry's path cannot be built, remove gives 0.
        EXPECT_EQ(0, iteratorRemove(list));
    }
    iteratorFree(list);
    // Both entries are still there after the failed remove.
    EXPECT_EQ(2, forEachDirEntry(deep.c_str(), nullptr, nullptr));
}

}  // namespace
}  // namespace plinth
