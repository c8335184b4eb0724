// The main window's side of a synchronisation that can be seen without a server.
#include "app/main_form.h"
#include "store/sqlite_database.h"
#include "support/gui/desktop_profile.h"
#include "sync/sync_store.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"

#include <gtest/gtest.h>

// A sync that failed in an earlier run marks the synchronised feeds' rows with its reason as
// soon as the window is up, as a failed check marks a feed's; the program's own feeds are not
// concerned.
TEST(MainFormSync, ALastSyncThatFailedMarksTheSynchronisedFeedsAtStartUp) {
    DesktopProfile profile;
    ASSERT_TRUE(profile.IsValid());
    int synchronised = 0;
    int local = 0;
    profile.Prepare([&](TSQLiteDatabase& db) {
        db.Execute("DELETE FROM feeds");
        db.Execute("DELETE FROM groups");
        db.Execute("INSERT INTO feeds (group_id, xml_url, title) VALUES (0, "
                   "'http://127.0.0.1:1/local.xml', 'Local')");
        local = static_cast<int>(db.LastInsertId());
        SaveSyncAccount(db, {"http://127.0.0.1:1/api/greader.php", "alice"});
        const std::vector<RemoteSubscription> subscriptions{
            {"feed/1", "Remote", "http://127.0.0.1:1/remote.xml", "", {}}};
        synchronised = ApplyRemoteSubscriptions(db, {}, subscriptions).feedsAdded.at(0);
        RecordSyncFailure(db, 1700000000, "The server does not answer");
    });
    TMainForm form(profile.Environment());
    ASSERT_TRUE(form.Start());
    const FeedListModel* model = form.FeedsPage()->FeedModel();
    EXPECT_NE(model->Failure(synchronised).indexOf("The server does not answer"), -1)
        << model->Failure(synchronised).toStdString();
    EXPECT_TRUE(model->Failure(local).isEmpty());
}
