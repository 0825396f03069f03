#include "plinth/props/property_set.h"

#include <cinttypes>
#include <cstddef>
#include <cstring>

#include "plinth/containers/hash_bucket.h"
#include "plinth/core/memory.h"
#include "plinth/props/property_text.h"
#include "plinth/text/number_parse.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

static_assert(offsetof(PropertyEntry, link) == 0, "a PropertyEntry must start with its link");
static_assert(offsetof(Queue, count) == 0, "an entry's owner pointer designates its Queue");

namespace {

// --- Entries --------------------------------------------------------------

PropertyEntry* entryOf(QueueEntry* link) { return reinterpret_cast<PropertyEntry*>(link); }

// The table hashes its keys with stringHash; a key hashed here once serves
// both the lookup and the insertion of a new property.
int32_t keyHash(const char* key) { return hashString(key); }

PropertyEntry* findEntry(const PropertySet* set, const char* key, int32_t hash) {
    return reinterpret_cast<PropertyEntry*>(
        detail::getHashed(&set->table, reinterpret_cast<uintptr_t>(key), hash));
}

PropertyEntry* findEntry(const PropertySet* set, const char* key) { return findEntry(set, key, keyHash(key)); }

// An entry and the strings it was made with share one block: the key, then
// the value, then the comment. A value replaced later has a block of its own.
bool ownsValueBlock(const PropertyEntry* entry) {
    const Property& property = entry->property;
    return property.value != nullptr && property.value != property.key + std::strlen(property.key) + 1;
}

void freeEntry(PropertyEntry* entry) {
    if (entry->property.key != nullptr && ownsValueBlock(entry)) memFree(entry->property.value);
    memFree(entry);
}

// The set whose queue holds the entry, found through the link's owner.
PropertySet* setOf(PropertyEntry* entry) {
    auto* queue = reinterpret_cast<Queue*>(entry->link.owner);
    return reinterpret_cast<PropertySet*>(reinterpret_cast<char*>(queue) - offsetof(PropertySet, entries));
}

// Takes the entry out of the table and the queue and frees it.
void deleteEntry(PropertySet* set, PropertyEntry* entry) {
    if (entry->property.key != nullptr)
        hashRemove(&set->table, reinterpret_cast<uintptr_t>(entry->property.key));
    queueRemove(&entry->link);
    freeEntry(entry);
}

// Copies `text` to `at` and returns the copy; `at` moves past its terminator.
char* place(char** at, const char* text, size_t size) {
    char* copy = *at;
    std::memcpy(copy, text, size);
    *at += size;
    return copy;
}

// A new entry at the end of the queue holding copies of the given strings
// (key and value both set, or both null); null when memory runs out.
// `hash` is the key's; unused without a key.
PropertyEntry* appendEntry(PropertySet* set, const char* key, int32_t hash, const char* value, const char* comment,
                           int32_t column) {
    size_t keySize = key != nullptr ? std::strlen(key) + 1 : 0;
    size_t valueSize = value != nullptr ? std::strlen(value) + 1 : 0;
    size_t commentSize = comment != nullptr ? std::strlen(comment) + 1 : 0;
    size_t total = sizeof(PropertyEntry) + keySize + valueSize + commentSize;
    if (total > INT32_MAX) return nullptr;
    auto* entry = static_cast<PropertyEntry*>(memAlloc(static_cast<int32_t>(total)));
    if (entry == nullptr) return nullptr;
    std::memset(entry, 0, sizeof *entry);
    char* at = reinterpret_cast<char*>(entry + 1);
    Property& property = entry->property;
    if (key != nullptr) {
        property.key = place(&at, key, keySize);
        property.value = place(&at, value, valueSize);
    }
    if (comment != nullptr) property.comment = place(&at, comment, commentSize);
    property.column = column;
    if (key != nullptr && !detail::putHashed(&set->table, reinterpret_cast<uintptr_t>(property.key),
                                                  reinterpret_cast<uintptr_t>(entry), hash)) {
        memFree(entry);
        return nullptr;
    }
    property.ordinal = set->entries.count;
    queueAppend(&set->entries, &entry->link);
    return entry;
}

// --- Iterators ------------------------------------------------------------

struct PropIterator {
    Iterator header;
    PropertyEntry* lastEntry;  // what the latest next returned; null after a remove
    PropertyEntry* nextEntry;  // the next entry with a key; null at the end
};

PropertyEntry* keyedFrom(QueueEntry* link) {
    while (link != nullptr && entryOf(link)->property.key == nullptr) link = queueNextOf(link);
    return link != nullptr ? entryOf(link) : nullptr;
}

int32_t propHasNext(Iterator* iterator) {
    return reinterpret_cast<PropIterator*>(iterator)->nextEntry != nullptr ? 1 : 0;
}

PropertyEntry* advance(Iterator* iterator) {
    auto* walk = reinterpret_cast<PropIterator*>(iterator);
    PropertyEntry* entry = walk->nextEntry;
    if (entry == nullptr) return nullptr;
    walk->lastEntry = entry;
    walk->nextEntry = keyedFrom(queueNextOf(&entry->link));
    return entry;
}

uintptr_t propKeysNext(Iterator* iterator) {
    PropertyEntry* entry = advance(iterator);
    return entry != nullptr ? reinterpret_cast<uintptr_t>(entry->property.key) : 0;
}

uintptr_t propValuesNext(Iterator* iterator) {
    PropertyEntry* entry = advance(iterator);
    return entry != nullptr ? reinterpret_cast<uintptr_t>(entry->property.value) : 0;
}

uintptr_t propDataNext(Iterator* iterator) {
    PropertyEntry* entry = advance(iterator);
    return entry != nullptr ? reinterpret_cast<uintptr_t>(&entry->property) : 0;
}

int32_t propRemove(Iterator* iterator) {
    auto* walk = reinterpret_cast<PropIterator*>(iterator);
    if (walk->lastEntry == nullptr) return 0;
    deleteEntry(setOf(walk->lastEntry), walk->lastEntry);
    walk->lastEntry = nullptr;
    return 1;
}

constexpr IteratorClass propKeysClass = {
    .name = "PropKeys",
    .hasNext = propHasNext,
    .next = propKeysNext,
    .remove = propRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

constexpr IteratorClass propValuesClass = {
    .name = "PropValues",
    .hasNext = propHasNext,
    .next = propValuesNext,
    .remove = propRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

constexpr IteratorClass propDataClass = {
    .name = "PropData",
    .hasNext = propHasNext,
    .next = propDataNext,
    .remove = propRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

Iterator* newIterator(PropertySet* set, const IteratorClass* iteratorClass) {
    auto* walk = static_cast<PropIterator*>(memAlloc(sizeof(PropIterator)));
    if (walk == nullptr) return nullptr;
    std::memset(walk, 0, sizeof *walk);
    walk->header.iteratorClass = iteratorClass;
    walk->nextEntry = keyedFrom(queueFirst(&set->entries));
    return &walk->header;
}

// --- Loading --------------------------------------------------------------

// Files one line of text (without its line break) as an entry: 1, or 0 when
// the line fails.
int32_t loadLine(PropertySet* set, char* line) {
    PropertyLine parsed;
    if (!parsePropertyLine(line, &parsed)) return 0;
    switch (parsed.kind) {
    case PropertyLineKind::blank:
        return appendEntry(set, nullptr, 0, nullptr, nullptr, 0) != nullptr ? 1 : 0;
    case PropertyLineKind::comment:
        return appendEntry(set, nullptr, 0, nullptr, parsed.comment, parsed.column) != nullptr ? 1 : 0;
    case PropertyLineKind::property:
        break;
    }
    return propsPut(set, parsed.key, parsed.value, parsed.comment, parsed.column) != nullptr ? 1 : 0;
}

// --- Saving ---------------------------------------------------------------

struct SaveState {
    Stream* stream;
    StringBuffer line;  // reused line after line
};

char* store(char* at, const char* bytes, size_t count) {
    std::memcpy(at, bytes, count);
    return at + count;
}

// Each line is put together in one buffer, reserved once for its longest
// possible form, and handed to the stream in one write.
int32_t saveEntry(QueueEntry* link, void* user) {
    auto* state = static_cast<SaveState*>(user);
    StringBuffer* line = &state->line;
    const Property& property = entryOf(link)->property;
    const char* key = property.key;
    const char* value = key != nullptr ? property.value : nullptr;
    const char* comment = property.column >= 0 ? property.comment : nullptr;
    // Trailing carriage returns of a comment are left out: written before the
    // line feed they would read back as part of the line break, and the
    // comment would change on every save.
    size_t commentLength = comment != nullptr ? std::strlen(comment) : 0;
    while (commentLength > 0 && comment[commentLength - 1] == '\r') --commentLength;
    uint64_t worst = PROPERTY_ESCAPE_GROWTH * static_cast<uint64_t>((key ? std::strlen(key) : 0) +
                                                                    (value ? std::strlen(value) : 0)) +
                     static_cast<uint64_t>(property.column > 0 ? property.column : 0) + commentLength + 8;
    if (worst >= INT32_MAX || !reserve(line, static_cast<int32_t>(worst))) return 0;

    char* start = line->data;
    char* at = start;
    if (key != nullptr) {
        at = store(storeEscapedPropertyText(at, key), " = ", 3);
        if (value != nullptr) {
            at = storeEscapedPropertyText(at, value);
            *at++ = ' ';  // also when no comment follows
        }
    }
    if (comment != nullptr) {
        while (at - start < property.column) *at++ = ' ';
        *at++ = '#';
        if (commentLength == 0 || !isWhiteSpace(comment[0])) *at++ = ' ';
        at = store(at, comment, commentLength);
    }
    *at++ = '\n';
    auto length = static_cast<int32_t>(at - start);
    return streamWrite(state->stream, start, length) == length ? 1 : 0;
}

}  // namespace

// --- Life cycle -----------------------------------------------------------

int32_t propsInit(PropertySet* set) {
    if (!hashInit(&set->table, 0, stringEquals, stringHash, releaseNothing)) return 0;
    queueInit(&set->entries);
    return 1;
}

void propsDestroy(PropertySet* set) {
    propsClear(set);
    hashDestroy(&set->table);
}

// The table lets go of every key at once (it disposes of nothing itself),
// which spares a lookup per entry; then the entries are freed in order.
void propsClear(PropertySet* set) {
    hashClear(&set->table);
    while (QueueEntry* link = queueRemoveFirst(&set->entries)) freeEntry(entryOf(link));
}

// --- Properties -----------------------------------------------------------

const char* propsGet(const PropertySet* set, const char* key) {
    if (key == nullptr) return nullptr;
    PropertyEntry* entry = findEntry(set, key);
    return entry != nullptr ? entry->property.value : nullptr;
}

int32_t propsSet(PropertySet* set, const char* key, const char* value) {
    return propsPut(set, key, value, nullptr, -1) != nullptr ? 1 : 0;
}

// An empty key is refused: it would be written as a line that starts with the
// separator, which no load accepts.
PropertyEntry* propsPut(PropertySet* set, const char* key, const char* value, const char* comment,
                        int32_t column) {
    if (key == nullptr || value == nullptr || key[0] == '\0') return nullptr;
    int32_t hash = keyHash(key);
    PropertyEntry* entry = findEntry(set, key, hash);
    if (entry == nullptr) return appendEntry(set, key, hash, value, comment, column);
    if (std::strcmp(entry->property.value, value) == 0) return entry;
    char* copy = duplicateString(value);
    if (copy == nullptr) return nullptr;
    if (ownsValueBlock(entry)) memFree(entry->property.value);
    entry->property.value = copy;
    return entry;
}

int32_t propsRemove(PropertySet* set, const char* key) {
    if (key == nullptr) return 0;
    PropertyEntry* entry = findEntry(set, key);
    if (entry == nullptr) return 0;
    deleteEntry(set, entry);
    return 1;
}

int32_t propsCount(const PropertySet* set) { return set->table.count; }

int32_t propsGetInt64(const PropertySet* set, const char* key, int64_t* result) {
    return parseInt64(propsGet(set, key), result, 0);
}

// PRId64 spells the plain signed decimal conversion on every platform.
int32_t propsSetInt64(PropertySet* set, const char* key, int64_t value) {
    char buffer[42];
    char* decimal = formatString(buffer, sizeof buffer, "%" PRId64, value);
    if (decimal == nullptr) return 0;
    int32_t result = propsSet(set, key, decimal);
    if (decimal != buffer) memFree(decimal);
    return result;
}

// --- Text -----------------------------------------------------------------

int32_t propsLoad(PropertySet* set, Stream* stream) {
    propsClear(set);
    if (stream == nullptr) return 0;
    char storage[128];
    StringBuffer line;
    initWithStorage(&line, storage, sizeof storage);
    int32_t result = 1;
    for (;;) {
        const char* text = streamReadLineBuffer(stream, &line);
        if (text == nullptr) {
            // Out of memory, a read error or a 0 byte also end the lines:
            // only the true end of the stream means the whole text was read.
            if (!streamEof(stream)) result = 0;
            break;
        }
        char empty[1] = "";
        if (!loadLine(set, text[0] == '\0' ? empty : line.data)) {
            result = 0;
            break;
        }
    }
    release(&line);
    return result;
}

int32_t propsLoadFile(PropertySet* set, const char* path, const StreamType* type) {
    Stream* stream = streamOpen(path, "rt", type);
    if (stream == nullptr) {
        propsClear(set);
        return 0;
    }
    int32_t result = propsLoad(set, stream);
    streamFree(stream);
    return result;
}

int32_t propsSave(PropertySet* set, Stream* stream) {
    char storage[256];
    SaveState state;
    state.stream = stream;
    initWithStorage(&state.line, storage, sizeof storage);
    int32_t result = queueForEach(&set->entries, saveEntry, &state);
    release(&state.line);
    return result;
}

// --- Iterators ------------------------------------------------------------

Iterator* propsKeys(PropertySet* set) { return newIterator(set, &propKeysClass); }
Iterator* propsValues(PropertySet* set) { return newIterator(set, &propValuesClass); }
Iterator* propsData(PropertySet* set) { return newIterator(set, &propDataClass); }

}  // namespace plinth
