// How the download worker shares its slots: hosts in turn, quiet transfers set aside, a ceiling
// on what is open. Each host is a server of its own on a loopback address.
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/local_http_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::string Rss(const std::string& title) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title><item><title>" +
           title + "</title><link>https://example.org/" + title + "</link></item></channel></rss>";
}

/// When requests reach each host and when their answers leave, in the order it happened.
struct Timeline {
    struct Event {
        Clock::time_point at;
        std::string host;
        int change; // +1 arrives, -1 answered
    };
    void Note(const std::string& host, int change) {
        const std::lock_guard lock(mutex);
        events.push_back({Clock::now(), host, change});
    }
    std::vector<Event> Events() {
        const std::lock_guard lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<Event> events;
};

struct Observer : RetrievalObserver {
    void FeedChecked(int feedId, int, bool) override { checked[feedId] = Clock::now(); }
    void DownloadFailed(int feedId, const QString& reason) override {
        failed[feedId] = {Clock::now(), reason};
    }
    std::map<int, Clock::time_point> checked;
    std::map<int, std::pair<Clock::time_point, QString>> failed;
};

class TransferSchedulingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("t.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds");
    }
    int Subscribe(const std::string& url) {
        NewFeed feed;
        feed.xmlUrl = url;
        feed.title = url;
        return *AddFeed(*m_db, feed);
    }
    void CheckAll(const RetrievalSettings& settings) {
        m_retrieval = std::make_unique<FeedRetrieval>(*m_db, m_observer, settings);
        m_retrieval->CheckAllFeeds();
        m_retrieval->SetSchedulingActive(false);
        m_retrieval->Start();
        m_retrieval->WaitUntilIdle();
        // Closes the connections curl keeps, which the servers would otherwise wait for.
        m_retrieval->Stop();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    Observer m_observer;
    std::unique_ptr<FeedRetrieval> m_retrieval;
};

// Three hosts, one slow and two fast, their feeds added host by host: the hosts take turns at
// the free slots from the start, and no slot stays idle while a host below its own limit has
// a feed waiting (beyond the moment it takes to start the next transfer).
TEST_F(TransferSchedulingTest, NoSlotIdlesWhileAFreeHostHasAFeedWaiting) {
    Timeline timeline;
    const struct {
        const char* name;
        const char* address;
        std::chrono::milliseconds answerAfter;
        int feeds;
    } hosts[] = {{"slow.test", "127.0.0.2", 1200ms, 4},
                 {"fast.test", "127.0.0.3", 400ms, 5},
                 {"quick.test", "127.0.0.4", 400ms, 5}};
    std::vector<std::unique_ptr<LocalHttpServer>> servers;
    RetrievalSettings settings;
    settings.parallelTransfers = 4;
    settings.transfersPerHost = 2;
    std::map<std::string, int> feedsOf;
    for (const auto& host : hosts) {
        auto server = std::make_unique<LocalHttpServer>(host.address);
        LocalHttpServer& bound = *server;
        const std::string name = host.name;
        const auto wait = host.answerAfter;
        server->Handle("/feed.xml", [&timeline, &bound, name, wait](const httplib::Request& request,
                                                                    httplib::Response& response) {
            timeline.Note(name, +1);
            bound.HoldFor(wait);
            timeline.Note(name, -1);
            response.set_content(Rss(name + request.get_param_value("n")), "application/rss+xml");
        });
        settings.resolve.push_back(server->ResolveEntry(name));
        for (int n = 0; n < host.feeds; ++n)
            Subscribe("http://" + name + ":" + std::to_string(server->Port()) +
                      "/feed.xml?n=" + std::to_string(n));
        feedsOf[name] = host.feeds;
        servers.push_back(std::move(server));
    }
    CheckAll(settings);
    ASSERT_EQ(m_observer.checked.size(), 14u);
    EXPECT_TRUE(m_observer.failed.empty());

    const std::vector<Timeline::Event> events = timeline.Events();
    // The first four to arrive: both slots of the slow host and one of each fast host.
    std::map<std::string, int> firstWave;
    for (std::size_t i = 0; i < 4 && i < events.size(); ++i)
        firstWave[events[i].host] += events[i].change;
    EXPECT_EQ(firstWave,
              (std::map<std::string, int>{{"fast.test", 1}, {"quick.test", 1}, {"slow.test", 2}}));

    // Replayed: between two events, a free slot and a host with room and a waiting feed.
    std::map<std::string, int> running;
    std::map<std::string, int> waiting = feedsOf;
    Clock::duration longestIdle{};
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        running[events[i].host] += events[i].change;
        if (events[i].change > 0)
            --waiting[events[i].host];
        int busy = 0;
        bool hostWithRoomWaits = false;
        for (const auto& [host, left] : waiting) {
            busy += running[host];
            hostWithRoomWaits = hostWithRoomWaits || (left > 0 && running[host] < 2);
        }
        if (busy < 4 && hostWithRoomWaits)
            longestIdle = std::max(longestIdle, events[i + 1].at - events[i].at);
    }
    // Starting the next transfer takes a few milliseconds (more on a busy machine); a scheduler
    // that let the slot wait for another transfer to end would leave it idle for 400 ms or more.
    EXPECT_LT(longestIdle, 250ms);
}

