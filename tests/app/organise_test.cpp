// Organising in the main window: item state actions on the Feeds page, the Folders and News
// bins pages, and copies into bins from every page, on a profile of its own.
#include "app/main_form.h"
#include "core/settings.h"
#include "organise/folder_queue_step.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/gui/modal_helpers.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/container_lists.h"
#include "views/item_events.h"
#include "views/ui/container_list_model.h"
#include "views/ui/container_page_controller.h"
#include "views/ui/copy_list_model.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/item_list_model.h"
#include "views/ui/main_pages.h"
#include "workers/retrieval_observer.h"

#include <QAction>
#include <QLineEdit>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Alpha: a read "Apple", then unread "Banana", "Cherry", "Date", each a day newer (the list
/// shows d, c, b, a); Beta: one unread item. A folder "Pies" with a keyword rule and two copies,
/// a bin "Saved" with one copy.
class OrganiseTest : public ::testing::Test {
protected:
    // Builds a fresh database in the temporary folder through the fixture's own connection, adds
    // the feeds, items, folder and bin rows straight through SQL, and then writes the settings
    // file. StartForm closes this connection before the form opens the same file, so every change
    // to the data that a test needs before the form starts has to come before StartForm.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_database = m_dir.filePath("news.rdb");
        m_db = std::make_unique<TSQLiteDatabase>(m_database.toStdString());
        PrepareDatabase(*m_db);
        // Empties both tables so only the two feeds added below remain; the tests take feed row 0
        // as Alpha and row 1 as Beta.
        m_db->Execute("DELETE FROM feeds");
        m_db->Execute("DELETE FROM groups");
        m_alpha = AddFeed("Alpha");
        // Only Apple is read, so after these four calls AddItem has left Alpha with items_total 4
        // and items_read 1, which is 3 unread.
        m_a = AddItem(m_alpha, "2024-03-01 08:00:00", 1, "Apple");
        m_b = AddItem(m_alpha, "2024-03-02 08:00:00", 0, "Banana");
        m_c = AddItem(m_alpha, "2024-03-03 08:00:00", 0, "Cherry");
        m_d = AddItem(m_alpha, "2024-03-04 08:00:00", 0, "Date");
        m_beta = AddFeed("Beta");
        m_e = AddItem(m_beta, "2024-03-01 08:00:00", 0, "Elder");

