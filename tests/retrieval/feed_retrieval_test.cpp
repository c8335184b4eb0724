// The three workers end to end: a local server, a real database, the queues and threads.
#include "core/language.h"
#include "retrieval/check_schedule.h"
#include "retrieval/feed_retrieval.h"
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/local_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::string Fixture(const char* name) {
    QFile file(QStringLiteral(NIMBREL_TEST_DATA_DIR "/feeds/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

std::string Rss(const std::vector<std::string>& titles) {
    std::string rss = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
                      "<title>Made up</title>";
    for (const std::string& title : titles)
        rss += "<item><title>" + title + "</title><description>About " + title +
               "</description><link>https://example.org/" + std::to_string(rss.size()) +
               "</link></item>";
    return rss + "</channel></rss>";
}

/// Answers every request after `hold`, counting how many run at once in all and per host name.
struct ConcurrencyProbe {
    void Enter(const std::string& host, const std::string& path) {
        const std::lock_guard lock(mutex);
        ++running;
        ++perHost[host];
        peak = std::max(peak, running);
        peakPerHost[host] = std::max(peakPerHost[host], perHost[host]);
        arrivals.push_back(path);
    }
    void Leave(const std::string& host) {
        const std::lock_guard lock(mutex);
        --running;
        --perHost[host];
    }
    std::vector<std::string> Arrivals() {
        const std::lock_guard lock(mutex);
        return arrivals;
    }
    std::mutex mutex;
    int running = 0;
    int peak = 0;
    std::map<std::string, int> perHost;
    std::map<std::string, int> peakPerHost;
    std::vector<std::string> arrivals;
};

/// The host name part of a Host header ("a.localhost:1234" → "a.localhost").
std::string HostName(const httplib::Request& request) {
    const std::string host = request.get_header_value("Host");
    return host.substr(0, host.find(':'));
}

void SendRss(httplib::Response& response, const std::vector<std::string>& titles) {
    response.set_content(Rss(titles), "application/rss+xml");
}

struct RecordingObserver : RetrievalObserver {
    void DownloadFailed(int feedId, const QString& reason) override { failed[feedId] = reason; }
    void FeedChecked(int feedId, int newItems, bool usable) override {
        checked[feedId] = usable ? newItems : -1;
    }
    void DownloadStatusChanged(const QString& text) override {
        if (!text.isEmpty())
            downloadStatuses << text;
    }
    void FeedAddressChanged(int feedId, const QString&, const QString& to) override {
        moves.emplace_back(feedId, to);
    }
    std::map<int, QString> failed;
    std::vector<std::pair<int, QString>> moves;
    std::map<int, int> checked; // new items, -1 for a document that is not a feed
    QStringList downloadStatuses;
};

class FeedRetrievalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("r.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds"); // only the feeds a test adds
        RetrievalSettings settings;
        settings.stallTimeout = 300ms;
        m_retrieval = std::make_unique<FeedRetrieval>(*m_db, m_observer, settings);
    }

    int Subscribe(const std::string& path) {
        NewFeed feed;
        feed.xmlUrl = m_server.Url(path);
        feed.title = path;
        return *AddFeed(*m_db, feed);
    }
    /// A feed on the test server under another host name (names under .localhost reach it).
    int SubscribeAt(const std::string& host, const std::string& path) {
        NewFeed feed;
        feed.xmlUrl = "http://" + host + ":" + std::to_string(m_server.Port()) + path;
        feed.title = host + path;
        return *AddFeed(*m_db, feed);
    }
    /// "/slow.xml" answers after 300 ms, each request counted by `probe` under its host name.
    void ServeSlowlyCounting(ConcurrencyProbe& probe) {
        m_server.Handle("/slow.xml",
                        [&](const httplib::Request& request, httplib::Response& response) {
                            const std::string host = HostName(request);
                            probe.Enter(host, host + request.get_param_value("n"));
                            m_server.HoldFor(300ms);
                            probe.Leave(host);
                            SendRss(response, {"Item " + host + request.get_param_value("n")});
                        });
    }
    void UseTransfers(int parallel, int perHost) {
        RetrievalSettings settings;
        settings.parallelTransfers = parallel;
        settings.transfersPerHost = perHost;
        m_retrieval = std::make_unique<FeedRetrieval>(*m_db, m_observer, settings);
    }
    void CheckAndWait(const std::vector<int>& feedIds) {
        for (const int feedId : feedIds)
            m_retrieval->CheckFeed(feedId);
        m_retrieval->SetSchedulingActive(false);
        m_retrieval->Start();
        m_retrieval->WaitUntilIdle();
    }
    int Count(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).IntegerField(0);
    }
    std::string Text(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).TextField(0);
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    std::unique_ptr<TSQLiteDatabase> m_db;
    RecordingObserver m_observer;
    std::unique_ptr<FeedRetrieval> m_retrieval;
};

