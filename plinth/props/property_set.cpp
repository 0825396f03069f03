#include "plinth/props/property_set.h"

#include <cinttypes>
#include <cstddef>
#include <cstring>

#include "plinth/core/memory.h"
#include "plinth/props/property_text.h"
#include "plinth/streams/file_stream.h"
#include "plinth/text/number_parse.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

static_assert(offsetof(PropertyEntry, link) == 0, "a PropertyEntry must start with its link");
static_assert(offsetof(Queue, count) == 0, "an entry's owner pointer designates its Queue");

namespace {

// --- Entries --------------------------------------------------------------

PropertyEntry* entryOf(QueueEntry* link) { return reinterpret_cast<PropertyEntry*>(link); }

PropertyEntry* findEntry(const PropertySet* set, const char* key) {
    return reinterpret_cast<PropertyEntry*>(hashGet(&set->table, reinterpret_cast<uintptr_t>(key)));
}

void freeEntry(PropertyEntry* entry) {
    memFree(entry->property.key);
    memFree(entry->property.value);
    memFree(entry->property.comment);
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

// A new entry at the end of the queue, with copies of the given strings;
// null when any copy fails.
PropertyEntry* appendEntry(PropertySet* set, const char* key, const char* value, const char* comment,
                           int32_t column) {
    auto* entry = static_cast<PropertyEntry*>(memAlloc(sizeof(PropertyEntry)));
    if (entry == nullptr) return nullptr;
    std::memset(entry, 0, sizeof *entry);
    entry->property.column = column;
    bool copied = (key == nullptr || (entry->property.key = duplicateString(key)) != nullptr) &&
                  (value == nullptr || (entry->property.value = duplicateString(value)) != nullptr) &&
                  (comment == nullptr || (entry->property.comment = duplicateString(comment)) != nullptr);
    if (!copied || (key != nullptr && !hashPut(&set->table, reinterpret_cast<uintptr_t>(entry->property.key),
                                               reinterpret_cast<uintptr_t>(entry)))) {
        freeEntry(entry);
        return nullptr;
    }
    entry->property.ordinal = set->entries.count;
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
        return appendEntry(set, nullptr, nullptr, nullptr, 0) != nullptr ? 1 : 0;
    case PropertyLineKind::comment:
        return appendEntry(set, nullptr, nullptr, parsed.comment, parsed.column) != nullptr ? 1 : 0;
    case PropertyLineKind::property:
        break;
    }
    return propsPut(set, parsed.key, parsed.value, parsed.comment, parsed.column) != nullptr ? 1 : 0;
}

// --- Saving ---------------------------------------------------------------

constexpr char SPACES[] = "                                ";  // 32

struct SaveState {
    Stream* stream;
    StringBuffer scratch;  // escaped keys and values, reused line after line
    int32_t count;         // bytes written on the current line
};

// A write counts when the stream took some of it (1 or 2), fails when it took none.
bool writeCounted(SaveState* state, const char* text, uint32_t length) {
    if (!streamWriteString(state->stream, text)) return false;
    state->count += static_cast<int32_t>(length);
    return true;
}

bool writeEscaped(SaveState* state, const char* text) {
    if (!propertyTextNeedsEscape(text)) return writeCounted(state, text, static_cast<uint32_t>(std::strlen(text)));
    clear(&state->scratch);
    if (!appendEscapedPropertyText(&state->scratch, text)) return false;
    return writeCounted(state, plinth::text(&state->scratch), state->scratch.length);
}

bool writePadding(SaveState* state, int32_t column) {
    while (state->count < column) {
        int32_t gap = column - state->count;
        uint32_t chunk = gap < static_cast<int32_t>(sizeof SPACES) - 1 ? static_cast<uint32_t>(gap) : sizeof SPACES - 1;
        if (!writeCounted(state, SPACES + (sizeof SPACES - 1 - chunk), chunk)) return false;
    }
    return true;
}

// "#", a space unless the comment starts with white space, and the comment
// text as it was read, except that trailing carriage returns are left out:
// written before the line feed they would read back as part of the line
// break, and the comment would change on every save.
bool writeComment(SaveState* state, const char* comment) {
    uint32_t length = static_cast<uint32_t>(std::strlen(comment));
    while (length > 0 && comment[length - 1] == '\r') --length;
    char first = length > 0 ? comment[0] : '\0';
    bool spaced = first == ' ' || (first >= '\t' && first <= '\r');
    if (!writeCounted(state, spaced ? "#" : "# ", spaced ? 1 : 2)) return false;
    if (comment[length] == '\0') return writeCounted(state, comment, length);
    if (!assignN(&state->scratch, comment, length)) return false;
    return writeCounted(state, plinth::text(&state->scratch), state->scratch.length);
}

int32_t saveEntry(QueueEntry* link, void* user) {
    auto* state = static_cast<SaveState*>(user);
    const Property& property = entryOf(link)->property;
    state->count = 0;
    if (property.key != nullptr) {
        if (!writeEscaped(state, property.key) || !writeCounted(state, " = ", 3)) return 0;
        if (property.value != nullptr && (!writeEscaped(state, property.value) || !writeCounted(state, " ", 1)))
            return 0;
    }
    if (property.column >= 0 && property.comment != nullptr) {
        if (!writePadding(state, property.column) || !writeComment(state, property.comment)) return 0;
    }
    return streamPutChar(state->stream, '\n') != 0 ? 1 : 0;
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

void propsClear(PropertySet* set) {
    while (QueueEntry* link = queueRemoveFirst(&set->entries)) {
        PropertyEntry* entry = entryOf(link);
        if (entry->property.key != nullptr)
            hashRemove(&set->table, reinterpret_cast<uintptr_t>(entry->property.key));
        freeEntry(entry);
    }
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
    PropertyEntry* entry = findEntry(set, key);
    if (entry == nullptr) return appendEntry(set, key, value, comment, column);
    if (std::strcmp(entry->property.value, value) == 0) return entry;
    char* copy = duplicateString(value);
    if (copy == nullptr) return nullptr;
    memFree(entry->property.value);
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
    SaveState state;
    state.stream = stream;
    state.count = 0;
    init(&state.scratch);
    int32_t result = queueForEach(&set->entries, saveEntry, &state);
    release(&state.scratch);
    return result;
}

// --- Iterators ------------------------------------------------------------

Iterator* propsKeys(PropertySet* set) { return newIterator(set, &propKeysClass); }
Iterator* propsValues(PropertySet* set) { return newIterator(set, &propValuesClass); }
Iterator* propsData(PropertySet* set) { return newIterator(set, &propDataClass); }

}  // namespace plinth
