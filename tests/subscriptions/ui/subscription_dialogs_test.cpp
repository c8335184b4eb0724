// The group, feed, feed information and name dialogs, driven as a user would.
#include "core/language.h"
#include "retrieval/http_fetch.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_information.h"
#include "subscriptions/group_operations.h"
#include "subscriptions/ui/feed_edit_form.h"
#include "subscriptions/ui/feed_info_form.h"
#include "subscriptions/ui/group_edit_form.h"
#include "subscriptions/ui/new_lj_feed_form.h"
#include "support/local_http_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>

namespace {

/// Runs `answer` on the next modal dialog other than `except`, from inside its event loop.
void AnswerNextDialog(QWidget* except, std::function<void(QWidget*)> answer) {
    // The timer belongs to qApp rather than to the caller, so it keeps polling every 20 ms after
    // the caller's click() has entered the dialog's modal loop. It stops and deletes itself at the
    // first match, so each call answers exactly one dialog.
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, except, answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        // The form under test may itself count as the active modal widget; skipping `except` keeps
        // the answer off the form and on the message it opens.
        if (dialog != nullptr && dialog != except) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start();
}

/// Clicks OK on the next message dialog and records its object name.
void AcknowledgeNextMessage(QWidget* owner, QString& seen) {
    // `seen` is captured by reference, so it must outlive the answer. The tests read it right
    // after OkButton()->click(), so they rely on the click not returning before the message has
    // been accepted.
    AnswerNextDialog(owner, [&seen](QWidget* message) {
        seen = message->objectName();
        // Accepting ends the message's own event loop, which hands control back to the code that
        // opened it.
        static_cast<QDialog*>(message)->accept();
    });
}

/// Saves a picture of the widget when NIMBREL_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget* widget, const QString& name) {
    // An unset or empty variable means no picture, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Each test gets its own database file in its own temporary folder. Feeds and groups are emptied
// after the schema is prepared, so the taken-title and taken-address checks see only what the test
// itself adds.
class SubscriptionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("d.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds");
        m_db->Execute("DELETE FROM groups");
    }
    // Declared before m_db, so it is destroyed after the database object and the file is closed
    // before the folder goes.
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(SubscriptionDialogsTest, GroupDialogRefusesTakenAndReservedTitlesAndStaysOpen) {
    const int news = *CreateGroup(*m_db, {"News", "", 0, 4});
    TGroupEditForm form(*m_db);
    form.PrepareNew();
    form.show();
    EXPECT_EQ(form.windowTitle(), translate("LNG_GroupEditForm_NewGroup"));
    // Both the reserved title and an existing group's title must bring up a message and leave the
    // form visible, with no accept.
    for (const QString title : {QStringLiteral("All feeds"), QStringLiteral("News")}) {
        form.TitleEdit()->setText(title);
        QString seen;
        AcknowledgeNextMessage(&form, seen);
        form.OkButton()->click();
        EXPECT_EQ(seen, "TInfoUserForm") << title.toStdString();
        EXPECT_TRUE(form.isVisible());
    }
    // A lower-case "all feeds" is accepted, so the reserved-title check compares case-sensitively.
    form.TitleEdit()->setText("all feeds");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    Screenshot(&form, "group_new");

    // Editing keeps the hidden newspaper values and accepts the group's own title.
    form.PrepareEdit(news, *ReadGroup(*m_db, news));
    // The same form is reused; PrepareEdit must reset it from the stored group, as the title check
    // on the next line shows.
    form.show();
    EXPECT_EQ(form.TitleEdit()->text(), "News");
    form.DescriptionEdit()->setText("Daily");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const GroupFields fields = form.Fields();
    EXPECT_EQ(fields.description, "Daily");
    EXPECT_EQ(fields.newspaperFilter, 4);
}

