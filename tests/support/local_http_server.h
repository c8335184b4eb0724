#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// A plain-HTTP server on 127.0.0.1 (or another loopback address) and a free port, for tests
/// that download. It accepts
/// requests from construction until destruction, on threads of its own.
///
///     LocalHttpServer server;
///     server.Serve("/feed.xml", rss, "application/rss+xml");
///     server.Redirect("/old.xml", "/feed.xml", 301);
///     fetch(server.Url("/old.xml"));
///     EXPECT_EQ(server.RequestsFor("/feed.xml").size(), 1u);
///
/// Routes match the request path exactly (query excluded), for GET and POST alike. A request sent
/// to the server as a proxy carries the absolute address as its path, so
/// `Serve("http://feeds.test/rss.xml", …)` makes it a proxy for that one address. Unknown paths
/// answer 404. Routes may be added or replaced while the server runs.
///
/// The routes added here send their bytes exactly as given. A Handle() that calls
/// Response::set_content gets httplib's own behaviour instead, which gzips text/* and
/// application/xml bodies for clients that accept it.
class LocalHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    /// One request as it reached the server.
    struct Exchange {
        std::string method;
        std::string target; // as written on the request line: "/a?b=1" or "http://host/a"
        std::string path;   // target without the query, decoded
        httplib::Headers headers;
    };

    /// Listens on `address`: servers on 127.0.0.2, 127.0.0.3… stand for different hosts.
    explicit LocalHttpServer(std::string address = "127.0.0.1");
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    /// 200 with the body and content type.
    void Serve(const std::string& path, std::string body,
               std::string contentType = "application/xml");
    /// 200 with the body gzip-compressed and "Content-Encoding: gzip", whatever the client
    /// asked for.
    void ServeGzip(const std::string& path, const std::string& body,
                   std::string contentType = "application/xml");
    /// The status with an optional short body (text/plain).
    void ServeStatus(const std::string& path, int status, std::string body = {});
    /// A redirect answer with the Location header as given (relative or absolute).
    void Redirect(const std::string& path, std::string location, int status = 302);
    /// Anything else: headers, delays, content providers that stop early.
    void Handle(const std::string& path, Handler handler);

    [[nodiscard]] int Port() const { return m_port; }
    [[nodiscard]] const std::string& Address() const { return m_address; }
    /// "http://127.0.0.1:<port>" + path, with the server's own address.
    [[nodiscard]] std::string Url(const std::string& path) const;
    /// A libcurl resolve entry that sends `host` at this server's port to its address.
    [[nodiscard]] std::string ResolveEntry(const std::string& host) const;

    /// Every request so far, oldest first.
    [[nodiscard]] std::vector<Exchange> Requests() const;
    [[nodiscard]] std::vector<Exchange> RequestsFor(const std::string& path) const;

    /// For handlers that keep a client waiting: sleeps up to `limit`, returning early (false)
    /// once the server is being destroyed, so a test never waits for a slow handler.
    bool HoldFor(std::chrono::milliseconds limit);

private:
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    httplib::Server m_server;
    std::string m_address;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stopRequested = false;
    std::map<std::string, Handler> m_routes;
    std::vector<Exchange> m_exchanges;
};

/// Serves at "/NAME.xml" an RSS feed titled NAME of `items` items, the newest first, each with a
/// link and guid of its own: serving it again with more items keeps the earlier ones, as a feed
/// that grows does.
void ServeNumberedFeed(LocalHttpServer& server, const std::string& name, int items);
