// Groups, feeds and feeds subscribed by name, over a prepared database.
#include "organise/news_bins.h"
#include "store/enclosure_rows.h"
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_information.h"
#include "subscriptions/feed_operations.h"
#include "subscriptions/group_by_title.h"
#include "subscriptions/group_operations.h"
#include "subscriptions/special_feeds.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own file-backed database, prepared by PrepareDatabase and then emptied of
// feeds and groups, so ids and counts come only from the test's own rows.
class SubscriptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("s.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds");
        m_db->Execute("DELETE FROM groups");
    }
    // Returns the first column of the first result row; the tests use it for counts and single
    // stored values.
    int Integer(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).IntegerField(0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

// Title clashes are case-sensitive: "News" and exactly "All feeds" are refused, while "news", "all
// feeds" and one empty title are accepted.
TEST_F(SubscriptionsTest, GroupTitlesAreUniqueAndAllFeedsIsReserved) {
    const std::optional<int> news = CreateGroup(*m_db, {"News", "daily", 0, 0});
    ASSERT_TRUE(news);
    struct Case {
        const char* title;
        bool refused;
    };
    for (const auto& [title, refused] :
         {Case{"All feeds", true}, Case{"News", true}, Case{"all feeds", false},
          Case{"news", false}, Case{"", false}}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(CreateGroup(*m_db, {title, "", 0, 0}).has_value(), !refused);
    }
    // A second group without a title is refused like any other repeated title.
    EXPECT_FALSE(CreateGroup(*m_db, {"", "", 0, 0}));

    // Renaming: to its own title yes, to another group's title no.
    EXPECT_TRUE(UpdateGroup(*m_db, *news, {"News", "changed", 0, 3}));
    // "news" was created in the loop above, so this rename clashes with that other group.
    EXPECT_FALSE(UpdateGroup(*m_db, *news, {"news", "", 0, 0}));
    // The read-back shows the first update's description and filter, unchanged by the refused
    // rename.
    const std::optional<GroupFields> stored = ReadGroup(*m_db, *news);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->description, "changed");
    EXPECT_EQ(stored->newspaperFilter, 3);

    // Imported lists name groups by title: the reserved title and no title mean no group.
    EXPECT_EQ(FindOrCreateGroup(*m_db, "All feeds"), 0);
    // An empty title maps to no group, even though the loop stored a group with an empty title.
    EXPECT_EQ(FindOrCreateGroup(*m_db, ""), 0);
    // An existing title returns that group's id instead of creating a second row.
    EXPECT_EQ(FindOrCreateGroup(*m_db, "News"), *news);
    EXPECT_EQ(Integer("SELECT count(*) FROM groups WHERE group_title='All feeds'"), 0);
}

TEST_F(SubscriptionsTest, DeletingAGroupLeavesItsFeedsUnderAllFeeds) {
    const int group = *CreateGroup(*m_db, {"Tech", "", 0, 0});
    NewFeed feed;
    feed.groupId = group;
    feed.xmlUrl = "http://example.org/a.xml";
    const int feedId = *AddFeed(*m_db, feed);
    // This is the only group, so the first entry's count is the one feed just added.
    EXPECT_EQ(ListGroups(*m_db).front().feeds, 1);

    DeleteGroup(*m_db, group);
    EXPECT_FALSE(ReadGroup(*m_db, group));
    // The feed keeps the id of the deleted group and is not moved to 0.
    EXPECT_EQ(Integer("SELECT group_id FROM feeds WHERE feed_id=?", {feedId}), group);
    // Ids are not reused: a new group does not inherit the orphaned feeds.
    EXPECT_NE(*CreateGroup(*m_db, {"Tech", "", 0, 0}), group);
}

