// PropertySet: string keys with string values, read from and written to the
// key = value text format with backslash escapes. Every line of a text is kept
// in order, comments and blank lines included, and each property remembers
// its trailing comment and that comment's column, so a set saved back gives
// the same lines with comments at their columns.
#pragma once

#include <cstdint>

#include "plinth/containers/hash_table.h"
#include "plinth/containers/iterator.h"
#include "plinth/containers/queue.h"
#include "plinth/streams/stream.h"

namespace plinth {

// What the "PropData" iterator yields a pointer to.
struct Property {
    // The number of entries the set held when this one was added: the 0-based
    // line number for a text read without repeated keys.
    int32_t ordinal;
    char* key;      // null for comment and blank lines
    char* value;    // null for comment and blank lines
    char* comment;  // the raw text after the comment character, or null
    // The comment character's 0-based position in its line; -1 for a property
    // set without a comment, 0 for a blank line.
    int32_t column;
};

// One line of the text: a property, a comment line or a blank line. The
// strings it is made with live in the entry's own block, behind the record.
struct PropertyEntry {
    QueueEntry link;  // must be first: the set's queue holds entries by it
    Property property;
};

struct PropertySet {
    // Key strings to entries; the table's key is the entry's own key pointer.
    HashTable table;
    // Every entry in text order.
    Queue entries;
};

// 1, or 0 when the table cannot be set up.
int32_t propsInit(PropertySet* set);
// Removes every entry and releases the table; propsInit may follow.
void propsDestroy(PropertySet* set);
// Removes every entry: properties, comments and blank lines.
void propsClear(PropertySet* set);

// The value, or null when there is no such property. The key must not be null.
const char* propsGet(const PropertySet* set, const char* key);
// propsPut without a comment (column -1): 1, or 0 when a string is null or
// memory runs out.
int32_t propsSet(PropertySet* set, const char* key, const char* value);
// A new property goes at the end with copies of the strings; an existing one
// keeps its place and comment and takes a copy of the value. The entry, or
// null for a null or empty key, a null value, or when memory runs out (the set
// is then as it was).
PropertyEntry* propsPut(PropertySet* set, const char* key, const char* value, const char* comment,
                        int32_t column);
// Deletes the property with its entry and comment: 1, or 0 when there is none.
int32_t propsRemove(PropertySet* set, const char* key);
// The number of properties (comment and blank lines not counted).
int32_t propsCount(const PropertySet* set);

// 1 with the value stored through `result` when it is entirely one number in
// range (decimal, 0x hexadecimal or 0 octal; white space around allowed);
// otherwise 0 with `result` untouched.
int32_t propsGetInt64(const PropertySet* set, const char* key, int64_t* result);
// Stores the value as plain signed decimal text: 1, or 0 on failure.
int32_t propsSetInt64(PropertySet* set, const char* key, int64_t value);

// Replaces the content with the text read from the stream. 1 when the whole
// text was read; 0 at the first line that fails (no memory, a line that starts
// with a separator, a key or value made only of escapes that yield nothing),
// with the lines before it kept and the rest left unread. A null stream, or
// one whose lines end early (a read error, a 0 byte), also gives 0.
int32_t propsLoad(PropertySet* set, Stream* stream);
// propsLoad from a file opened with the mode "rt" through the type (the file
// stream when null). 0 with an empty set when it cannot be opened.
int32_t propsLoadFile(PropertySet* set, const char* path, const StreamType* type);
// Writes every entry in order; the stream is neither flushed nor closed. 1, or
// 0 as soon as the stream refuses a write (the lines before stay written).
int32_t propsSave(PropertySet* set, Stream* stream);

// Iterators over the properties in text order, skipping comment and blank
// lines: "PropKeys" yields keys, "PropValues" values and "PropData" pointers to
// the Property records. Their remove deletes the property just returned, as
// propsRemove does. Null when the iterator cannot be allocated.
Iterator* propsKeys(PropertySet* set);
Iterator* propsValues(PropertySet* set);
Iterator* propsData(PropertySet* set);

}  // namespace plinth