// Every charset is stored as UTF-8; a second check adds nothing; the folder worker empties its
// queue; each feed's total equals its rows.
TEST_F(FeedRetrievalTest, FeedsInEveryCharsetAreStoredOnceAsUtf8) {
    const struct {
        const char* fixture;
        const char* title;
    } feeds[] = {
        {"rss_utf8.xml", "Café — UTF-8"},
        {"rss_iso8859_1.xml", "Café Latin-1"},
        {"rss_undeclared.xml", "Café sans déclaration"},
        {"rss_windows1251.xml", "Новости"},
        {"rss_koi8r.xml", "Привет"},
        {"rss_windows1252.xml", "Price €5 “quoted”"},
        {"atom10.xml", "Atom & Co"},
        {"rdf_dc_date.xml", " RDF feed "},
    };
    std::vector<int> ids;
    for (const auto& feed : feeds) {
        m_server.Serve(std::string("/") + feed.fixture, Fixture(feed.fixture),
                       "application/octet-stream");
        ids.push_back(Subscribe(std::string("/") + feed.fixture));
    }
    CheckAndWait(ids);

    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(feeds[i].fixture);
        EXPECT_EQ(Text("SELECT title FROM feeds WHERE feed_id=?", {ids[i]}), feeds[i].title);
        EXPECT_GT(m_observer.checked[ids[i]], 0);
        EXPECT_EQ(Count("SELECT items_total FROM feeds WHERE feed_id=?", {ids[i]}),
                  Count("SELECT count(*) FROM items WHERE feed_id=?", {ids[i]}));
        EXPECT_EQ(Text("SELECT xml_source FROM feeds WHERE feed_id=?", {ids[i]}),
                  Fixture(feeds[i].fixture)); // the document as received
    }
    EXPECT_EQ(Count("SELECT count(*) FROM foldersaddqueue"), 0);
    const int stored = Count("SELECT count(*) FROM items");

    m_observer.checked.clear();
    CheckAndWait(ids);
    EXPECT_EQ(Count("SELECT count(*) FROM items"), stored);
    for (const int id : ids)
        EXPECT_EQ(m_observer.checked[id], 0);
}