TEST_F(SubscriptionDialogsTest, FeedDialogNewModeDefaultsAndEveryPage) {
    CreateGroup(*m_db, {"Local", "", 0, 0});
    TFeedEditForm form(*m_db);
    form.PrepareNew({"All feeds", "Local"}, 1);
    form.resize(form.sizeHint());
    form.show();
    ASSERT_EQ(form.Pages()->count(), 5);
    EXPECT_EQ(form.windowTitle(), translate("LNG_FeedEditForm_NewFeed"));
    EXPECT_EQ(form.IntervalList()->currentIndex(), 2);
    EXPECT_EQ(form.IntervalList()->count(), 15);
    EXPECT_EQ(form.FilterList()->currentIndex(), 1);
    EXPECT_EQ(form.GroupList()->currentText(), "Local");
    EXPECT_TRUE(form.PlaySoundBox()->isChecked());
    EXPECT_TRUE(form.KeepAllButton()->isChecked());
    EXPECT_FALSE(form.KeepItemsBox()->isEnabled());
    EXPECT_EQ(form.ProxyPortBox()->maximum(), 32767);
    const char* const pages[] = {"general", "proxy", "sound", "keep", "login"};
    for (int i = 0; i < form.Pages()->count(); ++i) {
        form.Pages()->setCurrentIndex(i);
        // The short wait lets the newly shown page lay out and paint before it is grabbed.
        QTest::qWait(50);
        Screenshot(&form, QStringLiteral("feed_dialog_") + pages[i]);
    }

    form.AddressEdit()->setText("http://example.org/a.xml");
    form.IntervalList()->setCurrentIndex(4);
    form.OwnProxyBox()->setChecked(true);
    form.SpecificSoundBox()->setChecked(true);
    form.KeepItemsButton()->setChecked(true);
    form.KeepItemsBox()->setValue(5);
    form.LoginEdit()->setText("reader");
    QTest::keyClicks(form.PasswordEdit(), "secret");
    const FeedDialogResult result = form.Result();
    EXPECT_EQ(result.settings.checkEvery, 3600);
    EXPECT_EQ(result.settings.groupId, GroupIdByTitle(*m_db, "Local"));
    EXPECT_FALSE(result.settings.useDefaultProxy);
    EXPECT_FALSE(result.settings.defaultSound);
    EXPECT_EQ(result.settings.retention, (Retention{false, 0, 5}));
    EXPECT_EQ(result.settings.wwwLogin, "reader");
    EXPECT_EQ(result.password, QString("secret"));

    form.GroupList()->setCurrentIndex(0);
    // Index 0, the "All feeds" entry, maps to group id 0 rather than to a stored group.
    EXPECT_EQ(form.Result().settings.groupId, 0) << "the all-feeds entry is no group";
}

TEST_F(SubscriptionDialogsTest, FeedDialogEditModeMapsStoredValues) {
    NewFeed stored;
    stored.xmlUrl = "http://example.org/a.xml";
    stored.checkEvery = 1000; // in no list entry
    stored.proxyPort = 0;
    stored.wwwLogin = "reader";
    const int id = *AddFeed(*m_db, stored);
    NewFeed other;
    other.xmlUrl = "http://example.org/b.xml";
    AddFeed(*m_db, other);

    TFeedEditForm form(*m_db);
    form.PrepareEdit(id, *ReadFeedSettings(*m_db, id), {"All feeds"});
    form.show();
    EXPECT_EQ(form.windowTitle(), translate("LNG_FeedEditForm_EditFeed"));
    // A stored 1000 matches no list entry, so the first entry is selected. Result then reports
    // that entry's 300 seconds, so opening and saving such a feed rewrites its interval.
    EXPECT_EQ(form.IntervalList()->currentIndex(), 0);
    EXPECT_EQ(form.Result().settings.checkEvery, 300);
    EXPECT_EQ(form.GroupList()->currentIndex(), 0);
    EXPECT_FALSE(form.Result().password) << "an untouched password field changes nothing";

    // Another feed's address is refused; the dialog stays open.
    form.AddressEdit()->setText("http://example.org/b.xml");
    QString seen;
    AcknowledgeNextMessage(&form, seen);
    form.OkButton()->click();
    EXPECT_EQ(seen, "TInfoUserForm");
    EXPECT_TRUE(form.isVisible());
    // "A.xml" differs by case from both the other feed's b.xml and this feed's own a.xml, and it
    // is accepted, so the taken-address check is case-sensitive.
    form.AddressEdit()->setText("http://example.org/A.xml");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SubscriptionDialogsTest, NewFeedOkFollowsAPagesFeedLinks) {
    LocalHttpServer server;
    server.Serve("/feed.xml", "<rss version=\"2.0\"><channel><title>T</title></channel></rss>");
    server.Serve("/",
                 "<html><head>"
                 "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Posts\" "
                 "href=\"/feed.xml\">"
                 "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Comments\" "
                 "href=\"/comments.xml\"></head></html>",
                 "text/html");
    TFeedEditForm form(*m_db);
    // The fetcher is the real one, aimed at the local server. The cancel flag is a constant false,
    // so a fetch is never abandoned.
    form.SetFetcher([](const std::string& url) {
        FetchRequest request;
        request.url = url;
        const std::atomic<bool> never{false};
        return FetchDocument(request, never);
    });
    std::size_t offered = 0;
    // Returning 0 chooses the first offered link, the RSS "Posts" one. Counting the offers proves
    // the Atom comments link was offered too.
    form.SetLinkChooser([&](const std::vector<FeedLink>& links) -> std::optional<std::size_t> {
        offered = links.size();
        return 0;
    });
    form.PrepareNew({"All feeds"}, 0);
    form.show();
    form.AddressEdit()->setText(QString::fromStdString(server.Url("/")));
    form.OkButton()->click();
    EXPECT_EQ(offered, 2u);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The typed page address is replaced by the chosen link's href resolved against the page. The
    // title comes from the link's title attribute.
    EXPECT_EQ(form.AddressEdit()->text().toStdString(), server.Url("/feed.xml"));
    EXPECT_EQ(form.TitleEdit()->text(), "Posts");
}