// These are the values a bare NewFeed with only an address is stored with.
TEST_F(SubscriptionsTest, ANewFeedGetsTheStartingValues) {
    NewFeed feed;
    feed.xmlUrl = "http://example.org/feed.xml";
    const int id = *AddFeed(*m_db, feed);
    const TSQLiteTable row = m_db->Query(
        "SELECT check_every, feed_newspaper_filter, play_sound, default_sound, default_proxy, "
        "items_filter, keep_all, keep_last_days, keep_last_messages, last_checked, www_login "
        "FROM feeds WHERE feed_id=?",
        {id});
    EXPECT_EQ(row.IntegerField(0), 900);
    EXPECT_EQ(row.IntegerField(1), 1);
    EXPECT_EQ(row.IntegerField(2), 1);
    EXPECT_EQ(row.IntegerField(3), 1);
    EXPECT_EQ(row.IntegerField(4), 1);
    EXPECT_EQ(row.IntegerField(5), 6);
    EXPECT_EQ(row.IntegerField(6), 1);
    EXPECT_EQ(row.IntegerField(7), 0);
    EXPECT_EQ(row.IntegerField(8), 0);
    // A never-checked feed starts with this fixed last-checked stamp.
    EXPECT_EQ(row.TextField(9), "2005-01-01 12:00:00");
    EXPECT_TRUE(row.IsNull(10));
    // Adding the same address twice is refused.
    EXPECT_FALSE(AddFeed(*m_db, feed)) << "the same address twice";
}

TEST_F(SubscriptionsTest, EditingRewritesEverySettingAndRefusesAnotherFeedsAddress) {
    NewFeed first;
    first.xmlUrl = "http://example.org/one.xml";
    const int one = *AddFeed(*m_db, first);
    NewFeed second;
    second.xmlUrl = "http://example.org/two.xml";
    const int two = *AddFeed(*m_db, second);

    FeedSettings changed = *ReadFeedSettings(*m_db, two);
    // Settings read back straight after AddFeed compare equal to the NewFeed that was written.
    EXPECT_EQ(changed, second) << "what was written reads back the same";
    changed.title = "Two";
    changed.checkEvery = 3600;
    changed.useDefaultProxy = false;
    changed.proxyServer = "proxy.example";
    changed.proxyPort = 8080;
    changed.defaultSound = false;
    changed.soundFile = "/tmp/new.wav";
    changed.retention = {false, 0, 5};
    changed.wwwLogin = "reader";
    ASSERT_TRUE(UpdateFeed(*m_db, two, changed));
    EXPECT_EQ(*ReadFeedSettings(*m_db, two), changed);
    // Turning off useDefaultProxy stores 0 in default_proxy.
    EXPECT_EQ(Integer("SELECT default_proxy FROM feeds WHERE feed_id=?", {two}), 0);

    changed.xmlUrl = first.xmlUrl;
    // This address belongs to the first feed, so the update is refused.
    EXPECT_FALSE(UpdateFeed(*m_db, two, changed));
    changed.xmlUrl = "http://example.org/ONE.xml"; // letter case makes another address
    EXPECT_TRUE(UpdateFeed(*m_db, two, changed));
    // Saving a feed with its own unchanged address is accepted.
    EXPECT_TRUE(UpdateFeed(*m_db, one, *ReadFeedSettings(*m_db, one)));
}

// Seconds map to an index only on an exact match; 1000 matches nothing and falls to index 0, which
// is 300 seconds. Indexes -1 and 15 both give 900 seconds.
TEST_F(SubscriptionsTest, CheckIntervalsMapByExactSeconds) {
    EXPECT_EQ(CheckIntervalIndex(900), 2);
    EXPECT_EQ(CheckIntervalIndex(2419200), 14);
    EXPECT_EQ(CheckIntervalIndex(1000), 0);
    EXPECT_EQ(CheckIntervalSeconds(CheckIntervalIndex(1000)), 300);
    EXPECT_EQ(CheckIntervalSeconds(-1), 900);
    EXPECT_EQ(CheckIntervalSeconds(15), 900);
}

