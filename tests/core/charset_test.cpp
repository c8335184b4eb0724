/*
 * Checks ConvertToUtf8, which takes raw bytes and a charset name and returns UTF-8. The tests
 * cover the named single-byte charsets and their aliases, other names iconv accepts, a UTF-7
 * decoder that marks bad parts with U+FFFD, names that are refused so the bytes come back
 * unchanged, and an input long enough to fill more than one output buffer. Most rows go through
 * ExpectConversions, which compares the std::string form of each result with the expected bytes.
 */
#include "core/charset.h"
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One conversion row: the charset name, the input bytes and the exact UTF-8 bytes expected. A
// std::string can hold zero bytes only when it is built with an explicit length, as the utf-16le
// row does.
struct Case {
    const char* charset;
    std::string bytes;
    std::string expected;
};

void ExpectConversions(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // The trace adds the charset and input to any failure, so a bad row in a long list can be
        // found. EXPECT_EQ lets the later rows still run after one fails.
        SCOPED_TRACE(std::string(c.charset) + ": " + c.bytes);
        EXPECT_EQ(ConvertToUtf8(c.bytes, QString::fromUtf8(c.charset)).toStdString(), c.expected);
    }
}

// The rows also show that name matching ignores case, and that the cp1251, cp-1251 and x-cp1251
// aliases give one result. A sequence cut short at the end of the input becomes U+FFFD instead of
// being dropped.
TEST(ConvertToUtf8, ConvertsFromTheNamedCharsets) {
    ExpectConversions({
        {"iso-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"ISO-8859-1", "\xE9", "\xC3\xA9"},
        {"iso-8859-15", "\xA4", "\xE2\x82\xAC"},
        {"windows-1250", "\x8A", "\xC5\xA0"},
        {"windows-1252", "a\x81z", "a\xEF\xBF\xBDz"}, // undefined byte
        // Latin-1 is read as windows-1252: curly quotes and dashes, not C1 controls; the
        // bytes windows-1252 leaves out keep their C1 meaning.
        {"iso-8859-1", "\x93q\x94 \x96 \x80",
         "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC"},
        {"latin1", "\x81\x9D\xFF", "\xC2\x81\xC2\x9D\xC3\xBF"},
        {"iso-8859-3", "\xA5\xA1", "\xEF\xBF\xBD\xC4\xA6"},
        {"cp1251", "\xC0", "\xD0\x90"},
        {"cp-1251", "\xC0", "\xD0\x90"},
        {"x-cp1251", "\xC0", "\xD0\x90"},
        {"koi8-r", "\xC1", "\xD0\xB0"},
        // Other names iconv knows convert as well.
        {"shift_jis", "\x82\xA0", "\xE3\x81\x82"},
        {"shift_jis", "\x82\xA0\x82", "\xE3\x81\x82\xEF\xBF\xBD"}, // cut off at the end
        {"utf-8", "a\xE9z", "a\xEF\xBF\xBDz"},
        {"utf-16le", std::string("A\0\x3D\xD8\x00\xDE", 6), "A\xF0\x9F\x98\x80"},
    });
}

// A leading blank or an iconv suffix such as //IGNORE or //TRANSLIT makes the name unknown. Such a
// name is not passed through, so the input comes back byte for byte.
TEST(ConvertToUtf8, LeavesBytesUnchangedForUnknownOrMalformedNames) {
    ExpectConversions({
        {"", "\xE9", "\xE9"},
        {"x-klingon", "\xE9", "\xE9"},
        {" iso-8859-1", "\xE9", "\xE9"},
        {"iso-8859-1//IGNORE", "\xE9", "\xE9"},
        {"utf-8//TRANSLIT", "\xE9", "\xE9"},
    });
}

// A base64 run opened by + ends at a dash, which is dropped, at any byte outside base64, or at the
// end of the input. A + followed at once by a dash gives a literal plus.
TEST(ConvertToUtf8, DecodesUtf7) {
    ExpectConversions({
        {"utf-7", "Hi +AOk-!", "Hi \xC3\xA9!"},
        {"UTF-7", "+-", "+"},
        {"utf-7", "a+AOk", "a\xC3\xA9"},            // ends with the input
        {"utf-7", "+AOkA6Q.", "\xC3\xA9\xC3\xA9."}, // ends at a non-base64 byte
        {"utf-7", "+ZeVnLIqe-", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"utf-7", "+2D3eAA-", "\xF0\x9F\x98\x80"}, // surrogate pair
        {"utf-7", "a~b\\c", "a~b\\c"},
        // Ill-formed parts become U+FFFD and the text after them survives.
        {"utf-7", "1 + 2", "1 \xEF\xBF\xBD 2"},
        {"utf-7", "+AO-x", "\xEF\xBF\xBDx"},        // partial code unit
        {"utf-7", "+AOl-", "\xC3\xA9\xEF\xBF\xBD"}, // non-zero padding bits
        {"utf-7", "+2D0-x", "\xEF\xBF\xBDx"},       // lone high surrogate
        {"utf-7", "+3gA-x", "\xEF\xBF\xBDx"},       // lone low surrogate
        {"utf-7", "x\x80y", "x\xEF\xBF\xBDy"},
    });
}

// For each name in the table, a letter followed by a high byte must come out changed and still
// start with A. The result must also be valid UTF-8; the test treats an empty DecodeUtf8 result as
// invalid.
TEST(ConvertToUtf8, EveryNameOfTheCharsetTableConverts) {
    for (const char* name :
         {"iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",   "iso-8859-5",
          "iso-8859-6",   "iso-8859-7",   "iso-8859-8",   "iso-8859-9",   "iso-8859-10",
          "iso-8859-13",  "iso-8859-14",  "iso-8859-15",  "windows-1250", "windows-1251",
          "cp1251",       "cp-1251",      "x-cp1251",     "windows-1252", "windows-1253",
          "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258",
          "koi8-r",       "utf-7"}) {
        SCOPED_TRACE(name);
        const QByteArray converted = ConvertToUtf8("A\xFF", QString::fromLatin1(name));
        EXPECT_NE(converted, "A\xFF");
        EXPECT_TRUE(converted.startsWith('A'));
        EXPECT_FALSE(DecodeUtf8(converted.toStdString()).isEmpty()) << "not UTF-8";
    }
}

// 20000 repeats of a two-byte pair make a 40000-byte input, and 100000 bytes are expected back,
// five per pair. A character dropped or split at a buffer edge would make the strings differ.
TEST(ConvertToUtf8, ConvertsDocumentsLargerThanOneOutputBuffer) {
    std::string document;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        document += "\xE9\x81";
        expected += "\xC3\xA9\xEF\xBF\xBD";
    }
    EXPECT_EQ(ConvertToUtf8(document, u"windows-1252").toStdString(), expected);
}

} // namespace
