// The Feeds page as the reader uses it: group selector, feed list, header, filter, item list,
// the two pages, the read countdown and where clicked links go, on a profile of its own.
#include "app/main_form.h"
#include "core/date_helpers.h"
#include "core/language.h"
#include "core/settings.h"
#include "retrieval/feed_icons.h"
#include "store/enclosure_rows.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/local_http_server.h"
#include "support/qt_printers.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/html_pages.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/feed_header_panel.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/item_list_model.h"
#include "views/ui/main_pages.h"
#include "views/ui/online_help_form.h"
#include "views/ui/open_in_browser.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Waits for `done` while the browser engine keeps working. QTest::qWaitFor only takes the
/// events already queued on each pass, which leaves the engine's page loads hanging at its
/// first start; QTest::qWait gives the event loop a time budget and lets them through.
template <typename Predicate> bool WaitUntil(Predicate done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

/// The text a browser shows, once it has it.
QString PageText(EmbeddedBrowser* browser) {
    auto text = std::make_shared<std::optional<QString>>();
    browser->page()->toPlainText([text](const QString& shown) { *text = shown; });
    EXPECT_TRUE(WaitUntil([&] { return text->has_value(); }, 5000));
    return text->value_or(QString());
}

std::vector<int> ItemIds(const ItemListModel& model) {
    std::vector<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.Rows().ItemId(row));
    return ids;
}

std::vector<QString> FeedTitles(const FeedListModel& model) {
    std::vector<QString> titles;
    for (const FeedRow& row : model.Rows())
        titles.push_back(row.title);
    return titles;
}