// The index is not paid for by the store: the items a check stored are indexed for searching
// once the workers have gone idle, on a connection of its own.
TEST_F(FeedRetrievalTest, StoredItemsAreIndexedForSearchingOnceTheWorkersAreIdle) {
    ASSERT_TRUE(CreateSearchIndex(*m_db));
    m_server.Serve("/rss.xml", Fixture("rss_utf8.xml"));
    CheckAndWait({Subscribe("/rss.xml")});
    const int highest = Count("SELECT max(item_id) FROM items");
    ASSERT_GT(highest, 0);
    QDeadlineTimer deadline(10000);
    while (ReadSearchIndexState(*m_db).indexedUpTo < highest && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    EXPECT_EQ(ReadSearchIndexState(*m_db).indexedUpTo, highest);
}

TEST_F(FeedRetrievalTest, AtomAndRdfItemsKeepTheirOwnDates) {
    m_server.Serve("/atom.xml", Fixture("atom10.xml"));
    m_server.Serve("/rdf.xml", Fixture("rdf_dc_date.xml"));
    const int atom = Subscribe("/atom.xml");
    const int rdf = Subscribe("/rdf.xml");
    CheckAndWait({atom, rdf});
    const std::string atomDate =
        Text("SELECT timestamp FROM items WHERE feed_id=? ORDER BY item_id", {atom});
    const std::string rdfDate =
        Text("SELECT timestamp FROM items WHERE feed_id=? ORDER BY item_id", {rdf});
    EXPECT_THAT(atomDate, ::testing::StartsWith("20"));
    EXPECT_THAT(rdfDate, ::testing::StartsWith("2005-01-05"));
    EXPECT_THAT(atomDate, ::testing::Not(::testing::StartsWith("2026-12")));
}

// A failed download stores nothing and leaves the feed due; the feeds after it still run.
TEST_F(FeedRetrievalTest, FailedDownloadsChangeNothingAndTheQueueMovesOn) {
    m_server.ServeStatus("/404.xml", 404);
    m_server.ServeStatus("/500.xml", 500);
    m_server.Redirect("/loop.xml", "/loop.xml", 302);
    m_server.Handle("/stall.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            1000, "application/rss+xml",
            [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("<rss>", 5);
                    return true;
                }
                m_server.HoldFor(10s);
                return false;
            });
    });
    m_server.Handle("/closed.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(1000, "application/rss+xml",
                                      [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset == 0) {
                                              sink.write("<rss>", 5);
                                              return true;
                                          }
                                          return false;
                                      });
    });
    m_server.Serve("/good.xml", Rss({"Fine"}));
    m_server.Redirect("/moved.xml", "/moved-again.xml", 301);
    m_server.Redirect("/moved-again.xml", "/good.xml", 302);

    std::vector<int> broken;
    for (const char* path : {"/404.xml", "/500.xml", "/loop.xml", "/stall.xml", "/closed.xml"})
        broken.push_back(Subscribe(path));
    const int good = Subscribe("/moved.xml");
    std::vector<int> all = broken;
    all.push_back(good);
    CheckAndWait(all);

    for (const int id : broken) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(m_observer.failed.contains(id));
        EXPECT_EQ(Text("SELECT last_checked FROM feeds WHERE feed_id=?", {id}),
                  "2005-01-01 12:00:00");
        EXPECT_TRUE(m_db->Query("SELECT xml_source FROM feeds WHERE feed_id=?", {id}).IsNull(0));
    }
    EXPECT_THAT(m_observer.failed[broken[0]].toStdString(), HasSubstr("404"));
    EXPECT_EQ(m_observer.checked[good], 1);
    EXPECT_EQ(Text("SELECT xml_source FROM feeds WHERE feed_id=?", {good}), Rss({"Fine"}));
}

// Not a feed: nothing stored, but the feed counts as checked.
TEST_F(FeedRetrievalTest, DocumentsThatAreNotFeedsStillSetLastChecked) {
    m_server.Serve("/broken.xml", Fixture("not_well_formed.xml"));
    m_server.Serve("/other.xml", Fixture("other_root.xml"));
    const int broken = Subscribe("/broken.xml");
    const int other = Subscribe("/other.xml");
    CheckAndWait({broken, other});
    for (const int id : {broken, other}) {
        EXPECT_EQ(m_observer.checked[id], -1);
        EXPECT_NE(Text("SELECT last_checked FROM feeds WHERE feed_id=?", {id}),
                  "2005-01-01 12:00:00");
    }
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 0);
}

TEST_F(FeedRetrievalTest, NewItemsAreFiledByTheRules) {
    m_db->Execute("INSERT INTO folders (title, items_total, items_read) VALUES ('Pies', 0, 0)");
    const int pies = static_cast<int>(m_db->LastInsertId());
    m_db->Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, regexp) VALUES "
                  "(?, 'apple pie', 1, 0)",
                  {pies});
    m_db->Execute("INSERT INTO folders (title, items_total, items_read) VALUES ('News', 0, 0)");
    const int news = static_cast<int>(m_db->LastInsertId());
    m_db->Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, regexp, "
                  "regexp_case_sensitive) VALUES (?, '^Breaking', 1, 1, 1)",
                  {news});
    m_server.Serve("/f.xml", Rss({"Apple and cherry PIE", "pie with apple", "breaking news"}));
    CheckAndWait({Subscribe("/f.xml")});

    const auto titlesIn = [this](int folder) {
        std::vector<std::string> titles;
        TSQLiteTable rows = m_db->Query(
            "SELECT title FROM foldersitems WHERE folder_id=? ORDER BY item_id", {folder});
        for (; !rows.AtEnd(); rows.Next())
            titles.push_back(rows.TextField(0));
        return titles;
    };
    EXPECT_THAT(titlesIn(pies), ElementsAre("Apple and cherry PIE"));
    EXPECT_THAT(titlesIn(news), ElementsAre("breaking news"));
    EXPECT_EQ(Count("SELECT items_total FROM folders WHERE folder_id=?", {pies}), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersaddqueue"), 0);
}

