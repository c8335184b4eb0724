// Texts from feeds, files and servers show as the characters they are wherever Qt would read
// markup: tips, labels, message boxes. A title that is markup would otherwise show a picture
// from a local file.
#include "app/main_form.h"
#include "core/settings.h"
#include "exchange/ui/new_from_opml_form.h"
#include "exchange/ui/opml_outline_model.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/gui/modal_helpers.h"
#include "support/local_http_server.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/plain_text.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kMarkup = QStringLiteral("<img src=\"file:///etc/nimbrel.png\"><b>TT</b> & co");

/// What a tip shows: Qt reads a tip that looks like markup as rich text.
QString ShownTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(PlainText, TipsAndMessageBoxesShowMarkupAsText) {
    EXPECT_EQ(ShownTip(PlainToolTip(kMarkup)), kMarkup);
    EXPECT_EQ(ShownTip(PlainToolTip(QStringLiteral("line one\n<b>two</b>"))),
              QStringLiteral("line one\n<b>two</b>"));
    EXPECT_EQ(PlainToolTip(QStringLiteral("ordinary")), QStringLiteral("ordinary"));

    FeedListModel feeds;
    feeds.SetRows({FeedRow{7, QStringLiteral("Feed"), 0, 0}});
    feeds.SetFailure(7, kMarkup); // a server's own reason
    const QString failureTip = feeds.data(feeds.index(0, 0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(ShownTip(failureTip).contains(kMarkup)) << failureTip.toStdString();

    OpmlOutlineModel outlines;
    OpmlOutline feed;
    feed.title = "Feed";
    feed.xmlUrl = "http://example.org/feed";
    feed.folder = kMarkup.toStdString(); // a folder name from the file
    feed.depth = 1;
    outlines.SetOutlines({feed});
    const QString folderTip =
        outlines.data(outlines.index(0, OpmlOutlineModel::TitleColumn), Qt::ToolTipRole).toString();
    EXPECT_EQ(ShownTip(folderTip), kMarkup);

    // A failure message carries what a file or server said.
    QTimer::singleShot(0, [] {
        QTest::qWaitFor(
            [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }, 5000);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), kMarkup);
        box->accept();
    });
    ShowFailure(nullptr, kMarkup);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSQLiteDatabase db(dir.filePath("o.rdb").toStdString());
    PrepareDatabase(db);
    TNewFromOPMLForm opml(db, {});
    ASSERT_FALSE(opml.findChildren<QLabel*>(QStringLiteral("ResultLabel")).isEmpty());
    for (QLabel* label : opml.findChildren<QLabel*>(QStringLiteral("ResultLabel")))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// The status bar's tip after a failed check names the feed by its title.
TEST(PlainText, FailedCheckTipShowsTheTitleAsText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath("news.rdb");
    LocalHttpServer server; // answers 404 to everything it was not told about
    {
        TSQLiteDatabase db(database.toStdString());
        PrepareDatabase(db);
        db.Execute("DELETE FROM feeds");
        NewFeed feed;
        feed.xmlUrl = server.Url("/missing.xml");
        feed.title = kMarkup.toStdString();
        AddFeed(db, feed);
    }
    const QString settings = dir.filePath("settings.ini");
    {
        const auto store = OpenSettingsFile(settings);
        store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
        store->setValue("70F39EF0B2A1047937FEA788F112399A", 0); // not minimised at start
        store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0); // no splash
        store->setValue("7C1F6E506B845AFA8173F4BE6A65FB18", 0); // no tip at start
    }
    TMainForm form({QStringLiteral(NIMBREL_BIN_DIR),
                    [settings] { return OpenSettingsFile(settings); },
                    AutostartEntry{dir.filePath("autostart/nimbrel.desktop"), "/usr/bin/nimbrel"}});
    ASSERT_TRUE(form.Start());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    form.FeedsPage()->SelectFeedRow(0);
    form.Actions()->Action("A_Feed_CheckFeed")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StatusText(0).contains(u"TT"); }, 10000));
    QLabel* panel = nullptr;
    for (QLabel* label : form.statusBar()->findChildren<QLabel*>())
        if (label->text() == form.StatusText(0))
            panel = label;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(ShownTip(panel->toolTip()).contains(kMarkup)) << panel->toolTip().toStdString();
    form.RequestExit();
}

} // namespace
