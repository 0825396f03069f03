// plinth props ACTION FILE [KEY [VALUE]]: get FILE KEY, set FILE KEY VALUE,
// del FILE KEY or list FILE. An edit keeps every other line and comment in
// order, with comments at their columns, and replaces the file atomically: the
// new text goes to a temporary file beside it, which is flushed and then
// renamed over the original. A file that does not load is left untouched.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "plinth/props/property_set.h"
#include "plinth/props/property_text.h"
#include "plinth/streams/file_stream.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

namespace fs = std::filesystem;

// Loads the file into a set that propsInit has set up; prints why not and
// returns false when it cannot be read whole.
bool loadFile(PropertySet* set, const char* path) {
    Stream* in = streamOpen(path, "rt", nullptr);
    if (in == nullptr) {
        fail("cannot open %s", path);
        return false;
    }
    int32_t loaded = propsLoad(set, in);
    streamFree(in);
    if (!loaded) {
        fail("cannot load %s: not a valid property file (a line starts with '=' or ':', holds a "
             "key or value made only of escapes that yield nothing, or the text holds a 0 byte)",
             path);
        return false;
    }
    return true;
}

// The file that an edit replaces: a symbolic link is followed, so that the
// link stays and the file it names gets the new text.
fs::path editedFile(const char* path) {
    std::error_code error;
    fs::path target = path;
    if (fs::is_symlink(target, error)) {
        fs::path real = fs::canonical(target, error);
        if (!error) return real;
    }
    return target;
}

// A new file beside the target, opened exclusively so that nothing existing
// is overwritten; null when none can be created.
Stream* createTemporary(const fs::path& target, std::string* name) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
        *name = target.string() + suffix;
        Stream* out = streamOpen(name->c_str(), "wbx", nullptr);
        if (out != nullptr) return out;
    }
    return nullptr;
}

// Writes the set to a temporary file beside `path`, with the same access
// rights, flushes it and renames it over the file. The file is either the old
// text or the new one, never a part.
int saveAtomically(PropertySet* set, const char* path) {
    fs::path target = editedFile(path);
    std::string temporary;
    Stream* out = createTemporary(target, &temporary);
    if (out == nullptr) return fail("cannot create a temporary file beside %s", target.string().c_str());
    std::error_code error;
    fs::perms rights = fs::status(target, error).permissions();
    if (!error) fs::permissions(temporary, rights, error);
    bool written = !error && propsSave(set, out) && streamFlush(out);
    streamFree(out);
    if (!written) {
        std::remove(temporary.c_str());
        return fail("cannot write %s", temporary.c_str());
    }
    if (std::rename(temporary.c_str(), target.string().c_str()) != 0) {
        std::remove(temporary.c_str());
        return fail("cannot replace %s", target.string().c_str());
    }
    return 0;
}

// The text a key or value has in the file: escaped, as the format writes it.
std::string escaped(const char* text) {
    StringBuffer buffer;
    init(&buffer);
    std::string result = appendEscapedPropertyText(&buffer, text) ? plinth::text(&buffer) : "";
    release(&buffer);
    return result;
}

int listProperties(PropertySet* set) {
    Iterator* it = propsData(set);
    if (it == nullptr) return fail("out of memory");
    while (iteratorHasNext(it)) {
        auto* property = reinterpret_cast<const Property*>(iteratorNext(it));
        std::printf("%s = %s\n", escaped(property->key).c_str(), escaped(property->value).c_str());
    }
    iteratorFree(it);
    return 0;
}

int getProperty(PropertySet* set, const char* path, const char* key) {
    const char* value = propsGet(set, key);
    if (value == nullptr) return fail("%s has no key '%s'", path, key);
    std::printf("%s\n", value);
    return 0;
}

int setProperty(PropertySet* set, const char* path, const char* key, const char* value) {
    if (key[0] == '\0') return fail("a key cannot be empty");
    if (!propsSet(set, key, value)) return fail("out of memory");
    return saveAtomically(set, path);
}

int deleteProperty(PropertySet* set, const char* path, const char* key) {
    if (!propsRemove(set, key)) return fail("%s has no key '%s'", path, key);
    return saveAtomically(set, path);
}

// The number of arguments after the action that each action takes.
int argumentsOf(const char* action) {
    if (std::strcmp(action, "list") == 0) return 1;
    if (std::strcmp(action, "get") == 0 || std::strcmp(action, "del") == 0) return 2;
    if (std::strcmp(action, "set") == 0) return 3;
    return -1;
}

int runProps(int argc, char** argv) {
    if (argc < 2 || argumentsOf(argv[1]) != argc - 2) return usageError(propsCommand);
    const char* action = argv[1];
    const char* path = argv[2];
    PropertySet set;
    if (!propsInit(&set)) return fail("out of memory");
    int status = 1;
    if (loadFile(&set, path)) {
        if (std::strcmp(action, "list") == 0) {
            status = listProperties(&set);
        } else if (std::strcmp(action, "get") == 0) {
            status = getProperty(&set, path, argv[3]);
        } else if (std::strcmp(action, "set") == 0) {
            status = setProperty(&set, path, argv[3], argv[4]);
        } else {
            status = deleteProperty(&set, path, argv[3]);
        }
    }
    propsDestroy(&set);
    return status;
}

}  // namespace

extern const Command propsCommand = {
    .name = "props",
    .usage = "ACTION FILE [KEY [VALUE]]",
    .summary = "get, set or delete a key, or list a property file",
    .run = runProps,
};

}  // namespace plinth::tool
