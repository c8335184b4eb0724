// The program properties, help, tip and about windows, and notices about new items.
#include "app/about_form.h"
#include "app/desktop_notifier.h"
#include "app/main_form.h"
#include "app/program_properties_form.h"
#include "app/tip_of_the_day_form.h"
#include "core/language.h"
#include "core/settings.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/gui/desktop_profile.h"
#include "support/gui/modal_helpers.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/main_pages.h"
#include "views/ui/online_help_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class DesktopProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_profile.IsValid());
        m_profile.Prepare();
        m_form = std::make_unique<TMainForm>(m_profile.Environment());
        ASSERT_TRUE(m_form->Start());
    }
    void TearDown() override {
        if (m_form)
            m_form->RequestExit();
    }

    QAction* A(const char* name) const { return m_form->Actions()->Action(name); }

    DesktopProfile m_profile;
    std::unique_ptr<TMainForm> m_form;
};

} // namespace

// OK takes every page's values; the browsers' download choices change at once, the workers'
// proxy from their next feed. Cancel keeps nothing, and the next opening shows what is stored.
TEST_F(DesktopProgramTest, PropertiesTakeEffectOnOkAndCancelKeepsNothing) {
    AnswerNextDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TProgramPropertiesForm*>(dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Pages()->count(), 5);
        EXPECT_EQ(form->Pages()->currentIndex(), 0);
        form->findChild<QCheckBox*>("DownloadImages")->setChecked(false);
        form->findChild<QCheckBox*>("DesktopNotifications")->setChecked(false);
        auto* port = form->findChild<QSpinBox*>("ProxyPort");
        port->setValue(99999); // beyond the range: the control keeps it within
        EXPECT_EQ(port->value(), 32767);
        port->setValue(8080);
        form->findChild<QLineEdit*>("ProxyServer")->setText("proxy.example");
        form->findChild<QPushButton*>("OkButton")->click();
    });
    A("A_File_ProgramProperties")->trigger();
    EXPECT_FALSE(m_form->Settings().browserImages);
    EXPECT_FALSE(m_form->Settings().desktopNotifications);
    EXPECT_EQ(m_form->Settings().proxyPort, 8080);
    EXPECT_EQ(m_form->Retrieval()->Settings().proxyHost, "proxy.example");
    for (EmbeddedBrowser* browser : m_form->Browsers()) {
        EXPECT_FALSE(browser->DownloadOptions().images);
        EXPECT_TRUE(browser->DownloadOptions().videos);
    }

    QString shownHost;
    AnswerNextDialog([&shownHost](QWidget* dialog) {
        auto* host = dialog->findChild<QLineEdit*>("ProxyServer");
        host->setText("elsewhere.example");
        dialog->findChild<QPushButton*>("CancelButton")->click();
    });
    A("A_File_ProgramProperties")->trigger();
    EXPECT_EQ(m_form->Settings().proxyHost, "proxy.example");
    EXPECT_EQ(m_form->Retrieval()->Settings().proxyHost, "proxy.example");
    AnswerNextDialog([&shownHost](QWidget* dialog) {
        shownHost = dialog->findChild<QLineEdit*>("ProxyServer")->text();
        dialog->findChild<QPushButton*>("CancelButton")->click();
    });
    A("A_File_ProgramProperties")->trigger();
    EXPECT_EQ(shownHost, "proxy.example");
}

TEST_F(DesktopProgramTest, AboutShowsVersionLibrariesAndLicence) {
    QString version;
    QString libraries;
    QString licence;
    AnswerNextDialog([&](QWidget* dialog) {
        auto* about = qobject_cast<TAboutForm*>(dialog);
        ASSERT_NE(about, nullptr);
        version = about->VersionLabel()->text();
        libraries = about->LibrariesLabel()->text();
        licence = about->findChild<QLabel*>("Licence")->text();
        EXPECT_TRUE(about->MailLink()->text().contains("mailto:"));
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << "cut off: " << label->text().toStdString();
        }
        about->accept();
    });
    A("A_Help_About")->trigger();
    EXPECT_EQ(version, "3.09");
    for (const char* library : {"Qt ", "Qt WebEngine", "SQLite 3.", "libcurl", "pugixml"})
        EXPECT_TRUE(libraries.contains(library)) << library << " in " << libraries.toStdString();
    EXPECT_TRUE(licence.contains("GNU General Public License"));
}

