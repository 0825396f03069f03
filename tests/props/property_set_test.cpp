/*
 * Exercises a property set that loads key/value text from a stream, keeps comment and blank lines
 * as entries in their places, and saves everything back in a normalized layout. The Props fixture
 * owns one set for the length of a test and routes load and save through memory streams, while
 * walk and first read entries back through the key, value and data iterators. Cases cover
 * single-line parsing and rewriting, replace-on-load, updates of repeated keys, removal by key and
 * through iterators, 64-bit integer values, file loading and saves cut short by a limited stream.
 * Under forEachFailurePoint a FailingAllocator refuses allocations, and the tests check that
 * refused puts, loads and saves report 0 and that a refused put leaves the set and the live block
 * count as they were. A seeded random round trip checks that saved text reloads and saves to the
 * same bytes.
 */
#include "plinth/props/property_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plinth/streams/memory_stream.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

using test::FailingAllocator;
using test::forEachFailurePoint;

// A set that lives for one test.
class Props {
public:
    // The constructor expects propsInit to succeed and the destructor always calls propsDestroy;
    // copying is deleted so that only one object ever destroys a given set.
    Props() { EXPECT_EQ(1, propsInit(&set)); }
    ~Props() { propsDestroy(&set); }
    Props(const Props&) = delete;
    Props& operator=(const Props&) = delete;

    // The input stream is sized from text.size(), so a zero byte inside the text is still part of
    // the input; the stream is freed whatever propsLoad returns.
    int32_t load(const std::string& text) {
        Stream* in = memInOpen(text.data(), static_cast<int32_t>(text.size()));
        int32_t result = propsLoad(&set, in);
        streamFree(in);
        return result;
    }

    // Saves into a fresh output memory stream and copies its bytes out; the length check avoids
    // reading the data pointer when nothing was written, so an empty set yields "".
    std::string save() {
        Stream* out = memOutOpen(-1);
        EXPECT_EQ(1, propsSave(&set, out));
        std::string text;
        if (memStreamLength(out) > 0)
            text.assign(reinterpret_cast<char*>(memStreamData(out)), static_cast<size_t>(memStreamLength(out)));
        streamFree(out);
        return text;
    }

    // make is propsKeys or propsValues; each item is read as a C string, in iteration order.
    std::vector<std::string> walk(Iterator* (*make)(PropertySet*)) {
        std::vector<std::string> out;
        Iterator* it = make(&set);
        while (iteratorHasNext(it)) out.emplace_back(reinterpret_cast<const char*>(iteratorNext(it)));
        iteratorFree(it);
        return out;
    }

    // The iterator is freed before the Property pointer is used by the caller, so that pointer
    // refers into the set, not the iterator.
    const Property* first() {
        Iterator* it = propsData(&set);
        auto* property = reinterpret_cast<const Property*>(iteratorNext(it));
        iteratorFree(it);
        return property;
    }

    PropertySet set;
};

