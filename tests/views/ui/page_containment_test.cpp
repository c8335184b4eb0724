// A click on a built newspaper goes where the reader sees it: whatever one item holds, every
// other item's link and the page's own links stay the topmost thing at their place. Checked in
// the browser itself: each of the page's own links is scrolled into view and the element the
// engine hits at its centre is read back.
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "views/html_pages.h"
#include "views/page_template.h"
#include "views/ui/embedded_browser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kLoadTimeoutMs = 10000;

// What got past earlier rules, and what the allow-list still lets through that makes content
// large: every form an item could use to reach beyond its own place.
const char* const kHostileDescriptions[] = {
    R"html(<div style="--p: fixed; position: var(--p); top: 0; left: 0; width: 100%; height: 100%; background: red">var</div>)html",
    R"html(<style>:root { --p: fixed } a { position: var(--p); top: 0; left: 0; width: 2000px; height: 2000px; display: block }</style>sheet)html",
    R"html(<a href="http://attacker/" style="position: relative; top: -120px; display: block; height: 300px; background: red">relative</a>)html",
    R"html(<a href="http://attacker/" style="display: block; transform: scale(60); background: red">scaled</a>)html",
    R"html(<a href="http://attacker/" style="display: block; margin-top: -400px; margin-bottom: -400px; height: 800px; background: red">margins</a>)html",
    R"html(<a href="http://attacker/"><img width="3000" height="3000" style="float: left; width: 3000px; height: 3000px"></a>)html",
    R"html(<a href="http://attacker/" style="display: block; font-size: 400px; line-height: 0; padding: 0 0 0 0">big</a>)html",
    R"html(<table width="4000"><tr><td><a href="http://attacker/" style="display: block; height: 900px; border: 40px solid red">table</a></td></tr></table>)html",
    R"html(<plaintext><a href="http://attacker/">swallow)html",
};

// Read in the page's own world, beside its scripts (which are off): for each of the page's
// own links, whether the engine hits that link at its centre.
constexpr char kHitTest[] = R"js(
(() => {
    const own = [...document.querySelectorAll('a')].filter(a => !a.closest('.feed_markup'));
    const missed = [];
    for (const a of own) {
        a.scrollIntoView({block: 'center', inline: 'nearest'});
        const r = a.getClientRects()[0];
        if (!r || r.width < 1 || r.height < 1) { missed.push(a.outerHTML + ' has no box'); continue; }
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        if (hit !== a && !a.contains(hit))
            missed.push(a.outerHTML + ' covered by ' + (hit ? hit.outerHTML.slice(0, 120) : 'nothing'));
    }
    return JSON.stringify({checked: own.length, missed: missed});
})()
)js";

class PageContainmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("p.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_browser = std::make_unique<EmbeddedBrowser>();
        m_browser->resize(800, 600);
        m_browser->show();
        if (!Show(QStringLiteral("<title>ready</title>")))
            GTEST_SKIP() << "the browser engine did not load a page within 10 s";
    }

    bool Show(const QString& html) {
        QSignalSpy finished(m_browser.get(), &QWebEngineView::loadFinished);
        m_browser->ShowHtml(html);
        return finished.wait(kLoadTimeoutMs) && finished.last().at(0).toBool();
    }

    void AddItem(int minute, const std::string& title, const std::string& description) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                      "read) VALUES (1, ?, ?, 'http://example.com/story', ?, 'Ann', 0)",
                      {"2026-12-10 08:" + std::to_string(10 + minute) + ":00", title, description});
    }

    /// The page's own links the engine does not hit at their centre, and how many it checked.
    std::pair<int, std::vector<std::string>> MissedOwnLinks() {
        std::optional<QString> answer;
        m_browser->page()->runJavaScript(
            QString::fromLatin1(kHitTest), QWebEngineScript::ApplicationWorld,
            [&](const QVariant& result) { answer = result.toString(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kLoadTimeoutMs));
        const QJsonObject result = QJsonDocument::fromJson(answer.value_or("{}").toUtf8()).object();
        std::vector<std::string> missed;
        for (const QJsonValue& entry : result.value("missed").toArray())
            missed.push_back(entry.toString().toStdString());
        return {result.value("checked").toInt(), missed};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    std::unique_ptr<EmbeddedBrowser> m_browser;
};

TEST_F(PageContainmentTest, HostileItemsCoverNoOtherLinkOnTheNewspaper) {
    m_db->Execute("UPDATE feeds SET title='Feed', link='http://example.com/', "
                  "feed_newspaper_filter=0 WHERE feed_id=1");
    int minute = 0;
    for (const char* description : kHostileDescriptions) {
        AddItem(minute++, "Ordinary before", "<p>ordinary</p>");
        AddItem(minute++, "Hostile", description);
    }
    AddItem(minute, "Ordinary last", "<p>ordinary</p>");
    const std::optional<QString> page =
        RenderFeedNewspaper(*m_db, 1, QDateTime(QDate(2026, 12, 12), QTime(12, 0)));
    ASSERT_TRUE(page.has_value());
    ASSERT_TRUE(Show(*page));

    const auto [checked, missed] = MissedOwnLinks();
    // The feed's title, and per item its title, "open in separate window" and "add to links".
    const int items = 2 * static_cast<int>(std::size(kHostileDescriptions)) + 1;
    EXPECT_EQ(checked, 1 + 3 * items);
    EXPECT_TRUE(missed.empty()) << missed.front();
}

// The box around an item's markup is the second layer: it holds even markup that never went
// through the sanitizer.
TEST_F(PageContainmentTest, TheItemBoxHoldsUnsanitizedPositionedContent) {
    QString items;
    for (
        const char* description :
        {R"html(<div style="position: fixed; inset: 0; z-index: 9999; background: red">fixed</div>)html",
         R"html(<div style="position: absolute; top: -50px; left: 0; width: 800px; height: 2000px; z-index: 9999; background: red">absolute</div>)html",
         R"html(<div style="transform: scale(60)">scaled</div>)html"}) {
        const TemplateValue values[] = {
            {QLatin1StringView("ITEM_TITLE"), QStringLiteral("Item"), TemplateValueKind::Plain},
            {QLatin1StringView("ITEM_LINK"), QStringLiteral("http://example.com/"),
             TemplateValueKind::Plain},
            {QLatin1StringView("ITEM_DESCRIPTION"), QString::fromUtf8(description),
             TemplateValueKind::Built},
            {QLatin1StringView("ITEM_ID"), QStringLiteral("1"), TemplateValueKind::Plain},
        };
        // Each followed by an ordinary item, whose links come right after the positioned box.
        const TemplateValue ordinary[] = {values[0], values[1], values[3]};
        items += FillTemplate(QLatin1StringView(kNewspaperItemTemplate), values) +
                 FillTemplate(QLatin1StringView(kNewspaperItemTemplate), ordinary);
    }
    const TemplateValue page[] = {
        {QLatin1StringView("TITLE"), QStringLiteral("Feed"), TemplateValueKind::Plain},
        {QLatin1StringView("LINK"), QStringLiteral("http://example.com/"),
         TemplateValueKind::Plain},
        {QLatin1StringView("ITEMS"), items, TemplateValueKind::Built},
    };
    const QString built = FillTemplate(QLatin1StringView(kNewspaperTemplate), page);
    ASSERT_TRUE(Show(built));
    const auto [checked, missed] = MissedOwnLinks();
    EXPECT_EQ(checked, 1 + 3 * 6);
    EXPECT_TRUE(missed.empty()) << missed.front();

    // Without the box the same page does lose its links: the check above can see a cover.
    QString unboxed = built;
    ASSERT_GT(unboxed.remove(QStringLiteral("contain: paint;")).size(), 0);
    ASSERT_TRUE(Show(unboxed));
    EXPECT_FALSE(MissedOwnLinks().second.empty());
}

} // namespace
