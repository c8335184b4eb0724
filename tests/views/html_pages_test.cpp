/*
 * Checks the HTML built for one item and for a feed's newspaper, the decision taken for an address
 * followed from such a page, and adding an item to the links list. Each fixture test gets a new
 * database in its own temporary directory. Its tests insert rows into items straight from
 * StoredItem values and render them with one fixed clock and locale, so date text in the
 * expectations is computed the same way as on the page. Tags() gives a page's markup without
 * quoted attribute values, so checks for added elements and attributes see only real markup. The
 * navigation tests use no database.
 */
#include "core/date_helpers.h"
#include "store/enclosure_rows.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "views/html_pages.h"
#include "views/item_list_query.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A fixed instant for every render and for Date(), two days after the default item timestamp, so
// date text does not depend on when the tests run.
const QDateTime kNow(QDate(2026, 12, 12), QTime(12, 0));
// Passed along with kNow, so number and date formats on the page match those that Date() and the
// size checks expect.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);

// The defaults describe a complete unread item on feed 1, with comments and source empty. Tests
// change only the fields they examine, and the fallback test relies on the empty ones.
struct StoredItem {
    int feedId = 1;
    std::string timestamp = "2026-12-10 08:04:09";
    std::string title = "Title";
    std::string link = "http://example.com/story";
    std::string description = "<p>Story</p>";
    std::string author = "Ann";
    std::string comments;
    std::string sourceText;
    std::string sourceUrl;
    int read = 0;
};

class HtmlPagesTest : public ::testing::Test {
protected:
    // The database file lives in m_dir for the whole test. PrepareDatabase runs before any insert,
    // so the tables the helpers write to exist.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("s.rdb").toStdString());
        PrepareDatabase(*m_db);
    }

    // The category is fixed to 'cat'. The returned id is the one RenderItemPage and the
    // add-to-links address use.
    int Insert(const StoredItem& item) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                      "category, comments, source_text, source_url, read) "
                      "VALUES (?,?,?,?,?,?,'cat',?,?,?,?)",
                      {item.feedId, item.timestamp, item.title, item.link, item.description,
                       item.author, item.comments, item.sourceText, item.sourceUrl, item.read});
        return static_cast<int>(m_db->LastInsertId());
    }

    // Inserts and renders in one step. A missing page records a failure but returns an empty
    // string, so the caller's contains checks fail and the test does not stop.
    QString ItemPage(const StoredItem& item) {
        const std::optional<QString> page = RenderItemPage(*m_db, Insert(item), kNow, kLocale);
        EXPECT_TRUE(page.has_value());
        return page.value_or(QString());
    }

    void SetNewspaper(int feedId, int filter) {
        m_db->Execute("UPDATE feeds SET title=?, description=?, link=?, copyright=?, "
                      "feed_newspaper_filter=?, items_filter=0 WHERE feed_id=?",
                      {"Caf&#233; news", "<b class=x>Daily", "http://cafe.example/",
                       "(c) Caf&#233;", filter, feedId});
    }

    // Reads the first column of the first row as an integer, for count queries.
    int Count(const char* sql) { return m_db->Query(sql).IntegerField(0); }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

/// The tags of a page as written, from "<" to ">", without their double-quoted values: text and
/// attribute values carry their angle brackets and quotes as references, so every other "<"
/// starts a tag and every other quote opens or closes a value.
std::vector<QString> Tags(const QString& page) {
    std::vector<QString> tags;
    // Each tag is cut from a "<" to the first ">" after it.
    for (qsizetype at = page.indexOf(u'<'); at >= 0; at = page.indexOf(u'<', at + 1)) {
        QString tag = page.sliced(at, page.indexOf(u'>', at) + 1 - at);
        // Built once and shared by every call. Removing whole quoted values keeps attribute text
        // out of the tag checks.
        static const QRegularExpression kQuotedValue(QStringLiteral("\"[^\"]*\""));
        tags.push_back(tag.remove(kQuotedValue));
    }
    return tags;
}

// Computes the date just as the page should, so expectations do not spell out a locale format.
QString Date(const std::string& timestamp) {
    return ItemDisplayDate(QString::fromStdString(timestamp), kNow, kLocale);
}

