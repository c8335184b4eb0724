// The desktop program's start-up, close, exit and layout, on a profile of its own.
#include "app/main_form.h"
#include "core/language.h"
#include "core/settings.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/gui/modal_helpers.h"
#include "support/local_http_server.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/main_pages.h"
#include "views/ui/split_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Settings keys used as they stand. The first holds the database path (written at 363 and 408);
// the second is checked against the window width of 800 after exit.
const QString kDatabaseValue = "DF30C27C7F534D8B2C5D2DF7AC25D96E";
const QString kWidthValue = "ABA4D5BF2AFC513BC9434433AFBB1ECA";

// Strips '&' mnemonic markers before comparing, so "&Yes" matches "Yes". Only the first match is
// clicked; no match records a non-fatal failure.
void ClickButton(QWidget* dialog, const QString& text) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text().remove('&') == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Points the binary folder, a settings opener bound to settings.ini and the autostart entry at
    // paths inside the temporary folder. The lambda captures the path by value and opens the file
    // on each call.
    MainFormEnvironment Environment() const {
        const QString settings = m_dir.filePath("settings.ini");
        return {QStringLiteral(NIMBREL_BIN_DIR), [settings] { return OpenSettingsFile(settings); },
                AutostartEntry{m_dir.filePath("autostart/nimbrel.desktop"), "/usr/bin/nimbrel"}};
    }
    /// A profile whose settings already name a prepared database.
    QString PrepareProfile() const {
        const QString database = m_dir.filePath("news.rdb");
        {
            TSQLiteDatabase db(database.toStdString());
            PrepareDatabase(db);
        }
        const auto store = OpenSettingsFile(m_dir.filePath("settings.ini"));
        store->setValue(kDatabaseValue, database);
        store->setValue("70F39EF0B2A1047937FEA788F112399A", 0); // not minimised at start
        store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0); // no splash
        store->setValue("7C1F6E506B845AFA8173F4BE6A65FB18", 0); // no tip at start
        return database;
    }

    QTemporaryDir m_dir;
};

TEST_F(MainFormTest, FirstStartCreatesTheDatabaseTheUserChooses) {
    const QString chosen = m_dir.filePath("chosen/mine.rdb");
    QDir().mkpath(m_dir.filePath("chosen"));
    // With no database named, the first start asks. The file chooser answer is set up before Yes
    // is clicked so that a chooser opened by that click gets the chosen path. Yes is clicked until
    // the asking dialog is gone.
    AnswerNextDialog([chosen](QWidget* ask) {
        EXPECT_EQ(ask->objectName(), "TAskUserForm");
        AnswerNextFileChooser(chosen);
        AnswerUntilGone(qobject_cast<QDialog*>(ask),
                        [](QDialog* dialog) { ClickButton(dialog, translate("LNG_Yes")); });
    });
    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    EXPECT_EQ(form.windowTitle(), "Nimbrel Free");
    EXPECT_FALSE(form.StartingUp());
    ASSERT_TRUE(QFile::exists(chosen));
    // A newly created database here comes with 15 feeds.
    EXPECT_EQ(form.Database()->Query("SELECT count(*) FROM feeds").IntegerField(0), 15);
    EXPECT_EQ(form.Settings().databasePath, chosen);
    EXPECT_TRUE(form.Settings().firstRun);
}

TEST_F(MainFormTest, DecliningTheDatabaseEndsTheStart) {
    // Answering No makes Start fail and leaves no .rdb file in the temporary folder.
    AnswerNextDialog([](QWidget* ask) { ClickButton(ask, translate("LNG_No")); });
    TMainForm form(Environment());
    EXPECT_FALSE(form.Start());
    EXPECT_TRUE(QDir(m_dir.path()).entryList({"*.rdb"}).isEmpty());
}

// A settings value naming a file that is not a database: a message, no crash, the file stays.
TEST_F(MainFormTest, AFileThatIsNotADatabaseEndsTheStartWithAMessage) {
    PrepareProfile();
    const QString notes = m_dir.filePath("notes.rdb");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some text\n");
    }
    // Overwrites the path prepared above so the settings name the text file.
    OpenSettingsFile(m_dir.filePath("settings.ini"))->setValue(kDatabaseValue, notes);
    QString shown;
    AnswerNextDialog([&shown](QWidget* box) {
        // shown stays empty if the box is not a QMessageBox, and the contains check below then
        // fails.
        shown =
            qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
        static_cast<QDialog*>(box)->reject();
    });
    TMainForm form(Environment());
    EXPECT_FALSE(form.Start());
    EXPECT_TRUE(shown.contains("not a database")) << shown.toStdString();
    // Reading the file back shows Start neither replaced nor changed it.
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "just some text\n");
}

