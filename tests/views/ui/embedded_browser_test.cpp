/*
 * Drives the embedded browser against a local HTTP server that logs each request per path. The
 * tests show that a page given as text or by address runs no script, fetches nothing and navigates
 * nowhere by itself, and that clicked links reach the owner only through linkClicked. The fixture
 * serves the paths the tests need and makes a shown browser. It skips every test when the engine
 * cannot load a first page. Load wraps any call that starts a load and reports whether
 * loadFinished came with success. The server's request counts are the evidence most checks read,
 * while NavigationRule calls the page's navigation decision directly without loading anything.
 */
#include "support/local_http_server.h"
#include "support/qt_printers.h"
#include "views/ui/embedded_browser.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Upper bound in milliseconds for each load the tests wait for.
constexpr int kLoadTimeoutMs = 10000;

// Long enough for a zero-second refresh, a frame or a late picture to have gone out.
constexpr int kSettleMs = 1500;

// The page a hostile feed item could be: everything in it tries to run, fetch or navigate on
// its own. The links sit at fixed places so a test can click them.
const char* const kHostilePage = R"(<!DOCTYPE html>
<html><head><title>Fixture</title>
<meta http-equiv="refresh" content="0;url=@/refresh">
<style>a { position: absolute; left: 10px; width: 300px; height: 30px; display: block; }</style>
</head><body>
<script>document.title = "script ran";</script>
<img src="@/pic.png" onerror="document.title = 'onerror ran'">
<iframe src="@/frame"></iframe>
<form action="@/form" id="f"><input name="q" value="x"></form>
<a href="@/link" style="top: 300px">web link</a>
<a href="javascript:document.title='link ran'" style="top: 340px">script link</a>
<a href="@/new-window" target="_blank" style="top: 380px">new window link</a>
<a href="nimbrel://nimbrel/links_to_open?42" style="top: 420px">internal link</a>
</body></html>)";

class EmbeddedBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.Serve("/pic.png", "not really a picture", "image/png");
        m_server.Serve("/frame", "<title>Frame</title>", "text/html");
        m_server.Serve("/refresh", "<title>Refreshed</title>", "text/html");
        m_server.Serve("/link", "<title>Linked</title>", "text/html");
        m_server.Serve("/form", "<title>Form</title>", "text/html");
        m_server.Serve("/page", "<title>Page</title>", "text/html");
        m_server.Serve("/refreshing",
                       "<title>Refreshing</title><meta http-equiv=refresh content='0;url=/page'>",
                       "text/html");
        // /moved answers with a server redirect to /page, which shows that the owner's own address
        // may follow it.
        m_server.Redirect("/moved", "/page");

        // The browser is made before the probe load, so the skip below covers every test body.
        m_browser = NewBrowser();
        // The engine needs a display and its helper process; without them there is nothing
        // to test here.
        if (!Load(*m_browser, [&] { m_browser->ShowHtml("<title>ready</title>"); }))
            GTEST_SKIP() << "the browser engine did not load a page within 10 s";
    }

    // Shown at 800 by 600, so clicks at fixed points land on the page's absolutely placed links.
    std::unique_ptr<EmbeddedBrowser> NewBrowser() {
        auto browser = std::make_unique<EmbeddedBrowser>();
        browser->resize(800, 600);
        browser->show();
        return browser;
    }

    /// Runs `start` and waits for the load it starts; true when it loaded.
    template <typename Start> static bool Load(EmbeddedBrowser& browser, Start start) {
        QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
        start();
        // Only the last loadFinished counts, and only when its ok flag is true. A timeout gives
        // false.
        return finished.wait(kLoadTimeoutMs) && finished.last().at(0).toBool();
    }

    QString HostilePage() const {
        // Every '@' becomes the server's base address, so "@/frame" turns into the server's /frame
        // path.
        return QString::fromUtf8(kHostilePage).replace('@', QString::fromStdString(Url("")));
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    std::size_t Requests(const std::string& path) const {
        // The number of requests the server has logged for that path since the fixture began.
        return m_server.RequestsFor(path).size();
    }

    LocalHttpServer m_server;
    std::unique_ptr<EmbeddedBrowser> m_browser;
};