TEST_F(HtmlPagesTest, ItemPagePutsEveryValueInItsPlace) {
    StoredItem item;
    item.title = "Caf&#233; <b class=x>opens";
    // Inside the description only the form changes: class=x comes back as class="x".
    item.description = "<p>Caf&#233; <b class=x>bold</b></p>";
    // "&#38;" is read as "&" and written back escaped as "&amp;".
    item.author = "Ann &#38; Bob";
    item.comments = "http://example.com/comments";
    item.sourceText = "The Source";
    item.sourceUrl = "http://source.example/";
    const int id = Insert(item);
    const QString page = RenderItemPage(*m_db, id, kNow, kLocale).value();
    // The id appears in the add-to-links address, so the expectation is built around it.
    const QString idText = QString::number(id);

    // Cleaned values lose numeric references and the listed tags and go in as text; the
    // description keeps its markup, sanitized, in a box of its own.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<p class=item_title>Café opens</p><p class=datetime>"
                       "<b>Published:</b> ") +
        Date(item.timestamp) +
        QStringLiteral(", <b>author:</b> Ann &amp; Bob</p><div class=feed_markup><p>Café "
                       "<b class=\"x\">bold</b></p></div><br><p class=link><b>Details:</b> "
                       "<a href=\"http://example.com/story\">http://example.com/story</a>"
                       "<br> <a href=\"http://example.com/story\">[open in separate "
                       "window]</a><br> <a href=\"nimbrel://nimbrel/links_to_open?") +
        idText + QStringLiteral("\">[add to link list]</a></p>")))
        << page.toStdString();
    // The comments address is shown as a link and offered again for a separate window.
    EXPECT_TRUE(page.contains(
        u"<b>Comment this:</b> <a href=\"http://example.com/comments\">http://example.com/"
        u"comments</a><br><a href=\"http://example.com/comments\">[open in separate window]</a>"));
    // The source link uses the source text as its words, and it is the last block before the page
    // ends.
    EXPECT_TRUE(page.contains(u"<b>Source:</b> <a href=\"http://source.example/\">The Source</a>"
                              u"<br><a href=\"http://source.example/\">[open in separate "
                              u"window]</a></p></body></html>"));
    // No template placeholder survives when every value is present.
    EXPECT_FALSE(page.contains(u"%%%"));
    EXPECT_TRUE(page.startsWith(u"<html><head><meta http-equiv=\"Content-type\""));

    // An id with no stored item gives no page.
    EXPECT_FALSE(RenderItemPage(*m_db, id + 1, kNow, kLocale).has_value());
}

TEST_F(HtmlPagesTest, MediaFilesAreListedUnderTheTextWithTheirActions) {
    StoredItem episode;
    episode.title = "Episode";
    const int id = Insert(episode);
    // Four files: a sound with length and duration, a document whose address holds "&" and quotes,
    // a picture marked as a thumbnail, and a file whose type text carries markup.
    const std::vector<EnclosureFields> files = {
        {.url = "https://cdn.example/ep.mp3",
         .type = "audio/mpeg",
         .length = 34216300,
         .durationSeconds = 3723},
        {.url = "https://cdn.example/notes.pdf?a=1&b=\"2\"", .type = "application/pdf"},
        {.url = "https://cdn.example/cover.jpg", .thumbnail = true},
        {.url = "https://cdn.example/clip", .type = "x\"><script>alert(1)</script>"}};
    StoreItemEnclosures(*m_db, id, files);

    PageMedia media;
    // Passing media collects the files the page offers, in the order of their link numbers.
    const QString page = RenderItemPage(*m_db, id, kNow, kLocale, &media).value();
    // The picture is shown, not offered: the page lists the three files its links count in.
    ASSERT_EQ(media.size(), 3U);
    // A file's position in media is the number in its play= and save= links, so files 0, 1 and 3
    // get 0, 1 and 2.
    EXPECT_EQ(media[0].file, files[0]);
    EXPECT_EQ(media[1].file, files[1]);
    EXPECT_EQ(media[2].file, files[3]);
    EXPECT_EQ(media[0].itemTitle, u"Episode");
    // Size and duration are derived. 34216300 / 1048576 = 32.63, shown as 32.6 MiB, and 3723
    // seconds = 1 h 2 min 3 s, shown as 1:02:03.
    EXPECT_TRUE(page.contains(
        u"<b>audio/mpeg</b> 32.6 MiB, 1:02:03 <a href=\"nimbrel://nimbrel/media?play=0\">[play]"
        u"</a> <a href=\"nimbrel://nimbrel/media?save=0\">[save as]</a> "
        u"<a href=\"https://cdn.example/ep.mp3\">[open]</a>"))
        << page.toStdString();
    // Not a sound or a film: saved or opened, never played.
    EXPECT_TRUE(
        page.contains(u"<b>application/pdf</b>  <a href=\"nimbrel://nimbrel/media?save=1\">"));
    // The document has no length or duration, which leaves two spaces after its type, and it has
    // no play link.
    EXPECT_FALSE(page.contains(u"media?play=1"));
    // The thumbnail appears as a picture rather than in the offered list.
    EXPECT_TRUE(page.contains(u"<img src=\"https://cdn.example/cover.jpg\""));
    // Texts from the feed cannot add markup, attributes or scripts.
    EXPECT_FALSE(page.contains(u"<script"));
    // Text shown as text has its brackets escaped, so only a "script" that became markup would be
    // found here.
    for (const QString& tag : Tags(page))
        EXPECT_FALSE(tag.contains(u"script")) << tag.toStdString();
    // The media list sits outside the feed markup's box, below it.
    EXPECT_LT(page.indexOf(u"</div>"), page.indexOf(u"class=media"));

    // A page without files has no list and no placeholder left.
    const QString plain = ItemPage(StoredItem{});
    EXPECT_FALSE(plain.contains(u"class=media"));
    EXPECT_FALSE(plain.contains(u"%%%"));
}