        // column_4_width 200 is the width the Folders test later expects for the title column of
        // the copy list.
        m_db->Execute("INSERT INTO folders (title, description, items_total, items_read, "
                      "column_1_width, column_2_width, column_3_width, column_4_width) VALUES "
                      "('Pies', 'All kinds of pie', 0, 0, 80, 120, 80, 200)");
        m_pies = static_cast<int>(m_db->LastInsertId());
        // A plain keyword on the title only, with regexp off; the Folders test expects "Apple pie
        // day" to be filed by this rule.
        m_db->Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, scope_author, "
                      "scope_description, regexp, regexp_case_sensitive, regexp_greedy) VALUES "
                      "(?, 'apple', 1, 0, 0, 0, 0, 0)",
                      {m_pies});
        // The dates run against the order of insertion: m_newer is added second but carries the
        // earlier date. The Folders test expects m_newer in row 0, so the copy list follows
        // insertion rather than timestamp.
        m_older = AddFolderCopy(m_b, "2030-01-01 00:00:00", "Older copy, later date");
        m_newer = AddFolderCopy(m_a, "1999-01-01 00:00:00", "Newer copy, earlier date");
        // items_total and items_read are both 1 to agree with the single read copy inserted next.
        m_db->Execute("INSERT INTO newsbins (title, description, items_total, items_read, "
                      "items_pos, items_sort, items_filter, column_1_width, column_2_width, "
                      "column_3_width, column_4_width) VALUES ('Saved', 'Worth keeping', 1, 1, 0, "
                      "-2, 0, 80, 120, 80, 200)");
        m_saved = static_cast<int>(m_db->LastInsertId());
        // item_id and feed_id 0 point at no row, so this copy stands only on what it holds itself;
        // the bin test still copies it into Archive.
        m_db->Execute("INSERT INTO newsbinsitems (newsbin_id, item_id, feed_id, feed_title, "
                      "timestamp, title, author, description, item_color, read) VALUES (?, 0, 0, "
                      "'Gone feed', '2020-05-05 10:00:00', 'Kept copy', 'Kim', '<p>Kept</p>', "
                      "0, 1)",
                      {m_saved});

        const auto store = OpenSettingsFile(m_dir.filePath("settings.ini"));
        // The value stored here is the path of the database built above, so the started form opens
        // that file.
        store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", m_database);
        store->setValue("70F39EF0B2A1047937FEA788F112399A", 0); // not minimised at start
        store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0); // no splash
    }

    // m_form is null when a test failed before StartForm, and then there is no window to close.
    void TearDown() override {
        if (m_form)
            m_form->RequestExit();
    }

    // The counters start at 0 and AddItem raises them. items_filter 0 lists every item; the
    // MarkAll test switches Alpha to 1 so that only its unread items are listed.
    int AddFeed(const std::string& title) {
        m_db->Execute("INSERT INTO feeds (group_id, xml_url, title, link, copyright, description, "
                      "items_total, items_read, items_pos, items_sort, items_filter, "
                      "column_1_width, column_2_width, column_3_width, feed_newspaper_filter, "
                      "check_every, last_checked) VALUES (0, ?, ?, '', '', '', 0, 0, 0, -2, 0, "
                      "80, 80, 160, 0, 3600, '2999-01-01 00:00:00')",
                      {"http://127.0.0.1:9/" + title, title});
        return static_cast<int>(m_db->LastInsertId());
    }

    // Raises the feed's counters together with each new row, so the Unread cell matches the items
    // table from the start. Apple (read 1) plus three unread give a total of 4 and 1 read.
    int AddItem(int feedId, const std::string& timestamp, int read, const std::string& title) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                      "guid, item_color, read) VALUES (?, ?, ?, ?, ?, 'Ann', ?, 0, ?)",
                      {feedId, timestamp, title, "https://example.org/" + title,
                       "<p>About " + title + "</p>", "guid-" + title, read});
        const int id = static_cast<int>(m_db->LastInsertId());
        m_db->Execute("UPDATE feeds SET items_total=items_total+1, items_read=items_read+? "
                      "WHERE feed_id=?",
                      {read, feedId});
        return id;
    }

    // Copies are stored unread, so only the folder's items_total rises. The UPDATE inserts no row,
    // so with SQLite the id read after it is still the copy's.
    int AddFolderCopy(int itemId, const std::string& timestamp, const std::string& title) {
        m_db->Execute("INSERT INTO foldersitems (folder_id, item_id, feed_id, feed_title, "
                      "timestamp, title, author, description, item_color, read) VALUES (?, ?, ?, "
                      "'Alpha', ?, ?, 'Pat', '<p>Copy text</p>', 0, 0)",
                      {m_pies, itemId, m_alpha, timestamp, title});
        m_db->Execute("UPDATE folders SET items_total=items_total+1 WHERE folder_id=?", {m_pies});
        return static_cast<int>(m_db->LastInsertId());
    }

    // Goes through the form's connection, so it only works after StartForm. It returns the first
    // column of the first result row.
    int Integer(const char* sql, SqlParams params = {}) const {
        return m_form->Database()->Query(sql, params).IntegerField(0);
    }

    // Drops the fixture's connection first so that the form holds the only one. The settings
    // factory reads the ini file written in SetUp, and the autostart entry stays inside the
    // temporary folder. Waiting until the window is exposed gives the views a real geometry, which
    // the header click in the bin test relies on.
    void StartForm() {
        m_db.reset();
        const QString settings = m_dir.filePath("settings.ini");
        m_form = std::make_unique<TMainForm>(MainFormEnvironment{
            QStringLiteral(NIMBREL_BIN_DIR), [settings] { return OpenSettingsFile(settings); },
            AutostartEntry{m_dir.filePath("autostart/nimbrel.desktop"), "/usr/bin/nimbrel"}});
        ASSERT_TRUE(m_form->Start());
        m_form->resize(1200, 760);
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        m_feeds = m_form->FeedsPage();
    }

    void ShowPage(MainPage page) {
        // The MainPage value is used directly as the index in the page stack; the short wait lets
        // the page fill its lists.
        m_form->Pages()->setCurrentIndex(static_cast<int>(page));
        QTest::qWait(50);
    }

    // Runs the action at once. A modal dialog it opens must already be handled through WhenOpen or
    // ClickWhenOpen, or the call will not return.
    void Trigger(const char* action) { m_form->Actions()->Action(action)->trigger(); }

    /// Chooses the feed of a row and lets its read countdown run out, so the remembered item's
    /// automatic mark is behind us.
    void ChooseFeed(int row) {
        // Waits up to 8 s until an item is waiting to be marked and no mark is running. The extra
        // 100 ms lets the result reach the lists.
        m_feeds->SelectFeedRow(row);
        ASSERT_TRUE(WaitUntil(
            [&] { return m_feeds->PendingReadItemId() != 0 && !m_feeds->MarkAsReadRunning(); },
            8000));
        QTest::qWait(100);
    }

    /// Selects these rows of a list without moving the focus. Done right before an action, so
    /// the countdown that a selection starts cannot run in between.
    static void SelectRows(QTreeView* view, const std::vector<int>& rows) {
        // Clears the current selection first, so the row that ChooseFeed left selected does not
        // join the action. Select together with Rows takes each whole row.
        view->selectionModel()->clearSelection();
        for (const int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Items are listed newest first, so on Alpha this gives Date 0, Cherry 1, Banana 2 and Apple
    // 3.
    int RowOfItem(int itemId) const { return m_feeds->ItemModel()->Rows().RowOf(itemId); }

    QString UnreadCell(int feedRow) const {
        return m_feeds->FeedModel()->index(feedRow, FeedListModel::UnreadColumn).data().toString();
    }

    /// Saves a picture of the window when NIMBREL_SCREENSHOT_DIR names a folder.
    void Screenshot(const char* name) {
        // When the variable is unset or empty, no picture is saved.
        const QString folder = qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            m_form->grab().save(folder + "/" + QString::fromLatin1(name) + ".png");
    }

    // Members are destroyed in reverse order, so the form and the fixture's connection go before
    // the temporary folder that holds their files.
    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<TSQLiteDatabase> m_db;
    std::unique_ptr<TMainForm> m_form;
    FeedsPageController* m_feeds = nullptr;
    // These ids are filled in by SetUp and used in place of fixed numbers.
    int m_alpha = 0, m_beta = 0, m_a = 0, m_b = 0, m_c = 0, m_d = 0, m_e = 0;
    int m_pies = 0, m_newer = 0, m_older = 0, m_saved = 0;
};

TEST_F(OrganiseTest, FeedItemsAreMarkedColouredDeletedAndStepped) {
    StartForm();
    ChooseFeed(0); // Alpha: the newest, Date, was shown and is read now
    ASSERT_EQ(m_feeds->SelectedFeedId(), m_alpha);
    QTreeView* items = m_feeds->ItemView();
    QSignalSpy announced(m_form->ItemStateEvents(), &ItemEvents::readChanged);

    // Three rows of which one is read: two change, the count and the cell follow.
    EXPECT_EQ(UnreadCell(0), "2");
    // Unread "2" is Alpha's 4 items less Apple and Date, which the countdown marked. Taking the
    // read count from the table avoids fixing it in the test.
    const int readBefore = Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_alpha});
    SelectRows(items, {RowOfItem(m_a), RowOfItem(m_b), RowOfItem(m_c)});
    // Apple is already read, so only Cherry and Banana change: the read count goes up by 2 and
    // unread falls from 2 to 0.
    Trigger("A_Item_MarkAsRead");
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_alpha}), readBefore + 2);
    EXPECT_EQ(UnreadCell(0), "0");
    EXPECT_EQ(m_feeds->ItemModel()->Rows().Read(RowOfItem(m_b)), 1);
    // A single readChanged signal for the whole action, carrying only the ids that changed, in
    // list order: Cherry (row 1) before Banana (row 2).
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).value<QList<int>>(), (QList<int>{m_c, m_b}));

    SelectRows(items, {RowOfItem(m_b)});
    // Only Banana goes back to unread, so the cell moves from 0 to 1.
    Trigger("A_Item_MarkAsUnread");
    EXPECT_EQ(Integer("SELECT read FROM items WHERE item_id=?", {m_b}), 0);
    EXPECT_EQ(UnreadCell(0), "1");

    // Aqua on two rows: stored and drawn.
    SelectRows(items, {RowOfItem(m_a), RowOfItem(m_c)});
    Trigger("A_Item_Color_Aqua");
    for (const int item : {m_a, m_c}) {
        // The test checks both the stored colour value and the background drawn in the title cell.
        EXPECT_EQ(Integer("SELECT item_color FROM items WHERE item_id=?", {item}), 16776960);
        EXPECT_EQ(m_feeds->ItemModel()
                      ->index(RowOfItem(item), ItemListModel::TitleColumn)
                      .data(Qt::BackgroundRole)
                      .value<QColor>(),
                  QColor(0, 255, 255));
    }

    // Deleting two read and one unread item, after the question; "No" changes nothing.
    SelectRows(items, {RowOfItem(m_a), RowOfItem(m_c), RowOfItem(m_b)});
    // The answer is armed before the trigger because the question is modal and the trigger only
    // returns once it closes.
    ClickWhenOpen("TAskUserForm", "NoButton");
    Trigger("A_Item_Delete");
    EXPECT_EQ(Integer("SELECT items_total FROM feeds WHERE feed_id=?", {m_alpha}), 4);
    SelectRows(items, {RowOfItem(m_a), RowOfItem(m_c), RowOfItem(m_b)});
    ClickWhenOpen("TAskUserForm", "YesButton");
    Trigger("A_Item_Delete");
    // Apple and Cherry are read and Banana is unread. Deleting them leaves only Date, which is
    // read, so the total and read count are both 1 and unread is 0.
    EXPECT_EQ(Integer("SELECT items_total FROM feeds WHERE feed_id=?", {m_alpha}), 1);
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_alpha}), 1);
    EXPECT_EQ(m_feeds->ItemModel()->rowCount(), 1);
    EXPECT_EQ(m_feeds->FeedModel()->index(0, FeedListModel::TotalColumn).data().toString(), "1");
    EXPECT_EQ(UnreadCell(0), "0");
    // The folder copies of deleted items stay.
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE folder_id=?", {m_pies}), 2);
}

