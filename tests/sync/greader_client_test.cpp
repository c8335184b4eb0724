/*
 * Tests the reader client against a local server that replays recorded answers and checks login,
 * session and edit token as the real service did. RecordedServer wraps LocalHttpServer. Its Get
 * routes need the session header, and its Write routes also need the edit token T. Handlers log
 * what they receive into public fields that the tests read back. The tests cover reading
 * subscriptions, labels, paged items and ids; batching state changes while renewing the token and
 * the session; an item the server refuses; and the kinds and texts of errors, including that no
 * secret ever appears in a message.
 */
#include "support/local_http_server.h"
#include "sync/greader_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// This is the only password ClientLogin accepts for user tester. The error test checks that it
// never shows in a message.
constexpr const char* kPassword = "s3cret-pass";
// The session token handed out at login. It is expected in the Authorization header until a test
// replaces validAuth.
constexpr const char* kAuth = "tester/0123456789abcdef";

// Reads a recorded answer from the sync folder of the test data directory as raw bytes.
std::string Recorded(const std::string& name) {
    std::ifstream file(std::string(NIMBREL_TEST_DATA_DIR) + "/sync/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// A server that answers as FreshRSS did when these answers were recorded: one user, one API
/// password, the session token kAuth and an edit token that tests may turn stale.
class RecordedServer {
public:
    RecordedServer() {
        // Login accepts only user tester with kPassword and answers with SID, LSID and Auth lines
        // that carry validAuth. Anything else gets 401. Every attempt counts in logins, so tests
        // can see when the client logs in again.
        m_server.Handle(Path("/accounts/ClientLogin"), [this](const httplib::Request& request,
                                                              httplib::Response& response) {
            ++logins;
            if (request.get_param_value("Email") == "tester" &&
                request.get_param_value("Passwd") == kPassword)
                response.set_content("SID=" + validAuth + "\nLSID=\nAuth=" + validAuth + "\n",
                                     "text/plain");
            else
                Unauthorised(response);
        });
        // Every token fetch is counted, so tests can see when the client asks for a new edit
        // token.
        Get("/reader/api/0/token", [this](const httplib::Request&, httplib::Response& response) {
            ++tokens;
            response.set_content(editToken + "\n", "text/plain");
        });
        Get("/reader/api/0/subscription/list",
            [](const httplib::Request&, httplib::Response& response) {
                response.set_content(Recorded("subscriptions.json"), "application/json");
            });
        Get("/reader/api/0/tag/list", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(Recorded("tags.json"), "application/json");
        });
        Get("/reader/api/0/stream/contents/user/-/state/com.google/reading-list",
            [this](const httplib::Request& request, httplib::Response& response) {
                queries.push_back(request.target);
                // A request that carries the continuation parameter c gets the second page; any
                // other gets the first.
                response.set_content(Recorded(request.has_param("c") ? "contents-page2.json"
                                                                     : "contents-page1.json"),
                                     "application/json");
            });
        Get("/reader/api/0/stream/items/ids",
            [this](const httplib::Request& request, httplib::Response& response) {
                queries.push_back(request.target);
                response.set_content(Recorded("unread-ids.json"), "application/json");
            });
        // Logs the i values, each followed by a space, so ids 1797187160668149 and 5 give
        // "1797187160668149 5 ". The answer is always the second-page file, whatever was asked
        // for.
        Write("/reader/api/0/stream/items/contents",
              [this](const httplib::Request& request, httplib::Response& response) {
                  std::string ids;
                  for (std::size_t i = 0; i < request.get_param_value_count("i"); ++i)
                      ids += request.get_param_value("i", i) + " ";
                  queries.push_back(ids);
                  response.set_content(Recorded("contents-page2.json"), "application/json");
              });
        Write("/reader/api/0/edit-tag", [this](const httplib::Request& request,
                                               httplib::Response& response) {
            std::vector<std::string> ids;
            for (std::size_t i = 0; i < request.get_param_value_count("i"); ++i)
                ids.push_back(request.get_param_value("i", i));
            // Like a server that refuses a whole request for one item it has dropped.
            for (const std::string& id : ids)
                if (id == std::to_string(vanished)) {
                    response.status = 400;
                    response.set_content("Bad Request!", "text/plain");
                    return;
                }
            // Only accepted requests are logged, together with the added tag a and the removed tag
            // r.
            editTags.push_back({ids, request.get_param_value("a"), request.get_param_value("r")});
            response.set_content("OK", "text/html"); // FreshRSS's own type
        });
    }

    std::string Root() const { return m_server.Url("/api/greader.php"); }
    LocalHttpServer& Http() { return m_server; }

    struct EditTag {
        std::vector<std::string> ids;
        std::string add, remove;
    };
    // A test assigns a different string here to make the token the client holds stale.
    std::string editToken = std::string(57, 'T');
    std::string validAuth = kAuth;
    // Zero matches no id the tests send, so nothing is refused until a test sets this.
    std::int64_t vanished = 0;
    int logins = 0;
    int tokens = 0;
    std::vector<EditTag> editTags;
    // Holds the target of each read query, or the id list of a contents POST, in arrival order.
    std::vector<std::string> queries;

private:
    using Handler = LocalHttpServer::Handler;
    // Every route sits under /api/greader.php, which is also the path part of Root().
    static std::string Path(const std::string& tail) { return "/api/greader.php" + tail; }
    static void Unauthorised(httplib::Response& response) {
        response.status = 401;
        response.set_header("Google-Bad-Token", "true");
        response.set_content("Unauthorized!", "text/plain");
    }
    bool Authorised(const httplib::Request& request) const {
        // The header must be exactly the login scheme prefix followed by the current validAuth.
        // Changing validAuth therefore ends every session handed out before.
        return request.get_header_value("Authorization") == "GoogleLogin auth=" + validAuth;
    }
    // Read routes check only the session header.
    void Get(const std::string& tail, Handler handler) {
        m_server.Handle(Path(tail), [this, handler](const httplib::Request& request,
                                                    httplib::Response& response) {
            if (!Authorised(request))
                return Unauthorised(response);
            handler(request, response);
        });
    }
    // Write routes need the session header and the current edit token as parameter T. A stale
    // token gets the same 401 as a lost session, so the client has to tell the two apart.
    void Write(const std::string& tail, Handler handler) {
        m_server.Handle(Path(tail), [this, handler](const httplib::Request& request,
                                                    httplib::Response& response) {
            if (!Authorised(request) || request.get_param_value("T") != editToken)
                return Unauthorised(response);
            handler(request, response);
        });
    }

    LocalHttpServer m_server;
};

// Limits each connection to 3 s to connect and 10 s in total, so a case that hangs fails instead
// of stalling the run.
GreaderConnection Quick() {
    GreaderConnection connection;
    connection.connectTimeout = std::chrono::milliseconds(3000);
    connection.totalTimeout = std::chrono::milliseconds(10000);
    return connection;
}

} // namespace