// Bin and folder copies are keyed by feed_id, and they outlive the feed and its items.
TEST_F(SubscriptionsTest, DeletingAFeedRemovesItsItemsButNotTheirCopies) {
    NewFeed feed;
    feed.xmlUrl = "http://example.org/f.xml";
    const int id = *AddFeed(*m_db, feed);
    m_db->Execute("INSERT INTO items (feed_id, title, read) VALUES (?, 'kept in a bin', 0)", {id});
    const std::int64_t item = m_db->LastInsertId();
    m_db->Execute("INSERT INTO newsbinsitems (newsbin_id, item_id, feed_id, title) VALUES (1, ?, "
                  "?, 'kept in a bin')",
                  {item, id});
    m_db->Execute("INSERT INTO foldersitems (folder_id, item_id, feed_id, title) VALUES (1, ?, "
                  "?, 'kept in a folder')",
                  {item, id});

    DeleteFeed(*m_db, id);
    EXPECT_EQ(Integer("SELECT count(*) FROM feeds WHERE feed_id=?", {id}), 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=?", {id}), 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM newsbinsitems WHERE feed_id=?", {id}), 1);
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE feed_id=?", {id}), 1);
}

TEST_F(SubscriptionsTest, EnclosuresGoWithTheirItemAndStayWithABinCopy) {
    NewFeed feed;
    feed.xmlUrl = "http://example.org/podcast.xml";
    const int id = *AddFeed(*m_db, feed);
    const int bin = CreateNewsBin(*m_db, {QStringLiteral("Keep"), {}});
    const int otherBin = CreateNewsBin(*m_db, {QStringLiteral("Keep too"), {}});
    // A length of 5000000000 is beyond 32 bits, so an exact round trip shows the length is stored
    // at 64-bit width. The second entry is a thumbnail only.
    const std::vector<EnclosureFields> episode = {
        {.url = "https://cdn.example.org/1.mp3",
         .type = "audio/mpeg",
         .length = 5000000000,
         .durationSeconds = 3723},
        {.url = "https://cdn.example.org/1.jpg", .thumbnail = true}};
    std::vector<int> items;
    EXPECT_TRUE(FeedItemsWithEnclosures(*m_db, id).empty()); // before the table exists
    for (const char* title : {"with files", "without", "only a picture"}) {
        m_db->Execute("INSERT INTO items (feed_id, title, read) VALUES (?, ?, 0)", {id, title});
        items.push_back(static_cast<int>(m_db->LastInsertId()));
    }
    StoreItemEnclosures(*m_db, items[0], episode);
    EXPECT_EQ(ItemEnclosures(*m_db, items[0]), episode);
    EXPECT_TRUE(ItemEnclosures(*m_db, items[1]).empty());
    // An item whose only enclosure is a thumbnail is not listed by FeedItemsWithEnclosures, as the
    // next check shows.
    StoreItemEnclosures(*m_db, items[2], std::vector<EnclosureFields>{episode[1]});
    EXPECT_EQ(FeedItemsWithEnclosures(*m_db, id), std::unordered_set<int>{items[0]});
    // Any other feed id gives an empty set.
    EXPECT_TRUE(FeedItemsWithEnclosures(*m_db, id + 1).empty());

    // Copied in the order given, the item without files first: each copy gets its own.
    ASSERT_EQ(CopyToNewsBin(*m_db, bin, CopySource::Feed, std::vector<int>{items[1], items[0]}), 2);
    // A newsbinsitems row records the source item id, which is how each copy is found here.
    const int copy =
        Integer("SELECT newsbinitem_id FROM newsbinsitems WHERE item_id=?", {items[0]});
    const int bare =
        Integer("SELECT newsbinitem_id FROM newsbinsitems WHERE item_id=?", {items[1]});
    EXPECT_EQ(NewsBinCopyEnclosures(*m_db, copy), episode);
    EXPECT_TRUE(NewsBinCopyEnclosures(*m_db, bare).empty());
    // Copying from a bin takes newsbinitem ids, and the copy carries the enclosures of the bin
    // copy.
    ASSERT_EQ(CopyToNewsBin(*m_db, otherBin, CopySource::NewsBin, std::vector<int>{bare, copy}), 2);
    // `copy` was given last, so its copy has the highest id.
    const int copyOfCopy = Integer("SELECT max(newsbinitem_id) FROM newsbinsitems");
    EXPECT_EQ(NewsBinCopyEnclosures(*m_db, copyOfCopy), episode);

    DeleteFeed(*m_db, id);
    EXPECT_TRUE(ItemEnclosures(*m_db, items[0]).empty());
    // Deleting the feed removed the item's enclosures, but the bin copy's own rows remain.
    EXPECT_EQ(NewsBinCopyEnclosures(*m_db, copy), episode);
    DeleteNewsBin(*m_db, bin);
    EXPECT_TRUE(NewsBinCopyEnclosures(*m_db, copy).empty());
    // Both remaining rows belong to copyOfCopy in the other bin, one for each entry of the
    // episode.
    EXPECT_EQ(Integer("SELECT count(*) FROM enclosures"), 2); // the other bin's copy
}