// The dialog follows the address rule of every way in: a message and the dialog stays open
// for anything but http and https, blanks trimmed and feed: taken as http otherwise. An edited
// feed may keep an address it already has.
TEST_F(SubscriptionDialogsTest, FeedDialogTakesOnlyWebAddresses) {
    TFeedEditForm form(*m_db);
    bool fetched = false;
    // The stub only records that it ran and echoes the address back as the effective one. Any
    // address that gets past the rule therefore succeeds.
    form.SetFetcher([&](const std::string& url) {
        fetched = true;
        FetchResult result;
        result.ok = true;
        result.effectiveUrl = url;
        result.body = "<rss version=\"2.0\"><channel><title>T</title></channel></rss>";
        return result;
    });
    form.PrepareNew({"All feeds"}, 0);
    form.show();
    // The five refused inputs are three non-web schemes, an address with an embedded line break,
    // and a bare relative path with no scheme.
    for (const char* typed : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x",
                              "http://example.org/a\nb", "news/feed.xml"}) {
        form.AddressEdit()->setText(QString::fromUtf8(typed));
        QString seen;
        AcknowledgeNextMessage(&form, seen);
        form.OkButton()->click();
        EXPECT_EQ(seen, "TInfoUserForm") << typed;
        EXPECT_TRUE(form.isVisible()) << typed;
    }
    EXPECT_FALSE(fetched) << "a refused address is never fetched";
    form.AddressEdit()->setText(" feed://example.org/rss.xml ");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.AddressEdit()->text(), "http://example.org/rss.xml");

    NewFeed imported;
    // The file address goes in through AddFeed, outside the dialog's rule. Editing the feed
    // without changing the address must still be accepted.
    imported.xmlUrl = "file:///home/me/archive.xml";
    const int id = *AddFeed(*m_db, imported);
    TFeedEditForm edit(*m_db);
    edit.PrepareEdit(id, *ReadFeedSettings(*m_db, id), {"All feeds"});
    edit.show();
    edit.TitleEdit()->setText("Archive");
    edit.OkButton()->click();
    EXPECT_EQ(edit.result(), QDialog::Accepted) << "an imported feed keeps its file address";
}

TEST_F(SubscriptionDialogsTest, FeedInformationShowsTheSourceAsText) {
    NewFeed feed;
    feed.xmlUrl = "http://example.org/a.xml";
    const int id = *AddFeed(*m_db, feed);
    // The source is written straight into the row, so the form shows exactly what is stored.
    m_db->Execute("UPDATE feeds SET xml_source=? WHERE feed_id=?",
                  {"<rss><channel><title><b>Bold</b></title></channel></rss>", id});
    TFeedInfoForm form;
    form.Fill(*ReadFeedInformation(*m_db, id));
    form.show();
    // The information list has 13 rows; row 1, column 1 holds the feed address.
    EXPECT_EQ(form.InformationList()->topLevelItemCount(), 13);
    EXPECT_EQ(form.InformationList()->topLevelItem(1)->text(1), "http://example.org/a.xml");
    // The tags inside the title come back literally, so the source is shown as plain text and not
    // rendered as markup.
    EXPECT_EQ(form.SourceText()->toPlainText(),
              "<rss><channel><title><b>Bold</b></title></channel></rss>");
    EXPECT_TRUE(form.SourceText()->isReadOnly());
    Screenshot(&form, "feed_information");
    form.Pages()->setCurrentIndex(1);
    QTest::qWait(50);
    Screenshot(&form, "feed_information_source");
}

TEST_F(SubscriptionDialogsTest, NameDialogRefusesAnEmptyOrSubscribedName) {
    AddSpecialFeed(*m_db, SpecialFeedDefaults(SpecialService::LiveJournal, "alice", 0));
    TNewLJFeedForm form(*m_db);
    // With the name field empty, both services refuse with a message and keep the dialog open.
    for (const auto service : {SpecialService::LiveJournal, SpecialService::YahooGroups}) {
        form.Prepare(service);
        form.show();
        QString seen;
        AcknowledgeNextMessage(&form, seen);
        form.OkButton()->click();
        EXPECT_EQ(seen, "TInfoUserForm");
        EXPECT_TRUE(form.isVisible());
    }
    form.Prepare(SpecialService::LiveJournal);
    EXPECT_EQ(form.windowTitle(), translate("LNG_NewLJFeedForm_LJ_Caption"));
    form.NameEdit()->setText("alice");
    QString seen;
    AcknowledgeNextMessage(&form, seen);
    form.OkButton()->click();
    EXPECT_EQ(seen, "TInfoUserForm");
    // "Alice" differs only in case from the subscribed "alice" and is accepted, so the taken-name
    // check is case-sensitive.
    form.NameEdit()->setText("Alice");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    Screenshot(&form, "name_shortcut");
}

} // namespace