TEST(GreaderClient, ReadsSubscriptionsLabelsItemsAndIdsAsRecorded) {
    RecordedServer server;
    GreaderClient client({server.Root(), "tester"}, Quick());
    ASSERT_FALSE(client.Login(kPassword).Failed());

    std::vector<RemoteSubscription> subscriptions;
    ASSERT_FALSE(client.Subscriptions(subscriptions).Failed());
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0].streamId, "feed/1");
    EXPECT_EQ(subscriptions[0].title, "Feed A");
    EXPECT_EQ(subscriptions[0].feedUrl, "http://127.0.0.1:18931/a.xml");
    EXPECT_EQ(subscriptions[0].htmlUrl, "http://127.0.0.1:18931/");
    EXPECT_THAT(subscriptions[0].labels, ElementsAre("Tech"));

    std::vector<RemoteLabel> labels;
    ASSERT_FALSE(client.Labels(labels).Failed());
    ASSERT_EQ(labels.size(), 1u); // the starred state is no label
    EXPECT_EQ(labels[0].name, "Tech");
    EXPECT_EQ(labels[0].id, "user/-/label/Tech");

    // Two pages joined by the continuation, newest first.
    StreamQuery query;
    query.streamId = kReadingListStream;
    query.count = 1;
    // newerThan goes out as ot in the first query.
    query.newerThan = 1700000000;
    std::vector<RemoteItem> items;
    // With count 1 each page holds one item. The loop follows continuations until it has two items
    // or the continuation is empty.
    do {
        StreamPage<RemoteItem> page;
        ASSERT_FALSE(client.StreamContents(query, page).Failed());
        if (page.entries.empty())
            break;
        items.insert(items.end(), page.entries.begin(), page.entries.end());
        query.continuation = page.continuation;
    } while (!query.continuation.empty() && items.size() < 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_THAT(server.queries[0], HasSubstr("ot=1700000000"));
    // The second query carries the continuation taken from the first page.
    EXPECT_THAT(server.queries[1], HasSubstr("c=1797187160668150"));
    const RemoteItem& second = items[0];
    EXPECT_EQ(second.id, 0x000662883e4e77f6);
    EXPECT_EQ(second.title, "Second");
    EXPECT_FALSE(second.read);
    EXPECT_FALSE(second.starred);
    const RemoteItem& first = items[1];
    EXPECT_EQ(first.id, 1797187160668149);
    EXPECT_EQ(first.streamId, "feed/1");
    EXPECT_EQ(first.link, "http://127.0.0.1:18931/1");
    EXPECT_EQ(first.author, "ann@example.org (Ann)");
    EXPECT_THAT(first.contentHtml, HasSubstr("<p>Hello <b>world</b></p>"));
    EXPECT_EQ(first.published, 1796637600);
    EXPECT_EQ(first.crawlTimeMsec, 1797187160668);
    EXPECT_TRUE(first.read);
    EXPECT_TRUE(first.starred);
    ASSERT_EQ(first.enclosures.size(), 1u);
    EXPECT_EQ(first.enclosures[0].url, "http://127.0.0.1:18931/a.mp3");
    EXPECT_EQ(first.enclosures[0].type, "audio/mpeg");
    EXPECT_EQ(first.enclosures[0].length, 1234);

    StreamQuery unread;
    unread.streamId = kReadingListStream;
    unread.excludeTag = kReadTag;
    StreamPage<std::int64_t> ids;
    ASSERT_FALSE(client.StreamItemIds(unread, ids).Failed());
    EXPECT_THAT(ids.entries, ElementsAre(1797187160668150));
    // Both stream names go out URL-encoded: s names the reading list and xt excludes the read
    // state.
    EXPECT_THAT(server.queries.back(), HasSubstr("s=user%2F-%2Fstate%2Fcom.google%2Freading-list"));
    EXPECT_THAT(server.queries.back(), HasSubstr("xt=user%2F-%2Fstate%2Fcom.google%2Fread"));

    // Items asked for by id, many in one request.
    std::vector<RemoteItem> byId;
    ASSERT_FALSE(
        client.ItemContents(std::vector<std::int64_t>{1797187160668149, 5}, byId).Failed());
    EXPECT_EQ(server.queries.back(), "1797187160668149 5 ");
    ASSERT_EQ(byId.size(), 1u);
    EXPECT_EQ(byId[0].id, 1797187160668149);
    EXPECT_TRUE(byId[0].starred);

    const GreaderTraffic& traffic = client.Traffic();
    // Login, subscriptions, labels, two content pages, the id list, the token and the contents
    // POST make eight.
    EXPECT_EQ(traffic.requests, 8); // and the edit token the POST took
    EXPECT_GT(traffic.bytesReceived, 1000);
    EXPECT_GT(traffic.bytesSent, 600);
}