TEST_F(EmbeddedBrowserTest, FeedPageRunsNothingAndFetchesOrNavigatesNothingByItself) {
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(HostilePage()); }));
    // Kept so that, after the settle time, the test can show that no refresh or script replaced
    // the document.
    const QUrl shown = m_browser->url();
    QTest::qWait(kSettleMs);

    EXPECT_EQ(m_browser->title(), "Fixture"); // neither the script nor onerror ran
    EXPECT_EQ(m_browser->url(), shown);       // the refresh was refused
    EXPECT_EQ(Requests("/refresh"), 0u);
    EXPECT_EQ(Requests("/frame"), 0u);
    EXPECT_EQ(Requests("/pic.png"), 0u); // pictures are off until the options allow them
    // The page given as text is not shown from a file or data address.
    EXPECT_NE(shown.scheme(), "file");
    EXPECT_NE(shown.scheme(), "data");
}

TEST_F(EmbeddedBrowserTest, ClickedLinksAreHandedToTheOwnerAndThePageStays) {
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(HostilePage()); }));
    const QUrl shown = m_browser->url();
    QSignalSpy clicked(m_browser.get(), &EmbeddedBrowser::linkClicked);
    // Clicks go to the focus proxy, the widget the engine draws the page into.
    QWidget* surface = m_browser->focusProxy();
    ASSERT_NE(surface, nullptr);

    // Each y is 15 pixels below a link's top, the middle of its 30-pixel box. The points hit the
    // web, script, new-window and internal link in turn.
    for (const int y : {315, 355, 395, 435}) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, y));
        QTest::qWait(300);
    }
    QTest::qWait(kSettleMs);

    std::vector<QUrl> urls;
    for (const QList<QVariant>& signal : clicked)
        urls.push_back(signal.at(0).toUrl());
    // With scripts off the engine drops the "javascript:" link before asking anyone.
    EXPECT_THAT(urls, ElementsAre(QUrl(QString::fromStdString(Url("/link"))),
                                  QUrl(QString::fromStdString(Url("/new-window"))),
                                  QUrl("nimbrel://nimbrel/links_to_open?42")));
    // The page stays where it was, and the server saw no request for either web link. The owner
    // was told, but nothing was followed.
    EXPECT_EQ(m_browser->url(), shown);
    EXPECT_EQ(m_browser->title(), "Fixture");
    EXPECT_EQ(Requests("/link") + Requests("/new-window"), 0u);
}

TEST_F(EmbeddedBrowserTest, APageCannotBlankItself) {
    // The engine asks nobody about "about:blank", neither for a refresh nor for a click; the
    // page is put back, its text sanitized, so it cannot ask again.
    const auto showsText = [&] {
        // The text is held by a shared pointer so the callback can still write it if the wait ends
        // before the engine answers.
        auto text = std::make_shared<QString>();
        m_browser->page()->toPlainText([text](const QString& shown) { *text = shown; });
        (void)QTest::qWaitFor([&] { return !text->isEmpty(); }, 2000);
        // True only when the browser is back on its own page scheme and the page text still holds
        // the paragraph.
        return m_browser->url().scheme() == QLatin1String("nimbrel-page") &&
               text->contains(u"The text");
    };
    const QString refreshing = "<title>Stays</title><meta http-equiv=refresh "
                               "content='0;url=about:blank'><p>The text</p>";
    QSignalSpy left(m_browser->Page(), &EmbeddedBrowserPage::ownPageLeft);
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(refreshing); }));
    QTest::qWait(kSettleMs);
    EXPECT_TRUE(showsText());
    EXPECT_EQ(left.size(), 1); // the refresh did blank it, once

    const QString clickable = "<title>Stays</title><p>The text</p><a href='about:blank' "
                              "style='position: absolute; top: 300px; left: 10px; width: 300px; "
                              "height: 30px; display: block'>blank</a>";
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(clickable); }));
    QTest::mouseClick(m_browser->focusProxy(), Qt::LeftButton, {}, QPoint(50, 315));
    QTest::qWait(kSettleMs);
    EXPECT_TRUE(showsText());
    // The click blanked the page a second time, and it was put back again.
    EXPECT_EQ(left.size(), 2);

    // The owner's own blank page is shown as asked.
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->NavigateBlank(); }));
    QTest::qWait(500);
    EXPECT_EQ(m_browser->url(), QUrl("about:blank"));
}