TEST(PropertySet, ExampleLinesReadAndWriteBack) {
    struct Case {
        const char* line;
        const char* key;
        std::string value;
        const char* comment;  // of the property; null for none
        // Column is the offset of the comment marker, the line length when there is no comment,
        // and -1 for an empty value without a comment, as in "key=value#c", which gives 9.
        int32_t column;
        // Saving writes "key = value " and pads with spaces up to the column before '#'; "key =
        // value " is already 12 bytes, past column 9, so that case becomes "key = value # c", with
        // a space added after '#' since "c" does not start with white space.
        std::string saved;
    };
    const Case cases[] = {
        {"a=1", "a", "1", nullptr, 3, "a = 1 \n"},
        {"key = value   # note", "key", "value", " note", 14, "key = value   # note\n"},
        {"key=value#c", "key", "value", "c", 9, "key = value # c\n"},
        {"my key = x", "my key", "x", nullptr, 10, "my\\ key = x \n"},
        {"a#b = c", "a#b", "c", nullptr, 7, "a\\#b = c \n"},
        {"a = b = c", "a", "b = c", nullptr, 9, "a = b\\ \\=\\ c \n"},
        {"path = C\\:\\\\dir", "path", "C:\\dir", nullptr, 15, "path = C\\:\\\\dir \n"},
        {"x = \\u0041", "x", "A", nullptr, 10, "x = A \n"},
        {"x = \\u00e9", "x", "\xE9", nullptr, 10, "x = \\uFFE9 \n"},
        {"x = a\\qb", "x", "ab", nullptr, 8, "x = ab \n"},
        {"flag", "flag", "", nullptr, -1, "flag =  \n"},
        {"flag =", "flag", "", nullptr, -1, "flag =  \n"},
        {"\tk\t:\tv\t#\tc", "k", "v", "\tc", 7, "k = v  #\tc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Props props;
        ASSERT_EQ(1, props.load(std::string(c.line) + "\n"));
        ASSERT_EQ(1, propsCount(&props.set));
        EXPECT_EQ(c.value, propsGet(&props.set, c.key));
        const Property* property = props.first();
        if (c.comment == nullptr) {
            EXPECT_EQ(nullptr, property->comment);
        } else {
            EXPECT_STREQ(c.comment, property->comment);
        }
        EXPECT_EQ(c.column, property->column);
        EXPECT_EQ(c.saved, props.save());
    }
}

TEST(PropertySet, CommentAndBlankLinesKeepTheirPlaces) {
    Props props;
    // The text mixes a '!' comment, a line of only white space, a tab-indented comment ending in
    // CR, and a last line with no newline.
    ASSERT_EQ(1, props.load("# head\n\n  ! remark\n   \t \na=1\n\t# tabbed\r\nb=2"));
    // Comment lines are rewritten with '#' and their indentation as that many spaces, so "\t#
    // tabbed" becomes " # tabbed", and a white-space-only line is saved empty.
    EXPECT_EQ("# head\n\n  # remark\n\na = 1 \n # tabbed\nb = 2 \n", props.save());
    EXPECT_EQ(2, propsCount(&props.set));
    // entries holds all seven lines, comments and blanks included, while propsCount counts only
    // properties.
    EXPECT_EQ(7, props.set.entries.count);
}

TEST(PropertySet, LoadStopsAtTheFirstFailingLine) {
    Props props;
    // " = x" has no key, so loading stops there with 0 and keeps the line already read.
    EXPECT_EQ(0, props.load("a=1\n = x\nb=2\n"));
    EXPECT_STREQ("1", propsGet(&props.set, "a"));
    EXPECT_EQ(nullptr, propsGet(&props.set, "b"));
    EXPECT_EQ("a = 1 \n", props.save());

    // A 0 byte ends the readable text before its end: not a whole load.
    EXPECT_EQ(0, props.load(std::string("a=1\nb=2\0c=3\n", 12)));
    // Lines before the zero byte are kept, so "b" still loads although the result is 0.
    EXPECT_STREQ("2", propsGet(&props.set, "b"));
    EXPECT_EQ(nullptr, propsGet(&props.set, "c"));

    // Loading replaces the content.
    EXPECT_EQ(1, props.load("c=3"));
    EXPECT_EQ(nullptr, propsGet(&props.set, "a"));
    // An empty text loads successfully and leaves no entries at all.
    EXPECT_EQ(1, props.load(""));
    EXPECT_EQ(0, props.set.entries.count);
}

TEST(PropertySet, RepeatedKeyUpdatesTheFirstEntry) {
    Props props;
    // The second "a" changes the value of the first entry and keeps its comment "first"; the
    // repeated line and its own comment are dropped, so three entries remain.
    ASSERT_EQ(1, props.load("a=1 # first\nb=2\na=3 # second\nc=4\n"));
    EXPECT_STREQ("3", propsGet(&props.set, "a"));
    EXPECT_EQ(3, props.set.entries.count);
    EXPECT_EQ("a = 3 # first\nb = 2 \nc = 4 \n", props.save());
    Iterator* it = propsData(&props.set);
    std::vector<int32_t> ordinals;
    while (iteratorHasNext(it)) ordinals.push_back(reinterpret_cast<Property*>(iteratorNext(it))->ordinal);
    iteratorFree(it);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), ordinals);  // c was line 3
}