TEST_F(MainFormTest, CloseKeepsRunningExitSavesEverything) {
    PrepareProfile();
    {
        TMainForm form(Environment());
        ASSERT_TRUE(form.Start());
        form.show();
        // The window state is reset before setGeometry so the 800 width applies to a normal
        // window. That width is what the saved settings must hold.
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(50, 60, 800, 500);
        QTest::qWait(100);

        // Closing only hides the window: it must not be visible and unminimised, yet the workers
        // remain.
        form.close();
        QTest::qWait(100);
        EXPECT_FALSE(form.isVisible() && !form.isMinimized());
        EXPECT_NE(form.Retrieval(), nullptr); // the workers stay

        // Only RequestExit ends the form. The scope destroys it before the settings file is read
        // below.
        form.RequestExit();
    }
    QSettings saved(m_dir.filePath("settings.ini"), QSettings::IniFormat);
    // The fixed values, the notification, feed icon and search index switches, the transfer
    // time limit, the three limits of transfers at once and the quiet time that frees a slot.
    EXPECT_EQ(saved.allKeys().size(), 24 + 8);
    EXPECT_EQ(saved.value("KeepSearchIndex").toInt(), 1);
    EXPECT_EQ(saved.value("FetchFeedIcons").toInt(), 1);
    EXPECT_EQ(saved.value("ParallelTransfers").toInt(), 24);
    EXPECT_EQ(saved.value("TransfersPerHost").toInt(), 4);
    EXPECT_EQ(saved.value(kWidthValue).toInt(), 800);
    EXPECT_TRUE(QFile::exists(m_dir.filePath("autostart/nimbrel.desktop")));
}

TEST_F(MainFormTest, SplitModesAndDividersSurviveARestart) {
    PrepareProfile();
    {
        TMainForm form(Environment());
        ASSERT_TRUE(form.Start());
        form.show();
        // Three columns is set on the Folders page only. The second form, built from the same
        // settings, must restore it there and not on Feeds.
        form.Actions()->Action("A_View_SwitchTo_Folders")->trigger();
        form.Actions()->Action("A_View_SplitMode_ThreeColums")->trigger();
        form.RequestExit();
    }
    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    EXPECT_TRUE(form.Pages()->Page(MainPage::Folders)->ThreeColumns());
    EXPECT_FALSE(form.Pages()->Page(MainPage::Feeds)->ThreeColumns());
    form.RequestExit();
}

TEST_F(MainFormTest, FeedsAreCheckedOnF5WithTheStatusBarSaying) {
    const QString database = PrepareProfile();
    LocalHttpServer server;
    // The handler holds each answer for 1.5 s, so the status bar can be seen naming the feed's
    // address while the check runs.
    server.Handle("/slow.xml", [&server](const httplib::Request&, httplib::Response& response) {
        server.HoldFor(std::chrono::milliseconds(1500));
        response.set_content("<rss><channel><title>Slow</title><item><title>A</title></item>"
                             "</channel></rss>",
                             "application/rss+xml");
    });
    {
        // Replaces all feeds with the one slow feed, and closes this connection before the form
        // opens the file.
        TSQLiteDatabase db(database.toStdString());
        db.Execute("DELETE FROM feeds");
        NewFeed feed;
        feed.xmlUrl = server.Url("/slow.xml");
        AddFeed(db, feed);
    }
    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    form.show();
    form.activateWindow();
    // The F5 key click only reaches the form once its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form.StatusText(1).contains(QString::fromStdString(server.Url("/slow.xml")));
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Retrieval()->AllIdle(); }, 10000));
    // Status field 1 is cleared once the retrieval is idle, and the one served item is stored.
    EXPECT_TRUE(form.StatusText(1).isEmpty());
    EXPECT_EQ(form.Database()->Query("SELECT count(*) FROM items").IntegerField(0), 1);
    form.RequestExit();
}

// A second copy of the program ends on its own, without a window.
TEST_F(MainFormTest, SecondInstanceEndsAtOnce) {
    PrepareProfile();
    // Config and runtime folders point into the temporary folder. The started program then reads
    // the copied settings and keeps its lock away from any copy the user runs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
    QDir().mkpath(m_dir.filePath("runtime"));
    // Anything but 0700 makes Qt ignore the folder and use the shared default, where a copy
    // the user runs would hold the lock.
    QFile::setPermissions(m_dir.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(m_dir.filePath("config/Quorvane"));
    // The prepared settings are copied to the config path the started program is given.
    QFile::copy(m_dir.filePath("settings.ini"), m_dir.filePath("config/Quorvane/Nimbrel 3.ini"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(NIMBREL_BIN_DIR "/nimbrel"), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first copy is the one instance once it holds the lock in the runtime folder.
    const QDir runtime(m_dir.filePath("runtime"));
    // Waits until the lock file appears, or until the first copy stops early. The ASSERT after it
    // reports the exit code and standard error if the copy did not keep running.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !runtime.entryList({"nimbrel-*.lock"}, QDir::Files).isEmpty() ||
                   first.state() != QProcess::Running;
        },
        30000));
    ASSERT_EQ(first.state(), QProcess::Running)
        << "exit code " << first.exitCode() << ": " << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(NIMBREL_BIN_DIR "/nimbrel"), {});
    // Generous bound: on a loaded machine start-up alone takes seconds; what matters is that
    // the second copy ends by itself while the first still runs, instead of opening a window.
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Terminate first, and kill only if the program has not ended within 5 s.
    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

} // namespace
