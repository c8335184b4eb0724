#pragma once

#include <map>
#include <memory>
#include <string>

/// A throw-away FreshRSS server on 127.0.0.1 and a free port, for the tests of synchronisation
/// against a real Google Reader API. Its scripts are the shared test servers beside the project
/// (`NIMBREL_TEST_SERVERS` names another folder); where they or PHP are missing, `Start` says
/// why and the test skips:
///
///     std::string why;
///     const auto server = FreshRssInstance::Start(why);
///     if (!server) GTEST_SKIP() << why;
///
/// FreshRSS fetches a feed when it is subscribed and at `Refresh`, so the feeds it reads must be
/// served (a LocalHttpServer) before. Destruction stops it and deletes its data.
class FreshRssInstance {
public:
    static std::unique_ptr<FreshRssInstance> Start(std::string& why);
    ~FreshRssInstance();
    FreshRssInstance(const FreshRssInstance&) = delete;
    FreshRssInstance& operator=(const FreshRssInstance&) = delete;

    /// "http://127.0.0.1:<port>/api/greader.php"
    [[nodiscard]] const std::string& ApiRoot() const { return m_values.at("GREADER"); }
    [[nodiscard]] const std::string& BaseUrl() const { return m_values.at("BASE_URL"); }
    [[nodiscard]] const std::string& User() const { return m_values.at("USER"); }
    [[nodiscard]] const std::string& ApiPassword() const { return m_values.at("API_PASSWORD"); }

    /// The server fetches every subscribed feed now.
    void Refresh();
    /// The server goes away (its data kept) and comes back on the same port.
    void Stop();
    void Restart();

    /// A second client of the same account, as another device would be: a GET or a form POST
    /// of `path` under the API root ("/reader/api/0/…") with the session; the answer's body.
    std::string Get(const std::string& path);
    std::string Post(const std::string& path, const std::string& form);

private:
    FreshRssInstance() = default;
    bool WaitForApi();

    std::string m_scripts;
    std::string m_dataDir;
    int m_port = 0;
    std::map<std::string, std::string> m_values;
};