TEST(PropertySet, IteratorsSkipCommentsAndRemove) {
    Props props;
    ASSERT_EQ(1, props.load("# one\nx=1\ny=2\n# two\nz=3\n"));
    EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), props.walk(propsKeys));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), props.walk(propsValues));

    Iterator* it = propsKeys(&props.set);
    EXPECT_STREQ("PropKeys", it->iteratorClass->name);
    EXPECT_EQ(0, iteratorRemove(it));  // nothing returned yet
    iteratorNext(it);
    EXPECT_STREQ("y", reinterpret_cast<const char*>(iteratorNext(it)));
    // Removing after a next deletes the entry just returned, here "y"; another remove without a
    // new next returns 0.
    EXPECT_EQ(1, iteratorRemove(it));
    EXPECT_EQ(0, iteratorRemove(it));
    EXPECT_STREQ("z", reinterpret_cast<const char*>(iteratorNext(it)));
    EXPECT_EQ(0, iteratorHasNext(it));
    iteratorFree(it);
    EXPECT_EQ(nullptr, propsGet(&props.set, "y"));
    // Both comment lines survive the removal of y.
    EXPECT_EQ("# one\nx = 1 \n# two\nz = 3 \n", props.save());

    Iterator* values = propsValues(&props.set);
    Iterator* data = propsData(&props.set);
    EXPECT_STREQ("PropValues", values->iteratorClass->name);
    EXPECT_STREQ("PropData", data->iteratorClass->name);
    iteratorFree(values);
    iteratorFree(data);

    Props empty;
    ASSERT_EQ(1, empty.load("# only\n\n"));
    // A text of only comments and blanks yields no keys.
    EXPECT_TRUE(empty.walk(propsKeys).empty());
}

TEST(PropertySet, RemoveAndCountByKey) {
    Props props;
    ASSERT_EQ(1, props.load("# c\na=1 # about a\nb=2\n"));
    EXPECT_EQ(2, propsCount(&props.set));
    // Removing "a" also drops the comment on its own line, while the separate "# c" line stays; a
    // second removal or a null key returns 0.
    EXPECT_EQ(1, propsRemove(&props.set, "a"));
    EXPECT_EQ(0, propsRemove(&props.set, "a"));
    EXPECT_EQ(0, propsRemove(&props.set, nullptr));
    EXPECT_EQ(1, propsCount(&props.set));
    EXPECT_EQ("# c\nb = 2 \n", props.save());
}

TEST(PropertySet, PutSetAndGet) {
    Props props;
    // A null key or value, or an empty key, is refused and nothing is stored.
    EXPECT_EQ(0, propsSet(&props.set, nullptr, "v"));
    EXPECT_EQ(0, propsSet(&props.set, "k", nullptr));
    EXPECT_EQ(0, propsSet(&props.set, "", "v"));  // could never be read back
    EXPECT_EQ(nullptr, propsGet(&props.set, "k"));
    EXPECT_EQ(nullptr, propsGet(&props.set, nullptr));

    PropertyEntry* entry = propsPut(&props.set, "k", "v", "note", 12);
    ASSERT_NE(nullptr, entry);
    // Putting the same value returns the existing entry and leaves comment and column alone; a new
    // value replaces only the value, so "note" and column 12 stay.
    EXPECT_EQ(entry, propsPut(&props.set, "k", "v", "other", 3));  // same value: untouched
    EXPECT_EQ(entry, propsPut(&props.set, "k", "w", "other", 3));
    EXPECT_STREQ("w", propsGet(&props.set, "k"));
    EXPECT_STREQ("note", entry->property.comment);
    EXPECT_EQ(12, entry->property.column);
    EXPECT_EQ(1, propsSet(&props.set, "second", "2"));
    // "k = w" is padded with seven spaces to column 12 before "# note"; "second" has no comment,
    // so it ends with the trailing space.
    EXPECT_EQ("k = w       # note\nsecond = 2 \n", props.save());
}