TEST_F(EmbeddedBrowserTest, StyleSheetsFontsAndFramesAreNeverFetched) {
    for (const char* path : {"/s.css", "/i.css", "/f.woff", "/p.css", "/pf.woff", "/sd.css"})
        m_server.Serve(path, "p { color: red }", "text/css");
    const QString styled =
        "<title>Styled</title><link rel=stylesheet href='@/s.css'>"
        "<link rel=preload as=style href='@/p.css'><link rel=preload as=font crossorigin "
        "href='@/pf.woff'><style>@import url(@/i.css); @font-face { font-family: x; src: "
        "url(@/f.woff) } p { font-family: x }</style><p>text</p><iframe src='@/frame'></iframe>"
        "<iframe srcdoc='<link rel=stylesheet href=@/sd.css><p>framed</p>'></iframe>";
    // Every '@' becomes the server's base address, so each reference points at a served path.
    const QString page = QString(styled).replace('@', QString::fromStdString(Url("")));
    std::vector<PageRequestKind> refused;
    QObject::connect(m_browser.get(), &EmbeddedBrowser::requestRefused,
                     [&refused](const QUrl&, PageRequestKind kind) { refused.push_back(kind); });
    // All three download options are on, so no refusal can come from pictures, videos or sounds
    // being off.
    m_browser->SetDownloadOptions(true, true, true);

    // A page given as text carries the content security policy: the engine does not even
    // ask for any of them.
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(page); }));
    QTest::qWait(kSettleMs);
    EXPECT_TRUE(m_server.Requests().empty()) << m_server.Requests().front().path;
    EXPECT_TRUE(refused.empty());

    // A page loaded by address has no such policy; the request filter stops them there.
    m_server.Serve("/styled", page.toStdString(), "text/html");
    ASSERT_TRUE(Load(
        *m_browser, [&] { m_browser->ShowAddress(QUrl(QString::fromStdString(Url("/styled")))); }));
    QTest::qWait(kSettleMs);
    EXPECT_EQ(m_server.Requests().size(), 1u); // the page itself
    EXPECT_NE(std::find(refused.begin(), refused.end(), PageRequestKind::Stylesheet),
              refused.end());
}

TEST_F(EmbeddedBrowserTest, NavigationRule) {
    EmbeddedBrowserPage* page = m_browser->Page();
    QSignalSpy clicked(page, &EmbeddedBrowserPage::linkClicked);
    const QUrl web("https://example.org/item");
    const QUrl script("javascript:alert(1)");
    // One navigation request: the URL, type and frame, what DecideNavigation must answer, and
    // whether linkClicked must fire.
    struct Case {
        QUrl url;
        QWebEnginePage::NavigationType type;
        bool mainFrame;
        bool allowed;
        bool reported;
    };
    // No case is allowed. Only a main-frame link click is passed on to the owner, including a
    // javascript: one. The same click in a sub-frame is dropped silently.
    const Case cases[] = {
        {web, QWebEnginePage::NavigationTypeLinkClicked, true, false, true},
        {script, QWebEnginePage::NavigationTypeLinkClicked, true, false, true},
        {web, QWebEnginePage::NavigationTypeLinkClicked, false, false, false},
        {web, QWebEnginePage::NavigationTypeTyped, true, false, false}, // not asked for
        {web, QWebEnginePage::NavigationTypeRedirect, true, false, false},
        {web, QWebEnginePage::NavigationTypeFormSubmitted, true, false, false},
        {web, QWebEnginePage::NavigationTypeBackForward, true, false, false},
        {web, QWebEnginePage::NavigationTypeReload, true, false, false},
        {web, QWebEnginePage::NavigationTypeOther, true, false, false},
        {web, QWebEnginePage::NavigationTypeOther, false, false, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that its count stands alone.
        clicked.clear();
        EXPECT_EQ(page->DecideNavigation(c.url, c.type, c.mainFrame), c.allowed)
            << c.url.toString().toStdString() << " " << c.type << " " << c.mainFrame;
        ASSERT_EQ(clicked.size(), c.reported ? 1 : 0) << c.type;
        if (c.reported) {
            EXPECT_EQ(clicked.at(0).at(0).toUrl(), c.url);
        }
    }

    // Our own load passes once, in the main frame only; the server may redirect it before
    // its document arrives.
    page->ExpectOwnLoad(web);
    // The expected address is refused in a sub-frame, and another address in the main frame is
    // refused as well.
    EXPECT_FALSE(page->DecideNavigation(web, QWebEnginePage::NavigationTypeTyped, false));
    EXPECT_FALSE(page->DecideNavigation(QUrl("https://example.org/other"),
                                        QWebEnginePage::NavigationTypeTyped, true));
    // The expected address passes in the main frame. A redirect to another address right after it
    // is then accepted.
    EXPECT_TRUE(page->DecideNavigation(web, QWebEnginePage::NavigationTypeTyped, true));
    EXPECT_TRUE(page->DecideNavigation(QUrl("https://example.org/moved"),
                                       QWebEnginePage::NavigationTypeRedirect, true));
    // A redirect to a file address is still refused.
    EXPECT_FALSE(page->DecideNavigation(QUrl("file:///etc/passwd"),
                                        QWebEnginePage::NavigationTypeRedirect, true));
    // Asking again for the same address is refused, because the expected load is let through only
    // once.
    EXPECT_FALSE(page->DecideNavigation(web, QWebEnginePage::NavigationTypeTyped, true));
}

TEST_F(EmbeddedBrowserTest, OwnAddressFollowsServerRedirectsButNotThePagesRefresh) {
    ASSERT_TRUE(Load(*m_browser,
                     [&] { m_browser->ShowAddress(QUrl(QString::fromStdString(Url("/moved")))); }));
    // The server redirect from /moved was followed, so the title is that of /page.
    EXPECT_EQ(m_browser->title(), "Page");

    ASSERT_TRUE(Load(*m_browser, [&] {
        m_browser->ShowAddress(QUrl(QString::fromStdString(Url("/refreshing"))));
    }));
    QTest::qWait(kSettleMs);
    EXPECT_EQ(m_browser->title(), "Refreshing");
    EXPECT_EQ(Requests("/page"), 1u); // the redirect's, none from the refresh

    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->NavigateBlank(); }));
    EXPECT_EQ(m_browser->url(), QUrl("about:blank"));
}