/// A database with two groups and three feeds, the first with three items:
///   Alpha (News): a 03-01 read "Apple"/Zed, b 03-03 unread "Cherry"/Amy, c 03-02 unread
///                 "Banana"/Bob; newest first, item b remembered, widths 110/90/200
///   Beta (Tech):  one read item
///   Gamma (News): no items
class FeedsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_database = m_dir.filePath("news.rdb");
        m_db = std::make_unique<TSQLiteDatabase>(m_database.toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds");
        m_db->Execute("DELETE FROM groups");
        m_news = AddGroup("News");
        m_tech = AddGroup("Tech");
        m_alpha = AddFeed("Alpha", m_news, -2, 0);
        m_db->Execute("UPDATE feeds SET link='https://alpha.example/', copyright='(c) Alpha', "
                      "description='All about <b>alpha</b>', column_1_width=110, "
                      "column_2_width=90, column_3_width=200 WHERE feed_id=?",
                      {m_alpha});
        m_a = AddItem(m_alpha, "2024-03-01 08:00:00", 1, "Apple", "Zed");
        m_b = AddItem(m_alpha, "2024-03-03 09:30:00", 0, "Cherry", "Amy");
        m_c = AddItem(m_alpha, "2024-03-02 10:00:00", 0, "Banana", "Bob");
        m_db->Execute("UPDATE feeds SET items_pos=? WHERE feed_id=?", {m_b, m_alpha});
        m_beta = AddFeed("Beta", m_tech, -2, 0);
        AddItem(m_beta, "2024-03-01 08:00:00", 1, "Old", "Ann");
        m_gamma = AddFeed("Gamma", m_news, -2, 0);

        const auto store = OpenSettingsFile(m_dir.filePath("settings.ini"));
        store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", m_database);
        store->setValue("70F39EF0B2A1047937FEA788F112399A", 0); // not minimised at start
        store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0); // no splash
    }

    void TearDown() override {
        if (m_form)
            m_form->RequestExit();
        SetUrlOpener({});
    }

    int AddGroup(const std::string& title) {
        m_db->Execute("INSERT INTO groups (group_title) VALUES (?)", {title});
        return static_cast<int>(m_db->LastInsertId());
    }

    int AddFeed(const std::string& title, int groupId, int sort, int filter) {
        m_db->Execute("INSERT INTO feeds (group_id, xml_url, title, link, copyright, description, "
                      "items_total, items_read, items_pos, items_sort, items_filter, "
                      "column_1_width, column_2_width, column_3_width, feed_newspaper_filter, "
                      "check_every, last_checked) VALUES (?, ?, ?, '', '', '', 0, 0, 0, ?, ?, 80, "
                      "80, 160, 0, 3600, '2999-01-01 00:00:00')",
                      {groupId, "http://127.0.0.1:9/" + title, title, sort, filter});
        return static_cast<int>(m_db->LastInsertId());
    }

    /// Adds an item and counts it in its feed, as the parse worker does.
    int AddItem(int feedId, const std::string& timestamp, int read, const std::string& title,
                const std::string& author) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                      "comments, source_text, source_url, item_color, read) VALUES (?, ?, ?, ?, "
                      "?, ?, '', '', '', 0, ?)",
                      {feedId, timestamp, title, "https://example.org/" + title,
                       "<p>About " + title + "</p>", author, read});
        const int id = static_cast<int>(m_db->LastInsertId());
        m_db->Execute("UPDATE feeds SET items_total=items_total+1, items_read=items_read+? "
                      "WHERE feed_id=?",
                      {read, feedId});
        return id;
    }

    int Integer(const char* sql, SqlParams params = {}) const {
        return m_form->Database()->Query(sql, params).IntegerField(0);
    }

    /// Starts the program on the profile; no feed is selected yet, as after any start.
    void StartForm() {
        m_db.reset();
        const QString settings = m_dir.filePath("settings.ini");
        m_form = std::make_unique<TMainForm>(MainFormEnvironment{
            QStringLiteral(NIMBREL_BIN_DIR), [settings] { return OpenSettingsFile(settings); },
            AutostartEntry{m_dir.filePath("autostart/nimbrel.desktop"), "/usr/bin/nimbrel"}});
        ASSERT_TRUE(m_form->Start());
        m_form->resize(1000, 700);
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        m_page = m_form->FeedsPage();
    }

    /// Selects a feed the way the reader does, by clicking its row, and waits for both pages.
    void ClickFeed(int row) {
        QTreeView* view = m_page->FeedView();
        const QRect at = view->visualRect(m_page->FeedModel()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
        WaitForPages();
    }

    void WaitForPages() {
        ASSERT_TRUE(WaitUntil(
            [&] { return m_page->ItemPageComplete() || m_page->ItemModel()->rowCount() == 0; },
            5000));
        ASSERT_TRUE(WaitUntil([&] { return !m_page->NewspaperPending(); }, 8000));
    }

    void ClickHeader(int column) {
        QHeaderView* header = m_page->ItemView()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    }

    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<TSQLiteDatabase> m_db;
    std::unique_ptr<TMainForm> m_form;
    FeedsPageController* m_page = nullptr;
    int m_news = 0, m_tech = 0, m_alpha = 0, m_beta = 0, m_gamma = 0;
    int m_a = 0, m_b = 0, m_c = 0;
};