TEST_F(HtmlPagesTest, NewspaperMediaLinksCountOverThePage) {
    SetNewspaper(1, 0);
    std::vector<std::string> addresses;
    // Two items a day apart on feed 1, each with one sound file whose address holds the item id,
    // so the files can be told apart.
    for (const char* timestamp : {"2026-12-10 08:00:00", "2026-12-11 08:00:00"}) {
        StoredItem item;
        item.timestamp = timestamp;
        const int id = Insert(item);
        addresses.push_back("https://cdn.example/" + std::to_string(id) + ".ogg");
        StoreItemEnclosures(
            *m_db, id,
            std::vector<EnclosureFields>{{.url = addresses.back(), .type = "audio/ogg"}});
    }
    PageMedia media;
    // media, the last argument, gathers the files of every item on the page.
    const QString page = RenderFeedNewspaper(*m_db, 1, kNow, kLocale, {}, nullptr, &media).value();
    // Newest first, each file with the number of its place on the page.
    ASSERT_EQ(media.size(), 2U);
    // The newer item's file is 0 and the older's is 1, so numbering runs on across items rather
    // than starting again for each.
    EXPECT_EQ(media[0].file.url, addresses[1]);
    EXPECT_EQ(media[1].file.url, addresses[0]);
    // The newer file's address comes before the link numbered 1, so numbers follow page order.
    EXPECT_LT(page.indexOf(QString::fromStdString(addresses[1])), page.indexOf(u"media?play=1"));
    EXPECT_FALSE(page.contains(u"%%%"));
}

TEST_F(HtmlPagesTest, MissingCommentsAndSourceFallBack) {
    struct Case {
        const char* name;
        std::string comments, sourceText, sourceUrl;
        const char16_t* expected;
    };
    // The first two cases store the same empty values and look at different parts of one page.
    // Source text without an address counts as no source, an address alone gives a link with no
    // words, and a comments value that is only a tag cleans to nothing and falls back.
    const Case cases[] = {
        {"no comments", "", "", "",
         u"<b>Comment this:</b> <a>Not available</a><br><a>[open in separate window]</a>"},
        {"no source", "", "", "",
         u"<b>Source:</b> <a>Not available</a><br><a>[open in separate window]</a>"},
        {"source text without address", "", "Orphan text", "",
         u"<b>Source:</b> <a>Not available</a>"},
        {"source address without text", "", "", "http://s.example/",
         u"<b>Source:</b> <a href=\"http://s.example/\"></a><br>"},
        {"comments that clean to nothing", "<b >", "", "", u"<a>Not available</a>"},
    };
    // Each case starts from the defaults, so only its three fields differ.
    for (const Case& c : cases) {
        StoredItem item;
        item.comments = c.comments;
        item.sourceText = c.sourceText;
        item.sourceUrl = c.sourceUrl;
        const QString page = ItemPage(item);
        EXPECT_TRUE(page.contains(QString::fromUtf16(c.expected))) << c.name << "\n"
                                                                   << page.toStdString();
    }
}