// Tips go forwards and back, F1 in the main window waits until the tip window is closed, and
// the box sets the start-up setting at once.
TEST_F(DesktopProgramTest, TipWindowStepsThroughTipsAndOwnsF1WhileOpen) {
    A("A_Help_TipOfTheDay")->trigger();
    TTipOfTheDayForm* tips = m_form->TipForm();
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(tips->isVisible());
    EXPECT_EQ(tips->ShownTip(), 1);
    EXPECT_EQ(m_form->Settings().nextTip, 2);
    EXPECT_FALSE(A("A_Help_Help")->isEnabled());
    // What the browser was asked to show; the page itself may take a while to arrive.
    EXPECT_TRUE(
        tips->Browser()->page()->requestedUrl().toLocalFile().endsWith("lang/enu/tips/tip_1.html"));

    tips->ShowNextTip();
    EXPECT_EQ(tips->ShownTip(), 2);
    tips->ShowPreviousTip();
    tips->ShowPreviousTip();
    EXPECT_GE(tips->ShownTip(), 10); // before the first comes the last
    tips->ShowAtStartBox()->click();
    EXPECT_TRUE(m_form->Settings().showTips);

    tips->close();
    EXPECT_TRUE(A("A_Help_Help")->isEnabled());
}

// F1 opens the shipped page of the page in front; the contents are the shipped index.
TEST_F(DesktopProgramTest, HelpActionsOpenTheShippedPages) {
    m_form->Pages()->setCurrentIndex(static_cast<int>(MainPage::Links));
    // What the help browser was asked to show: a shipped file, with no network.
    const auto asked = [] {
        return HelpWindow()->Browser()->page()->requestedUrl();
    };
    A("A_Help_Help")->trigger();
    EXPECT_TRUE(asked().isLocalFile());
    EXPECT_TRUE(asked().path().endsWith("/help/description-mainwindow-links.html"));
    A("A_Help_HelpContents")->trigger();
    EXPECT_TRUE(asked().path().endsWith("/help/index.html"));
    DestroyHelpWindow();
}

// New items while the window is out of sight make one notice per round, naming the count and
// the feeds; a click brings the window back on the feed. The tray tip counts unread items.
TEST_F(DesktopProgramTest, NewItemsWhileHiddenMakeOneNotice) {
    const TSQLiteTable feeds =
        m_form->Database()->Query("SELECT feed_id FROM feeds ORDER BY feed_id LIMIT 2");
    const int first = feeds.IntegerField(0);
    m_form->Database()->Execute("UPDATE feeds SET items_total=7, items_read=2 WHERE feed_id=?",
                                {first});
    m_form->hide();
    m_form->FeedChecked(first, 3, true);
    m_form->FeedChecked(first + 1, 4, true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !m_form->Notifier()->LastSummary().isEmpty(); }, 10000));
    EXPECT_EQ(m_form->Notifier()->LastSummary(), "7 new items");

    // A second round within the scheduler's pass waits for the next one.
    m_form->FeedChecked(first, 1, true);
    QTest::qWait(2500);
    EXPECT_EQ(m_form->Notifier()->LastSummary(), "7 new items");

    Q_EMIT m_form->Notifier()->activated(first + 1);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_form->FeedsPage()->SelectedFeedId(), first + 1);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_form->TrayIcon()->toolTip().contains("5 unread items"); }, 3000))
        << m_form->TrayIcon()->toolTip().toStdString();
}
