/*
 * Tests the two steps feed text goes through: DecodeFeedDocument turns raw bytes into UTF-8, and
 * ParseFeedDocument reads that UTF-8 into a format, channel fields and items.
 * DetectDocumentCharset is also checked on its own. Fixtures from the test data directory cover
 * each charset and the RSS, RDF and Atom readers. Inline documents cover trimming, character
 * references and rejected input, plus entity declarations and markup far larger than any feed,
 * which must still parse.
 */
#include "retrieval/feed_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads a fixture byte for byte; a failure to open is reported but not fatal.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(NIMBREL_TEST_DATA_DIR) + "/feeds/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Decodes first, so charset fixtures reach the parser as UTF-8.
ParsedFeed ParseFixture(const std::string& name) {
    return ParseFeedDocument(DecodeFeedDocument(ReadFixture(name)));
}

/// A string literal with its NUL bytes.
template <std::size_t N> std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

/// An RSS document whose only item has the given inner XML.
ParsedFeed ParseRssItem(const std::string& itemXml) {
    return ParseFeedDocument("<rss><channel><title>t</title><item>" + itemXml +
                             "</item></channel></rss>");
}

// The cases show this order: a byte-order mark first, then an encoding in an XML declaration at
// the very start, then text that is valid UTF-8 and holds multibyte sequences, and otherwise
// iso-8859-1. A declaration after a leading space, or text holding even one byte invalid as UTF-8,
// falls back. encoding= text inside CDATA or content is never read.
TEST(DetectDocumentCharset, ReadsTheDeclaration) {
    const struct {
        std::string document;
        std::string charset;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="windows-1251"?><rss/>)", "windows-1251"},
        {"<?xml version='1.0' encoding='koi8-r'?><rss/>", "koi8-r"},
        // Version in double quotes, encoding in single ones: the text before the first double
        // quote, which names no charset.
        {R"(<?xml version="1.0" encoding='koi8-r'?><rss/>)", "<?xml version="},
        {R"(<?xml version="1.0" encoding="UTF-8"?>)", "UTF-8"},
        {"<rss><channel/></rss>", "iso-8859-1"},
        {R"(<?xml version="1.0"?><rss/>)", "iso-8859-1"},
        {R"( <?xml version="1.0" encoding="utf-8"?><rss/>)", "iso-8859-1"},
        // Undeclared text that can only be UTF-8 is read as such.
        {"<rss><title>Caf\xC3\xA9</title></rss>", "utf-8"},
        {"<?xml version=\"1.0\"?><rss><title>\xE2\x82\xAC</title></rss>", "utf-8"},
        {"<rss><title>Caf\xE9 \xC3\xA9</title></rss>", "iso-8859-1"},
        {"", "iso-8859-1"},
        // A declaration quoted inside the content does not count.
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss><![CDATA[<?xml version=\"1.0\" "
         "encoding=\"utf-8\"?>]]></rss>",
         "windows-1251"},
        {"<?xml version='1.0' encoding='koi8-r'?><rss>encoding=\"utf-8\"</rss>", "koi8-r"},
        {"<?xml version=\"1.0\"?><rss>encoding=\"utf-8\"</rss>", "iso-8859-1"},
        // A byte-order mark outweighs the declaration.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><rss/>", "utf-8"},
        {"\xFF\xFE<\0?\0", "utf-16le"},
        {"\xFE\xFF\0<\0?", "utf-16be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(DetectDocumentCharset(c.document), c.charset);
    }
}

// Each charset fixture must decode to the UTF-8 titles written here as universal-character
// escapes. The RDF titles keep their spaces because RDF fields are not trimmed, and unusable
// documents give an empty title and no items.
TEST(DecodeFeedDocument, ParsesEveryCharsetFixture) {
    const struct {
        const char* file;
        FeedFormat format;
        std::string channelTitle;
        std::size_t items;
        std::string firstItemTitle;
    } cases[] = {
        {"rss_utf8.xml", FeedFormat::Rss, "Caf\u00e9 \u2014 UTF-8", 2, "\u00dcn\u00efcode \u2713"},
        {"rss_iso8859_1.xml", FeedFormat::Rss, "Caf\u00e9 Latin-1", 1, "Gr\u00fc\u00dfe"},
        {"rss_undeclared.xml", FeedFormat::Rss, "Caf\u00e9 sans d\u00e9claration", 1,
         "Gr\u00fc\u00dfe"},
        {"rss_windows1251.xml", FeedFormat::Rss, "\u041d\u043e\u0432\u043e\u0441\u0442\u0438", 1,
         "\u0417\u0430\u0433\u043e\u043b\u043e\u0432\u043e\u043a"},
        {"rss_koi8r.xml", FeedFormat::Rss, "\u041f\u0440\u0438\u0432\u0435\u0442", 1,
         "\u0417\u0430\u0433\u043e\u043b\u043e\u0432\u043e\u043a"},
        {"rss_windows1252.xml", FeedFormat::Rss, "Price \u20ac5 \u201cquoted\u201d", 1,
         "Dash \u2013 here"},
        {"atom10.xml", FeedFormat::Atom, "Atom & Co", 2, "XHTML entry"},
        {"atom03.xml", FeedFormat::Atom, "Ancien Atom", 1, "Premier"},
        {"rdf_dc_date.xml", FeedFormat::Rdf, " RDF feed ", 2, " Spaced title "},
        {"not_well_formed.xml", FeedFormat::NotUsable, "", 0, ""},
        {"other_root.xml", FeedFormat::NotUsable, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ParsedFeed feed = ParseFixture(c.file);
        EXPECT_EQ(feed.format, c.format);
        EXPECT_EQ(feed.channel.title, c.channelTitle);
        // This ASSERT ends the whole test at the first fixture with the wrong item count.
        ASSERT_EQ(feed.items.size(), c.items);
        if (c.items > 0) {
            EXPECT_EQ(feed.items[0].title, c.firstItemTitle);
        }
    }
}

// The output is always UTF-8. Valid declared UTF-8 passes unchanged, and each byte that cannot be
// decoded becomes one three-byte replacement sequence: two bad bytes give two, three give three,
// as with the unknown charset. A UTF-8 or UTF-16LE byte-order mark is dropped.
TEST(DecodeFeedDocument, AlwaysGivesUtf8) {
    const struct {
        std::string document;
        std::string decoded;
    } cases[] = {
        // Declared UTF-8 is not converted, but stray bytes must not make the text undecodable.
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xC3\xA9</a>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xC3\xA9</a>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xE9\xC3</a>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xEF\xBF\xBD\xEF\xBF\xBD</a>"},
        {"<?xml version=\"1.0\" encoding=\"x-unknown\"?><a>\xED\xA0\x80</a>",
         "<?xml version=\"1.0\" "
         "encoding=\"x-unknown\"?><a>\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD</a>"},
        {"\xEF\xBB\xBF<a>\xC3\xA9</a>", "<a>\xC3\xA9</a>"},
        {Bytes("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0"), "<a>\xC3\xA9</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(DecodeFeedDocument(c.document), c.decoded);
    }
}

// RSS channel and item fields are trimmed, and a parseable pubDate is rewritten as YYYY-MM-DD
// HH:MM:SS. An unreadable or absent date leaves an empty timestamp. The item after </channel> is
// not counted, so three items remain.
TEST(ParseFeedDocument, ReadsAndTrimsRssFields) {
    const ParsedFeed feed = ParseFeedDocument(R"(<rss version="2.0"><channel>
        <title>  Channel  </title><link> http://example.org/ </link>
        <description>d</description><docs>docs</docs><language>en</language>
        <copyright>c</copyright><managingEditor>m</managingEditor><webMaster>w</webMaster>
        <category>cat</category><generator>g</generator>
        <item>
          <title>
            First </title>
          <link>http://example.org/1</link><description> text </description>
          <author>a@example.org</author><category>news</category>
          <comments>http://example.org/1#c</comments>
          <pubDate> Wed, 05 Jan 2005 08:04:09 GMT </pubDate>
          <source url=" http://origin.example/rss ">Origin</source>
        </item>
        <item><title>Undated</title><pubDate>yesterday</pubDate></item>
        <item><title>No date at all</title></item>
      </channel>
      <item><title>Outside the channel</title></item></rss>)");
    ASSERT_EQ(feed.format, FeedFormat::Rss);
    const ChannelFields& c = feed.channel;
    EXPECT_EQ(c.title, "Channel");
    EXPECT_EQ(c.link, "http://example.org/");
    // Seven short fields are joined so that one comparison checks them all: docs, en, c, m, w,
    // cat, g.
    EXPECT_EQ(c.docs + c.language + c.copyright + c.managingEditor + c.webMaster + c.category +
                  c.generator,
              "docsencmwcatg");
    ASSERT_EQ(feed.items.size(), 3u);
    const ItemFields& i = feed.items[0];
    EXPECT_EQ(i.title, "First");
    EXPECT_EQ(i.description, "text");
    EXPECT_EQ(i.author, "a@example.org");
    EXPECT_EQ(i.category, "news");
    EXPECT_EQ(i.comments, "http://example.org/1#c");
    EXPECT_EQ(i.timestamp, "2005-01-05 08:04:09");
    EXPECT_EQ(i.sourceText, "Origin");
    EXPECT_EQ(i.sourceUrl, "http://origin.example/rss");
    EXPECT_EQ(feed.items[1].timestamp, "");
    EXPECT_EQ(feed.items[2].timestamp, "");
    EXPECT_EQ(feed.items[2].sourceUrl, "");
}

// Each reference is resolved only once, so &amp;nbsp; yields the text &nbsp;, not a space. Besides
// the five XML names, HTML names and decimal or hex (x or X) numbers are resolved; anything that
// is not a valid character reference stays as written. CDATA content is taken raw, so its escapes
// survive. Markup in the description is written back out with double-quoted attributes, an empty
// span expanded to open and close tags, br kept self-closed and CDATA text escaped.
TEST(ParseFeedDocument, ResolvesReferencesOnceAndLeniently) {
    const struct {
        const char* description;
        std::string expected;
    } cases[] = {
        {"&lt;p&gt;Tom &amp; Jerry&quot;&apos;", "<p>Tom & Jerry\"'"},
        {"&amp;nbsp; &amp;amp;", "&nbsp; &amp;"},
        {"a&nbsp;b &eacute;&Eacute; &copy; &euro; &hellip;",
         "a\u00a0b \u00e9\u00c9 \u00a9 \u20ac \u2026"},
        {"&#233;&#xE9;&#XE9;&#128512;", "\u00e9\u00e9\u00e9\U0001F600"},
        // Kept as written: unknown names, bare ampersands, references that name no character.
        {"AT&T &bogus; &nbsp &#; &#0; &#xD800; &#x110000; &#99999999999;",
         "AT&T &bogus; &nbsp &#; &#0; &#xD800; &#x110000; &#99999999999;"},
        {"<![CDATA[&amp; <b>raw</b>]]>", "&amp; <b>raw</b>"},
        {"one <![CDATA[&lt;two&gt;]]> &lt;three&gt;", "one &lt;two&gt; <three>"},
        // HTML written as markup is kept as markup rather than losing its text.
        {"Hi <b class='a\"b'>bold &amp; <i>x</i></b><br/><span/>"
         "<p><![CDATA[<&>]]></p>",
         "Hi <b class=\"a&quot;b\">bold &amp; <i>x</i></b><br/><span></span><p>&lt;&amp;&gt;</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const ParsedFeed feed =
            ParseRssItem(std::string("<description>") + c.description + "</description>");
        ASSERT_EQ(feed.items.size(), 1u);
        EXPECT_EQ(feed.items[0].description, c.expected);
    }
    // Plain-text fields take the text of child elements without their tags.
    EXPECT_EQ(ParseRssItem("<title>A <em>b</em> &amp; c</title>").items[0].title, "A b & c");
    // Attribute values resolve references too, HTML names included, so &amp; becomes a bare
    // ampersand.
    EXPECT_EQ(ParseRssItem("<source url='http://x/?a=1&amp;b=&eacute;'/>").items[0].sourceUrl,
              "http://x/?a=1&b=\u00e9");
}

// RDF items sit beside the channel, not inside it, and keep untrimmed text. A dated item gets the
// same YYYY-MM-DD HH:MM:SS form, and the second item ends with an empty timestamp and description.
TEST(ParseFeedDocument, ReadsRdfItemsBesideTheChannelUntrimmed) {
    const ParsedFeed feed = ParseFixture("rdf_dc_date.xml");
    ASSERT_EQ(feed.format, FeedFormat::Rdf);
    EXPECT_EQ(feed.channel.link, "http://example.org/");
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.items[0].title, " Spaced title ");
    EXPECT_EQ(feed.items[0].author, "Dee Creator");
    EXPECT_EQ(feed.items[0].timestamp, "2005-01-05 08:04:09");
    EXPECT_EQ(feed.items[1].timestamp, "");
    EXPECT_EQ(feed.items[1].description, "");
}

// In Atom 1.0 the first entry's markup description is kept with its escapes as written, and the
// timestamp comes from published, or else from updated.
TEST(ParseFeedDocument, ReadsAtom10) {
    const ParsedFeed feed = ParseFixture("atom10.xml");
    ASSERT_EQ(feed.format, FeedFormat::Atom);
    const ChannelFields& c = feed.channel;
    EXPECT_EQ(c.link, "http://example.org/");
    EXPECT_EQ(c.description, "<i>Every</i> day");
    EXPECT_EQ(c.copyright, "\u00a9 2024 Example");
    EXPECT_EQ(c.generator, "ExampleGen");
    EXPECT_EQ(c.language, "en-GB");
    ASSERT_EQ(feed.items.size(), 2u);

    const ItemFields& xhtml = feed.items[0];
    EXPECT_EQ(xhtml.link, "http://example.org/1");
    EXPECT_EQ(xhtml.description, "<p>One &amp;amp; <b>two</b><br/></p>");
    EXPECT_EQ(xhtml.author, "Ann Writer");
    EXPECT_EQ(xhtml.category, "news");
    EXPECT_EQ(xhtml.timestamp, "2024-02-28 09:30:15"); // published, clock time as written

    const ItemFields& summary = feed.items[1];
    EXPECT_EQ(summary.link, "http://example.org/2");
    EXPECT_EQ(summary.description, "Short <em>text</em>");
    EXPECT_EQ(summary.author, "Feed Author");
    EXPECT_EQ(summary.timestamp, "2024-03-01 08:00:00"); // updated, for want of published
    EXPECT_EQ(summary.sourceText, "Origin feed");
    EXPECT_EQ(summary.sourceUrl, "http://origin.example/feed");
}

// Atom 0.3 fills the same channel and item columns as Atom 1.0.
TEST(ParseFeedDocument, ReadsAtom03) {
    const ParsedFeed feed = ParseFixture("atom03.xml");
    ASSERT_EQ(feed.format, FeedFormat::Atom);
    EXPECT_EQ(feed.channel.description, "Le fil d\u00e9mo");
    EXPECT_EQ(feed.channel.copyright, "Copyright 2004");
    EXPECT_EQ(feed.channel.link, "http://example.org/old/");
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].description, "<p>Bonjour</p>");
    EXPECT_EQ(feed.items[0].timestamp, "2004-11-30 18:20:00"); // issued before modified
    EXPECT_EQ(feed.items[0].author, "Old Author");
}

// Atom is recognised by its namespace, not its prefix, so atom:feed with the namespace bound is
// read. The same prefix bound to another namespace is rejected in the next test.
TEST(ParseFeedDocument, ReadsAtomWithABoundPrefix) {
    const ParsedFeed feed = ParseFeedDocument(
        R"(<atom:feed xmlns:atom="http://www.w3.org/2005/Atom"><atom:title>P</atom:title>
           <atom:entry><atom:title>E</atom:title><atom:link href="http://x/"/></atom:entry>
           </atom:feed>)");
    ASSERT_EQ(feed.format, FeedFormat::Atom);
    EXPECT_EQ(feed.channel.title, "P");
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].link, "http://x/");
}

