// Subscribing, editing and removing from the main window, from an empty database.
#include "app/main_form.h"
#include "core/language.h"
#include "core/settings.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/ui/feed_edit_form.h"
#include "subscriptions/ui/group_edit_form.h"
#include "support/gui/desktop_profile.h"
#include "support/local_http_server.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Polls every 20 ms for the active modal widget and runs act on the first dialog with the given
// object name. It must be called before the trigger, because the trigger blocks inside the
// dialog's event loop, where the timer still fires. The timer stops and is scheduled for deletion
// before act runs, so act runs once even if it opens another dialog.
void WhenModal(const char* name, std::function<void(QDialog*)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Any other modal that shows up is skipped and polling goes on.
        if (dialog != nullptr && dialog->objectName() == QLatin1String(name)) {
            poll->stop();
            // deleteLater, because the timer is still inside its own timeout slot.
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

// Empties feeds and groups before the form opens the database, so every count below starts from
// zero.
class MainFormSubscriptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_profile.IsValid());
        m_profile.Prepare(
            [](TSQLiteDatabase& db) {
                db.Execute("DELETE FROM feeds");
                db.Execute("DELETE FROM groups");
            },
            true);
    }
    MainFormEnvironment Environment() const { return m_profile.Environment(); }
    DesktopProfile m_profile;
};

TEST_F(MainFormSubscriptionsTest, SubscribeCheckEditAndDelete) {
    LocalHttpServer server;
    server.Serve("/local.xml", "<rss version=\"2.0\"><channel><title>Local news</title>"
                               "<item><title>First</title><description>a</description></item>"
                               "<item><title>Second</title><description>b</description></item>"
                               "</channel></rss>");
    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    form.show();
    form.activateWindow();
    TSQLiteDatabase& db = *form.Database();
    FeedsPageController* feeds = form.FeedsPage();

    // A group first (Ctrl+Alt+G), then the feed in it (Ctrl+N).
    WhenModal("TGroupEditForm", [](QDialog* dialog) {
        static_cast<TGroupEditForm*>(dialog)->TitleEdit()->setText("Local");
        static_cast<TGroupEditForm*>(dialog)->OkButton()->click();
    });
    form.findChild<QAction*>("A_Feed_CreateGroup")->trigger();
    // Two entries are the all-feeds entry and the new group. Index 1 selects the group, which the
    // feed form must then offer as its current group.
    ASSERT_EQ(feeds->GroupSelector()->count(), 2);
    feeds->GroupSelector()->setCurrentIndex(1);

    const QString address = QString::fromStdString(server.Url("/local.xml"));
    WhenModal("TFeedEditForm", [address](QDialog* dialog) {
        auto* feedForm = static_cast<TFeedEditForm*>(dialog);
        EXPECT_EQ(feedForm->GroupList()->currentText(), "Local");
        feedForm->AddressEdit()->setText(address);
        feedForm->OkButton()->click();
    });
    form.findChild<QAction*>("A_Feed_NewFeed")->trigger();
    // ASSERT, because the single-row queries that follow expect exactly one feed.
    ASSERT_EQ(db.Query("SELECT count(*) FROM feeds").IntegerField(0), 1);
    const int feedId = db.Query("SELECT feed_id FROM feeds").IntegerField(0);
    EXPECT_EQ(db.Query("SELECT g.group_title FROM feeds f JOIN groups g ON "
                       "g.group_id=f.group_id")
                  .TextField(0),
              "Local");
    ASSERT_EQ(feeds->FeedModel()->rowCount(), 1);

    feeds->SelectFeedRow(0);
    // Queues a check of that feed and starts the workers. Once all are idle (within 15 s), both
    // served items must be stored.
    form.Retrieval()->CheckFeed(feedId);
    form.Retrieval()->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Retrieval()->AllIdle(); }, 15000));
    EXPECT_EQ(db.Query("SELECT count(*) FROM items WHERE feed_id=?", {feedId}).IntegerField(0), 2);

    // Edit: title and interval.
    WhenModal("TFeedEditForm", [](QDialog* dialog) {
        auto* feedForm = static_cast<TFeedEditForm*>(dialog);
        feedForm->TitleEdit()->setText("Renamed");
        // Index 4 of the interval list must be stored as 3600 in check_every.
        feedForm->IntervalList()->setCurrentIndex(4);
        feedForm->OkButton()->click();
    });
    // Editing acts on the selected feed, so the selection must still exist after the check.
    ASSERT_TRUE(feeds->SelectedFeedId());
    form.findChild<QAction*>("A_Feed_EditFeed")->trigger();
    const TSQLiteTable edited =
        db.Query("SELECT title, check_every FROM feeds WHERE feed_id=?", {feedId});
    EXPECT_EQ(edited.TextField(0), "Renamed");
    EXPECT_EQ(edited.IntegerField(1), 3600);

    // A bin copy of one item outlives the feed.
    db.Execute("INSERT INTO newsbinsitems (newsbin_id, item_id, feed_id, title, description) "
               "SELECT 1, item_id, feed_id, title, description FROM items WHERE title='First'");
    feeds->SelectFeedRow(0);
    // Accepting the confirmation is what lets the deletion go ahead.
    WhenModal("TAskUserForm", [](QDialog* ask) { ask->accept(); });
    form.findChild<QAction*>("A_Feed_DeleteFeed")->trigger();
    EXPECT_EQ(db.Query("SELECT count(*) FROM feeds").IntegerField(0), 0);
    EXPECT_EQ(db.Query("SELECT count(*) FROM items").IntegerField(0), 0);
    EXPECT_EQ(db.Query("SELECT description FROM newsbinsitems WHERE title='First'").TextField(0),
              "a");
    EXPECT_EQ(feeds->FeedModel()->rowCount(), 0);
    form.RequestExit();
}

TEST_F(MainFormSubscriptionsTest, TheAllFeedsEntryIsNeitherEditedNorRemoved) {
    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    form.show();
    // With groups emptied, the selector holds only the all-feeds entry. Each action gets a fresh
    // WhenModal, and told turns true only if the info message appears instead of an edit or
    // delete.
    for (const char* action : {"A_Feed_EditGroup", "A_Feed_DeleteGroup"}) {
        bool told = false;
        WhenModal("TInfoUserForm", [&told](QDialog* message) {
            told = true;
            message->accept();
        });
        form.findChild<QAction*>(QString::fromLatin1(action))->trigger();
        EXPECT_TRUE(told) << action;
    }
    form.RequestExit();
}

} // namespace