TEST_F(HtmlPagesTest, ValuesAreNeverReadForPlaceholdersAgain) {
    // Every placeholder is filled in one pass over the template.
    StoredItem item;
    // Each value holds the name of another field's placeholder, and the page shows it word for
    // word.
    item.title = "Title by %%%AUTHOR%%%";
    item.author = "Ann, not %%%ITEM_TITLE%%%";
    item.description = "<p>Read at %%%LINK%%% (item %%%ITEM_ID%%%)</p>";
    const QString page = ItemPage(item);

    EXPECT_TRUE(page.contains(u"<p class=item_title>Title by %%%AUTHOR%%%</p>"));
    EXPECT_TRUE(page.contains(u"<b>author:</b> Ann, not %%%ITEM_TITLE%%%</p>"));
    EXPECT_TRUE(page.contains(u"<p>Read at %%%LINK%%% (item %%%ITEM_ID%%%)</p>"));

    // Folder and news-bin copies leave the template's own item id placeholder alone.
    ItemPageSource copy;
    // A copy page is built from an ItemPageSource with no id. The nullopt below leaves the
    // placeholder in the add-to-links address, which the navigation test ignores.
    copy.timestamp = item.timestamp;
    copy.link = "http://example.com/copy";
    copy.description = item.description;
    const QString copyPage = BuildItemPage(copy, std::nullopt, kNow, kLocale);
    EXPECT_TRUE(copyPage.contains(u"links_to_open?%%%ITEM_ID%%%\">[add to link list]"));
}

TEST_F(HtmlPagesTest, PlaceholderNamesInValuesCannotBlowUpThePage) {
    // A 34 KB title of placeholder names next to a description: the page grows by the title
    // once, not by the description once per name.
    StoredItem item;
    item.title.clear();
    // "%%%DESCRIPTION%%%" is 17 characters, so the title holds 2000 × 17 = 34000.
    for (int i = 0; i < 2000; ++i)
        item.title += "%%%DESCRIPTION%%%";
    item.description = "<p>" + std::string(16 * 1024, 'd') + "</p>";
    item.link = "http://example.com/" + std::string(2000, 'a');
    const QString page = ItemPage(item);
    // plain is 34000 + 16391 (the description with its <p> tags) + 3 × 2019 (the link, shown three
    // times) = 56448. Filling each name with the description would add about 2000 × 16391 ≈ 32.8
    // million characters, far past plain + 4096.
    const qsizetype plain =
        static_cast<qsizetype>(item.title.size() + item.description.size() + 3 * item.link.size());
    EXPECT_LT(page.size(), plain + 4096);
    EXPECT_TRUE(page.endsWith(u"</body></html>"));

    SetNewspaper(1, 0);
    // The item is on feed 1 by default, so the newspaper carries the same title and must keep
    // within the same bound.
    const QString newspaper = RenderFeedNewspaper(*m_db, 1, kNow, kLocale).value();
    EXPECT_LT(newspaper.size(), plain + 4096);
}

// Feed texts go in as text or as attribute values, whatever they hold: nothing in them can end
// the template's attribute or element and add markup of its own.
TEST_F(HtmlPagesTest, FeedTextsCannotAddMarkupOrAttributes) {
    // Closes a quote and a tag, then adds attributes, an image, a script and closing tags for
    // elements that might surround it.
    const std::string hostile = "x\" style=\"position:fixed;top:0\" onclick=\"y\"><img src=z>"
                                "<script>s</script></a></p><p style=\"position:fixed\">";
    // Names a StoredItem field through a member pointer, so one loop can put the text into each
    // field in turn.
    struct Field {
        const char* name;
        std::string StoredItem::*member;
    };
    const Field fields[] = {
        {"title", &StoredItem::title},
        {"link", &StoredItem::link},
        {"author", &StoredItem::author},
        {"comments", &StoredItem::comments},
        {"source text", &StoredItem::sourceText},
        {"source url", &StoredItem::sourceUrl},
    };
    for (const Field& field : fields) {
        StoredItem item;
        item.sourceUrl = "http://source.example/";
        // The prefix gives the text a web scheme, so in the address fields it is kept as an
        // address rather than refused for its scheme.
        item.*field.member = "http://e/" + hostile;
        item.feedId = 5;
        const QString page = ItemPage(item);
        m_db->Execute("UPDATE feeds SET title=?, link=?, description=?, copyright=?, "
                      "feed_newspaper_filter=0 WHERE feed_id=1",
                      {hostile, "http://e/" + hostile, hostile, hostile});
        // The same item then goes onto feed 1 and is deleted afterward, so each pass's newspaper
        // holds only that one item.
        item.feedId = 1;
        Insert(item);
        const QString newspaper = RenderFeedNewspaper(*m_db, 1, kNow, kLocale).value();
        m_db->Execute("DELETE FROM items");
        for (const QString& built : {page, newspaper}) {
            for (const QString& tag : Tags(built)) {
                // These names can appear in a tag only if the text left a value or text node and
                // became markup of its own.
                for (const char16_t* injected : {u"<img", u"<script", u"onclick", u"position"})
                    EXPECT_FALSE(tag.contains(injected)) << field.name << ": " << tag.toStdString();
            }
        }
    }

    // Addresses pass the link rule of feed markup; character references read as a browser
    // reads them in an attribute.
    const std::pair<const char*, const char16_t*> links[] = {
        {"javascript:alert(1)", u"<b>Details:</b> <a>javascript:alert(1)</a><br> <a>[open"},
        {" JaVa\tScRiPt:alert(1)", u"<b>Details:</b> <a>"},
        {"file:///etc/passwd", u"<b>Details:</b> <a>file:///etc/passwd</a>"},
        {"http://e/?a=1&amp;b=2", u"<a href=\"http://e/?a=1&amp;b=2\">http://e/?a=1&amp;b=2</a>"},
        {"mailto:a@e.org", u"<a href=\"mailto:a@e.org\">mailto:a@e.org</a>"},
    };
    // The expectation shows whether each link keeps its href. javascript and file schemes lose it,
    // even in mixed case behind a space and tab, while "&amp;" is read as "&" and written back as
    // "&amp;".
    for (const auto& [link, expected] : links) {
        StoredItem item;
        item.link = link;
        EXPECT_TRUE(ItemPage(item).contains(QString::fromUtf16(expected))) << link;
    }
}