// The name becomes one escaped path segment: "/", "?", "#", "%" and space are percent-encoded and
// non-ASCII goes as UTF-8 bytes. "." and "=" stay as they are. The title keeps the name as typed,
// letter case included.
TEST_F(SubscriptionsTest, NameShortcutsBuildOnePathSegment) {
    struct Case {
        SpecialService service;
        QString name;
        std::string address;
        QString title;
    };
    const Case cases[] = {
        {SpecialService::LiveJournal, "alice", "http://www.livejournal.com/users/alice/data/rss",
         "alice @ LiveJournal"},
        {SpecialService::YahooGroups, "birdwatch",
         "http://rss.groups.yahoo.com/group/birdwatch/rss", "birdwatch @ Yahoo! Groups"},
        {SpecialService::LiveJournal, "Alice", "http://www.livejournal.com/users/Alice/data/rss",
         "Alice @ LiveJournal"},
        // Characters that would end the segment, start a query or fragment, or escape.
        {SpecialService::LiveJournal, "a/../b?x=1#y%",
         "http://www.livejournal.com/users/a%2F..%2Fb%3Fx=1%23y%25/data/rss",
         "a/../b?x=1#y% @ LiveJournal"},
        {SpecialService::YahooGroups, "bird watch",
         "http://rss.groups.yahoo.com/group/bird%20watch/rss", "bird watch @ Yahoo! Groups"},
        {SpecialService::YahooGroups, "café", "http://rss.groups.yahoo.com/group/caf%C3%A9/rss",
         "café @ Yahoo! Groups"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SpecialFeedAddress(c.service, c.name), c.address);
        EXPECT_EQ(SpecialFeedTitle(c.service, c.name), c.title);
    }
}

TEST_F(SubscriptionsTest, ANameShortcutRowCarriesItsFixedValues) {
    const int group = *CreateGroup(*m_db, {"Journals", "", 0, 0});
    // These defaults are the fixed values for this service, placed into group `group`.
    const NewFeed feed = SpecialFeedDefaults(SpecialService::LiveJournal, "alice", group);
    const int id = *AddSpecialFeed(*m_db, feed);
    const TSQLiteTable row =
        m_db->Query("SELECT group_id, xml_url, title, check_every, feed_proxy_port, "
                    "default_proxy, items_filter, keep_all, feed_newspaper_filter FROM feeds "
                    "WHERE feed_id=?",
                    {id});
    EXPECT_EQ(row.IntegerField(0), group);
    EXPECT_EQ(row.TextField(1), "http://www.livejournal.com/users/alice/data/rss");
    EXPECT_EQ(row.TextField(2), "alice @ LiveJournal");
    // This row takes the shortcut's own fixed values, not AddFeed's defaults (900 seconds,
    // items_filter 6, keep_all 1).
    EXPECT_EQ(row.IntegerField(3), 300);
    EXPECT_EQ(row.IntegerField(4), 3128);
    EXPECT_EQ(row.IntegerField(5), 1);
    EXPECT_EQ(row.IntegerField(6), 0);
    EXPECT_TRUE(row.IsNull(7));
    EXPECT_EQ(row.IntegerField(8), 0);
    // The same name for the same service is refused. A name differing only in case is accepted,
    // and so is group 0.
    EXPECT_FALSE(AddSpecialFeed(*m_db, feed)) << "the same user twice";
    EXPECT_TRUE(
        AddSpecialFeed(*m_db, SpecialFeedDefaults(SpecialService::LiveJournal, "Alice", 0)));
}

} // namespace