TEST_F(FeedRetrievalTest, QueueMembershipIsExclusive) {
    m_db->Execute(
        "INSERT INTO feeds (feed_id, group_id, title, check_every) VALUES (1, 1, 'b', 60), "
        "(2, 1, 'a', 60), (3, 1, 'c', 60)");
    EXPECT_TRUE(m_retrieval->EnqueueParse(3));
    EXPECT_FALSE(m_retrieval->EnqueueDownload(3)); // waiting to be parsed
    m_retrieval->CheckAllFeeds();
    m_retrieval->CheckAllFeeds();
    EXPECT_THAT(m_retrieval->DownloadQueue().Snapshot(), ElementsAre(1, 2));
    EXPECT_TRUE(m_retrieval->IsSchedulingActive());
}

TEST_F(FeedRetrievalTest, PauseLetsNoDownloadStartUntilResumed) {
    m_server.Serve("/f.xml", Rss({"One"}));
    const int feed = Subscribe("/f.xml");
    m_retrieval->PauseChecking();
    EXPECT_FALSE(m_retrieval->IsSchedulingActive());
    m_retrieval->CheckFeed(feed);
    m_retrieval->SetSchedulingActive(false);
    m_retrieval->Start();
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_THAT(m_server.Requests(), IsEmpty());
    EXPECT_THAT(m_retrieval->DownloadQueue().Snapshot(), ElementsAre(feed));

    m_retrieval->ResumeChecking();
    m_retrieval->SetSchedulingActive(false);
    m_retrieval->WaitUntilIdle();
    EXPECT_EQ(m_observer.checked[feed], 1);
}

TEST_F(FeedRetrievalTest, SkipAbandonsTheRunningDownloadAndMarksTheFeedChecked) {
    m_server.Handle("/slow.xml", [this](const httplib::Request&, httplib::Response& response) {
        m_server.HoldFor(10s);
        response.set_content(Rss({"Late"}), "application/rss+xml");
    });
    RetrievalSettings patient;
    patient.stallTimeout = 20s;
    m_retrieval = std::make_unique<FeedRetrieval>(*m_db, m_observer, patient);
    const int feed = Subscribe("/slow.xml");
    m_retrieval->CheckFeed(feed);
    m_retrieval->SetSchedulingActive(false);
    m_retrieval->Start();
    while (m_server.Requests().empty()) // the worker needs the main thread to get going
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const auto started = std::chrono::steady_clock::now();
    m_retrieval->SkipCurrent();
    m_retrieval->WaitUntilIdle();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(m_observer.failed.contains(feed));
    EXPECT_NE(Text("SELECT last_checked FROM feeds WHERE feed_id=?", {feed}),
              "2005-01-01 12:00:00");
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 0);
}

TEST_F(FeedRetrievalTest, StatusTextNamesQueueLengthTitleAndAddress) {
    m_server.Serve("/a.xml", Rss({"A"}));
    m_server.Serve("/b.xml", Rss({"B"}));
    m_server.Serve("/c.xml", Rss({"C"}));
    CheckAndWait({Subscribe("/a.xml"), Subscribe("/b.xml"), Subscribe("/c.xml")});
    ASSERT_FALSE(m_observer.downloadStatuses.isEmpty());
    const QString url = QString::fromStdString(m_server.Url("/a.xml"));
    EXPECT_EQ(m_observer.downloadStatuses.front(),
              translate("LNG_DownloadXMLThread_Downloading").arg("3", "/a.xml", url));
}

// The second check asks with the validators of the stored copy; a 304 counts as a check with
// nothing new: no document stored, nothing parsed, last_checked moved. A new address asks
// without them.
TEST_F(FeedRetrievalTest, UnchangedFeedsAnswer304AndAreNotParsedAgain) {
    m_server.Handle("/f.xml", [](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("If-None-Match") == "\"abc\"") {
            response.status = 304;
            return;
        }
        response.set_header("ETag", "\"abc\"");
        response.set_header("Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT");
        response.set_content(Rss({"One", "Two"}), "text/plain");
    });
    m_server.Serve("/other.xml", Rss({"One", "Two"}));
    const int feed = Subscribe("/f.xml");
    CheckAndWait({feed});
    ASSERT_EQ(m_observer.checked[feed], 2);

    m_db->Execute("UPDATE feeds SET xml_source='kept', last_checked='2005-01-01 12:00:00' WHERE "
                  "feed_id=?",
                  {feed});
    m_observer.checked.clear();
    CheckAndWait({feed});
    const auto requests = m_server.RequestsFor("/f.xml");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.find("If-None-Match")->second, "\"abc\"");
    EXPECT_EQ(requests[1].headers.find("If-Modified-Since")->second,
              "Sat, 12 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(m_observer.checked[feed], 0);
    EXPECT_EQ(Text("SELECT xml_source FROM feeds WHERE feed_id=?", {feed}), "kept");
    EXPECT_NE(Text("SELECT last_checked FROM feeds WHERE feed_id=?", {feed}),
              "2005-01-01 12:00:00");
    EXPECT_EQ(Count("SELECT count(*) FROM items WHERE feed_id=?", {feed}), 2);

    m_db->Execute("UPDATE feeds SET xml_url=? WHERE feed_id=?", {m_server.Url("/other.xml"), feed});
    CheckAndWait({feed});
    const auto moved = m_server.RequestsFor("/other.xml");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FALSE(moved[0].headers.count("If-None-Match"));
    EXPECT_FALSE(moved[0].headers.count("If-Modified-Since"));
}