TEST_F(HtmlPagesTest, NewspaperShowsThe256NewestItemsNewestFirst) {
    SetNewspaper(2, 0);
    {
        TransactionGuard transaction(*m_db);
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0, 30));
        // Inserted out of order, so the page's order comes from the timestamps.
        for (int i = 0; i < 300; ++i) {
            // 7 and 300 share no factor, so minute = 7i mod 300 takes each value from 0 to 299
            // once, in scrambled order.
            const int minute = (i * 7) % 300;
            StoredItem item;
            item.feedId = 2;
            item.timestamp = FormatTimestamp(start.addSecs(60 * minute)).toStdString();
            item.title = "Item " + std::to_string(minute);
            Insert(item);
        }
        // An item of feed 3, dated 2030 and newer than all the rest, checks that only feed 2's
        // items are chosen.
        StoredItem other;
        other.feedId = 3;
        other.timestamp = "2030-01-01 00:00:00";
        other.title = "Other feed";
        Insert(other);
        transaction.commit();
    }
    std::vector<std::pair<int, int>> calls;
    // The callback records each (done, total) pair it receives.
    const QString page = RenderFeedNewspaper(*m_db, 2, kNow, kLocale, [&](int done, int total) {
                             calls.emplace_back(done, total);
                         }).value();

    // The 256 newest of 300 are minutes 299 down to 299 − 255 = 44, so Item 44 comes last and Item
    // 43 is absent.
    EXPECT_EQ(page.count(u"<p class=item_title>"), 256);
    EXPECT_FALSE(page.contains(u">Other feed<"));
    const qsizetype newest = page.indexOf(u">Item 299</a>");
    const qsizetype next = page.indexOf(u">Item 298</a>");
    const qsizetype last = page.indexOf(u">Item 44</a>");
    EXPECT_TRUE(newest >= 0 && newest < next && next < last)
        << newest << " " << next << " " << last;
    EXPECT_FALSE(page.contains(u">Item 43</a>"));

    // Progress starts at (0, 256) and then follows every 16 items, 1 + 256 / 16 = 17 calls in all.
    std::vector<std::pair<int, int>> expected{{0, 256}};
    for (int done = 16; done <= 256; done += 16)
        expected.emplace_back(done, 256);
    EXPECT_EQ(calls, expected);
}