TEST(PropertySet, Int64ValuesAreDecimalText) {
    Props props;
    EXPECT_EQ(1, propsSetInt64(&props.set, "min", INT64_MIN));
    EXPECT_STREQ("-9223372036854775808", propsGet(&props.set, "min"));
    EXPECT_EQ(1, propsSetInt64(&props.set, "max", INT64_MAX));
    EXPECT_STREQ("9223372036854775807", propsGet(&props.set, "max"));
    int64_t value = 0;
    EXPECT_EQ(1, propsGetInt64(&props.set, "min", &value));
    EXPECT_EQ(INT64_MIN, value);

    struct Case {
        const char* text;
        int32_t ok;
        int64_t value;
    };
    // Parsing takes a 0x prefix as hex and a leading 0 as octal ("017" is 15), allows surrounding
    // spaces, and refuses empty text, trailing characters and 9223372036854775808, one past
    // INT64_MAX.
    const Case cases[] = {
        {"42", 1, 42},         {"0x1F", 1, 31},  {"017", 1, 15}, {" -5 ", 1, -5}, {"", 0, 0},
        {"12abc", 0, 0},       {"9223372036854775808", 0, 0},    {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(1, propsSet(&props.set, "n", c.text));
        // 77 marks that a refused parse leaves the output untouched.
        value = 77;
        EXPECT_EQ(c.ok, propsGetInt64(&props.set, "n", &value));
        EXPECT_EQ(c.ok ? c.value : 77, value);
    }
    EXPECT_EQ(0, propsGetInt64(&props.set, "missing", &value));
}

TEST(PropertySet, LoadFileReadsAFileAndEmptiesOnFailure) {
    test::TempDir dir;
    ASSERT_TRUE(test::writeFile(dir.file("app.properties"), "# settings\r\nname = plinth\r\nsize=3\r\n"));
    Props props;
    ASSERT_EQ(1, propsLoadFile(&props.set, dir.file("app.properties").c_str(), nullptr));
    EXPECT_STREQ("plinth", propsGet(&props.set, "name"));
    int64_t size = 0;
    EXPECT_EQ(1, propsGetInt64(&props.set, "size", &size));
    EXPECT_EQ(3, size);
    // A load that cannot open its file returns 0 and leaves the set empty rather than holding the
    // earlier content.
    EXPECT_EQ(0, propsLoadFile(&props.set, dir.file("missing").c_str(), nullptr));
    EXPECT_EQ(0, props.set.entries.count);
    EXPECT_EQ(0, propsLoadFile(&props.set, dir.file("x").c_str(), &memoryStreamType));
}

TEST(PropertySet, SaveStopsWhenTheStreamRefuses) {
    Props props;
    ASSERT_EQ(1, props.load("a=1\nb=2 # c\n"));
    std::string full = props.save();
    for (int32_t limit = 0; limit < static_cast<int32_t>(full.size()); ++limit) {
        Stream* out = memOutOpen(limit);
        // For every limit below the full length the save fails, and the stream holds exactly the
        // first limit bytes, so output is written in order until the stream refuses.
        EXPECT_EQ(0, propsSave(&props.set, out)) << limit;
        EXPECT_EQ(full.substr(0, static_cast<size_t>(limit)),
                  std::string(reinterpret_cast<char*>(memStreamData(out) ? memStreamData(out) : (uint8_t*)""),
                              static_cast<size_t>(memStreamLength(out))));
        streamFree(out);
    }
    Stream* out = memOutOpen(static_cast<int32_t>(full.size()));
    EXPECT_EQ(1, propsSave(&props.set, out));
    streamFree(out);
}

TEST(PropertySet, CommentCarriageReturnsAreNotWritten) {
    Props props;
    // CRs before a line end are stripped from comments and "#y" gains a space after '#'; the saved
    // text then reloads and saves to itself.
    ASSERT_EQ(1, props.load("# x\r\r\na=1 #y\r\r\r\nb=2 #\r\r\n#\r\r\r\n"));
    std::string saved = props.save();
    EXPECT_EQ("# x\na = 1 # y\nb = 2 # \n# \n", saved);
    ASSERT_EQ(1, props.load(saved));
    EXPECT_EQ(saved, props.save());
}

TEST(PropertySet, FailedPutLeavesTheSetAsItWas) {
    Props props;
    ASSERT_EQ(1, props.load("# c\nold=1\n"));
    std::string before = props.save();
    // Each run has the allocator refuse at a different point, and the checks split on whether it
    // refused.
    forEachFailurePoint([&](FailingAllocator& allocator) {
        int32_t live = allocator.liveBlocks();
        PropertyEntry* entry = propsPut(&props.set, "new", "value", "comment", 4);
        if (allocator.failed()) {
            EXPECT_EQ(nullptr, entry);
            EXPECT_EQ(before, props.save());
            EXPECT_EQ(1, propsCount(&props.set));
            // A refused put frees whatever it had allocated, so the live block count is back to
            // its starting value.
            EXPECT_EQ(live, allocator.liveBlocks());
        } else {
            ASSERT_NE(nullptr, entry);
            EXPECT_STREQ("comment", entry->property.comment);
            // Removing "new" restores the starting set for the next run.
            EXPECT_EQ(1, propsRemove(&props.set, "new"));
        }
    });
    forEachFailurePoint([&](FailingAllocator& allocator) {
        int32_t live = allocator.liveBlocks();
        PropertyEntry* entry = propsPut(&props.set, "old", "2", nullptr, -1);
        if (allocator.failed()) {
            EXPECT_EQ(nullptr, entry);
            EXPECT_STREQ("1", propsGet(&props.set, "old"));
            EXPECT_EQ(live, allocator.liveBlocks());
        } else {
            EXPECT_STREQ("2", propsGet(&props.set, "old"));
            // Restoring "1" makes every run start from the same state.
            propsSet(&props.set, "old", "1");
        }
    });
}

TEST(PropertySet, OutOfMemoryFailsLoadAndSave) {
    std::string text = "# c\n" + std::string(300, 'k') + " = " + std::string(300, 'v') + " # x\nb = 2\n";
    Props props;
    forEachFailurePoint([&](FailingAllocator& allocator) {
        // A refused allocation anywhere in the load must turn into a 0 result; otherwise both long
        // and short properties must be present.
        int32_t loaded = props.load(text);
        if (allocator.failed()) {
            EXPECT_EQ(0, loaded);
        } else {
            EXPECT_EQ(1, loaded);
            EXPECT_EQ(std::string(300, 'v'), propsGet(&props.set, std::string(300, 'k').c_str()));
            EXPECT_STREQ("2", propsGet(&props.set, "b"));
        }
    });
    ASSERT_EQ(1, props.load(text));
    forEachFailurePoint([&](FailingAllocator& allocator) {
        Stream* out = memOutOpen(-1);
        // memOutOpen can itself be refused an allocation, and that run is skipped.
        if (out == nullptr) return;
        int32_t saved = propsSave(&props.set, out);
        if (allocator.failed()) {
            EXPECT_EQ(0, saved);
        } else {
            EXPECT_EQ(1, saved);
        }
        streamFree(out);
    });
}

// Any text made only of lines this format writes loads and saves back byte for byte.
TEST(PropertySet, WrittenTextRoundTripsExactly) {
    // The fixed seed makes every run produce the same texts.
    std::mt19937 random(4242);
    auto randomText = [&](size_t maxLength, bool comment) {
        std::string out;
        // Keys and values get 1 to maxLength bytes, comments 0 to maxLength - 1.
        size_t length = random() % maxLength + (comment ? 0 : 1);
        for (size_t i = 0; i < length; ++i) {
            // Bytes run from 1 to 255, since a zero would end the C string early; comments also
            // avoid CR and LF, which loading treats as line ends or drops.
            char ch = static_cast<char>(random() % 255 + 1);
            while (comment && (ch == '\n' || ch == '\r')) ch = static_cast<char>(random() % 255 + 1);
            out += ch;
        }
        return out;
    };
    for (int round = 0; round < 40; ++round) {
        Props source;
        for (int line = 0; line < 30; ++line) {
            // Half the lines use 1 to 3 byte keys with empty values, which often repeat and so
            // update earlier entries; put lines add a comment at a column below 60.
            switch (random() % 4) {
            case 0:
                propsSet(&source.set, randomText(12, false).c_str(), randomText(20, false).c_str());
                break;
            case 1:
                propsPut(&source.set, randomText(12, false).c_str(), randomText(20, false).c_str(),
                         randomText(15, true).c_str(), static_cast<int32_t>(random() % 60));
                break;
            default:
                propsSet(&source.set, randomText(3, false).c_str(), "");
            }
        }
        // Fixed header lines make sure comment and blank lines are part of the round trip.
        std::string text = "# header\n\n   # indented\n" + source.save();
        Props copy;
        ASSERT_EQ(1, copy.load(text));
        // The saved copy must match byte for byte, and every key of the source must read back the
        // same value.
        ASSERT_EQ(text, copy.save());
        Iterator* keys = propsKeys(&source.set);
        while (iteratorHasNext(keys)) {
            auto* key = reinterpret_cast<const char*>(iteratorNext(keys));
            ASSERT_STREQ(propsGet(&source.set, key), propsGet(&copy.set, key));
        }
        iteratorFree(keys);
        EXPECT_EQ(propsCount(&source.set), propsCount(&copy.set));
    }
}

}  // namespace
}  // namespace plinth
