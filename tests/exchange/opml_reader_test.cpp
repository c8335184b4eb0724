/*
 * Checks the OPML reading layer in two parts: charset detection and decoding of raw XML bytes into
 * UTF-8, and parsing of OPML text into an OpmlDocument. In that document, outlines are flattened
 * in document order, each with its folder name and nesting depth. Fixture loads sample files from
 * the test data directory. Opml wraps an outline body in a minimal opml/head/body envelope,
 * optionally after a prolog such as a DOCTYPE. Tests call ReadOpml or ReadOpmlFile and inspect the
 * document, or the error text when the document is null; that text must give a reason and say that
 * nothing was imported.
 */
#include "exchange/opml_reader.h"
#include "exchange/xml_charset.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>

namespace {

// Reads a fixture as raw bytes. A failed open is reported with the file name but does not stop the
// test, so the caller goes on to parse whatever readAll returned.
std::string Fixture(const char* name) {
    QFile file(QStringLiteral(NIMBREL_TEST_DATA_DIR "/opml/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// The prolog goes before the opml root, so a DOCTYPE passed there is in the position XML allows
// for it; the head always carries the title T.
std::string Opml(const std::string& body, const std::string& prolog = {}) {
    return prolog + "<opml version=\"1.0\"><head><title>T</title></head><body>" + body +
           "</body></opml>";
}

// One detection case: the raw bytes, the lowercase charset name DetectXmlCharset must report, and
// a UTF-8 fragment the decoded text must contain.
struct CharsetCase {
    const char* what;
    std::string document;
    const char* charset;
    std::string decodedStart;
};

// Each case is checked three ways: the detected name, a fragment of the decoded output, and that
// the output is valid UTF-8. Together the cases require the following. A declaration is honoured
// with either quote style and with blanks around the equals sign. Undeclared 8-bit text falls back
// to utf-8 and is repaired. A byte-order mark or a UTF-16 byte pattern decides before any
// declaration, and a UTF-16 declaration in 8-bit text is ignored. Only a real declaration counts,
// not the same words inside an attribute. An unknown name is still reported while decoding goes
// on.
TEST(XmlCharset, TheCharsetComesFromTheDocumentAsXmlSays) {
    const std::string cafeLatin1 = "caf\xE9";
    const std::string cafeUtf8 = "caf\xC3\xA9";
    const std::vector<CharsetCase> cases{
        {"double quotes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + cafeLatin1,
         "iso-8859-1", "caf\xC3\xA9"},
        {"single quotes", "<?xml version='1.0' encoding='UTF-8'?>" + cafeUtf8, "utf-8",
         "caf\xC3\xA9"},
        {"single-quoted Latin-1", "<?xml version=\"1.0\" encoding='iso-8859-1'?>" + cafeLatin1,
         "iso-8859-1", "caf\xC3\xA9"},
        {"blanks around =", "<?xml version = '1.0'  encoding = \"KOI8-R\" ?>\xC1", "koi8-r",
         "\xD0\xB0"},
        {"no declaration, UTF-8", cafeUtf8, "utf-8", cafeUtf8},
        {"no declaration, not UTF-8", cafeLatin1, "utf-8", cafeUtf8},
        {"UTF-8 mark", "\xEF\xBB\xBF" + cafeUtf8, "utf-8", cafeUtf8},
        {"UTF-16 mark",
         std::string("\xFF\xFE"
                     "c\0a\0f\0\xE9\0",
                     10),
         "utf-16le", cafeUtf8},
        {"UTF-16 without a mark", std::string("<\0?\0x\0", 6), "utf-16le", "<?x"},
        {"UTF-16 declared in 8-bit text", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + cafeUtf8,
         "utf-8", "<?xml"},
        {"the word in the text is no declaration", "<opml title='encoding=\"koi8-r\"'/>", "utf-8",
         "<opml"},
        {"a name the converter does not know", "<?xml version=\"1.0\" encoding=\"x-nothing\"?>\xFF",
         "x-nothing", "<?xml"},
    };
    for (const CharsetCase& c : cases) {
        EXPECT_EQ(DetectXmlCharset(c.document), c.charset) << c.what;
        const std::string decoded = DecodeXmlDocument(c.document);
        EXPECT_TRUE(decoded.find(c.decodedStart) != std::string::npos) << c.what << ": " << decoded;
        // QString::fromUtf8 replaces invalid sequences, so the round trip changes the bytes
        // whenever decoded is not valid UTF-8.
        EXPECT_FALSE(QString::fromUtf8(decoded).toUtf8() != QByteArray::fromStdString(decoded))
            << c.what << ": the result must be valid UTF-8";
    }
}

// Folder is the text of the nearest enclosing outline, and depth counts the enclosing outlines. So
// the ski feed, under Winter under Sport, has depth 2 and folder Winter, while the top-level rows
// have an empty folder.
TEST(OpmlReader, NestedOutlinesAreListedUnderTheirFolderWithTextAsTitle) {
    const OpmlReadResult read = ReadOpml(Fixture("nested.opml"));
    ASSERT_TRUE(read.document) << read.error.toStdString();
    const OpmlDocument& doc = *read.document;
    EXPECT_EQ(doc.title, "Subscriptions exported by another reader");
    struct Row {
        std::string title, xmlUrl, folder;
        int depth;
    };
    const std::vector<Row> expected{
        {"Unfiled news", "https://example.org/unfiled.xml", "", 0},
        {"Sport", "", "", 0},
        {"Football & more", "https://example.org/football.xml", "Sport", 1},
        {"Tennis", "https://example.org/tennis.xml", "Sport", 1},
        {"Winter", "", "Sport", 1},
        {"Ski caf\xC3\xA9", "https://example.org/ski.xml", "Winter", 2},
        {"A bookmark without an address", "", "Sport", 1},
        {"Business", "", "", 0},
        {"Markets", "https://example.org/markets.xml", "Business", 1},
    };
    ASSERT_EQ(doc.outlines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(doc.outlines[i].title, expected[i].title) << i;
        EXPECT_EQ(doc.outlines[i].xmlUrl, expected[i].xmlUrl) << i;
        EXPECT_EQ(doc.outlines[i].folder, expected[i].folder) << i;
        EXPECT_EQ(doc.outlines[i].depth, expected[i].depth) << i;
    }
    // Row 4 (Winter) has no xmlUrl and holds a child, so it is a folder. Row 6 also lacks an
    // xmlUrl but the next row is back at depth 0, so it has no children and is no folder.
    EXPECT_TRUE(doc.outlines[4].IsFolder());
    EXPECT_FALSE(doc.outlines[6].IsFolder()) << "a bookmark is neither feed nor folder";
    EXPECT_EQ(doc.outlines[3].language, "en");
    EXPECT_EQ(doc.outlines[3].description, "Grand slams");
    // The heading is the title, three blanks and the number of rows with an xmlUrl, which is five
    // in this fixture.
    EXPECT_EQ(OpmlHeading(doc).toStdString(),
              "Subscriptions exported by another reader   (5 feeds)");
}

// The fixture declares a single-byte charset other than Latin-1; both the head title and the
// outline text must come out as UTF-8.
TEST(OpmlReader, ADeclaredSingleByteCharsetIsConverted) {
    const OpmlReadResult read = ReadOpml(Fixture("latin2.opml"));
    ASSERT_TRUE(read.document) << read.error.toStdString();
    EXPECT_EQ(read.document->title, "Wiadomo\xC5\x9B"
                                    "ci");
    ASSERT_EQ(read.document->outlines.size(), 1U);
    EXPECT_EQ(read.document->outlines[0].title, "\xC5\x81\xC3\xB3"
                                                "d\xC5\xBA");
}

// The DOCTYPE declares internal entities a to j and an external entity x that names a local file.
// The reader must keep the references in the text as written, neither expanding them nor reading
// the file.
TEST(OpmlReader, EntitiesAreNeitherDeclaredNorLoaded) {
    std::string laughs = "<!DOCTYPE opml [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += std::string("<!ENTITY ") + c + " \"" + std::string(10, '&') + "\">";
    laughs += "<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
    const OpmlReadResult read =
        ReadOpml(Opml("<outline text=\"&j;&x;\" xmlUrl=\"https://e.org/&eacute;\"/>", laughs));
    ASSERT_TRUE(read.document) << read.error.toStdString();
    ASSERT_EQ(read.document->outlines.size(), 1U);
    // Undeclared as far as the reader is concerned: kept as written, nothing expanded or read.
    EXPECT_EQ(read.document->outlines[0].title, "&j;&x;");
    // HTML's named entities are resolved as in feeds.
    EXPECT_EQ(read.document->outlines[0].xmlUrl, "https://e.org/\xC3\xA9");
}

// Every case must give no document and an error holding both its specific reason and "Nothing was
// imported". The generated inputs exceed the stated limits by a wide margin: 100,000 outlines
// against 20000, 10,001 levels against 100, and a 50 MiB body of blanks against 16 MiB.
// Well-formed XML with another root, such as rss, is refused by naming that root.
TEST(OpmlReader, HostileOrForeignFilesAreRefusedWithAClearMessage) {
    std::string manyOutlines;
    for (int i = 0; i < 100000; ++i)
        manyOutlines += "<outline xmlUrl=\"https://e.org/" + std::to_string(i) + "\"/>";
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<outline text=\"f\">";
    deep += "<outline xmlUrl=\"https://e.org/deep\"/>";
    for (int i = 0; i < 10000; ++i)
        deep += "</outline>";
    const std::string huge = Opml(std::string(50 * 1024 * 1024, ' '));

    struct Case {
        const char* what;
        std::string document;
        const char* message;
    };
    const std::vector<Case> cases{
        {"100,000 outlines", Opml(manyOutlines), "more than 20000 outlines"},
        {"10,000 levels", Opml(deep), "more than 100 levels deep"},
        {"50 MB", huge, "larger than 16 MiB"},
        {"not XML", "This is a plain text file, not a list.\n", "not a well-formed XML document"},
        {"empty", "", "not a well-formed XML document"},
        {"an RSS feed", "<rss version=\"2.0\"><channel/></rss>", "root element is \"rss\""},
        {"unclosed", "<opml><body><outline xmlUrl=\"a\">", "not a well-formed XML document"},
    };
    for (const Case& c : cases) {
        const OpmlReadResult read = ReadOpml(c.document);
        EXPECT_FALSE(read.document) << c.what;
        EXPECT_NE(read.error.toStdString().find(c.message), std::string::npos)
            << c.what << ": " << read.error.toStdString();
        EXPECT_NE(read.error.toStdString().find("Nothing was imported"), std::string::npos)
            << c.what;
    }
}

// An opml root is enough: without head, body or both, the result is a document with an empty title
// and no outlines, not an error.
TEST(OpmlReader, AnOpmlRootWithoutHeadOrBodyIsAnEmptyList) {
    for (const char* document : {"<opml/>", "<opml><body/></opml>", "<opml><head/></opml>"}) {
        const OpmlReadResult read = ReadOpml(document);
        ASSERT_TRUE(read.document) << document;
        EXPECT_TRUE(read.document->title.empty());
        EXPECT_TRUE(read.document->outlines.empty());
    }
}

// When the file cannot be read, the error text contains the path that failed.
TEST(OpmlReader, AMissingFileIsNamedInTheError) {
    const OpmlReadResult read = ReadOpmlFile(QStringLiteral("/nonexistent/list.opml"));
    EXPECT_FALSE(read.document);
    EXPECT_NE(read.error.toStdString().find("/nonexistent/list.opml"), std::string::npos);
}

} // namespace
