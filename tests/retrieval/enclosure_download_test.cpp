// Saving media files: whole, resumed, bounded, never over a file the user has.
#include "retrieval/enclosure_download.h"
#include "support/local_http_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// 200000 bytes repeating a to z, large enough to split: the resume case keeps the first 50000 as a
// part file.
std::string Episode() {
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

/// Serves `body` with range support, as podcast hosts do: the test server answers a Range
/// header of such a route with the part asked for, 416 beyond the end.
void ServeWithRanges(LocalHttpServer& server, const std::string& path, const std::string& body) {
    // The body is captured by value, so the handler stays valid after this function returns.
    server.Handle(path, [body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "audio/mpeg");
    });
}

// Targets go in a per-test temporary directory, and each test sets the local server's routes
// itself.
class EnclosureDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Target(const char* name) { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

} // namespace

// The progress callback keeps the last byte count and returns true to go on. The final report must
// equal the full size, and the .part file must be gone once the target exists.
TEST_F(EnclosureDownloadTest, AWholeFileAppearsOnlyWhenComplete) {
    const std::string episode = Episode();
    ServeWithRanges(m_server, "/ep.mp3", episode);
    std::uint64_t lastSeen = 0;
    const EnclosureDownloadResult result =
        DownloadEnclosure({.url = m_server.Url("/ep.mp3"), .target = Target("ep.mp3")},
                          [&](std::uint64_t done, std::int64_t) {
                              lastSeen = done;
                              return true;
                          });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.bytes, episode.size());
    EXPECT_EQ(lastSeen, episode.size());
    EXPECT_EQ(Contents(Target("ep.mp3")), episode);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Target("ep.mp3.part"))));
}

TEST_F(EnclosureDownloadTest, ACancelledDownloadIsContinuedWhereItStopped) {
    const std::string episode = Episode();
    ServeWithRanges(m_server, "/ep.mp3", episode);
    const EnclosureDownloadRequest request{.url = m_server.Url("/ep.mp3"),
                                           .target = Target("ep.mp3")};
    // An earlier try that stopped part of the way.
    Write(Target("ep.mp3.part"), episode.substr(0, 50000));
    // 50000 bytes left by the earlier try lead to a request with Range bytes=50000- and a complete
    // file of 200000 bytes.
    const EnclosureDownloadResult resumed = DownloadEnclosure(request);
    ASSERT_TRUE(resumed.ok) << resumed.error;
    EXPECT_EQ(Contents(Target("ep.mp3")), episode);
    EXPECT_EQ(m_server.RequestsFor("/ep.mp3").back().headers.find("Range")->second, "bytes=50000-");

    // A server without ranges sends the whole file again: it replaces the part, not follows it.
    std::filesystem::remove(Target("ep.mp3"));
    Write(Target("ep.mp3.part"), "stale");
    m_server.Handle("/ep.mp3", [episode](const httplib::Request&, httplib::Response& response) {
        // Sent in chunks of unknown total size, which no range can be taken from.
        response.set_chunked_content_provider(
            "audio/mpeg", [episode](std::size_t offset, httplib::DataSink& sink) {
                // Each call writes everything from offset on, and the next call, at the end,
                // closes the stream.
                if (offset < episode.size())
                    sink.write(episode.data() + offset, episode.size() - offset);
                else
                    sink.done();
                return true;
            });
    });
    // The five stale bytes are discarded rather than kept in front, so the target equals the
    // episode exactly.
    ASSERT_TRUE(DownloadEnclosure(request).ok);
    EXPECT_EQ(Contents(Target("ep.mp3")), episode);

    // Cancelling keeps what arrived for the next try and makes no file.
    std::filesystem::remove(Target("ep.mp3"));
    const EnclosureDownloadResult cancelled =
        DownloadEnclosure(request, [](std::uint64_t done, std::int64_t) { return done == 0; });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(std::filesystem::exists(Target("ep.mp3")));
}

// Four refusals, each of which must fail with a non-empty error; exact messages are checked only
// where given. The size limit of 1024 * 1024 / 8 = 131072 bytes is below the 200000-byte episode,
// and the file: URL asks for a local path.
TEST_F(EnclosureDownloadTest, RefusalsLeaveTheUsersFilesAlone) {
    ServeWithRanges(m_server, "/ep.mp3", Episode());
    m_server.ServeStatus("/gone.mp3", 404);
    Write(Target("mine.mp3"), "the user's own");
    struct Case {
        EnclosureDownloadRequest request;
        const char* error;
    };
    const Case cases[] = {
        {{.url = m_server.Url("/ep.mp3"), .target = Target("mine.mp3")}, "The file exists already"},
        {{.url = m_server.Url("/gone.mp3"), .target = Target("gone.mp3")}, "HTTP 404"},
        {{.url = m_server.Url("/ep.mp3"), .target = Target("big.mp3"), .maxBytes = 1024 * 1024 / 8},
         nullptr},
        {{.url = "file:///etc/passwd", .target = Target("passwd")}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.url + " -> " + c.request.target);
        const EnclosureDownloadResult result = DownloadEnclosure(c.request);
        EXPECT_FALSE(result.ok);
        if (c.error != nullptr)
            EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.error.empty());
    }
    // The existing target keeps its contents, and none of these is left behind: the over-limit
    // download, its part file, or the file: target.
    EXPECT_EQ(Contents(Target("mine.mp3")), "the user's own");
    EXPECT_FALSE(std::filesystem::exists(Target("big.mp3")));
    EXPECT_FALSE(std::filesystem::exists(Target("big.mp3.part")));
    EXPECT_FALSE(std::filesystem::exists(Target("passwd")));
}