TEST_F(FeedsPageTest, ChoosingAFeedShowsItsHeaderItemsAndPages) {
    StartForm();
    // Right after start-up no feed is chosen: all feeds, those with unread items first.
    EXPECT_EQ(FeedTitles(*m_page->FeedModel()), (std::vector<QString>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(m_page->Header()->Shown().title, translate("LNG_ProcUnit_NoFeedSelected"));
    EXPECT_EQ(m_page->ItemModel()->rowCount(), 0);
    EXPECT_FALSE(m_page->SelectedFeedId());

    ClickFeed(0);
    EXPECT_EQ(m_page->SelectedFeedId(), m_alpha);
    const FeedHeader header = m_page->Header()->Shown();
    EXPECT_EQ(header.title, "Alpha");
    EXPECT_EQ(header.link, "https://alpha.example/");
    EXPECT_EQ(header.copyright, "(c) Alpha");
    EXPECT_EQ(header.description, "All about <b>alpha</b>"); // as text, not markup
    EXPECT_EQ(m_page->ItemFilterSelector()->currentText(),
              translate("LNG_MainForm_ItemFilter_All"));

    // Newest first with the marker on the date column; the remembered item is shown.
    EXPECT_EQ(ItemIds(*m_page->ItemModel()), (std::vector<int>{m_b, m_c, m_a}));
    const ItemListModel& items = *m_page->ItemModel();
    EXPECT_FALSE(items.headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
    for (int column : {0, 2, 3})
        EXPECT_TRUE(items.headerData(column, Qt::Horizontal, Qt::DecorationRole).isNull());
    QHeaderView* columns = m_page->ItemView()->header();
    EXPECT_EQ(columns->sectionSize(1), 110);
    EXPECT_EQ(columns->sectionSize(2), 90);
    EXPECT_GE(columns->sectionSize(3), 200) << "the title takes the free width";
    EXPECT_EQ(m_page->ItemView()->currentIndex().row(), 0);
    EXPECT_TRUE(PageText(m_page->ItemBrowser()).contains("Cherry"));

    // The newspaper comes after the item page and ends up in front.
    const QString newspaper = PageText(m_page->NewspaperBrowser());
    EXPECT_TRUE(newspaper.contains("Alpha"));
    EXPECT_TRUE(newspaper.contains("Banana"));
    auto* tabs = m_form->findChild<QTabWidget*>("FeedBrowserTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget(), m_page->NewspaperBrowser());

    // Choosing another item shows it, brings its tab forward and is remembered.
    const QRect row = m_page->ItemView()->visualRect(m_page->ItemModel()->index(2, 3));
    QTest::mouseClick(m_page->ItemView()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(WaitUntil([&] { return m_page->ItemPageComplete(); }, 5000));
    EXPECT_EQ(tabs->currentWidget(), m_page->ItemBrowser());
    EXPECT_TRUE(PageText(m_page->ItemBrowser()).contains("Apple"));
    EXPECT_EQ(Integer("SELECT items_pos FROM feeds WHERE feed_id=?", {m_alpha}), m_a);
}

TEST_F(FeedsPageTest, FilterSortAndWidthsAreKeptPerFeed) {
    // Two items of the last week; filtering by date keeps the rows apart from the read
    // countdown, which may mark the shown item at any moment.
    const QDateTime now = QDateTime::currentDateTime();
    const int zest =
        AddItem(m_alpha, FormatTimestamp(now.addDays(-2)).toStdString(), 0, "Zest", "");
    const int fig = AddItem(m_alpha, FormatTimestamp(now.addDays(-3)).toStdString(), 0, "Fig", "");
    StartForm();
    ClickFeed(0);
    QHeaderView* columns = m_page->ItemView()->header();
    columns->resizeSection(2, 123);

    // "Last week" keeps the two new items and is stored with the widths.
    m_page->ItemFilterSelector()->setCurrentIndex(6);
    Q_EMIT m_page->ItemFilterSelector()->activated(6);
    WaitForPages();
    EXPECT_EQ(ItemIds(*m_page->ItemModel()), (std::vector<int>{zest, fig}));
    EXPECT_EQ(Integer("SELECT items_filter FROM feeds WHERE feed_id=?", {m_alpha}), 6);
    EXPECT_EQ(Integer("SELECT column_2_width FROM feeds WHERE feed_id=?", {m_alpha}), 123);

    // The title column sorts ascending first, then flips; the marker follows.
    ClickHeader(3);
    WaitForPages();
    EXPECT_EQ(ItemIds(*m_page->ItemModel()), (std::vector<int>{fig, zest}));
    EXPECT_EQ(Integer("SELECT items_sort FROM feeds WHERE feed_id=?", {m_alpha}), 4);
    const ItemListModel& items = *m_page->ItemModel();
    EXPECT_TRUE(items.headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
    const QVariant ascending = items.headerData(3, Qt::Horizontal, Qt::DecorationRole);
    EXPECT_FALSE(ascending.isNull());
    ClickHeader(3);
    WaitForPages();
    EXPECT_EQ(ItemIds(*m_page->ItemModel()), (std::vector<int>{zest, fig}));
    EXPECT_EQ(Integer("SELECT items_sort FROM feeds WHERE feed_id=?", {m_alpha}), -4);
    const auto picture = [](const QVariant& icon) {
        return icon.value<QIcon>().pixmap(16, 16).toImage();
    };
    EXPECT_NE(picture(items.headerData(3, Qt::Horizontal, Qt::DecorationRole)), picture(ascending));

    // Leaving the feed stores its widths; coming back restores filter, order and widths.
    columns->resizeSection(1, 77);
    ClickFeed(1);
    EXPECT_EQ(m_page->SelectedFeedId(), m_beta);
    EXPECT_EQ(Integer("SELECT column_1_width FROM feeds WHERE feed_id=?", {m_alpha}), 77);
    EXPECT_EQ(m_page->ItemFilterSelector()->currentIndex(), 0);
    ClickFeed(0);
    EXPECT_EQ(m_page->ItemFilterSelector()->currentIndex(), 6);
    EXPECT_EQ(ItemIds(*m_page->ItemModel()), (std::vector<int>{zest, fig}));
    EXPECT_EQ(columns->sectionSize(1), 77);
    EXPECT_EQ(columns->sectionSize(2), 123);
}

TEST_F(FeedsPageTest, SelectAllShowsNothingAndRemembersNothing) {
    StartForm();
    ClickFeed(0);
    const int pending = m_page->PendingReadItemId();
    m_form->Actions()->Action("A_Edit_SelectAll")->trigger();
    EXPECT_EQ(m_page->ItemView()->selectionModel()->selectedRows().size(), 3);
    EXPECT_TRUE(m_page->ItemPageComplete()); // no new page asked for
    EXPECT_EQ(m_page->PendingReadItemId(), pending);
    EXPECT_EQ(Integer("SELECT items_pos FROM feeds WHERE feed_id=?", {m_alpha}), m_b);
}

TEST_F(FeedsPageTest, AShownItemIsMarkedReadAfterASecondOnTheFeedsPage) {
    StartForm();
    // With another page in front the countdown keeps trying, and acts once Feeds is back.
    m_page->SelectFeedRow(0);
    m_form->Pages()->setCurrentIndex(static_cast<int>(MainPage::Links));
    ASSERT_TRUE(WaitUntil([&] { return m_page->MarkAsReadRunning(); }, 5000));
    EXPECT_EQ(m_page->PendingReadItemId(), m_b);
    QTest::qWait(1500);
    EXPECT_EQ(Integer("SELECT read FROM items WHERE item_id=?", {m_b}), 0);
    EXPECT_TRUE(m_page->MarkAsReadRunning());

    m_form->Pages()->setCurrentIndex(static_cast<int>(MainPage::Feeds));
    ASSERT_TRUE(WaitUntil(
        [&] { return Integer("SELECT read FROM items WHERE item_id=?", {m_b}) == 1; }, 3000));
    EXPECT_FALSE(m_page->MarkAsReadRunning());
    EXPECT_EQ(m_page->ItemModel()->Row(0).read, 1);
    EXPECT_EQ(m_page->FeedModel()->Row(0).unread, 1);
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_alpha}), 2);
    EXPECT_EQ(m_page->FeedModel()->Row(0).total, 3);
}

TEST_F(FeedsPageTest, ACheckOfTheShownFeedRefreshesItsRowAndItems) {
    LocalHttpServer server;
    server.Serve("/alpha.xml",
                 "<rss version=\"2.0\"><channel><title>Alpha</title><link>https://alpha.example/"
                 "</link><item><title>Damson</title><link>https://example.org/Damson</link>"
                 "<pubDate>Mon, 04 Mar 2024 12:00:00 GMT</pubDate></item></channel></rss>",
                 "application/rss+xml");
    m_db->Execute("UPDATE feeds SET xml_url=? WHERE feed_id=?",
                  {server.Url("/alpha.xml"), m_alpha});
    StartForm();
    ClickFeed(0);

    // Shift+F5 checks the selected feed; the parse worker then asks for its row.
    m_form->Actions()->Action("A_Feed_CheckFeed")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return m_page->FeedModel()->Row(0).total == 4; }, 10000));
    // The shown item's countdown may have run meanwhile: the row agrees with the store.
    EXPECT_EQ(m_page->FeedModel()->Row(0).unread,
              Integer("SELECT items_total-items_read FROM feeds WHERE feed_id=?", {m_alpha}));
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=? AND read=0", {m_alpha}),
              m_page->FeedModel()->Row(0).unread);
    ASSERT_EQ(m_page->ItemModel()->rowCount(), 4);
    EXPECT_EQ(m_page->ItemModel()->Row(0).title, "Damson");
    // The remembered item is selected again.
    EXPECT_EQ(m_page->ItemModel()->Row(m_page->ItemView()->currentIndex().row()).itemId, m_b);
    // The header follows what the check stored of the channel.
    EXPECT_EQ(m_page->Header()->Shown().description.toStdString(),
              m_form->Database()
                  ->Query("SELECT description FROM feeds WHERE feed_id=?", {m_alpha})
                  .TextField(0));
}

