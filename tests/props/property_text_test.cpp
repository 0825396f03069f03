/*
 * Exercises the text helpers behind property files: unescapePropertyText rewrites a range in place
 * and returns the new length, appendEscapedPropertyText adds the escaped form of a C string to a
 * StringBuffer, and parsePropertyLine sorts a line into blank, comment or property and sets its
 * key, value, comment and column. The unescaped and escaped helpers wrap the first two, and a loop
 * over every nonzero byte checks that they undo each other. The line cases pin down where
 * separators, comments and escaped white space fall and which lines count as having no key.
 */
#include "plinth/props/property_text.h"

#include <gtest/gtest.h>

#include <string>

namespace plinth {
namespace {

std::string unescaped(std::string written, int32_t* yielded = nullptr) {
    int32_t count = unescapePropertyText(written.data(), written.data() + written.size());
    if (yielded != nullptr) *yielded = count;
    return std::string(written.c_str(), static_cast<size_t>(count));
}

// init, append, text and release run in that order, and the text is copied out before the buffer
// is released.
std::string escaped(const std::string& plain) {
    StringBuffer out;
    init(&out);
    EXPECT_EQ(1, appendEscapedPropertyText(&out, plain.c_str()));
    std::string result = text(&out);
    release(&out);
    return result;
}

TEST(PropertyText, UnescapesLettersHexAndUnknownEscapes) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {R"(\ \=\:\#\!\\)", " =:#!\\"},
        {R"(\t\r\n\f)", "\t\r\n\f"},
        {R"(\u0041\u00e9\u00E9)", "A\xE9\xE9"},
        {R"(\u41)", "A"},             // the text ends before four positions
        {R"(\uZ4Z1)", "A"},           // non-digits are skipped but count among the four
        {R"(\uZZZ41)", "\x04" "1"},
        {R"(\u0041BC)", "ABC"},
        {R"(\u1234)", "4"},           // the low 8 bits: 0x34
        {R"(a\qb)", "ab"},            // an unknown letter vanishes with its backslash
        {R"(end\)", "end\\"},         // a backslash at the very end stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, unescaped(c.text));
    }
    int32_t count = -1;
    EXPECT_EQ("", unescaped(R"(\q\z)", &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(std::string(1, '\0'), unescaped(R"(\u0000)", &count));
    EXPECT_EQ(1, count);
}

TEST(PropertyText, EscapesSpecialAndLowBytes) {
    EXPECT_EQ("plain-text_42", escaped("plain-text_42"));
    // Space, =, :, #, ! and backslash get a backslash; tab, CR, LF and form feed get their
    // letters.
    EXPECT_EQ(R"(\ \=\:\#\!\\\t\r\n\f)", escaped(" =:#!\\\t\r\n\f"));
    EXPECT_EQ(R"(\u0001\u0013)", escaped("\x01\x13"));
    EXPECT_EQ("\x14\x1F\x7F", escaped("\x14\x1F\x7F"));  // 20 and up, taken as signed, stay
    EXPECT_EQ(R"(\uFF80\uFFE9\uFFFF)", escaped("\x80\xE9\xFF"));
}

TEST(PropertyText, EveryByteComesBackFromItsEscape) {
    for (int byte = 1; byte < 256; ++byte) {
        // Each byte from 1 to 255 sits between "a" and "z".
        std::string text = std::string("a") + static_cast<char>(byte) + "z";
        EXPECT_EQ(text, unescaped(escaped(text))) << byte;
    }
}

TEST(PropertyText, ClassifiesAndCutsLines) {
    struct Case {
        const char* line;
        PropertyLineKind kind;
        const char* key;
        const char* value;
        const char* comment;
        int32_t column;
    };
    const Case cases[] = {
        {"", PropertyLineKind::blank, nullptr, nullptr, nullptr, 0},
        {" \t\v\f\r", PropertyLineKind::blank, nullptr, nullptr, nullptr, 0},
        {"  ! remark", PropertyLineKind::comment, nullptr, nullptr, " remark", 2},
        {"#", PropertyLineKind::comment, nullptr, nullptr, "", 0},
        {"a=1", PropertyLineKind::property, "a", "1", nullptr, 3},
        {"key = value   # note", PropertyLineKind::property, "key", "value", " note", 14},
        {"key=value#c", PropertyLineKind::property, "key", "value", "c", 9},
        {"k:v!c", PropertyLineKind::property, "k", "v", "c", 3},
        {"my key = x", PropertyLineKind::property, "my key", "x", nullptr, 10},
        {"a#b = c", PropertyLineKind::property, "a#b", "c", nullptr, 7},
        {"a = b = c", PropertyLineKind::property, "a", "b = c", nullptr, 9},
        {R"(path = C\:\\dir)", PropertyLineKind::property, "path", "C:\\dir", nullptr, 15},
        {R"(x = \u0041)", PropertyLineKind::property, "x", "A", nullptr, 10},
        {R"(x = a\qb)", PropertyLineKind::property, "x", "ab", nullptr, 8},
        {"flag", PropertyLineKind::property, "flag", "", nullptr, -1},
        {"flag =", PropertyLineKind::property, "flag", "", nullptr, -1},
        {"flag =   ", PropertyLineKind::property, "flag", "", nullptr, -1},
        {"a=#c", PropertyLineKind::property, "a", "", "c", 2},
        {R"(a\ = \ v\  # c)", PropertyLineKind::property, "a ", " v ", " c", 11},
        // An escaped backslash before white space: the white space is not escaped.
        {"a\\\\ = x\\\\ #c", PropertyLineKind::property, "a\\", "x\\", "c", 10},
        {"x = v\\", PropertyLineKind::property, "x", "v\\", nullptr, 7},  // one beyond the end
        {R"(x = v\#not # yes)", PropertyLineKind::property, "x", "v#not", " yes", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        PropertyLine parsed;
        ASSERT_EQ(1, parsePropertyLine(line.data(), &parsed));
        EXPECT_EQ(c.kind, parsed.kind);
        EXPECT_EQ(c.column, parsed.column);
        // A field expected absent must be null; otherwise it must be present and hold the expected
        // text.
        auto same = [](const char* expected, const char* actual) {
            if (expected == nullptr) {
                EXPECT_EQ(nullptr, actual);
            } else {
                ASSERT_NE(nullptr, actual);
                EXPECT_STREQ(expected, actual);
            }
        };
        same(c.key, parsed.key);
        same(c.value, parsed.value);
        same(c.comment, parsed.comment);
    }
}

TEST(PropertyText, RejectsLinesWithoutAKey) {
    const char* lines[] = {"=x", "  : x", R"(\q = 1)", R"(\q)", R"(\u0000)", R"(a = \q)", R"(a = \q\z # c)"};
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        std::string line = text;
        PropertyLine parsed;
        EXPECT_EQ(0, parsePropertyLine(line.data(), &parsed));
    }
}

}  // namespace
}  // namespace plinth