TEST_F(HtmlPagesTest, NewspaperFollowsTheFeedsOwnFilter) {
    // The feed's newspaper filter shows unread items only, so the read item is left out.
    SetNewspaper(2, static_cast<int>(ItemFilter::Unread));
    StoredItem read;
    read.feedId = 2;
    read.title = "Already read";
    read.read = 1;
    Insert(read);

    int progressCalls = 0;
    const auto countCalls = [&](int, int) {
        ++progressCalls;
    };
    const QString empty = RenderFeedNewspaper(*m_db, 2, kNow, kLocale, countCalls).value();
    EXPECT_TRUE(empty.contains(u"<p class=feed_title><a href=\"http://cafe.example/\">Café "
                               u"news</a></p>Daily<br><hr width=90% align=center size=1><p "
                               u"class=feed_copyright>(c) Café</p></body></html>"))
        << empty.toStdString();

    StoredItem unread;
    unread.feedId = 2;
    unread.title = "Caf&#233; <b class=x>fresh";
    unread.author = "Ann";
    // The placeholder name stays text, and the raw reference becomes é inside the kept markup.
    unread.description = "<p>Raw &#233; by %%%ITEM_AUTHOR%%%</p>";
    const int id = Insert(unread);
    // One item's block: title link, author and date line, description box, then the open and
    // add-to-links links and a rule.
    const QString page = RenderFeedNewspaper(*m_db, 2, kNow, kLocale, countCalls).value();
    EXPECT_TRUE(page.contains(
        QStringLiteral("<hr width=90% align=center size=1><p class=item_title><a "
                       "href=\"http://example.com/story\">Café fresh</a></p><p "
                       "class=item_author><b>By</b> Ann, <b>published</b> ") +
        Date(unread.timestamp) +
        QStringLiteral(
            "</p><div class=feed_markup><p>Raw é by %%%ITEM_AUTHOR%%%</p></div><p "
            "style=\"padding-top: 1px; padding-bottom: 1px; spacing: 0px; font-size: 10px;\">"
            "[<a href=\"http://example.com/story\">open in separate window</a>] <a "
            "href=\"nimbrel://nimbrel/links_to_open?") +
        QString::number(id) +
        QStringLiteral("\">[add to link list]</a></p><hr width=90% align=center size=1><p "
                       "class=feed_copyright>")))
        << page.toStdString();
    EXPECT_FALSE(page.contains(u"Already read"));
    EXPECT_EQ(progressCalls, 0); // 32 items or fewer show no progress

    EXPECT_FALSE(RenderFeedNewspaper(*m_db, 999, kNow, kLocale).has_value());
}

// Each item's markup is sanitized on its own: what one item holds cannot restyle, hide or
// flatten the others.
TEST_F(HtmlPagesTest, OneItemCannotTouchTheOthersOnTheNewspaper) {
    SetNewspaper(1, 0);
    std::string deep;
    // 200000 "<div>" tags, a million characters. The page is expected to keep only "deep text"
    // inside the description box.
    for (int i = 0; i < 200'000; ++i)
        deep += "<div>";
    deep += "deep text";
    // Descriptions that, in a shared document, could restyle later titles, turn the following
    // markup into text, leave a table or link open, or cover the page.
    const std::string hostile[] = {
        "<style>.item_title { display: none } p { color: white }</style>style item",
        "<p>before</p><plaintext><p>swallowed",
        "<xmp>",
        "<noembed>",
        "<table><tr><td>unclosed",
        "<a href=\"http://attacker/\">open link",
        "<div style=\"position: fixed; inset: 0\">cover</div>",
        deep,
    };
    TransactionGuard transaction(*m_db);
    int minute = 0;
    // Each call stores an item one minute after the last, 08:10 to 08:25, so ordinary and hostile
    // items alternate by date.
    const auto add = [&](const std::string& title, const std::string& description) {
        StoredItem item;
        item.timestamp = "2026-12-10 08:" + std::to_string(10 + minute++) + ":00";
        item.title = title;
        item.description = description;
        Insert(item);
    };
    // Eight pairs: an ordinary item, then one with a hostile description.
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        add("Ordinary " + std::to_string(i),
            "<p>ordinary <b>text</b> " + std::to_string(i) + "</p>");
        add("Hostile " + std::to_string(i), hostile[i]);
    }
    transaction.commit();

    const QString page = RenderFeedNewspaper(*m_db, 1, kNow, kLocale).value();
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        const QString n = QString::number(i);
        EXPECT_TRUE(page.contains(QStringLiteral(">Ordinary ") + n + QStringLiteral("</a>"))) << i;
        EXPECT_TRUE(
            page.contains(QStringLiteral("<div class=feed_markup><p>ordinary <b>text</b> ") + n +
                          QStringLiteral("</p></div>")))
            << i;
        EXPECT_TRUE(page.contains(QStringLiteral(">Hostile ") + n + QStringLiteral("</a>"))) << i;
    }
    // Each of the 16 items ends with its own add-to-links link and a rule, so none took in what
    // came after it.
    EXPECT_EQ(page.count(u"[add to link list]</a></p><hr width=90% align=center size=1>"),
              2 * static_cast<qsizetype>(std::size(hostile)));
    EXPECT_EQ(page.count(u"<style"), 1); // the template's own
    for (const char16_t* gone : {u"<plaintext", u"<xmp", u"<noembed", u"position: fixed"})
        EXPECT_FALSE(page.contains(gone)) << QString::fromUtf16(gone).toStdString();
    // None of the 200000 opened divs is kept around the text.
    EXPECT_TRUE(page.contains(u"<div class=feed_markup>deep text</div>"));
    // A link left open in a description is closed inside its own box.
    EXPECT_TRUE(page.contains(u"<div class=feed_markup><a href=\"http://attacker/\">open "
                              u"link</a></div>"));
}

