/*
 * Runs an httplib server on a thread of its own and sends each GET or POST to a handler found by
 * exact path in a map guarded by a mutex. A pre-routing hook logs every request first. Dispatch
 * then copies the matching handler out of the map and runs it outside the lock, so routes can be
 * replaced while a handler blocks. The Serve helpers wrap fixed bodies in content providers so the
 * bytes go out unchanged. The destructor wakes any HoldFor waiter before it stops and joins the
 * listener thread.
 */
#include "support/local_http_server.h"

#include <zlib.h>

#include <stdexcept>
#include <utility>

namespace {

/// Sends the bytes as they are: a body with a known length goes out through a content provider,
/// which httplib never compresses on its own.
void SendExactly(httplib::Response& response, const std::string& body, const std::string& type) {
    // The lambda holds its own copy of body, so the bytes stay valid for as long as httplib keeps
    // the provider, long after this function has returned.
    response.set_content_provider(
        body.size(), type, [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body.data() + offset, length);
        });
}

// Compresses the whole input in a single deflate call and throws if zlib cannot set up or finish
// the stream.
std::string Gzip(const std::string& data) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper rather than a zlib one.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("LocalHttpServer: deflateInit2 failed");
    }
    // deflateBound gives the largest compressed size this input can have, so one Z_FINISH call has
    // room to complete.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // Shrinks the buffer to the bytes actually written. deflateEnd runs before the status check,
    // so the stream is released on failure as well.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("LocalHttpServer: gzip compression failed");
    }
    return out;
}

} // namespace

// The order matters. Hooks and routes are set before binding, the port is known before the thread
// starts so Url works at once, and the constructor returns only after the accept loop is running.
LocalHttpServer::LocalHttpServer(std::string address) : m_address(std::move(address)) {
    // Log each request before its handler runs, so a test that has its answer already finds it.
    m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        const std::lock_guard lock(m_mutex);
        // target keeps the query or the absolute proxy form as sent. path is httplib's decoded
        // path without the query, and it is what routes and RequestsFor match on.
        m_exchanges.push_back({request.method, request.target, request.path, request.headers});
        // Unhandled tells httplib to go on to the GET or POST catch-all below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The regex catches every path; the exact lookup happens in Dispatch. This lets routes added
    // after start take effect without touching httplib's own table.
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    });
    // Form posts (APIs that take their writes as POST) reach the same routes.
    m_server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    });

    // bind_to_any_port picks a free port. Zero or less means it failed, and that becomes an
    // exception so no half-built server is left behind.
    m_port = m_server.bind_to_any_port(m_address);
    if (m_port <= 0) {
        throw std::runtime_error("LocalHttpServer: cannot bind a port on " + m_address);
    }
    // listen_after_bind blocks this thread in the accept loop until the destructor calls stop().
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so the destructor could hang without this.
    while (!m_server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The flag is set under the mutex before the notify, so a HoldFor that is checking its predicate
// cannot miss the wake-up. stop() then ends the accept loop and join waits for the thread.
LocalHttpServer::~LocalHttpServer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_stopping.notify_all();
    m_server.stop();
    m_thread.join();
}

void LocalHttpServer::Serve(const std::string& path, std::string body, std::string contentType) {
    Handle(path, [body = std::move(body), contentType = std::move(contentType)](
                     const httplib::Request&, httplib::Response& response) {
        SendExactly(response, body, contentType);
    });
}

void LocalHttpServer::ServeGzip(const std::string& path, const std::string& body,
                                std::string contentType) {
    // The body is compressed once, when the route is added. The gzip header goes out whatever
    // Accept-Encoding the request carried.
    Handle(path, [compressed = Gzip(body), contentType = std::move(contentType)](
                     const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        SendExactly(response, compressed, contentType);
    });
}

void LocalHttpServer::ServeStatus(const std::string& path, int status, std::string body) {
    Handle(path,
           [status, body = std::move(body)](const httplib::Request&, httplib::Response& response) {
               response.status = status;
               SendExactly(response, body, "text/plain");
           });
}

void LocalHttpServer::Redirect(const std::string& path, std::string location, int status) {
    Handle(path, [status, location = std::move(location)](const httplib::Request&,
                                                          httplib::Response& response) {
        // No body is set, so the answer carries only the status and Location.
        response.status = status;
        response.set_header("Location", location);
    });
}

void LocalHttpServer::Handle(const std::string& path, Handler handler) {
    const std::lock_guard lock(m_mutex);
    // Assigning to the map replaces any earlier route for the same path, so a test can change what
    // a path serves while the server runs.
    m_routes[path] = std::move(handler);
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

std::string LocalHttpServer::ResolveEntry(const std::string& host) const {
    return host + ":" + std::to_string(m_port) + ":" + m_address;
}

std::vector<LocalHttpServer::Exchange> LocalHttpServer::Requests() const {
    const std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while new requests keep
    // arriving.
    return m_exchanges;
}

std::vector<LocalHttpServer::Exchange> LocalHttpServer::RequestsFor(const std::string& path) const {
    std::vector<Exchange> matching;
    // This walks the temporary copy returned by Requests(), so moving its entries out touches
    // nothing shared.
    for (Exchange& exchange : Requests()) {
        if (exchange.path == path) {
            matching.push_back(std::move(exchange));
        }
    }
    return matching;
}

bool LocalHttpServer::HoldFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    // wait_for with a predicate gives false once m_stopRequested is set, so HoldFor returns true
    // only when the full limit has passed. Spurious wake-ups are checked again by the predicate.
    return !m_stopping.wait_for(lock, limit, [this] { return m_stopRequested; });
}

void LocalHttpServer::Dispatch(const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
        const std::lock_guard lock(m_mutex);
        // The lookup is by exact path. An unknown path gets a 404 with a short plain-text body.
        const auto route = m_routes.find(request.path);
        if (route == m_routes.end()) {
            response.status = 404;
            response.set_content("Not found", "text/plain");
            return;
        }
        handler = route->second; // a copy: the handler may block, and routes may change meanwhile
    }
    handler(request, response);
}

void ServeNumberedFeed(LocalHttpServer& server, const std::string& name, int items) {
    std::string rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + name +
                      "</title><link>" + server.Url("/") + "</link><description>d</description>";
    // Items are written from the highest number down, so the newest comes first. Each item's
    // title, link and guid depend only on its number: name news with 2 items gives news-2 then
    // news-1, and serving 3 later adds only news-3.
    for (int i = items; i >= 1; --i)
        rss += "<item><title>" + name + " " + std::to_string(i) + "</title><link>" +
               server.Url("/" + name + "/" + std::to_string(i)) + "</link><guid>" + name + "-" +
               std::to_string(i) + "</guid><description>Text of " + name + " " + std::to_string(i) +
               "</description></item>";
    server.Serve("/" + name + ".xml", rss + "</channel></rss>", "application/rss+xml");
}