TEST_F(FeedsPageTest, GroupSelectorRestoresAndStoresTheGroup) {
    m_db->Execute("UPDATE nimbreldbinfo SET value=? WHERE parameter='SELECTED_GROUP'",
                  {std::to_string(m_news)});
    StartForm();
    QComboBox* groups = m_page->GroupSelector();
    EXPECT_EQ(groups->count(), 3);
    EXPECT_EQ(groups->currentText(), "News");
    EXPECT_EQ(FeedTitles(*m_page->FeedModel()), (std::vector<QString>{"Alpha", "Gamma"}));
    EXPECT_FALSE(m_page->SelectedFeedId());

    // A feed of another group is not listed, so its refresh changes nothing.
    m_form->RefreshFeedRow(m_beta);
    EXPECT_EQ(FeedTitles(*m_page->FeedModel()), (std::vector<QString>{"Alpha", "Gamma"}));

    // The start-up selection leaves the reader's own choice alone.
    ClickFeed(1);
    m_page->SelectFirstFeedIfNone();
    EXPECT_EQ(m_page->SelectedFeedId(), m_gamma);
    EXPECT_EQ(m_page->ItemModel()->rowCount(), 0);

    // Choosing all feeds stores 0 and selects the first feed of the new list.
    groups->setCurrentIndex(0);
    Q_EMIT groups->activated(0);
    WaitForPages();
    EXPECT_EQ(m_form->Database()
                  ->Query("SELECT value FROM nimbreldbinfo WHERE parameter='SELECTED_GROUP'")
                  .TextField(0),
              "0");
    EXPECT_EQ(FeedTitles(*m_page->FeedModel()), (std::vector<QString>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(m_page->SelectedFeedId(), m_alpha);
    EXPECT_EQ(m_page->ItemModel()->rowCount(), 3);
}

TEST_F(FeedsPageTest, ClickedLinksAddToTheLinksListOrLeaveThroughTheGate) {
    StartForm();
    ClickFeed(0);
    std::vector<QUrl> opened;
    SetUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const auto internal = [](int itemId) {
        return QString::fromLatin1(kInternalLinkPrefix) + QString::number(itemId);
    };
    const int otherFeedsItem = Integer("SELECT item_id FROM items WHERE title='Old'");
    struct Case {
        QString url;
        bool opens;
        int linksAdded; // by the two browsers together
        bool reported;
    };
    // The item page shows item b, the newspaper all three of Alpha's items.
    const Case cases[] = {
        {"https://example.org/story?id=1", true, 0, false},
        {"mailto:editor@example.org", true, 0, false},
        {"javascript:alert(1)", false, 0, true},
        {"file:///etc/passwd", false, 0, true},
        {"about:blank", false, 0, false},
        {internal(m_b), false, 2, false},
        {internal(m_c), false, 1, false},
        {internal(otherFeedsItem), false, 0, false},
        {QString::fromLatin1(kInternalLinkPrefix) + "12x", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        opened.clear();
        m_form->findChild<QLabel*>("StatusPanel0")->clear();
        const int links = Integer("SELECT count(*) FROM linkstoopen");
        for (EmbeddedBrowser* browser : {m_page->ItemBrowser(), m_page->NewspaperBrowser()}) {
            Q_EMIT browser->linkClicked(QUrl(c.url));
            EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
            if (c.opens) {
                EXPECT_EQ(opened.front(), QUrl(c.url));
            }
            opened.clear();
        }
        EXPECT_EQ(Integer("SELECT count(*) FROM linkstoopen") - links, c.linksAdded);
        EXPECT_EQ(!m_form->StatusText(0).isEmpty(), c.reported);
    }
    EXPECT_EQ(m_form->Database()->Query("SELECT link_title FROM linkstoopen").TextField(0),
              "Cherry");

    // The header's link line leaves through the same gate.
    QLabel* link = m_page->Header()->LinkLine();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, link->height() / 2));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl("https://alpha.example/"));

    // A desktop without a program for the address: the status bar says so and the shipped
    // page tells what to install.
    SetUrlOpener([](const QUrl&) { return false; });
    m_form->findChild<QLabel*>("StatusPanel0")->clear();
    EXPECT_EQ(OpenInBrowser(QStringLiteral("https://alpha.example/")), OpenOutcome::Failed);
    EXPECT_FALSE(m_form->StatusText(0).isEmpty());
    EXPECT_TRUE(HelpWindow()->isVisible());
    EXPECT_TRUE(
        HelpWindow()->Browser()->page()->requestedUrl().toLocalFile().endsWith("/noff.htm"));
    DestroyHelpWindow();
}

