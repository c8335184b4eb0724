// The main window's OPML and RSS file actions, on a profile of their own.
#include "app/main_form.h"
#include "app/main_form_exchange.h"
#include "core/settings.h"
#include "exchange/opml_reader.h"
#include "exchange/ui/feed_export_to_rss_form.h"
#include "exchange/ui/new_from_opml_form.h"
#include "exchange/ui/opml_outline_model.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/gui/desktop_profile.h"
#include "support/gui/modal_helpers.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/message_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets its own profile. SetUp asserts the profile is usable before preparing it, so a
// bad temporary location stops the test before any window is built.
class MainFormExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_profile.IsValid());
        m_profile.Prepare({}, true);
    }
    MainFormEnvironment Environment() const { return m_profile.Environment(); }
    // Reads the first column of the first result row as an integer, so it only suits single-value
    // queries such as COUNT(*).
    static int Count(TMainForm& form, const char* sql) {
        return form.Database()->Query(sql).IntegerField(0);
    }

    DesktopProfile m_profile;
};

TEST_F(MainFormExchangeTest, TheShippedListIsImportedIntoFolderGroupsAndTheFileActionsWrite) {
    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    auto* exchange = form.findChild<MainFormExchange*>();
    ASSERT_NE(exchange, nullptr);
    // Later checks are relative to this count. The import adds 7 feeds, and the OPML export must
    // then list feedsBefore + 7.
    const int feedsBefore = Count(form, "SELECT COUNT(*) FROM feeds");

    // The hidden action: the list beside the program, every feed checked and added.
    int listed = 0;
    // The handler is registered before the trigger because the import dialog is modal and the
    // trigger blocks until the clicks close it. A failing ASSERT inside the lambda returns only
    // from the lambda. The 100 ms wait comes before the rows are counted.
    AnswerNextDialog([&listed](QWidget* dialog) {
        auto* import = qobject_cast<TNewFromOPMLForm*>(dialog);
        ASSERT_NE(import, nullptr);
        QTest::qWait(100);
        listed = import->Model()->rowCount();
        import->findChild<QPushButton*>("CheckAllBtn")->click();
        import->OkButton()->click();
        import->findChild<QPushButton*>("CloseBtn")->click();
    });
    form.Actions()->Action("A_Feeds_WorldFootballCup2006")->trigger();
    // The model's 9 rows are 2 folders plus 7 feeds. Only the feeds become rows of the feeds
    // table, hence the +7 below.
    EXPECT_EQ(listed, 9); // two folders and seven feeds
    EXPECT_EQ(Count(form, "SELECT COUNT(*) FROM feeds"), feedsBefore + 7);
    EXPECT_GE(form.FeedsPage()->GroupSelector()->findText("Football"), 0)
        << "the new group is in the selector after the dialog closes";

    // The feed list to OPML, through the chooser the test answers.
    const QString opml = m_profile.FilePath("list.opml");
    // Stands in for the save dialog, with the suffix choosing the target. "opml" gives list.opml
    // and anything else gives feed.xml, which the RSS export writes and the import later reads
    // back.
    exchange->chooseSaveFile = [&](const QString& filter, const QString& suffix) {
        EXPECT_TRUE(filter.contains("*.opml") || filter.contains("*.xml"));
        return suffix == "opml" ? opml : m_profile.FilePath("feed.xml");
    };
    form.Actions()->Action("A_File_Export_FeedListToOPML")->trigger();
    // Reading the written file back through the OPML reader checks its content, not just that a
    // file exists.
    const OpmlReadResult read = ReadOpmlFile(opml);
    ASSERT_TRUE(read.document) << read.error.toStdString();
    EXPECT_EQ(read.document->FeedCount(), feedsBefore + 7);

    // A feed to RSS and back into the same feed: nothing is stored twice.
    form.FeedsPage()->SelectFeedRow(0);
    // value_or(0) turns "no selection" into 0, which the next assertion rejects.
    const int feedId = form.FeedsPage()->SelectedFeedId().value_or(0);
    ASSERT_NE(feedId, 0);
    // One unread item is bound to the selected feed so the RSS export has something to write. Its
    // title "One" is then looked for in the file.
    form.Database()->Execute("INSERT INTO items (feed_id, timestamp, title, description, "
                             "item_color, read) VALUES (?, '2006-06-09 15:30:00', 'One', 'Text', "
                             "0, 0)",
                             {feedId});
    // The export dialog is expected to start with the all-items choice checked.
    AnswerNextDialog([](QWidget* dialog) {
        auto* choice = qobject_cast<TFeedExportToRSSForm*>(dialog);
        ASSERT_NE(choice, nullptr);
        EXPECT_TRUE(choice->AllItemsChoice()->isChecked());
        choice->OkButton()->click();
    });
    form.Actions()->Action("A_File_Export_FeedToRSS")->trigger();
    QFile written(m_profile.FilePath("feed.xml"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<title>One</title>"));

    // The import reads back the feed.xml just written, so every item in it is already in the
    // database.
    exchange->chooseOpenFile = [&](const QString&) {
        return m_profile.FilePath("feed.xml");
    };
    const int itemsBefore = Count(form, "SELECT COUNT(*) FROM items");
    QString said;
    // All label texts are joined so the summary is found whichever label holds it.
    AnswerNextDialog([&](QWidget* dialog) {
        auto* info = qobject_cast<TInfoUserForm*>(dialog);
        ASSERT_NE(info, nullptr);
        for (const QLabel* label : info->findChildren<QLabel*>())
            said += label->text();
        info->OkButton()->click();
    });
    form.Actions()->Action("A_File_ImportFromRSS")->trigger();
    // The item count is unchanged: the one item read back already exists, which the summary
    // reports as 0 new and 1 already present.
    EXPECT_EQ(Count(form, "SELECT COUNT(*) FROM items"), itemsBefore);
    EXPECT_TRUE(said.contains("0 new items, 1 already present")) << said.toStdString();
}

} // namespace