// Three checks in a row meeting the same permanent redirect move the feed's address once; a
// temporary redirect, or a check between them that is not redirected, never does.
TEST_F(FeedRetrievalTest, OnlyThreePermanentRedirectsInARowMoveTheAddress) {
    m_server.Serve("/new.xml", Rss({"Moved"}));
    const struct {
        const char* path;
        std::vector<int> answers; // per check: a redirect status, or 200 for the document itself
        bool moves;
    } cases[] = {
        {"/p301.xml", {301, 301, 301, 301}, true},         {"/p308.xml", {308, 308, 308}, true},
        {"/t302.xml", {302, 302, 302, 302}, false},        {"/t307.xml", {307, 307, 307}, false},
        {"/broken.xml", {301, 301, 200, 301, 301}, false},
    };
    for (const auto& [path, answers, moves] : cases) {
        SCOPED_TRACE(path);
        m_observer.moves.clear();
        const int feed = Subscribe(path);
        const std::string address = m_server.Url(path);
        for (const int answer : answers) {
            if (answer == 200)
                m_server.Serve(path, Rss({"Moved"}));
            else
                m_server.Redirect(path, "/new.xml", answer);
            CheckAndWait({feed});
            EXPECT_TRUE(m_observer.checked.contains(feed));
            EXPECT_FALSE(m_observer.failed.contains(feed));
        }
        const std::string now = Text("SELECT xml_url FROM feeds WHERE feed_id=?", {feed});
        if (moves) {
            EXPECT_EQ(now, m_server.Url("/new.xml"));
            EXPECT_EQ(m_observer.moves.size(), 1u);
            // The next check asks the new address straight away.
            const std::size_t before = m_server.RequestsFor(path).size();
            CheckAndWait({feed});
            EXPECT_EQ(m_server.RequestsFor(path).size(), before);
            m_db->Execute("DELETE FROM feeds WHERE feed_id=?", {feed}); // frees the address
        } else {
            EXPECT_EQ(now, address);
            EXPECT_TRUE(m_observer.moves.empty());
        }
    }
}

// A server's Retry-After keeps every request away until then: the scheduler leaves the feed
// out, and a check asked for by hand fails at once with the reason, without a request.
TEST_F(FeedRetrievalTest, RetryAfterKeepsTheFeedFromBeingAskedBeforeThen) {
    m_server.Handle("/busy.xml", [](const httplib::Request&, httplib::Response& response) {
        response.status = 429;
        response.set_header("Retry-After", "3600");
    });
    m_server.Handle("/down.xml", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
        response.set_header("Retry-After", "Fri, 01 Jan 2100 00:00:00 GMT");
    });
    const int busy = Subscribe("/busy.xml");
    const int down = Subscribe("/down.xml");
    CheckAndWait({busy, down});
    EXPECT_EQ(m_observer.failed[busy], "HTTP 429");
    EXPECT_EQ(m_observer.failed[down], "HTTP 503");

    const std::vector<int> due = DueFeeds(*m_db, QDateTime::currentDateTime());
    EXPECT_THAT(due, ::testing::Not(::testing::Contains(busy)));
    EXPECT_THAT(due, ::testing::Not(::testing::Contains(down)));
    EXPECT_THAT(DueFeeds(*m_db, QDateTime::currentDateTime().addSecs(2 * 3600)),
                ::testing::Contains(busy));

    m_observer.failed.clear();
    CheckAndWait({busy, down});
    EXPECT_THAT(m_observer.failed[busy].toStdString(), HasSubstr("asked not to be asked again"));
    EXPECT_THAT(m_observer.failed[down].toStdString(), HasSubstr("asked not to be asked again"));
    EXPECT_EQ(m_server.RequestsFor("/busy.xml").size(), 1u);
    EXPECT_EQ(m_server.RequestsFor("/down.xml").size(), 1u);
    EXPECT_EQ(Text("SELECT last_checked FROM feeds WHERE feed_id=?", {busy}),
              "2005-01-01 12:00:00");
}