TEST_F(FeedsPageTest, HostileItemsFetchNoStyleFontOrFrameAndNeverBlankThePages) {
    LocalHttpServer server;
    for (const char* path :
         {"/s.css", "/i.css", "/f.woff", "/p.css", "/pf.woff", "/frame", "/sd.css", "/blank-link"})
        server.Serve(path, "x", "text/css");
    // What a feed's item text may try: style sheets, fonts and frames that make no request
    // of their own, and a refresh that blanks the page.
    QString payload = QStringLiteral(
        "<meta http-equiv=\"refresh\" content=\"0;url=about:blank\">"
        "<link rel=stylesheet href=\"@/s.css\"><link rel=preload as=style href=\"@/p.css\">"
        "<link rel=preload as=font crossorigin href=\"@/pf.woff\">"
        "<style>@import url(@/i.css); @font-face { font-family: x; src: url(@/f.woff) } "
        "p { font-family: x }</style>"
        "<iframe src=\"@/frame\"></iframe>"
        "<iframe srcdoc=\"<link rel=stylesheet href=@/sd.css><p>framed text</p>\"></iframe>"
        "<p>Visible text</p>");
    payload.replace(u'@', QString::fromStdString(server.Url("")));
    m_db->Execute("UPDATE items SET description=? WHERE item_id=?", {payload, m_b});
    StartForm();
    std::vector<PageRequestKind> refused;
    for (EmbeddedBrowser* browser : {m_page->ItemBrowser(), m_page->NewspaperBrowser()})
        QObject::connect(
            browser, &EmbeddedBrowser::requestRefused,
            [&refused](const QUrl&, PageRequestKind kind) { refused.push_back(kind); });
    ClickFeed(0);
    const QUrl itemPage = m_page->ItemBrowser()->url();
    const QUrl newspaper = m_page->NewspaperBrowser()->url();
    QTest::qWait(2000);

    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front().path;
    // None of them even reached the request filter: the sanitizer had removed them.
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(m_page->ItemBrowser()->url(), itemPage);
    EXPECT_EQ(m_page->NewspaperBrowser()->url(), newspaper);
    const QString text = PageText(m_page->ItemBrowser());
    EXPECT_TRUE(text.contains("Visible text"));
    EXPECT_FALSE(text.contains("framed text"));
    EXPECT_TRUE(PageText(m_page->NewspaperBrowser()).contains("Visible text"));
}

