#include "core/program_info.h"
#include "support/qt_printers.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

/// Runs `act` on the modal dialog named `name` as soon as it is open. Polls, since the
/// dialog only exists once the code under test has entered its own event loop.
void WhenOpen(const char* name, std::function<void(QDialog*)> act) {
    auto* timer = new QTimer();
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->objectName() == QLatin1String(name) &&
            dialog->isVisible()) {
            timer->deleteLater();
            act(dialog);
        } else if (++*waited > 500) {
            timer->deleteLater();
            ADD_FAILURE() << name << " did not open";
        }
    });
    timer->start(10);
}

QPushButton* Button(QDialog* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(AskUserTest, OnlyYesAnswersYes) {
    struct Case {
        const char* how;
        std::function<void(QDialog*)> act;
        bool answer;
    };
    const Case cases[] = {
        {"Yes", [](QDialog* d) { Button(d, "YesButton")->click(); }, true},
        {"Enter: Yes is the default", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, true},
        {"No", [](QDialog* d) { Button(d, "NoButton")->click(); }, false},
        {"Escape from the focused button",
         [](QDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); }, false},
        {"close box", [](QDialog* d) { d->close(); }, false},
    };
    for (const Case& c : cases) {
        WhenOpen("TAskUserForm", c.act);
        EXPECT_EQ(AskUser("Delete the feed \"<b>News</b>\"?", kAskUserQuestion), c.answer) << c.how;
    }
}

TEST(InfoUserTest, ReturnsWhenClosedByOkOrEscape) {
    bool closed = false;
    WhenOpen("TInfoUserForm", [&](QDialog* d) {
        Button(d, "OkButton")->click();
        closed = true;
    });
    InfoUser("Saved.");
    EXPECT_TRUE(closed);

    WhenOpen("TInfoUserForm", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    InfoUser("Saved again.");
}

TEST(MessageDialogsTest, LooksAsTheProgramsOwnDialogs) {
    const QString longText(600, u'w');
    TAskUserForm ask("Really <i>remove</i> it?", kAskUserWarning, {});
    EXPECT_EQ(ask.windowTitle(), program_info::kProgramName);
    EXPECT_TRUE(ask.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(ask.YesButton()->text(), "Yes");
    EXPECT_EQ(ask.NoButton()->text(), "No");
    EXPECT_TRUE(ask.YesButton()->isDefault());
    EXPECT_TRUE(ask.HelpButton()->isHidden()); // no page, no Help
    ASSERT_NE(ask.IconLabel(), nullptr);
    // The text is shown as written, never as markup.
    EXPECT_EQ(ask.findChild<QLabel*>("MessageLabel")->textFormat(), Qt::PlainText);

    TAskUserForm plain("?", 7, "description-dialogs-x.html");
    EXPECT_EQ(plain.IconLabel(), nullptr);
    EXPECT_FALSE(plain.HelpButton()->isHidden());
    EXPECT_EQ(plain.HelpButton()->text(), "Help");

    TInfoUserForm info(longText, "description-dialogs-x.html");
    EXPECT_EQ(info.windowTitle(), program_info::kProgramName);
    EXPECT_EQ(info.OkButton()->text(), "OK");
    EXPECT_FALSE(info.HelpButton()->isHidden());
    EXPECT_TRUE(TInfoUserForm("x", {}).HelpButton()->isHidden());
    // A long message wraps instead of making the dialog as wide as the text.
    info.show();
    EXPECT_LT(info.width(), 700);
    EXPECT_EQ(info.minimumSize(), info.maximumSize()); // fixed size
}

// Help opens the help window at the dialog's page and leaves the dialog open; F1 does the
// same anywhere in the inform dialog, but in the ask dialog only on the Help button.
class MessageDialogHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("help"));
        QFile page(m_dir.filePath("help/" + kPage));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<title>Deleting feeds</title>");
        page.close();
        // Shipped pages beside the "program" keep the test off the network.
        HelpWindow()->SetProgramDir(m_dir.path());
    }
    void TearDown() override { DestroyHelpWindow(); }

    static bool HelpShown() { return HelpWindow()->isVisible(); }

    const QString kPage = "description-dialogs-deletefeed.html";
    QTemporaryDir m_dir;
};

TEST_F(MessageDialogHelpTest, HelpButtonShowsThePageAndKeepsTheDialogOpen) {
    WhenOpen("TAskUserForm", [](QDialog* d) {
        Button(d, "HelpButton")->click();
        EXPECT_TRUE(HelpShown());
        EXPECT_TRUE(d->isVisible());
        Button(d, "NoButton")->click();
    });
    EXPECT_FALSE(AskUser("Delete?", kAskUserQuestion, kPage));
    const QUrl page = QUrl::fromLocalFile(m_dir.filePath("help/" + kPage));
    EXPECT_TRUE(QTest::qWaitFor([&] { return HelpWindow()->Browser()->url() == page; }, 10000));
}

TEST_F(MessageDialogHelpTest, F1ActsAsHelp) {
    WhenOpen("TInfoUserForm", [](QDialog* d) {
        QTest::keyRelease(d->focusWidget(), Qt::Key_F1); // on OK
        EXPECT_TRUE(HelpShown());
        d->accept();
    });
    InfoUser("Cannot save.", kPage);
    HelpWindow()->hide();

    WhenOpen("TInfoUserForm", [](QDialog* d) {
        QTest::keyRelease(d->focusWidget(), Qt::Key_F1);
        EXPECT_FALSE(HelpShown()); // no page, no help
        d->accept();
    });
    InfoUser("Cannot save.");

    WhenOpen("TAskUserForm", [](QDialog* d) {
        QTest::keyRelease(d->focusWidget(), Qt::Key_F1); // on Yes
        EXPECT_FALSE(HelpShown());
        Button(d, "HelpButton")->setFocus();
        QTest::keyRelease(Button(d, "HelpButton"), Qt::Key_F1);
        EXPECT_TRUE(HelpShown());
        d->reject();
    });
    EXPECT_FALSE(AskUser("Delete?", kAskUserQuestion, kPage));
}

} // namespace