// Starts on row 0 (Date), which ChooseFeed left current.
TEST_F(OrganiseTest, NextAndPreviousStayInsideTheList) {
    StartForm();
    ChooseFeed(0);
    QTreeView* items = m_feeds->ItemView();
    ASSERT_EQ(items->currentIndex().row(), 0);
    Trigger("A_Item_PreviousItem"); // at the top: nothing
    EXPECT_EQ(items->currentIndex().row(), 0);
    Trigger("A_Item_NextItem");
    EXPECT_EQ(items->currentIndex().row(), 1);
    EXPECT_EQ(items->selectionModel()->selectedRows().size(), 1);
    ASSERT_TRUE(WaitUntil([&] { return m_feeds->ItemPageComplete(); }, 5000));
    // After one step down, Cherry in row 1 becomes the item waiting to be marked, once the item
    // page has finished loading.
    EXPECT_EQ(m_feeds->PendingReadItemId(), m_c);
    // Five steps from row 1 would run past row 3; the expectation is that it stops at Alpha's last
    // row and does not move on to Beta.
    for (int i = 0; i < 5; ++i)
        Trigger("A_Item_NextItem");
    EXPECT_EQ(items->currentIndex().row(), 3); // the last row of Alpha, not Beta's item
    EXPECT_EQ(m_feeds->SelectedFeedId(), m_alpha);
    Trigger("A_Item_PreviousItem");
    EXPECT_EQ(items->currentIndex().row(), 2);
}

