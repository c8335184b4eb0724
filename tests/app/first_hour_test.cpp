// What a new user meets in the first hour: the first start's questions, sizes that suit the
// fonts in use, and feeds whose check failed.
#include "app/desktop_sizes.h"
#include "app/main_form.h"
#include "app/splash_screen_form.h"
#include "core/language.h"
#include "core/settings.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/gui/modal_helpers.h"
#include "support/local_http_server.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/layout_parameters.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/main_pages.h"
#include "views/ui/split_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

bool SplashVisible() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<TSplashScreenForm*>(window) != nullptr && window->isVisible())
            return true;
    }
    return false;
}

class FirstHourTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    MainFormEnvironment Environment() const {
        const QString settings = m_dir.filePath("settings.ini");
        return {QStringLiteral(NIMBREL_BIN_DIR), [settings] { return OpenSettingsFile(settings); },
                std::nullopt};
    }

    /// Answers the first start's two questions with a new file; records whether the splash
    /// was on screen while each was asked.
    QString AnswerFirstStart() {
        const QString chosen = m_dir.filePath("first.rdb");
        AnswerNextDialog([this, chosen](QWidget* ask) {
            m_splashOverQuestion = SplashVisible();
            AnswerNextFileChooser(chosen, [this] { m_splashOverChooser = SplashVisible(); });
            AnswerUntilGone(qobject_cast<QDialog*>(ask), [](QDialog* dialog) {
                for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                    if (button->text().remove('&') == translate("LNG_Yes")) {
                        button->click();
                        return;
                    }
                }
            });
        });
        return chosen;
    }

    QTemporaryDir m_dir;
    bool m_splashOverQuestion = true;
    bool m_splashOverChooser = true;
};

} // namespace

// The splash stays on top of everything, so it must be gone while the user is asked; the new
// database's built-in sizes follow the font, and its item lists show ten rows.
TEST_F(FirstHourTest, FirstStartAsksUncoveredAndWritesSizesForTheFont) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(before.pointSizeF() * 1.5);
    QApplication::setFont(large);
    const SizeScale scale = FontSizeScale(large);
    ASSERT_GT(scale.horizontal, 1.2);

    AnswerFirstStart();
    {
        TMainForm form(Environment());
        ASSERT_TRUE(form.Start());
        EXPECT_FALSE(m_splashOverQuestion);
        EXPECT_FALSE(m_splashOverChooser);
        EXPECT_TRUE(form.Settings().firstRun);

        const LayoutParameters layout = ReadLayoutParameters(*form.Database());
        EXPECT_EQ(layout.columns.feedList[0], scale.Width(150));
        EXPECT_EQ(layout.feeds.left, scale.Width(200));
        EXPECT_EQ(layout.searchRight, scale.Height(128));
        const int tenRows = ItemsPaneHeightForRows(form.Pages()->Page(MainPage::Feeds)->ItemsPane(),
                                                   form.Pages()->FeedItemList(), 10);
        EXPECT_EQ(layout.feeds.right, std::max(scale.Height(150), tenRows));
        EXPECT_EQ(form.Database()
                      ->Query("SELECT column_2_width FROM feeds ORDER BY feed_id LIMIT 1")
                      .IntegerField(0),
                  scale.Width(55));

        // The first window takes a good part of the screen, whatever the built-in 700 × 470.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_GE(form.Settings().windowWidth, screen.width() * 3 / 4);
        EXPECT_GE(form.Settings().windowHeight, screen.height() * 3 / 4);
        form.RequestExit();
    }
    // A later start with another font keeps what is stored: those sizes are the user's now.
    QApplication::setFont(before);
    TMainForm again(Environment());
    ASSERT_TRUE(again.Start());
    EXPECT_EQ(ReadLayoutParameters(*again.Database()).columns.feedList[0], scale.Width(150));
    again.RequestExit();
}

// A feed whose check failed looks different from one with nothing new, says why in its row's
// tool tip, and, when the user asked for the check, on the status bar; a good check clears it.
TEST_F(FirstHourTest, AFailedCheckMarksTheFeedWithItsReason) {
    const QString database = m_dir.filePath("news.rdb");
    LocalHttpServer server;
    server.ServeStatus("/gone.xml", 404);
    server.Serve("/fine.xml", "<rss><channel><title>Fine</title><item><title>A</title></item>"
                              "</channel></rss>");
    int feedId = 0;
    {
        TSQLiteDatabase db(database.toStdString());
        PrepareDatabase(db);
        db.Execute("DELETE FROM feeds");
        NewFeed feed;
        feed.xmlUrl = server.Url("/gone.xml");
        feed.title = "Gone";
        feedId = *AddFeed(db, feed);
    }
    const auto store = OpenSettingsFile(m_dir.filePath("settings.ini"));
    store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
    store->setValue("70F39EF0B2A1047937FEA788F112399A", 0);
    store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0);
    store->setValue("7C1F6E506B845AFA8173F4BE6A65FB18", 0); // no tip at start
    store->sync();

    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    form.show();
    FeedsPageController* feeds = form.FeedsPage();
    feeds->SelectFeedRow(0);
    const QModelIndex row = feeds->FeedModel()->index(0, FeedListModel::IconColumn);
    const QIcon healthy = row.data(Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(row.data(Qt::ToolTipRole).isValid());

    form.Actions()->Action("A_Feed_CheckFeed")->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !feeds->FeedModel()->Failure(feedId).isEmpty(); }, 10000));
    const QString tip = row.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("404")) << tip.toStdString();
    EXPECT_NE(row.data(Qt::DecorationRole).value<QIcon>().cacheKey(), healthy.cacheKey());
    EXPECT_TRUE(form.StatusText(0).contains("Gone")) << form.StatusText(0).toStdString();
    EXPECT_TRUE(form.StatusText(0).contains("404")) << form.StatusText(0).toStdString();

    // Refilling the list keeps the mark; a good check takes it away.
    feeds->FillFeedList();
    EXPECT_TRUE(feeds->FeedModel()->index(0, 1).data(Qt::ToolTipRole).toString().contains("404"));
    form.Database()->Execute("UPDATE feeds SET xml_url=? WHERE feed_id=?",
                             {server.Url("/fine.xml"), feedId});
    form.Actions()->Action("A_Feed_CheckFeed")->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return feeds->FeedModel()->Failure(feedId).isEmpty(); }, 10000));
    EXPECT_FALSE(feeds->FeedModel()->index(0, 0).data(Qt::ToolTipRole).isValid());
    form.RequestExit();
}