// Each must give NotUsable and no items: empty or non-XML text, a cut-off or mismatched document,
// RSS or RDF without a channel, root names in the wrong case, Atom's element in another namespace,
// a NUL byte inside XML, and binary data.
TEST(ParseFeedDocument, RejectsDocumentsItCannotUse) {
    const std::string cases[] = {
        "",
        "not xml at all",
        "<rss><channel><title>cut off",
        "<rss><channel></item></channel></rss>",
        "<rss><title>no channel</title><item/></rss>",
        "<rdf:RDF><item><title>no channel</title></item></rdf:RDF>",
        "<RSS><channel/></RSS>",
        "<RDF><channel/></RDF>",
        "<atom:feed xmlns:atom=\"http://example.org/not-atom\"/>",
        Bytes("<rss><channel>\0</channel></rss>"),
        Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"),
    };
    for (const std::string& document : cases) {
        SCOPED_TRACE(document);
        const ParsedFeed feed = ParseFeedDocument(document);
        EXPECT_EQ(feed.format, FeedFormat::NotUsable);
        EXPECT_TRUE(feed.items.empty());
    }
}

TEST(ParseFeedDocument, IgnoresDeclaredEntities) {
    // Nine levels of entities, each naming the level below ten times, so l9 would expand to 10^9
    // copies of lol, about 3 GB. file is an external entity naming a local file.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "<!ENTITY file SYSTEM \"file:///etc/passwd\">]>"
              "<rss><channel><title>&l9;&file;</title></channel></rss>";
    const ParsedFeed feed = ParseFeedDocument(laughs);
    // The DOCTYPE is skipped, and both references stay in the title as literal text.
    ASSERT_EQ(feed.format, FeedFormat::Rss);
    EXPECT_EQ(feed.channel.title, "&l9;&file;");
}