TEST(GreaderClient, SendsChangesBatchedInOrderAndRenewsAStaleToken) {
    RecordedServer server;
    GreaderClient client({server.Root(), "tester"}, Quick());
    ASSERT_FALSE(client.Login(kPassword).Failed());
    std::vector<StateChange> changes;
    for (std::int64_t id = 1; id <= 5; ++id)
        changes.push_back({StateChangeKind::Read, id, {}, 0});
    changes.push_back({StateChangeKind::Star, 3, {}, 0});
    changes.push_back({StateChangeKind::Unread, 2, {}, 0});
    std::size_t sent = 0;
    std::vector<std::int64_t> unknown;
    // Seven changes with a batch size of 3 become four edit-tag requests: reads 1-2-3, then 4-5,
    // then the star of 3, then the unread of 2, which removes the read tag. All use one token
    // fetch.
    ASSERT_FALSE(SendStateChanges(client, changes, sent, unknown, 3).Failed());
    EXPECT_EQ(sent, changes.size());
    ASSERT_EQ(server.editTags.size(), 4u);
    EXPECT_THAT(server.editTags[0].ids, ElementsAre("1", "2", "3"));
    EXPECT_EQ(server.editTags[0].add, kReadTag);
    EXPECT_THAT(server.editTags[1].ids, ElementsAre("4", "5"));
    EXPECT_EQ(server.editTags[2].add, kStarredTag);
    EXPECT_EQ(server.editTags[3].remove, kReadTag);
    EXPECT_EQ(server.tokens, 1);

    // The server changes its edit token, and later ends the session: the client asks again once
    // and goes on.
    server.editToken = std::string(57, 'U');
    // The new token makes this write get 401. The client fetches a token once more and retries, so
    // tokens becomes 2.
    ASSERT_FALSE(client.EditTag(std::vector<std::int64_t>{9}, kReadTag, {}).Failed());
    EXPECT_EQ(server.tokens, 2);
    server.validAuth = "tester/renewed";
    // With validAuth changed the old session is refused. The client logs in a second time and the
    // edit goes through, which brings the logged edits to six.
    ASSERT_FALSE(client.EditTag(std::vector<std::int64_t>{10}, kReadTag, {}).Failed());
    EXPECT_EQ(server.logins, 2);
    EXPECT_EQ(server.editTags.size(), 6u);
    // A session refused right after it was opened is a wrong login, not a loop.
    server.Http().Handle("/api/greader.php/accounts/ClientLogin",
                         [](const httplib::Request&, httplib::Response& response) {
                             // Login now hands out a session token that never matches validAuth,
                             // so even the write after a fresh login is refused.
                             response.set_content("Auth=stale\n", "text/plain");
                         });
    server.validAuth = "tester/other";
    // The client stops after that one renewed login and reports WrongLogin instead of trying
    // again.
    EXPECT_EQ(client.EditTag(std::vector<std::int64_t>{11}, kReadTag, {}).kind,
              SyncErrorKind::WrongLogin);
}

