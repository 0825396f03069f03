// plinth ls [DIR]: the kind ("dir" or "file") and name of each entry of a
// directory, in the order the file system reports them.
#include <cstdio>

#include "plinth/win32/directory.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

int runLs(int argc, char** argv) {
    if (argc > 2) return usageError(lsCommand);
    const char* directory = argc == 2 ? argv[1] : ".";
    Iterator* list = listDirCreate(directory);
    if (list == nullptr) return fail("cannot list '%s'", directory);
    while (iteratorHasNext(list)) {
        const auto* entry = reinterpret_cast<const DirEntry*>(iteratorNext(list));
        std::printf("%s\t%s\n", entry->entryKind == DIR_ENTRY_DIRECTORY ? "dir" : "file",
                    entry->entryName);
    }
    iteratorFree(list);
    return 0;
}

}  // namespace

extern const Command lsCommand = {
    .name = "ls",
    .usage = "[DIR]",
    .summary = "kind and name of each entry of DIR",
    .run = runLs,
};

}  // namespace plinth::tool
