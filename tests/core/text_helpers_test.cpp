#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(DecodeUtf8, DecodesValidTextAndRejectsAnyInvalidSequenceWhole) {
    struct Case {
        std::string_view bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"", u""},
        {"Caf\xC3\xA9 it's", u"Café it's"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xEF\xBB\xBFx", u"\uFEFFx"}, // a byte-order mark is data here
        {"\xE9", u""},
        {"valid text, then \xE9", u""},
        {"\xC0\xAF", u""},         // overlong "/"
        {"\xED\xA0\x80", u""},     // encoded surrogate
        {"ok \xE2\x82", u""},      // cut off at the end
        {"\xF4\x90\x80\x80", u""}, // above U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(DecodeUtf8(c.bytes).toStdU16String(), c.expected);
    }
}

TEST(CleanForDisplay, ResolvesEachNumericReferenceOnce) {
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"Caf&#233; &#233;", u"Café é"},
        {u"x&#65y", u"xAy"},
        // The number 12 must not also rewrite the start of "&#123;".
        {u"&#12;&#123;", u"\u000C{"},
        {u"&#x41;&#X42&#x20AC;", u"AB€"},
        {u"&#128512;", u"\U0001F600"}, // a pair of code units, not the value modulo 65536
        {u"&#&#65;", u"&#A"},
        {u"&#; &#x; &", u"&#; &#x; &"},
        // Not characters: left as written.
        {u"&#55296;", u"&#55296;"},
        {u"&#1114112;", u"&#1114112;"},
        {u"a&#99999999999999999999;b", u"a&#99999999999999999999;b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        EXPECT_EQ(CleanForDisplay(QString::fromStdU16String(c.text)).toStdU16String(), c.expected);
    }
}

TEST(CleanForDisplay, RemovesEachListedOpeningTagUpToItsOwnBracket) {
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        // The text between tags stays; only tags with a space after the name go.
        {u"a <b class=x>bold</b> tail <i>z</i>", u"a bold</b> tail <i>z</i>"},
        {u"<b>bold</b>", u"<b>bold</b>"},
        {u"<br />one<br />two", u"onetwo"},
        {u"<  u x>under <iframe src=\"y\"></iframe>", u"under </iframe>"},
        {u"<bold x>, <bdi x>, <B x>", u"<bold x>, <bdi x>, <B x>"},
        {u"line\n<i\nx>", u"line\n<i\nx>"}, // a line break is not the space after the name
        {u"<b x\nmore", u"<b x\nmore"},     // never closed
        // References are resolved first, so a tag written with them is removed too.
        {u"&#60;b x&#62;t", u"t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        EXPECT_EQ(CleanForDisplay(QString::fromStdU16String(c.text)).toStdU16String(), c.expected);
    }
}

} // namespace