// Feeds of three host names on one slow server: never more than the overall limit at once,
// never more than two per host name; a feed whose host is busy waits while later feeds of
// other hosts start; every feed is asked once.
TEST_F(FeedRetrievalTest, TransfersRunSideBySideWithinTheOverallAndPerHostLimits) {
    ConcurrencyProbe probe;
    ServeSlowlyCounting(probe);
    UseTransfers(4, 2);
    // a a a a b c c : the third "a" waits for a slot of its host, "b" and "c" do not wait for it.
    std::vector<int> ids;
    int n = 0;
    for (const char* host : {"a.localhost", "a.localhost", "a.localhost", "a.localhost",
                             "b.localhost", "c.localhost", "c.localhost"})
        ids.push_back(SubscribeAt(host, "/slow.xml?n=" + std::to_string(n++)));
    CheckAndWait(ids);

    for (const int id : ids)
        EXPECT_EQ(m_observer.checked[id], 1) << id;
    EXPECT_EQ(m_server.RequestsFor("/slow.xml").size(), ids.size());
    EXPECT_EQ(probe.peak, 4);
    for (const auto& [host, peak] : probe.peakPerHost)
        EXPECT_LE(peak, 2) << host;
    EXPECT_EQ(probe.peakPerHost["a.localhost"], 2);
    const std::vector<std::string> arrivals = probe.Arrivals();
    ASSERT_EQ(arrivals.size(), ids.size());
    // The first four to start: both free "a" slots, then "b" and the first "c", in queue order.
    EXPECT_THAT(std::vector(arrivals.begin(), arrivals.begin() + 4),
                ::testing::UnorderedElementsAre("a.localhost0", "a.localhost1", "b.localhost4",
                                                "c.localhost5"));
    EXPECT_EQ(m_retrieval->PeakTransfers(), 4u);
    EXPECT_TRUE(std::any_of(m_observer.downloadStatuses.begin(), m_observer.downloadStatuses.end(),
                            [](const QString& text) {
                                return text.startsWith(QStringLiteral("Downloading 4 feeds"));
                            }));
}

// A server on this machine is owed no per-host manners: its feeds fill every transfer slot.
TEST_F(FeedRetrievalTest, FeedsOnThisMachineAreNotHeldToThePerHostLimit) {
    ConcurrencyProbe probe;
    ServeSlowlyCounting(probe);
    UseTransfers(4, 2);
    std::vector<int> ids;
    for (int n = 0; n < 6; ++n)
        ids.push_back(SubscribeAt("127.0.0.1", "/slow.xml?n=" + std::to_string(n)));
    CheckAndWait(ids);

    for (const int id : ids)
        EXPECT_EQ(m_observer.checked[id], 1) << id;
    EXPECT_EQ(probe.peak, 4);
    EXPECT_EQ(probe.peakPerHost["127.0.0.1"], 4);
}