TEST_F(OrganiseTest, MarkAllTakesTheListedRowsAndMarkFeedTheHiddenOnesToo) {
    // Alpha lists only its unread items.
    m_db->Execute("UPDATE feeds SET items_filter=1 WHERE feed_id=?", {m_alpha});
    // The filter is written through the fixture connection before StartForm, so the form reads it
    // on opening.
    StartForm();
    ChooseFeed(0);
    const int listed = m_feeds->ItemModel()->rowCount();
    int unreadListed = 0;
    for (int row = 0; row < listed; ++row)
        unreadListed += m_feeds->ItemModel()->Rows().Read(row) == 0 ? 1 : 0;
    ASSERT_GT(unreadListed, 0);
    const int unreadBefore = UnreadCell(0).toInt();
    // Only the listed unread rows count, so the cell drops by exactly unreadListed.
    Trigger("A_Item_MarkAllAsRead");
    EXPECT_EQ(UnreadCell(0).toInt(), unreadBefore - unreadListed);
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=? AND read=0", {m_alpha}),
              unreadBefore - unreadListed);

    // A hidden unread item: only marking the whole feed reaches it.
    m_form->Database()->Execute("UPDATE items SET read=0 WHERE item_id=?", {m_a});
    // Apple is made unread behind the form's back, with the counter lowered to match. The list,
    // filtered to unread items, does not show Apple, so only marking the whole feed reaches it.
    m_form->Database()->Execute("UPDATE feeds SET items_read=items_read-1 WHERE feed_id=?",
                                {m_alpha});
    Trigger("A_Item_MarkFeedAsRead");
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=? AND read=0", {m_alpha}), 0);
    EXPECT_EQ(UnreadCell(0), "0");
}