TEST_F(FeedsPageTest, BrowsersAreMadeOnFirstUseAndTheFeedPagesShareOneRenderer) {
    StartForm();
    ClickFeed(0);
    EXPECT_TRUE(m_page->ItemBrowser()->HasPage());
    EXPECT_TRUE(m_page->NewspaperBrowser()->HasPage());
    // The tabs nothing is ever loaded into have made no page, and so no renderer.
    auto* tabs = m_form->findChild<QTabWidget*>("FeedBrowserTabs");
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        auto* browser = qobject_cast<EmbeddedBrowser*>(tabs->widget(i));
        if (browser != nullptr && browser != m_page->ItemBrowser() &&
            browser != m_page->NewspaperBrowser()) {
            EXPECT_FALSE(browser->HasPage()) << i;
        }
    }
    const qint64 renderer = m_page->ItemBrowser()->page()->renderProcessPid();
    EXPECT_GT(renderer, 0);
    EXPECT_EQ(m_page->NewspaperBrowser()->page()->renderProcessPid(), renderer);
}

TEST(FeedListDrawing, OnlyAZeroCountIsNothingUnread) {
    FeedListModel model;
    model.SetRows({{1, "minus", -1, 3}, {2, "none", 0, 3}, {3, "some", 2, 3}});
    const auto bold = [&](int row) {
        return model.index(row, 1).data(Qt::FontRole).value<QFont>().bold();
    };
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(1));
    EXPECT_TRUE(bold(2));
    // Odd rows, counted from 0, are tinted.
    EXPECT_TRUE(model.index(0, 1).data(Qt::BackgroundRole).isNull());
    EXPECT_EQ(model.index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(240, 240, 255));
    EXPECT_EQ(model.index(2, 0).data(Qt::DisplayRole).toString(), "3");
}