// Feeds whose servers accept and never answer go quiet after a moment and stop holding the
// slots: every other feed is fetched and stored while they still stall.
TEST_F(TransferSchedulingTest, OtherFeedsStartWhileStalledServersStayQuiet) {
    LocalHttpServer stalling("127.0.0.2");
    LocalHttpServer healthy("127.0.0.3");
    stalling.Handle("/stall.xml", [&stalling](const httplib::Request&, httplib::Response&) {
        stalling.HoldFor(30s);
    });
    healthy.Handle("/feed.xml", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(Rss("n" + request.get_param_value("n")), "application/rss+xml");
    });
    std::set<int> stalled;
    std::set<int> fine;
    for (int n = 0; n < 4; ++n)
        stalled.insert(Subscribe(stalling.Url("/stall.xml?n=" + std::to_string(n))));
    for (int n = 0; n < 6; ++n)
        fine.insert(Subscribe(healthy.Url("/feed.xml?n=" + std::to_string(n))));
    RetrievalSettings settings;
    settings.parallelTransfers = 2;
    settings.quietAfter = 300ms;
    settings.stallTimeout = 3s;
    CheckAll(settings);

    ASSERT_EQ(m_observer.checked.size(), fine.size());
    ASSERT_EQ(m_observer.failed.size(), stalled.size());
    Clock::time_point lastStored = Clock::time_point::min();
    for (const int id : fine)
        lastStored = std::max(lastStored, m_observer.checked.at(id));
    for (const int id : stalled) {
        const auto& [failedAt, reason] = m_observer.failed.at(id);
        EXPECT_EQ(reason, "Timeout: no data for 3 s");
        EXPECT_LT(lastStored, failedAt) << "feed " << id << " gave up before the others ran";
    }
}

// However many are quiet, no more than the ceiling's multiple of the limit are open at once; the
// rest wait for the stalled ones to give up.
TEST_F(TransferSchedulingTest, QuietTransfersAreBoundedByTheCeiling) {
    LocalHttpServer stalling("127.0.0.2");
    stalling.Handle("/stall.xml", [&stalling](const httplib::Request&, httplib::Response&) {
        stalling.HoldFor(30s);
    });
    constexpr int kStalled = 2 * RetrievalSettings::kCeilingFactor + 4;
    for (int n = 0; n < kStalled; ++n)
        Subscribe(stalling.Url("/stall.xml?n=" + std::to_string(n)));
    RetrievalSettings settings;
    settings.parallelTransfers = 2;
    settings.quietAfter = 100ms;
    settings.stallTimeout = 1500ms;
    CheckAll(settings);

    EXPECT_EQ(m_retrieval->PeakTransfers(),
              static_cast<std::size_t>(2 * RetrievalSettings::kCeilingFactor));
    EXPECT_EQ(m_observer.failed.size(), static_cast<std::size_t>(kStalled));
}

} // namespace