// Markup nested deeper or holding more elements than any real item is cut before it becomes
// a tree, inside an item and around the items alike; the items and the channel are still read.
TEST(ParseFeedDocument, CutsMarkupNoRealFeedHas) {
    constexpr int kDepth = 200000;
    std::string deep = "<rss><channel><title>T</title><item><title>deep</title><description>";
    for (int i = 0; i < kDepth; ++i)
        deep += "<d>";
    deep += "x";
    for (int i = 0; i < kDepth; ++i)
        deep += "</d>";
    deep += "</description></item><item><title>after</title></item></channel></rss>";
    ParsedFeed feed = ParseFeedDocument(deep);
    // The deep item still counts as one item, and the item after it is read.
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.items[1].title, "after");
    const std::string& cut = feed.items[0].description;
    // What is kept is an open run of d elements without the innermost x. Each kept level costs 7
    // bytes, <d> plus </d>, so fewer than 1000 levels fit under 7000.
    EXPECT_TRUE(cut.starts_with("<d><d>"));
    EXPECT_EQ(cut.find('x'), std::string::npos);
    EXPECT_LT(cut.size(), 7u * 1000);

    // 300000 empty siblings, first in the channel before the item, then inside its description.
    constexpr int kWidth = 300000;
    std::string wide = "<rss><channel><title>Wide</title>";
    for (int i = 0; i < kWidth; ++i)
        wide += "<junk/>";
    wide += "<item><title>wide</title><description>";
    for (int i = 0; i < kWidth; ++i)
        wide += "<e/>";
    wide += "</description></item></channel></rss>";
    feed = ParseFeedDocument(wide);
    ASSERT_EQ(feed.format, FeedFormat::Rss);
    EXPECT_EQ(feed.channel.title, "Wide");
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].title, "wide");
    // Counting <e> works only because empty elements are written back as <e></e>, as with span
    // above. Between 1001 and 100000 of the 300000 must survive.
    std::size_t kept = 0;
    for (std::size_t at = feed.items[0].description.find("<e>"); at != std::string::npos;
         at = feed.items[0].description.find("<e>", at + 1))
        ++kept;
    EXPECT_GT(kept, 1000u);
    EXPECT_LT(kept, 100001u);
}

} // namespace
