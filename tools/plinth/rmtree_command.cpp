// plinth rmtree DIR: removes a directory with everything below it. Symbolic
// links are removed, never followed. When something cannot be removed, each
// path that is left is reported and the exit code is 1.
#include <cstdio>
#include <string>

#include "plinth/win32/directory.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

// Reports what is left below `directory`, depth first, then the directory.
void reportLeft(const std::string& directory) {
    Iterator* list = listDirCreate(directory.c_str());
    while (iteratorHasNext(list)) {
        const auto* entry = reinterpret_cast<const DirEntry*>(iteratorNext(list));
        std::string path = directory + "/" + entry->entryName;
        if (entry->entryKind == DIR_ENTRY_DIRECTORY)
            reportLeft(path);
        else
            fail("cannot remove '%s'", path.c_str());
    }
    iteratorFree(list);
    fail("cannot remove '%s'", directory.c_str());
}

int runRmtree(int argc, char** argv) {
    if (argc != 2) return usageError(rmtreeCommand);
    const char* directory = argv[1];
    if (!isDirectory(directory)) return fail("not a directory: '%s'", directory);
    if (removeDirectory(directory, 1)) return 0;
    reportLeft(directory);
    return 1;
}

}  // namespace

extern const Command rmtreeCommand = {
    .name = "rmtree",
    .usage = "DIR",
    .summary = "remove DIR and everything below it",
    .run = runRmtree,
};

}  // namespace plinth::tool
