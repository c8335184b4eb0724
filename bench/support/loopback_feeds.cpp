#include "support/loopback_feeds.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far more than any client here runs at once, so the servers are never what makes one wait.
constexpr std::size_t kServerThreads = 512;
constexpr int kListenBacklog = 1024;
const char* const kLastModified = "Wed, 05 Jan 2005 08:04:09 GMT";

// Every host's server hands its connections to the one pool the feeds own.
class SharedQueue final : public httplib::TaskQueue {
public:
    explicit SharedQueue(httplib::ThreadPool& pool) : m_pool(pool) {}
    void enqueue(std::function<void()> task) override { m_pool.enqueue(std::move(task)); }
    // The pool outlives every server and is shut down once, after all of them have stopped.
    void shutdown() override {}

private:
    httplib::ThreadPool& m_pool;
};

std::string ETag(int feed) {
    return "\"feed-" + std::to_string(feed) + "-v1\"";
}

// By the rules for If-None-Match first, If-Modified-Since only without it.
bool Unchanged(const httplib::Request& request, const std::string& etag) {
    if (request.has_header("If-None-Match")) {
        const QStringList tags =
            QString::fromStdString(request.get_header_value("If-None-Match")).split(',');
        return std::any_of(tags.begin(), tags.end(), [&etag](const QString& tag) {
            QString candidate = tag.trimmed();
            if (candidate.startsWith(QStringLiteral("W/")))
                candidate.remove(0, 2);
            return candidate == QStringLiteral("*") || candidate.toStdString() == etag;
        });
    }
    if (request.has_header("If-Modified-Since")) {
        const QDateTime since = QDateTime::fromString(
            QString::fromStdString(request.get_header_value("If-Modified-Since")), Qt::RFC2822Date);
        return since.isValid() &&
               since >= QDateTime::fromString(QString::fromLatin1(kLastModified), Qt::RFC2822Date);
    }
    return false;
}

} // namespace

std::string BenchFeedDocument(int items, int seed) {
    std::string rss = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
                      "<title>Bench feed " +
                      std::to_string(seed) +
                      "</title>"
                      "<link>https://example.org/</link><description>Bench</description>\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(seed) + "-" + std::to_string(i);
        rss += "<item><title>Headline number " + n + "</title><link>https://example.org/" + n +
               "</link><description>A description of a few sentences for item " + n +
               ", long enough to look like a real summary with &lt;b&gt;markup&lt;/b&gt; in "
               "it.</description><author>Reporter</author><category>World</category>"
               "<pubDate>Wed, 05 Jan 2005 08:04:09 GMT</pubDate></item>\n";
    }
    return rss + "</channel></rss>\n";
}

LoopbackFeeds::LoopbackFeeds(LoopbackFeedsOptions options)
    : m_options(std::move(options)), m_pool(std::make_unique<httplib::ThreadPool>(kServerThreads)) {
    m_options.hosts = std::max(1, m_options.hosts);
    for (int i = 0; i < m_options.feeds; ++i)
        m_documents.push_back(BenchFeedDocument(m_options.itemsPerFeed, i + 1));
    for (int host = 0; host < m_options.hosts && m_listening; ++host) {
        auto server = std::make_unique<httplib::Server>();
        // As a real server answers: no small write held back for the client's acknowledgement.
        server->set_tcp_nodelay(true);
        auto listening = std::make_shared<int>(-1);
        server->set_socket_options([listening](socket_t socket) {
            httplib::default_socket_options(socket);
            *listening = socket;
        });
        // httplib owns and deletes the queue it is given.
        server->new_task_queue = [this] {
            return new SharedQueue(*m_pool);
        };
        server->Get(R"(/feed/(\d{1,7})\.xml)",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        Serve(request, response);
                    });
        if (host == 0) {
            m_port = server->bind_to_any_port(Address(host));
            m_listening = m_port > 0;
        } else {
            m_listening = server->bind_to_port(Address(host), m_port);
        }
        if (!m_listening) {
            std::fprintf(stderr, "cannot listen on %s:%d\n", Address(host).c_str(), m_port);
            break;
        }
        // The library listens with a backlog of 5: a client opening dozens of connections at
        // once would see most of them wait a second for their handshake to be retried, which no
        // real feed server makes it do. Listening again only lengthens the queue.
        ::listen(*listening, kListenBacklog);
        httplib::Server& bound = *server;
        m_servers.push_back(std::move(server));
        m_listeners.emplace_back([&bound] { bound.listen_after_bind(); });
    }
    // stop() does nothing to a server that is not running yet.
    for (const auto& server : m_servers) {
        while (!server->is_running())
            std::this_thread::sleep_for(milliseconds(1));
    }
}

