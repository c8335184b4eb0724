// Media files and feed pictures as podcasts, video sites and JSON Feed name them.
#include "retrieval/enclosure_fields.h"
#include "retrieval/feed_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// EXPECT rather than ASSERT, so a missing fixture is reported and the test goes on with whatever
// was read.
std::string ReadMediaFixture(const std::string& name) {
    std::ifstream in(std::string(NIMBREL_TEST_DATA_DIR) + "/feeds/media/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The channel callback keeps the channel fields, and the item callback moves each batch onto
// feed.items and returns true to keep reading. address is what relative enclosure URLs resolve
// against.
ParsedFeed ReadMedia(const std::string& name, const std::string& address) {
    ParsedFeed feed;
    feed.format = ReadFeedDocument(
        DecodeFeedDocument(ReadMediaFixture(name)), 2,
        [&](FeedFormat, const ChannelFields& channel, std::size_t) { feed.channel = channel; },
        [&](std::vector<ItemFields>& batch) {
            std::ranges::move(batch, std::back_inserter(feed.items));
            return true;
        },
        address);
    return feed;
}

// Positional in field order: url, type, length, duration, thumbnail. -1 stands for an unknown
// length or duration, as the expected tables use it.
EnclosureFields File(std::string url, std::string type, std::int64_t length = -1,
                     std::int64_t seconds = -1) {
    return {std::move(url), std::move(type), length, seconds, false};
}

// A thumbnail given only by its URL, with every other field at its default.
EnclosureFields Picture(std::string url) {
    return {.url = std::move(url), .thumbnail = true};
}

// Lets failure messages show enclosures field by field.
void PrintTo(const EnclosureFields& e, std::ostream* out) {
    *out << '{' << e.url << ", " << e.type << ", " << e.length << ", " << e.durationSeconds
         << (e.thumbnail ? ", thumbnail}" : "}");
}

} // namespace

// ByteCountOf accepts only a positive whole number, with spaces around it allowed; zero,
// negatives, units, empty text and a value past the 64-bit range all give -1. DurationSecondsOf
// also reads mm:ss and h:mm:ss (1:02:03 = 3600 + 120 + 3 = 3723, and 02:03 = 123). It keeps the
// whole part of 95.5 and rejects four fields or empty ones.
TEST(EnclosureFields, CountsAndDurationsAsFeedsWriteThem) {
    const struct {
        const char* text;
        std::int64_t bytes;
        std::int64_t seconds;
    } cases[] = {
        {"754", 754, 754},     {" 34216300 ", 34216300, 34216300},
        {"0", -1, -1},         {"", -1, -1},
        {"-5", -1, -1},        {"12 MB", -1, -1},
        {"1:02:03", -1, 3723}, {"02:03", -1, 123},
        {"95.5", -1, 95},      {"1:2:3:4", -1, -1},
        {"::", -1, -1},        {"99999999999999999999", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ByteCountOf(c.text), c.bytes);
        EXPECT_EQ(DurationSecondsOf(c.text), c.seconds);
    }
}

// For each fixture this checks the detected format, the channel picture (empty when the feed names
// none) and, item by item, the enclosures in order. An item with no media has an empty list.
TEST(EnclosureFields, EachFormatGivesItsMediaFilesAndPicture) {
    const struct {
        const char* fixture;
        const char* address;
        FeedFormat format;
        const char* icon;
        std::vector<std::vector<EnclosureFields>> items;
    } cases[] = {
        {"rss_podcast.xml",
         "https://radio.example/feed.xml",
         FeedFormat::Rss,
         "https://radio.example/art/logo.png",
         {{File("https://cdn.radio.example/ep2.mp3", "audio/mpeg", 34216300, 3723)},
          // Relative addresses resolve against the feed; other schemes and blanks are dropped.
          {File("https://radio.example/media/ep1.m4a", "audio/x-m4a", -1, 754),
           File("https://radio.example/media/ep1.txt", "text/plain", 1200)}}},
        {"atom_enclosures.xml",
         "https://video.example/atom",
         FeedFormat::Atom,
         "https://video.example/favicon.png",
         {{File("https://video.example/feed/launch.webm", "video/webm", 1048576),
           File("https://video.example/launch.ogg", "audio/ogg")}}},
        {"media_rss.xml",
         "https://gallery.example/rss",
         FeedFormat::Rss,
         "",
         // One file named as an enclosure and again as Media RSS content is one enclosure
         // with what both said; only the first thumbnail counts.
         {{File("https://gallery.example/film.mp4", "video/mp4", 5000000, 95),
           File("https://gallery.example/film-small.mp4", "video/mp4", 900000, 95),
           Picture("https://gallery.example/film.jpg")},
          {File("https://gallery.example/photo.jpg", "image/*"),
           Picture("https://gallery.example/photo-thumb.jpg")}}},
        {"json_feed_1_1.json",
         "https://notes.example/feed.json",
         FeedFormat::JsonFeed,
         "https://notes.example/favicon.ico",
         {{File("https://notes.example/2.mp3", "audio/mpeg", 4200000, 300)},
          {Picture("https://notes.example/images/1.png")},
          {}}},
        {"json_feed_1_0.json",
         "https://old.example/feed.json",
         FeedFormat::JsonFeed,
         "https://old.example/icon.png",
         {{File("https://old.example/a.ogg", "audio/ogg", 1000)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // An ASSERT inside the loop ends the whole test at the first fixture whose format or item
        // count is wrong, leaving later fixtures unchecked.
        const ParsedFeed feed = ReadMedia(c.fixture, c.address);
        ASSERT_EQ(feed.format, c.format);
        EXPECT_EQ(feed.channel.iconUrl, c.icon);
        ASSERT_EQ(feed.items.size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(feed.items[i].enclosures, c.items[i]) << "item " << i;
    }
}

// The same JSON Feed fixture, checked for the ordinary item columns rather than media.
TEST(JsonFeed, ItemsFillTheSameColumnsAsOtherFormats) {
    const ParsedFeed feed = ReadMedia("json_feed_1_1.json", "https://notes.example/feed.json");
    ASSERT_EQ(feed.format, FeedFormat::JsonFeed);
    EXPECT_EQ(feed.channel.title, "Notes & Sounds");
    EXPECT_EQ(feed.channel.link, "https://notes.example/");
    EXPECT_EQ(feed.channel.description, "Short &lt;notes&gt;");
    EXPECT_EQ(feed.channel.language, "en-GB");
    ASSERT_EQ(feed.items.size(), 3U); // the entry that is not an object is skipped

    // items[0] is the entry with id "2", so the variable names follow ids, not positions.
    const ItemFields& second = feed.items[0];
    EXPECT_EQ(second.guid, "2");
    EXPECT_EQ(second.title, "Second note");
    EXPECT_EQ(second.link, "https://notes.example/2");
    EXPECT_EQ(second.description, "<p>Hello <b>world</b></p>");
    EXPECT_EQ(second.author, "Grace");
    EXPECT_EQ(second.category, "audio");
    EXPECT_FALSE(second.timestamp.empty());

    const ItemFields& first = feed.items[1];
    EXPECT_EQ(first.guid, "1"); // 1.0 allowed a number
    EXPECT_EQ(first.link, "https://elsewhere.example/story");
    EXPECT_EQ(first.description, "Plain &lt;text&gt;<br>second line");
    EXPECT_EQ(first.author, "Ada");
    EXPECT_FALSE(first.timestamp.empty());

    EXPECT_EQ(feed.items[2].description, "Only a summary");
    EXPECT_TRUE(feed.items[2].timestamp.empty());
}

// Rejected: a version URL of another site, no version, JSON cut off, an array at the top level,
// and a lone brace.
TEST(JsonFeed, WhatIsNotAJsonFeedIsNotUsable) {
    for (const char* document : {
             R"({"version":"https://example.org/version/1","items":[]})",
             R"({"title":"no version"})",
             R"({"version":"https://jsonfeed.org/version/1.1","items":[)",
             R"([{"version":"https://jsonfeed.org/version/1.1"}])",
             "{",
         }) {
        SCOPED_TRACE(document);
        EXPECT_EQ(ParseFeedDocument(document).format, FeedFormat::NotUsable);
    }
    // No items at all is a usable, empty feed.
    const ParsedFeed empty =
        ParseFeedDocument(R"(  {"version":"https://jsonfeed.org/version/1.1","title":"E"})");
    // Leading spaces before the object do not stop it being read as a JSON Feed.
    EXPECT_EQ(empty.format, FeedFormat::JsonFeed);
    EXPECT_EQ(empty.channel.title, "E");
    EXPECT_TRUE(empty.items.empty());
}