namespace {

// A feed's information comes as 13 labelled rows plus its stored source; the numbers below pick
// rows by position.
TEST_F(SubscriptionsTest, FeedInformationOfANewAndOfAFetchedFeed) {
    NewFeed feed;
    feed.xmlUrl = "http://example.org/info.xml";
    const int id = *AddFeed(*m_db, feed);
    const FeedInformation fresh = *ReadFeedInformation(*m_db, id);
    ASSERT_EQ(fresh.rows.size(), 13u);
    EXPECT_EQ(fresh.rows[1].value, "http://example.org/info.xml");
    // A never-fetched feed shows "0" counts, the starting stamp in the locale's short format, and
    // "N/A" where nothing is known.
    EXPECT_EQ(fresh.rows[7].value, "0");
    EXPECT_EQ(fresh.rows[9].value, "0");
    EXPECT_EQ(fresh.rows[10].value,
              QLocale().toString(QDateTime(QDate(2005, 1, 1), QTime(12, 0)), QLocale::ShortFormat));
    EXPECT_EQ(fresh.rows[11].value, "N/A");
    EXPECT_EQ(fresh.rows[12].value, "N/A") << "no search index";
    EXPECT_EQ(fresh.source, "N/A");

    m_db->Execute("UPDATE feeds SET items_total=2, items_read=5, title='A &amp; B', "
                  "xml_source=? WHERE feed_id=?",
                  {"<rss><channel><title>A &amp; B</title></channel></rss>", id});
    const FeedInformation fetched = *ReadFeedInformation(*m_db, id);
    EXPECT_EQ(fetched.rows[0].value, "A &amp; B") << "shown as stored";
    // This row is items_total minus items_read with no lower bound, so 2 and 5 give "-3".
    EXPECT_EQ(fetched.rows[9].value, "-3");
    EXPECT_EQ(fetched.source, "<rss><channel><title>A &amp; B</title></channel></rss>");

    m_db->Execute("UPDATE feeds SET xml_source=? WHERE feed_id=?", {"<rss>\xff</rss>", id});
    // A source that is not valid UTF-8 is shown as "N/A". An unknown feed id gives no information
    // at all.
    EXPECT_EQ(ReadFeedInformation(*m_db, id)->source, "N/A") << "not valid UTF-8";
    EXPECT_FALSE(ReadFeedInformation(*m_db, 9999));

    // The search index (of all feeds) with its size, and while half built how far it came.
    m_db->Execute("INSERT INTO items (feed_id, title) VALUES (?, 'one'), (?, 'two')", {id, id});
    ASSERT_TRUE(CreateSearchIndex(*m_db));
    m_db->Execute("INSERT INTO items (feed_id, title) VALUES (?, 'three')", {id});
    // Row 12 covers the whole search index, not this feed alone. While the index is only created
    // and not yet built, the row ends with a progress count.
    EXPECT_TRUE(ReadFeedInformation(*m_db, id)->rows[12].value.endsWith(
        QStringLiteral(", 1 of 3 items indexed")));
    ASSERT_TRUE(BuildSearchIndex(*m_db));
    // Once BuildSearchIndex has run, row 12 is the index size formatted for the locale.
    EXPECT_EQ(ReadFeedInformation(*m_db, id)->rows[12].value,
              QLocale().formattedDataSize(SearchIndexBytes(*m_db)));
}

} // namespace