LoopbackFeeds::~LoopbackFeeds() {
    m_stopping = true;
    for (const auto& server : m_servers)
        server->stop();
    for (std::thread& listener : m_listeners)
        listener.join();
    m_pool->shutdown();
}

bool LoopbackFeeds::Stalls(int feed) const {
    return m_options.stallEvery > 0 && feed % m_options.stallEvery == 0;
}

std::string LoopbackFeeds::Address(int host) {
    return "127.77." + std::to_string(host / 250) + "." + std::to_string(host % 250 + 1);
}

std::string LoopbackFeeds::Name(int host) const {
    return m_options.hosts == 1 ? "feeds.test" : "feeds" + std::to_string(host) + ".test";
}

std::string LoopbackFeeds::Url(int feed) const {
    if (!m_options.named)
        return AddressUrl(feed);
    return "http://" + Name(feed % m_options.hosts) + ":" + std::to_string(m_port) + "/feed/" +
           std::to_string(feed) + ".xml";
}

std::string LoopbackFeeds::AddressUrl(int feed) const {
    return "http://" + Address(feed % m_options.hosts) + ":" + std::to_string(m_port) + "/feed/" +
           std::to_string(feed) + ".xml";
}

std::vector<std::string> LoopbackFeeds::ResolveEntries() const {
    std::vector<std::string> entries;
    if (!m_options.named)
        return entries;
    for (int host = 0; host < m_options.hosts; ++host)
        entries.push_back(Name(host) + ":" + std::to_string(m_port) + ":" + Address(host));
    return entries;
}

LoopbackCounts LoopbackFeeds::TakeCounts() {
    LoopbackCounts counts;
    counts.requests = m_requests.exchange(0);
    counts.conditional = m_conditional.exchange(0);
    counts.notModified = m_notModified.exchange(0);
    counts.stalled = m_stalled.exchange(0);
    counts.peakInFlight = m_peak.exchange(m_inFlight.load());
    return counts;
}

void LoopbackFeeds::Hold(milliseconds wait) const {
    const auto until = Clock::now() + wait;
    while (!m_stopping && Clock::now() < until)
        std::this_thread::sleep_for(
            std::min<Clock::duration>(milliseconds(20), until - Clock::now()));
}

// Silent for the stall time. The client cannot give up sooner than its limit after sending, so
// the request stops counting as served a little before that (a quarter of a second: on a busy
// machine the request can reach us that much later): the peak then counts the stalls the client
// is really waiting for.
void LoopbackFeeds::Stall(std::atomic<bool>& counted) {
    Hold(m_options.stallFor - milliseconds(250));
    if (counted.exchange(false))
        --m_inFlight;
    Hold(milliseconds(250));
}

void LoopbackFeeds::Enter() {
    const int now = ++m_inFlight;
    int peak = m_peak.load();
    while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
    }
}

void LoopbackFeeds::Serve(const httplib::Request& request, httplib::Response& response) {
    ++m_requests;
    Enter();
    bool leftInFlight = false;
    struct Leave {
        LoopbackFeeds& feeds;
        bool& left;
        ~Leave() {
            if (!left)
                --feeds.m_inFlight;
        }
    } leave{*this, leftInFlight};
    const int feed = std::stoi(request.matches[1].str());
    if (feed >= m_options.feeds) {
        response.status = 404;
        return;
    }
    if (request.has_header("If-None-Match") || request.has_header("If-Modified-Since"))
        ++m_conditional;
    if (Stalls(feed)) {
        ++m_stalled;
        leftInFlight = true;
        if ((feed / m_options.stallEvery) % 2 == 0) {
            // Headers, then silence: the provider runs after this handler has returned, or
            // never when the headers could not be sent.
            auto counted = std::make_shared<std::atomic<bool>>(true);
            response.set_chunked_content_provider(
                "application/rss+xml",
                [this, counted](std::size_t, httplib::DataSink&) {
                    Stall(*counted);
                    return false;
                },
                [this, counted](bool) {
                    if (counted->exchange(false))
                        --m_inFlight;
                });
        } else {
            std::atomic<bool> counted{true};
            Stall(counted);
            response.status = 504;
        }
        return;
    }
    const int host = feed % m_options.hosts;
    Hold(m_options.hostDelays.empty()
             ? m_options.delay
             : m_options.hostDelays[static_cast<std::size_t>(host) % m_options.hostDelays.size()]);
    const std::string etag = ETag(feed);
    response.set_header("ETag", etag);
    response.set_header("Last-Modified", kLastModified);
    if (Unchanged(request, etag)) {
        ++m_notModified;
        response.status = 304;
        return;
    }
    response.set_content(m_documents[static_cast<std::size_t>(feed)], "application/rss+xml");
}