TEST(GreaderClient, AnItemTheServerDroppedDoesNotHoldTheOthersBack) {
    RecordedServer server;
    server.vanished = 7;
    GreaderClient client({server.Root(), "tester"}, Quick());
    ASSERT_FALSE(client.Login(kPassword).Failed());
    const std::vector<StateChange> changes{{StateChangeKind::Read, 6, {}, 0},
                                           {StateChangeKind::Read, 7, {}, 0},
                                           {StateChangeKind::Read, 8, {}, 0}};
    std::size_t sent = 0;
    std::vector<std::int64_t> unknown;
    // Item 7 is refused, yet all three count as sent and 7 is listed as unknown. Items 6 and 8 are
    // each recorded in a request of their own.
    ASSERT_FALSE(SendStateChanges(client, changes, sent, unknown).Failed());
    EXPECT_EQ(sent, 3u);
    EXPECT_THAT(unknown, ElementsAre(7));
    ASSERT_EQ(server.editTags.size(), 2u);
    EXPECT_THAT(server.editTags[0].ids, ElementsAre("6"));
    EXPECT_THAT(server.editTags[1].ids, ElementsAre("8"));
    // Sent alone, the refused id comes back as UnknownItem.
    const SyncError alone = client.EditTag(std::vector<std::int64_t>{7}, kReadTag, {});
    EXPECT_EQ(alone.kind, SyncErrorKind::UnknownItem);
}