// Skip aborts every running transfer and marks each of those feeds checked; a queued feed that
// had not started is left to run.
TEST_F(FeedRetrievalTest, SkipAbortsEveryRunningTransferAndLeavesTheQueuedOnes) {
    m_server.Handle("/slow.xml", [this](const httplib::Request&, httplib::Response& response) {
        m_server.HoldFor(10s);
        SendRss(response, {"Late"});
    });
    m_server.Serve("/fast.xml", Rss({"Fast"}));
    RetrievalSettings settings;
    settings.parallelTransfers = 3;
    settings.transfersPerHost = 3;
    settings.stallTimeout = 20s;
    m_retrieval = std::make_unique<FeedRetrieval>(*m_db, m_observer, settings);
    const std::vector<int> slow = {SubscribeAt("127.0.0.1", "/slow.xml?n=1"),
                                   SubscribeAt("127.0.0.1", "/slow.xml?n=2"),
                                   SubscribeAt("127.0.0.1", "/slow.xml?n=3")};
    const int fast = Subscribe("/fast.xml");
    for (const int id : slow)
        m_retrieval->CheckFeed(id);
    m_retrieval->CheckFeed(fast);
    m_retrieval->SetSchedulingActive(false);
    m_retrieval->Start();
    while (m_server.RequestsFor("/slow.xml").size() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const auto started = std::chrono::steady_clock::now();
    m_retrieval->SkipCurrent();
    m_retrieval->WaitUntilIdle();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    for (const int id : slow) {
        SCOPED_TRACE(id);
        EXPECT_EQ(m_observer.failed[id], "Aborted");
        EXPECT_NE(Text("SELECT last_checked FROM feeds WHERE feed_id=?", {id}),
                  "2005-01-01 12:00:00");
    }
    EXPECT_EQ(m_observer.checked[fast], 1);
    EXPECT_EQ(Count("SELECT count(*) FROM items"), 1);
}

// Pause lets the running transfers end and their documents be stored, and starts no other
// until resumed.
TEST_F(FeedRetrievalTest, PauseLetsRunningTransfersFinishAndStartsNoOther) {
    m_server.Handle("/slow.xml",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        m_server.HoldFor(400ms);
                        SendRss(response, {"Item " + request.get_param_value("n")});
                    });
    RetrievalSettings settings;
    settings.parallelTransfers = 2;
    settings.transfersPerHost = 2;
    m_retrieval = std::make_unique<FeedRetrieval>(*m_db, m_observer, settings);
    std::vector<int> ids;
    for (int n = 0; n < 4; ++n)
        ids.push_back(SubscribeAt("127.0.0.1", "/slow.xml?n=" + std::to_string(n)));
    for (const int id : ids)
        m_retrieval->CheckFeed(id);
    m_retrieval->SetSchedulingActive(false);
    m_retrieval->Start();
    while (m_server.RequestsFor("/slow.xml").size() < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    m_retrieval->PauseChecking();

    const auto until = std::chrono::steady_clock::now() + 1200ms;
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(m_server.RequestsFor("/slow.xml").size(), 2u);
    EXPECT_EQ(m_observer.checked[ids[0]], 1);
    EXPECT_EQ(m_observer.checked[ids[1]], 1);
    EXPECT_THAT(m_retrieval->DownloadQueue().Snapshot(), ElementsAre(ids[2], ids[3]));

    m_retrieval->ResumeChecking();
    m_retrieval->SetSchedulingActive(false);
    m_retrieval->WaitUntilIdle();
    EXPECT_EQ(m_server.RequestsFor("/slow.xml").size(), 4u);
    EXPECT_EQ(m_observer.checked[ids[3]], 1);
}

// A feed whose document has arrived is parsed and its items filed into folders while another
// transfer is still running, not after it.
TEST_F(FeedRetrievalTest, ItemsAreStoredAndFiledWhileOtherTransfersRun) {
    m_db->Execute("INSERT INTO folders (title, items_total, items_read) VALUES ('Early', 0, 0)");
    const int folder = static_cast<int>(m_db->LastInsertId());
    m_db->Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, regexp) VALUES "
                  "(?, 'early', 1, 0)",
                  {folder});
    m_server.Handle("/slow.xml", [this](const httplib::Request&, httplib::Response& response) {
        m_server.HoldFor(10s);
        SendRss(response, {"Late"});
    });
    m_server.Serve("/fast.xml", Rss({"Early bird"}));
    RetrievalSettings settings;
    settings.stallTimeout = 20s;
    m_retrieval = std::make_unique<FeedRetrieval>(*m_db, m_observer, settings);
    const int slow = Subscribe("/slow.xml");
    const int fast = Subscribe("/fast.xml");
    m_retrieval->CheckFeed(slow);
    m_retrieval->CheckFeed(fast);
    m_retrieval->SetSchedulingActive(false);
    m_retrieval->Start();

    const auto until = std::chrono::steady_clock::now() + 5s;
    while (Count("SELECT count(*) FROM foldersitems WHERE folder_id=?", {folder}) == 0 &&
           std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(m_observer.checked[fast], 1);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersitems WHERE folder_id=?", {folder}), 1);
    EXPECT_THAT(m_retrieval->DownloadQueue().Snapshot(), ElementsAre(slow)); // still running

    m_retrieval->SkipCurrent();
    m_retrieval->WaitUntilIdle();
}

} // namespace
