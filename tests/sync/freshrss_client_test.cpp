/*
 * Drives the reader client through a whole session against a real server instance, using feeds
 * served locally, and skips when no instance can be started. The test subscribes to two feeds,
 * renames and labels them, and pages through items. It then marks items read and starred, marks
 * one feed read up to a point in time, and unsubscribes. After each step it checks what the server
 * reports, so the recorded answers used by the other tests stay tied to real behaviour.
 */
#include "support/freshrss_instance.h"
#include "support/local_http_server.h"
#include "sync/greader_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Builds an RSS channel with items numbered 1 up to items, in that order. Each guid is the title
// plus the number, so serving the feed again with more items keeps the earlier guids and only adds
// new ones.
std::string Rss(const LocalHttpServer& feeds, const std::string& title, int items) {
    std::string rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + title +
                      "</title><link>" + feeds.Url("/") + "</link><description>d</description>";
    for (int i = 1; i <= items; ++i)
        rss += "<item><title>" + title + " item " + std::to_string(i) + "</title><link>" +
               feeds.Url("/" + title + "/" + std::to_string(i)) + "</link><guid>" + title +
               std::to_string(i) + "</guid><description>Text " + std::to_string(i) +
               "</description></item>";
    return rss + "</channel></rss>";
}

} // namespace

// The client against a real server: what the recorded answers stand for still holds.
TEST(FreshRssClient, SubscribesEditsReadsAndMarksOnARealServer) {
    std::string why;
    // When no instance is available, Start fills why and the test is skipped rather than failed.
    const auto server = FreshRssInstance::Start(why);
    if (!server)
        GTEST_SKIP() << why;
    LocalHttpServer feeds;
    feeds.Serve("/one.xml", Rss(feeds, "One", 3), "application/rss+xml");
    feeds.Serve("/two.xml", Rss(feeds, "Two", 2), "application/rss+xml");

    GreaderClient client({ApiRootCandidates(server->BaseUrl()).front(), server->User()});
    ASSERT_FALSE(client.Login(server->ApiPassword()).Failed());
    std::string one;
    std::string two;
    ASSERT_FALSE(client.QuickAdd(feeds.Url("/one.xml"), one).Failed());
    ASSERT_FALSE(client.QuickAdd(feeds.Url("/two.xml"), two).Failed());
    std::string none;
    // The local server answers this path with 404, and the client must report that as Refused, not
    // as a transport failure.
    EXPECT_EQ(client.QuickAdd(feeds.Url("/missing.xml"), none).kind, SyncErrorKind::Refused);
    ASSERT_FALSE(client.EditSubscription({one, "First", "News", ""}).Failed());
    ASSERT_FALSE(client.EditSubscription({two, "", "Tech", ""}).Failed());

    std::vector<RemoteSubscription> subscriptions;
    ASSERT_FALSE(client.Subscriptions(subscriptions).Failed());
    ASSERT_EQ(subscriptions.size(), 2u);
    const auto first = std::find_if(subscriptions.begin(), subscriptions.end(),
                                    [&](const RemoteSubscription& s) { return s.streamId == one; });
    ASSERT_NE(first, subscriptions.end());
    EXPECT_EQ(first->title, "First");
    EXPECT_EQ(first->feedUrl, feeds.Url("/one.xml"));
    EXPECT_THAT(first->labels, ElementsAre("News"));
    std::vector<RemoteLabel> labels;
    ASSERT_FALSE(client.Labels(labels).Failed());
    // The two edits created two labels, News and Tech.
    EXPECT_EQ(labels.size(), 2u);

    StreamQuery query;
    query.streamId = one;
    query.count = 2;
    std::vector<RemoteItem> items;
    // Pages hold two items each, so three items take two pages. The cap of five pages ends the
    // loop if the continuation never runs out.
    for (int page = 0; page < 5; ++page) {
        StreamPage<RemoteItem> answer;
        ASSERT_FALSE(client.StreamContents(query, answer).Failed());
        items.insert(items.end(), answer.entries.begin(), answer.entries.end());
        if (answer.entries.empty() || answer.continuation.empty())
            break;
        query.continuation = answer.continuation;
    }
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].streamId, one);
    EXPECT_THAT(items[0].title, HasSubstr("One item"));

    // Marks sent in one batch; the unread ids then leave them out.
    std::vector<std::int64_t> unknown;
    ASSERT_FALSE(
        client.EditTag(std::vector<std::int64_t>{items[0].id, items[1].id}, kReadTag, {}, &unknown)
            .Failed());
    ASSERT_FALSE(client.EditTag(std::vector<std::int64_t>{items[2].id}, kStarredTag, {}).Failed());
    StreamQuery unread;
    unread.streamId = kReadingListStream;
    unread.excludeTag = kReadTag;
    StreamPage<std::int64_t> ids;
    ASSERT_FALSE(client.StreamItemIds(unread, ids).Failed());
    // Two items of One were marked read, which leaves one item of One and both items of Two
    // unread. The starred item is among them.
    EXPECT_EQ(ids.entries.size(), 3u); // one of One, two of Two
    EXPECT_TRUE(std::find(ids.entries.begin(), ids.entries.end(), items[2].id) !=
                ids.entries.end());
    StreamQuery starred;
    starred.streamId = kStarredStream;
    ASSERT_FALSE(client.StreamItemIds(starred, ids).Failed());
    EXPECT_THAT(ids.entries, ElementsAre(items[2].id));

    // Everything of Two up to what we saw is read; an item fetched after stays unread.
    StreamQuery ofTwo;
    ofTwo.streamId = two;
    StreamPage<RemoteItem> twoItems;
    ASSERT_FALSE(client.StreamContents(ofTwo, twoItems).Failed());
    ASSERT_EQ(twoItems.entries.size(), 2u);
    // The crawl time of the front entry of Two stands for what the client has seen.
    const std::int64_t seen = twoItems.entries.front().crawlTimeMsec;
    // Two now has a third item. Refresh makes the server fetch it, so its crawl time comes after
    // seen.
    feeds.Serve("/two.xml", Rss(feeds, "Two", 3), "application/rss+xml");
    server->Refresh();
    // Only items crawled up to seen become read, so the new item stays unread. The single
    // remaining id is the front entry, Two item 3.
    ASSERT_FALSE(client.MarkAllAsRead(two, OlderThanOf(seen)).Failed());
    unread.streamId = two;
    ASSERT_FALSE(client.StreamItemIds(unread, ids).Failed());
    ASSERT_EQ(ids.entries.size(), 1u);
    ASSERT_FALSE(client.StreamContents(ofTwo, twoItems).Failed());
    EXPECT_EQ(twoItems.entries.front().id, ids.entries.front());
    EXPECT_EQ(twoItems.entries.front().title, "Two item 3");

    ASSERT_FALSE(client.Unsubscribe(two).Failed());
    ASSERT_FALSE(client.Subscriptions(subscriptions).Failed());
    EXPECT_EQ(subscriptions.size(), 1u);
    // Traffic counts every request the client made during the session.
    EXPECT_GT(client.Traffic().requests, 15);
}