TEST(NavigationTest, DecidesEachKindOfAddress) {
    // Ids of the items the page was built from. The last is the largest int.
    const std::vector<int> pageItems{7, 42, 2147483647};
    struct Case {
        const char* url;
        NavigationDecision expected;
    };
    using enum NavigationAction;
    // Only an id in pageItems is added, and leading zeros are allowed. Anything after the digits,
    // a sign, no digits, a placeholder, or 2147483648 (one past the int range) is ignored.
    const Case cases[] = {
        {"nimbrel://nimbrel/links_to_open?42", {AddToLinks, 42}},
        {"nimbrel://nimbrel/links_to_open?2147483647", {AddToLinks, 2147483647}},
        // Another item than the page was built from: a feed cannot add another feed's item.
        {"nimbrel://nimbrel/links_to_open?43", {Ignore, 0}},
        {"nimbrel://nimbrel/links_to_open?042", {AddToLinks, 42}},
        {"nimbrel://nimbrel/links_to_open?42abc", {Ignore, 0}},
        {"nimbrel://nimbrel/links_to_open?42#top", {Ignore, 0}},
        {"nimbrel://nimbrel/links_to_open?-1", {Ignore, 0}},
        {"nimbrel://nimbrel/links_to_open?", {Ignore, 0}},
        {"nimbrel://nimbrel/links_to_open?%%%ITEM_ID%%%", {Ignore, 0}},
        {"nimbrel://nimbrel/links_to_open?2147483648", {Ignore, 0}},
        {"nimbrel://nimbrel/elsewhere?42", {OpenExternally, 0}},
        {"about:blank", {Ignore, 0}},
        {"http://example.com/story", {OpenExternally, 0}},
        {"https://example.com/?a=nimbrel://nimbrel/links_to_open?1", {OpenExternally, 0}},
        {"javascript:alert(1)", {OpenExternally, 0}},
        {"file:///etc/passwd", {OpenExternally, 0}},
        {"data:text/html,<script>alert(1)</script>", {OpenExternally, 0}},
        {"mailto:someone@example.com", {OpenExternally, 0}},
        // Media links name one of the page's two files, in the same strict way as items.
        {"nimbrel://nimbrel/media?play=1", {PlayMedia, 0, 1}},
        {"nimbrel://nimbrel/media?save=0", {SaveMedia, 0, 0}},
        {"nimbrel://nimbrel/media?play=2", {Ignore, 0}},
        {"nimbrel://nimbrel/media?play=-1", {Ignore, 0}},
        {"nimbrel://nimbrel/media?play=1&save=0", {Ignore, 0}},
        {"nimbrel://nimbrel/media?delete=0", {Ignore, 0}},
    };
    // 2 is the number of media files on the page, so play and save accept only indexes 0 and 1.
    for (const Case& c : cases)
        EXPECT_EQ(DecideNavigation(QUrl(QString::fromUtf8(c.url)), pageItems, 2), c.expected)
            << c.url;
    // With no page item ids, even a well-formed add-to-links address is ignored.
    EXPECT_EQ(DecideNavigation(QUrl("nimbrel://nimbrel/links_to_open?42"), {}).action, Ignore);
}

TEST(NavigationTest, OnlyWebAndMailAddressesLeaveTheProgram) {
    // http:relative, which has no host, and a bare mailto: are refused, as are local, script and
    // data addresses, the program's own scheme, smb, relative paths and an empty address.
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/", true},
        {"HTTPS://Example.com/a?b=c", true},
        {"ftp://ftp.example.com/file.txt", true},
        {"mailto:someone@example.com", true},
        {"http:relative", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"about:blank", false},
        {"nimbrel://nimbrel/links_to_open?1", false},
        {"smb://host/share", false},
        {"relative/page.html", false},
        {"", false},
    };
    for (const auto& [url, openable] : cases)
        EXPECT_EQ(IsExternallyOpenable(QUrl(QString::fromUtf8(url))), openable) << url;
}

