// Feeds behind a login: the password from the secret store, sent only to the feed's own host.
#include "retrieval/feed_retrieval.h"
#include "retrieval/feed_secrets.h"
#include "retrieval/http_fetch.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/local_http_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

/// Basic login "reader" / "s3cret" in base64.
constexpr const char* kAuthorization = "Basic cmVhZGVyOnMzY3JldA==";

void RequireLogin(LocalHttpServer& server, const std::string& path, const std::string& body) {
    server.Handle(path, [body](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Authorization") != kAuthorization) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"feeds\"");
            return;
        }
        response.set_content(body, "application/rss+xml");
    });
}

class MemorySecrets : public SecretStore {
public:
    SecretResult Read(const QString& key) override {
        const auto found = m_secrets.find(key);
        if (found == m_secrets.end())
            return {true, std::nullopt, {}};
        return {true, found->second, {}};
    }
    SecretResult Write(const QString& key, const std::string& secret) override {
        m_secrets[key] = secret;
        return {true, std::nullopt, {}};
    }
    SecretResult Remove(const QString& key) override {
        m_secrets.erase(key);
        return {true, std::nullopt, {}};
    }

private:
    std::map<QString, std::string> m_secrets;
};

FetchResult Fetch(const std::string& url, const std::string& user, const std::string& password) {
    FetchRequest request;
    request.url = url;
    request.userName = user;
    request.password = password;
    const std::atomic<bool> never{false};
    return FetchDocument(request, never);
}

TEST(FeedLogin, CredentialsAreSentOnlyToTheFeedsOwnHost) {
    LocalHttpServer feedHost;
    LocalHttpServer otherHost;
    RequireLogin(feedHost, "/private.xml", "<rss/>");
    otherHost.Serve("/elsewhere.xml", "<rss/>");
    feedHost.Redirect("/moved.xml",
                      "http://localhost:" + std::to_string(otherHost.Port()) + "/elsewhere.xml");

    EXPECT_TRUE(Fetch(feedHost.Url("/private.xml"), "reader", "s3cret").ok);
    EXPECT_EQ(Fetch(feedHost.Url("/private.xml"), "reader", "wrong").error, "HTTP 401");
    EXPECT_EQ(Fetch(feedHost.Url("/private.xml"), "", "").error, "HTTP 401");

    ASSERT_TRUE(Fetch(feedHost.Url("/moved.xml"), "reader", "s3cret").ok);
    ASSERT_EQ(otherHost.RequestsFor("/elsewhere.xml").size(), 1u);
    EXPECT_FALSE(otherHost.RequestsFor("/elsewhere.xml")[0].headers.contains("Authorization"));
    // No request carries the login before the server asks for it.
    for (const auto& exchange : feedHost.RequestsFor("/moved.xml"))
        EXPECT_FALSE(exchange.headers.contains("Authorization"));
}

TEST(FeedLogin, LoginKeysAreBoundToTheAddresssOrigin) {
    EXPECT_EQ(FeedLoginKey("https://Example.org/feed.xml", "ann"),
              "ann at https://example.org:443");
    EXPECT_EQ(FeedLoginKey("http://example.org:8080/a", "ann"), "ann at http://example.org:8080");
    EXPECT_NE(FeedLoginKey("http://example.org/a", "ann"),
              FeedLoginKey("https://example.org/a", "ann"));
    EXPECT_EQ(FeedLoginKey("not an address", "ann"), "");
    EXPECT_EQ(FeedLoginKey("http://example.org/a", ""), "");
}

TEST(FeedLogin, ACheckReadsThePasswordFromTheStoreAndWritesItNowhere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LocalHttpServer server;
    RequireLogin(server, "/private.xml",
                 "<rss><channel><title>Private</title><item><title>Only for members</title>"
                 "</item></channel></rss>");
    const std::string path = dir.filePath("l.rdb").toStdString();
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    db.Execute("DELETE FROM feeds");
    NewFeed feed;
    feed.xmlUrl = server.Url("/private.xml");
    feed.wwwLogin = "reader";
    const int withLogin = *AddFeed(db, feed);
    feed.xmlUrl = server.Url("/private.xml?unknown-user");
    feed.wwwLogin = "stranger";
    const int unknown = *AddFeed(db, feed);

    MemorySecrets secrets;
    secrets.Write(FeedLoginKey(server.Url("/private.xml"), "reader"), "s3cret");

    struct Observer : RetrievalObserver {
        void DownloadFailed(int feedId, const QString& reason) override { failed[feedId] = reason; }
        std::map<int, QString> failed;
    } observer;
    FeedRetrieval retrieval(db, observer, RetrievalSettings{});
    retrieval.SetSecretStore(&secrets);
    retrieval.CheckFeed(withLogin);
    retrieval.CheckFeed(unknown);
    retrieval.SetSchedulingActive(false);
    retrieval.Start();
    retrieval.WaitUntilIdle();
    retrieval.Stop();

    EXPECT_EQ(db.Query("SELECT count(*) FROM items WHERE feed_id=?", {withLogin}).IntegerField(0),
              1);
    EXPECT_TRUE(observer.failed[unknown].startsWith("login: no password is stored"))
        << observer.failed[unknown].toStdString();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));
    QFile wal(QString::fromStdString(path + "-wal"));
    if (wal.open(QIODevice::ReadOnly))
        EXPECT_FALSE(wal.readAll().contains("s3cret"));
}

TEST(FeedLogin, WithoutARunningStoreTheMessageSaysSo) {
    // No session bus here: the desktop store must fail with words, not hang or crash.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const SecretResult read = MakeDesktopSecretStore()->Read("ann at https://example.org:443");
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.error.contains("password store")) << read.error.toStdString();
}

} // namespace