// Pies is the only folder and is chosen on its own when the page opens, which fills the header
// labels and the copy list.
TEST_F(OrganiseTest, FoldersPageListsCopiesNewestFirstAndMarksTheShownOne) {
    StartForm();
    ContainerPageController* folders = m_form->FoldersPage();
    ShowPage(MainPage::Folders);
    ASSERT_EQ(folders->ContainerModel()->rowCount(), 1);
    EXPECT_EQ(folders->SelectedContainerId(), m_pies);
    EXPECT_EQ(folders->HeaderTitle()->text(), "Pies");
    EXPECT_EQ(folders->HeaderDescription()->text(), "All kinds of pie");
    EXPECT_EQ(folders->ItemModel()->Row(0).key, m_newer);
    EXPECT_EQ(folders->ItemModel()->Row(1).key, m_older);
    // The title column takes the stored column_4_width.
    EXPECT_EQ(folders->ItemView()->header()->sectionSize(CopyTitleColumn), 200);

    // The countdown marks the newest copy, shown first; neither the item nor its feed change.
    const int feedRead = Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_alpha});
    ASSERT_TRUE(WaitUntil(
        [&] { return Integer("SELECT read FROM foldersitems WHERE folderitem_id=?", {m_newer}); },
        5000));
    EXPECT_EQ(Integer("SELECT items_read FROM folders WHERE folder_id=?", {m_pies}), 1);
    // Column 2 of the folder row reads 1 after one of the two copies is read and 0 after both are;
    // column 3 is checked later against the total.
    EXPECT_EQ(folders->ContainerModel()->index(0, 2).data().toString(), "1");
    EXPECT_EQ(Integer("SELECT read FROM items WHERE item_id=?", {m_a}), 1);
    EXPECT_EQ(Integer("SELECT read FROM items WHERE item_id=?", {m_b}), 0);
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_alpha}), feedRead);

    // Ctrl+M on the folder's copies counts in the folder only.
    SelectRows(folders->ItemView(), {0, 1});
    // Marking both copies changes the folder row only; the feed count stays at feedRead.
    Trigger("A_Item_MarkAsRead");
    EXPECT_EQ(folders->ContainerModel()->index(0, 2).data().toString(), "0");
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_alpha}), feedRead);

    // A new item the rule matches is filed and shows first, the counts rise.
    m_form->Database()->Execute("INSERT INTO items (feed_id, timestamp, title, description, "
                                "author, read) VALUES (?, '2024-06-01 00:00:00', 'Apple pie "
                                "day', '', '', 0)",
                                {m_beta});
    // The new item is queued, and a single call to ProcessNextQueuedItem applies the rules. It has
    // to report Processed, and the filed copy then appears as row 0 with the total at 3.
    const int pie = static_cast<int>(m_form->Database()->LastInsertId());
    m_form->Database()->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {pie});
    ASSERT_EQ(ProcessNextQueuedItem(*m_form->Database(), *m_form), FolderStepResult::Processed);
    EXPECT_EQ(folders->ItemModel()->rowCount(), 3);
    EXPECT_EQ(folders->ItemModel()->Row(0).title, "Apple pie day");
    EXPECT_EQ(folders->ContainerModel()->index(0, 3).data().toString(), "3");
    // The wait lets painting finish before the optional picture is taken.
    QTest::qWait(300);
    Screenshot("folders_page");
}