// Relative addresses in a description lead where the feed meant: they resolve against the
// feed's own address while the page is built; absolute ones and refused schemes stay as they are.
TEST_F(HtmlPagesTest, RelativeAddressesResolveAgainstTheFeedAddress) {
    // The feed's address is the base: "post/1" resolves under /blog/, and "/img/a.png" resolves
    // from the host's root.
    m_db->Execute("UPDATE feeds SET xml_url='https://news.example/blog/feed.xml' WHERE feed_id=1");
    StoredItem item;
    item.description = "<a href=\"post/1\">one</a><img src=\"/img/a.png\">"
                       "<a href=\"https://other.example/x\">two</a>"
                       "<a href=\"javascript:alert(1)\">three</a>";
    const QString page = ItemPage(item);
    EXPECT_TRUE(page.contains(u"<a href=\"https://news.example/blog/post/1\">one</a>"))
        << page.toStdString();
    EXPECT_TRUE(page.contains(u"<img src=\"https://news.example/img/a.png\">"))
        << page.toStdString();
    EXPECT_TRUE(page.contains(u"<a href=\"https://other.example/x\">two</a>"))
        << page.toStdString();
    // A refused scheme keeps its words but loses its href.
    EXPECT_TRUE(page.contains(u"<a>three</a>")) << page.toStdString();

    SetNewspaper(1, 0);
    m_db->Execute("UPDATE feeds SET xml_url='https://news.example/blog/feed.xml' WHERE feed_id=1");
    const QString newspaper = RenderFeedNewspaper(*m_db, 1, kNow, kLocale).value();
    // The newspaper resolves the same relative address.
    EXPECT_TRUE(newspaper.contains(u"https://news.example/blog/post/1")) << newspaper.toStdString();
}

TEST(NavigationTest, MailAddressesLoseFieldsThatNameFiles) {
    // Fields named attach or attachment are removed in any case, and also when a letter is
    // percent-encoded. The other fields keep their order and encoding, and addresses other than
    // mailto are left as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"mailto:a@e.org?attach=/etc/passwd", "mailto:a@e.org"},
        {"mailto:a@e.org?subject=Hi%20there&ATTACH=file:///home/u/.ssh/id_rsa&body=x%26y&"
         "attachment=~/a&cc=b@e.org",
         "mailto:a@e.org?subject=Hi%20there&body=x%26y&cc=b@e.org"},
        {"mailto:?to=a@e.org&%61ttach=/etc/passwd", "mailto:?to=a@e.org"},
        {"mailto:a@e.org", "mailto:a@e.org"},
        {"http://e.org/?attach=/etc/passwd", "http://e.org/?attach=/etc/passwd"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AddressForDesktop(QUrl(QString::fromUtf8(in))).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(out))
            << in;
}

TEST_F(HtmlPagesTest, AddingAnItemToLinksAddsACheckedRowEachTime) {
    StoredItem item;
    item.title = "Caf&#233; <b class=x>story";
    item.link = "http://example.com/?a=1&amp;b=2";
    const int id = Insert(item);

    // Two calls for one item give two rows with different ids rather than one reused row.
    const std::optional<int> first = AddItemToLinks(*m_db, id);
    const std::optional<int> second = AddItemToLinks(*m_db, id);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Rows in insertion order, for the loop below.
    TSQLiteTable rows =
        m_db->Query("SELECT link_title, link_url, link_selected FROM linkstoopen ORDER BY link_id");
    ASSERT_EQ(rows.RowCount(), 2);
    for (; !rows.AtEnd(); rows.Next()) {
        // Stored as the item holds them; the links list cleans them for display.
        EXPECT_EQ(rows.TextField(0), item.title);
        EXPECT_EQ(rows.TextField(1), item.link);
        // link_selected is 1, so each added row starts checked.
        EXPECT_EQ(rows.IntegerField(2), 1);
    }

    // An id with no item gives no id and adds no row, so the count stays at two.
    EXPECT_FALSE(AddItemToLinks(*m_db, id + 1).has_value());
    EXPECT_EQ(Count("SELECT count(*) FROM linkstoopen"), 2);
}

} // namespace
