// Feed icons: where they are looked for, what is accepted, when they are fetched again.
#include "retrieval/feed_icons.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/local_http_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'p');
const std::string kIco = std::string("\0\0\1\0\1\0", 6) + std::string(64, 'i');
constexpr std::int64_t kNow = 1'800'000'000;

class FeedIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("i.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds");
    }
    int AddFeed(const std::string& link) {
        m_db->Execute("INSERT INTO feeds (group_id, xml_url, link, title) VALUES (0, ?, ?, 'f')",
                      {m_server.Url("/feed.xml"), link});
        return static_cast<int>(m_db->LastInsertId());
    }
    /// One try as the worker makes it: planned, fetched, stored.
    IconFetchOutcome Try(int feedId, std::int64_t now = kNow) {
        const std::optional<IconFetchPlan> plan = PlanIconFetch(*m_db, feedId, now);
        if (!plan)
            return {};
        const std::atomic<bool> abort{false};
        IconFetchOutcome outcome = FetchFeedIcon(*plan, abort);
        StoreIconOutcome(*m_db, feedId, outcome, now);
        return outcome;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    LocalHttpServer m_server;
};

} // namespace

TEST(FeedIconFormat, OnlyPicturesQtReadsWithoutScripts) {
    const struct {
        std::string bytes;
        IconFormat format;
    } cases[] = {
        {kPng, IconFormat::Png},
        {kIco, IconFormat::Ico},
        {"GIF89a....", IconFormat::Gif},
        {"\xFF\xD8\xFF\xE0....", IconFormat::Jpeg},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), IconFormat::Webp},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>",
         IconFormat::None},
        {"<!DOCTYPE html><html>", IconFormat::None},
        {"", IconFormat::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SniffIconFormat(c.bytes), c.format) << c.bytes;
}

TEST_F(FeedIconsTest, TheDeclaredIconThenThePagesThenTheSitesOwn) {
    m_server.Serve("/declared.png", kPng, "image/png");
    m_server.Serve("/home", R"(<html><head><link rel="stylesheet" href="/s.css">
        <link rel="Shortcut Icon" href="/from-page.ico"></head></html>)",
                   "text/html");
    m_server.Serve("/from-page.ico", kIco, "image/x-icon");
    m_server.Serve("/favicon.ico", kIco, "image/x-icon");

    const int declared = AddFeed(m_server.Url("/home"));
    RememberDeclaredIcon(*m_db, declared, m_server.Url("/declared.png"));
    EXPECT_EQ(Try(declared).url, m_server.Url("/declared.png"));
    const int named = AddFeed(m_server.Url("/home"));
    EXPECT_EQ(Try(named).url, m_server.Url("/from-page.ico"));
    const int bare = AddFeed(m_server.Url("/nowhere"));
    EXPECT_EQ(Try(bare).url, m_server.Url("/favicon.ico"));

    const auto images = StoredIconImages(*m_db);
    ASSERT_EQ(images.size(), 3U);
    EXPECT_EQ(images[0], (std::pair<int, std::string>{declared, kPng}));
}

TEST_F(FeedIconsTest, WhatIsNoPictureIsNoIcon) {
    m_server.Serve("/script.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><script/></svg>)",
                   "image/svg+xml");
    m_server.Serve("/huge.png", kPng + std::string(kMaxIconBytes, 'x'), "image/png");
    m_server.Serve("/favicon.ico", "<html>Not found</html>", "text/html");
    const int feed = AddFeed(m_server.Url("/home"));
    for (const char* declared : {"/script.svg", "/huge.png"}) {
        SCOPED_TRACE(declared);
        RememberDeclaredIcon(*m_db, feed, m_server.Url(declared));
        EXPECT_FALSE(Try(feed).found);
    }
    EXPECT_TRUE(StoredIconImages(*m_db).empty());
}

TEST_F(FeedIconsTest, FetchedOnceThenWeeklyAndConditionallyAndGoneWithTheFeed) {
    int requests = 0;
    m_server.Handle("/favicon.ico",
                    [&requests](const httplib::Request& request, httplib::Response& response) {
                        ++requests;
                        if (request.get_header_value("If-None-Match") == "\"v1\"") {
                            response.status = 304;
                            return;
                        }
                        response.set_header("ETag", "\"v1\"");
                        response.set_content(kIco, "image/x-icon");
                    });
    const int feed = AddFeed(m_server.Url("/home"));
    EXPECT_TRUE(Try(feed).found);
    // Within the week nothing is asked; after it, the server says the copy is current.
    EXPECT_FALSE(PlanIconFetch(*m_db, feed, kNow + kIconRefreshSeconds - 1));
    EXPECT_TRUE(Try(feed, kNow + kIconRefreshSeconds).notModified);
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(ReadFeedIcon(*m_db, feed)->image, kIco);
    // A feed that names another icon is due again at once.
    RememberDeclaredIcon(*m_db, feed, m_server.Url("/other.png"));
    EXPECT_TRUE(PlanIconFetch(*m_db, feed, kNow + kIconRefreshSeconds + 1));

    m_db->Execute("DELETE FROM feeds WHERE feed_id=?", {feed});
    EXPECT_FALSE(ReadFeedIcon(*m_db, feed));
}