TEST_F(EmbeddedBrowserTest, LatestDocumentWinsAndLargeDocumentsShow) {
    // Beyond the engine's 2 MiB cap on addresses, which a long newspaper can pass.
    const QString large = "<title>Large</title><p>" + QString(3 * 1024 * 1024, u'\u00e9') + "</p>";
    m_browser->ShowHtml("<title>First</title>");
    // Both documents are given with no wait between them, and the later one must be what stays
    // shown.
    m_browser->ShowHtml(large);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_browser->title() == "Large"; }, kLoadTimeoutMs))
        << m_browser->title().toStdString();
    QTest::qWait(500);
    EXPECT_EQ(m_browser->title(), "Large"); // the earlier document did not land on top
    // A title with non-ASCII characters comes through unchanged.
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml("<title>Caf\u00e9 \u4e2d</title>"); }));
    EXPECT_EQ(m_browser->title(), "Caf\u00e9 \u4e2d");
}

TEST_F(EmbeddedBrowserTest, DownloadOptionsArePerBrowser) {
    const QString page =
        "<title>Pictures</title><img src='" + QString::fromStdString(Url("/pic.png")) + "'>";
    const auto other = NewBrowser();
    // The options run pictures, videos, sounds, as the tests below bear out. This browser allows
    // pictures only.
    other->SetDownloadOptions(true, false, false);
    EXPECT_EQ(other->DownloadOptions(), (PageDownloadOptions{true, false, false}));

    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(page); }));
    QTest::qWait(500);
    // The fixture's browser keeps pictures off, so the same page fetches nothing there.
    EXPECT_EQ(Requests("/pic.png"), 0u);

    ASSERT_TRUE(Load(*other, [&] { other->ShowHtml(page); }));
    // The other browser fetches the picture exactly once, so options set on one browser leave the
    // other alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Requests("/pic.png") == 1; }, kLoadTimeoutMs));
    QTest::qWait(500);
    EXPECT_EQ(Requests("/pic.png"), 1u);
}

TEST_F(EmbeddedBrowserTest, SoundsAndVideosFollowTheirOwnOptions) {
    m_server.Serve("/tune.mp3", std::string(4096, 'a'), "audio/mpeg");
    m_server.Serve("/clip.webm", std::string(4096, 'v'), "video/webm");
    const QString page = "<title>Media</title><audio preload=auto autoplay src='" +
                         QString::fromStdString(Url("/tune.mp3")) +
                         "'></audio><video preload=auto src='" +
                         QString::fromStdString(Url("/clip.webm")) + "'></video>";
    // With sounds only, the audio is fetched and the video never is.
    m_browser->SetDownloadOptions(false, false, true);
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(page); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Requests("/tune.mp3") > 0; }, kLoadTimeoutMs));
    QTest::qWait(500);
    EXPECT_EQ(Requests("/clip.webm"), 0u);

    const std::size_t tunes = Requests("/tune.mp3");
    // With videos only, the video is fetched, and the audio count stays as it was even though the
    // page asks to autoplay it.
    m_browser->SetDownloadOptions(false, true, false);
    ASSERT_TRUE(Load(*m_browser, [&] { m_browser->ShowHtml(page); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Requests("/clip.webm") > 0; }, kLoadTimeoutMs));
    QTest::qWait(500);
    EXPECT_EQ(Requests("/tune.mp3"), tunes);
}

} // namespace