TEST_F(OrganiseTest, BinCopiesFromEveryPageOutliveTheirFeed) {
    StartForm();
    ContainerPageController* bins = m_form->NewsBinsPage();
    ContainerPageController* folders = m_form->FoldersPage();

    // A new bin through its dialog.
    ShowPage(MainPage::NewsBins);
    // The handler is armed before the action. It sets only the title and confirms.
    WhenOpen("TNewsBinEditForm", [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("TitleEdit")->setText("Archive");
        dialog->findChild<QPushButton*>("OkButton")->click();
    });
    Trigger("A_Newsbin_New");
    // The new bin is listed before Saved, so Archive is row 0 and Saved row 1 from here on.
    ASSERT_EQ(bins->ContainerModel()->rowCount(), 2);
    EXPECT_EQ(bins->ContainerModel()->Rows()[0].title, "Archive");
    const int archive = bins->ContainerModel()->Rows()[0].id;

    // Picks the bin in the copy dialog by its shown title; the ASSERT inside fails the test when
    // no entry has that title.
    const auto copyInto = [&](const char* title) {
        WhenOpen("TCopyToNewsBinForm", [title](QDialog* dialog) {
            auto* list = dialog->findChild<QListView*>("NewsBinList");
            const QModelIndexList match = list->model()->match(
                list->model()->index(0, 0), Qt::DisplayRole, QString::fromLatin1(title));
            ASSERT_FALSE(match.isEmpty());
            list->selectionModel()->select(match.constFirst(), QItemSelectionModel::Select);
            dialog->findChild<QPushButton*>("OkButton")->click();
        });
        Trigger("A_Item_CopyToNewsBin");
    };

    // Three items from the Feeds page.
    ShowPage(MainPage::Feeds);
    ChooseFeed(0);
    // Rows 0 to 2 of Alpha are Date, Cherry and Banana.
    SelectRows(m_feeds->ItemView(), {0, 1, 2});
    copyInto("Archive");
    EXPECT_EQ(Integer("SELECT items_total FROM newsbins WHERE newsbin_id=?", {archive}), 3);
    EXPECT_EQ(bins->ContainerModel()->index(0, 2).data().toString(), "3");
    // One from the folder, one from the other bin.
    ShowPage(MainPage::Folders);
    // Row 0 of the folder is the newest copy.
    SelectRows(folders->ItemView(), {0});
    copyInto("Archive");
    ShowPage(MainPage::NewsBins);
    // Row 1 is Saved, so its kept copy becomes the fifth in Archive.
    bins->SelectContainerRow(1); // Saved
    SelectRows(bins->ItemView(), {0});
    copyInto("Archive");
    EXPECT_EQ(bins->ContainerModel()->index(0, 2).data().toString(), "5");

    // The source feed goes; all five copies stay readable.
    m_form->Database()->Execute("DELETE FROM items WHERE feed_id=?", {m_alpha});
    // The items and the feed are removed behind the form's back. Choosing Archive again reloads
    // its copies, which still carry their own titles.
    m_form->Database()->Execute("DELETE FROM feeds WHERE feed_id=?", {m_alpha});
    bins->SelectContainerRow(0);
    ASSERT_EQ(bins->ItemModel()->rowCount(), 5);
    for (const CopyRow& row : bins->ItemModel()->Rows())
        EXPECT_FALSE(row.title.isEmpty());
    // The first copy is the one shown.
    EXPECT_EQ(bins->ShownItemKey(), bins->ItemModel()->Row(0).key);

    // The feed-title column: code 5, then -5.
    QHeaderView* header = bins->ItemView()->header();
    // Clicks 5 pixels into the feed column's header; the sort code is stored on the bin's own row
    // in newsbins.
    const auto clickFeedTitle = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(CopyFeedColumn) + 5, 5));
    };
    clickFeedTitle();
    EXPECT_EQ(Integer("SELECT items_sort FROM newsbins WHERE newsbin_id=?", {archive}), 5);
    clickFeedTitle();
    EXPECT_EQ(Integer("SELECT items_sort FROM newsbins WHERE newsbin_id=?", {archive}), -5);
    // After the second click the column header carries a sort mark.
    EXPECT_FALSE(
        bins->ItemModel()->headerData(CopyFeedColumn, Qt::Horizontal, Qt::DecorationRole).isNull());

    // Colour and delete on bin copies; the bin's total follows.
    SelectRows(bins->ItemView(), {0, 1});
    // The count runs over every bin, so 2 means only the two selected copies were coloured.
    Trigger("A_Item_Color_Yellow");
    EXPECT_EQ(Integer("SELECT count(*) FROM newsbinsitems WHERE item_color=65535"), 2);
    SelectRows(bins->ItemView(), {0});
    // Deleting one copy brings both the bin row cell and the list from 5 down to 4.
    ClickWhenOpen("TAskUserForm", "YesButton");
    Trigger("A_Item_Delete");
    EXPECT_EQ(bins->ContainerModel()->index(0, 2).data().toString(), "4");
    EXPECT_EQ(bins->ItemModel()->rowCount(), 4);
    QTest::qWait(300);
    Screenshot("news_bins_page");
}