TEST(ItemListDrawing, ColoursWinOverTintAndDatesAreMadeOnlyForDrawnRows) {
    ItemListModel model;
    ItemList rows;
    for (int i = 0; i < 20000; ++i)
        rows.Append(i + 1, "2024-03-01 08:00:00", "t", "a", i == 1 ? 255 : 0, i % 2);
    model.SetRows(std::move(rows), QDateTime::currentDateTime());
    EXPECT_EQ(model.index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(model.index(3, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(240, 240, 255));
    EXPECT_TRUE(model.index(0, 3).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.index(1, 3).data(Qt::FontRole).value<QFont>().bold());

    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.scrollToBottom();
    QTest::qWait(50);
    EXPECT_GT(model.FormattedDateCount(), 0);
    EXPECT_LT(model.FormattedDateCount(), 200);
}

// The daily flow: unread items a filter hides are said and reachable, next-unread goes on to
// the next feed, Alt+N steps through the list, and a list with the built-in widths shows
// whole dates with the title column reaching the list's edge.
TEST_F(FeedsPageTest, HiddenUnreadNextUnreadAndFittedColumns) {
    const int fig = AddItem(m_gamma, "2024-03-05 08:00:00", 0, "Fig", "Fay");
    m_db->Execute("UPDATE feeds SET items_filter=? WHERE feed_id=?",
                  {static_cast<int>(ItemFilter::Today), m_alpha});
    m_db->Execute("UPDATE feeds SET column_1_width=55, column_2_width=55, column_3_width=175 "
                  "WHERE feed_id=?",
                  {m_gamma});
    StartForm();
    ClickFeed(0);
    ASSERT_EQ(m_page->FeedModel()->Row(0).feedId, m_alpha);
    EXPECT_EQ(m_page->ItemModel()->rowCount(), 0);
    QLabel* hidden = m_page->Header()->HiddenUnreadLine();
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_TRUE(hidden->text().contains("2 unread items hidden by the filter"));
    Q_EMIT hidden->linkActivated("show");
    WaitForPages();
    EXPECT_EQ(m_page->ItemFilterSelector()->currentIndex(), static_cast<int>(ItemFilter::Unread));
    EXPECT_EQ(m_page->ItemModel()->rowCount(), 2);
    EXPECT_FALSE(hidden->isVisible());

    // Alt+N is the next item's shortcut, not a menu's.
    const int first = m_page->ItemView()->currentIndex().row();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    m_page->ItemView()->setFocus();
    QTest::keyClick(m_page->ItemView(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(m_page->ItemView()->currentIndex().row(), first + 1);

    // From the last unread row of Alpha, next-unread moves on to Gamma's item.
    m_page->SelectItemRow(m_page->ItemModel()->rowCount() - 1);
    m_form->Actions()->Action("A_Item_NextUnreadItem")->trigger();
    WaitForPages();
    EXPECT_EQ(m_page->ShownFeedId(), m_gamma);
    EXPECT_EQ(m_page->ItemModel()->Row(m_page->ItemView()->currentIndex().row()).itemId, fig);

    const QHeaderView* header = m_page->ItemView()->header();
    QFont bold = m_page->ItemView()->font();
    bold.setBold(true);
    EXPECT_GE(header->sectionSize(ItemListModel::DateColumn),
              QFontMetrics(bold).horizontalAdvance(WidestItemDisplayDate(QLocale())));
    EXPECT_GE(header->sectionViewportPosition(ItemListModel::TitleColumn) +
                  header->sectionSize(ItemListModel::TitleColumn),
              m_page->ItemView()->viewport()->width() - 1);
    const QHeaderView* feeds = m_page->FeedView()->header();
    EXPECT_LE(feeds->sectionViewportPosition(FeedListModel::TotalColumn) +
                  feeds->sectionSize(FeedListModel::TotalColumn),
              m_page->FeedView()->viewport()->width());
}

TEST_F(FeedsPageTest, TheShownFeedsIconIsOnTheTabsOfItsPages) {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    EnsureFeedIconTable(*m_db);
    StoreIconOutcome(
        *m_db, m_alpha,
        {.found = true, .url = "https://alpha.example/i.png", .image = png.toStdString()}, 0);
    StartForm();
    ClickFeed(m_page->FeedModel()->LastRowOf(m_alpha));
    const auto* tabs = m_form->findChild<QTabWidget*>("FeedBrowserTabs");
    ASSERT_NE(tabs, nullptr);
    const auto tabIcon = [&](QWidget* page) {
        return tabs->tabIcon(tabs->indexOf(page));
    };
    EXPECT_FALSE(tabIcon(m_page->ItemBrowser()).isNull());
    EXPECT_FALSE(tabIcon(m_page->NewspaperBrowser()).isNull());

    ClickFeed(m_page->FeedModel()->LastRowOf(m_beta));
    EXPECT_TRUE(tabIcon(m_page->ItemBrowser()).isNull());
}

TEST_F(FeedsPageTest, AltEnterPlaysTheFocusedItemsFirstPlayableMediaFile) {
    StoreItemEnclosures(*m_db, m_b,
                        std::vector<EnclosureFields>{
                            {.url = "https://cdn.example/notes.pdf", .type = "application/pdf"},
                            {.url = "https://cdn.example/7.ogg", .type = "audio/ogg"},
                            {.url = "https://cdn.example/8.ogg", .type = "audio/ogg"}});
    StartForm();
    ClickFeed(0);
    QSignalSpy played(m_page, &FeedsPageController::mediaPlayRequested);
    QAction* play = m_form->Actions()->Action("A_Item_PlayMedia");
    EXPECT_EQ(play->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Return));

    const auto rowOf = [&](int item) {
        const std::vector<int> ids = ItemIds(*m_page->ItemModel());
        return static_cast<int>(std::find(ids.begin(), ids.end(), item) - ids.begin());
    };
    m_page->SelectItemRow(rowOf(m_b));
    play->trigger();
    ASSERT_EQ(played.size(), 1);
    const auto file = played.first().first().value<PageMediaFile>();
    EXPECT_EQ(file.file.url, "https://cdn.example/7.ogg");
    EXPECT_EQ(file.itemTitle, "Cherry");

    // An item without media files plays nothing.
    m_page->SelectItemRow(rowOf(m_c));
    play->trigger();
    EXPECT_EQ(played.size(), 1);
}

} // namespace