TEST(GreaderClient, FailuresSayWhatWentWrongAndNeverShowTheSecrets) {
    RecordedServer server;
    server.Http().Serve("/html/api/greader.php/accounts/ClientLogin",
                        "<!DOCTYPE html><html><body>Log in</body></html>", "text/html");
    server.Http().Serve("/junk/api/greader.php/accounts/ClientLogin", "Auth=x\n", "text/plain");
    server.Http().Serve("/junk/api/greader.php/reader/api/0/subscription/list", "{\"subs",
                        "application/json");
    server.Http().ServeStatus("/down/api/greader.php/accounts/ClientLogin", 503, "Busy");
    // The port of a server that has already been destroyed, used for the does-not-answer case.
    int closedPort = 0;
    {
        const LocalHttpServer gone;
        closedPort = gone.Port();
    }
    struct Case {
        std::string root;
        std::string password;
        SyncErrorKind kind;
        const char* says;
    };
    const std::string plain = server.Http().Url("");
    // The plain HTTP server addressed with https, so the secure handshake fails.
    const std::string tls = "https://127.0.0.1:" + std::to_string(server.Http().Port());
    // /html serves a web page at login, /none has no routes and gets 404, /junk accepts login and
    // then sends cut-off JSON, and /down answers 503.
    const Case cases[] = {
        {server.Root(), "wrong-pass", SyncErrorKind::WrongLogin, "refused the user name"},
        {plain + "/html/api/greader.php", kPassword, SyncErrorKind::NotAnApi, "web page"},
        {plain + "/none/api/greader.php", kPassword, SyncErrorKind::NotAnApi, "HTTP 404"},
        {plain + "/junk/api/greader.php", kPassword, SyncErrorKind::NotAnApi, "not a Google"},
        {plain + "/down/api/greader.php", kPassword, SyncErrorKind::Unreachable, "HTTP 503"},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/api/greader.php", kPassword,
         SyncErrorKind::Unreachable, "does not answer"},
        {tls + "/api/greader.php", kPassword, SyncErrorKind::Tls, "secure connection"},
    };
    for (const Case& c : cases) {
        GreaderClient client({c.root, "tester"}, Quick());
        SyncError error = client.Login(c.password);
        // A case whose login succeeds, such as the junk one, fails on the subscription list
        // instead.
        if (!error.Failed()) {
            std::vector<RemoteSubscription> subscriptions;
            error = client.Subscriptions(subscriptions);
        }
        EXPECT_EQ(error.kind, c.kind) << c.root << ": " << error.message;
        EXPECT_THAT(error.message, HasSubstr(c.says)) << c.root;
        // No message may contain either password or the session token, whichever way the case
        // failed.
        EXPECT_THAT(error.message, Not(HasSubstr(kPassword)));
        EXPECT_THAT(error.message, Not(HasSubstr("wrong-pass")));
        EXPECT_THAT(error.message, Not(HasSubstr(kAuth)));
    }
    // Without a login there is no session to use.
    GreaderClient never({server.Root(), "tester"}, Quick());
    std::vector<RemoteLabel> labels;
    // A client that never logged in gets WrongLogin.
    EXPECT_EQ(never.Labels(labels).kind, SyncErrorKind::WrongLogin);
}