TEST_F(OrganiseTest, AFolderMadeInTheDialogFilesTheNextItems) {
    StartForm();
    ShowPage(MainPage::Folders);
    // The rule dialog opens modally from the folder dialog, so its handler is armed inside this
    // one before NewBtn is clicked.
    WhenOpen("TFolderEditForm", [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("FolderTitleEdit")->setText("Tarts");
        WhenOpen("TFolderRuleEditForm", [](QDialog* rule) {
            rule->findChild<QLineEdit*>("KeywordEdit")->setText("lemon tart");
            rule->findChild<QPushButton*>("OkButton")->click();
        });
        dialog->findChild<QPushButton*>("NewBtn")->click();
        dialog->findChild<QPushButton*>("OkButton")->click();
    });
    Trigger("A_Folder_New");
    ContainerPageController* folders = m_form->FoldersPage();
    // The new folder is listed after Pies, at row 1.
    ASSERT_EQ(folders->ContainerModel()->rowCount(), 2);
    EXPECT_EQ(folders->ContainerModel()->Rows()[1].title, "Tarts");
    const int tarts = folders->ContainerModel()->Rows()[1].id;

    // The test expects this title to match the keyword "lemon tart" although the words are apart
    // and in a different case.
    m_form->Database()->Execute("INSERT INTO items (feed_id, timestamp, title, description, "
                                "author, read) VALUES (?, '2024-06-01 00:00:00', 'Lemon and "
                                "lime TART', '', '', 0)",
                                {m_beta});
    m_form->Database()->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)",
                                {static_cast<int>(m_form->Database()->LastInsertId())});
    // The result is not checked here; the copy count and the cell below show what it did.
    ProcessNextQueuedItem(*m_form->Database(), *m_form);
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE folder_id=?", {tarts}), 1);
    EXPECT_EQ(folders->ContainerModel()->index(1, 3).data().toString(), "1");

    // Deleting asks, then takes copies and rules with it.
    folders->SelectContainerRow(1);
    // Tarts has to be the selected folder before the delete action, and the question is answered
    // Yes.
    ClickWhenOpen("TAskUserForm", "YesButton");
    Trigger("A_Folder_Delete");
    EXPECT_EQ(folders->ContainerModel()->rowCount(), 1);
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersrules WHERE folder_id=?", {tarts}), 0);
}

} // namespace
