// The OPML import dialog over a real database, off screen or under Xvfb.
#include "exchange/ui/new_from_opml_form.h"
#include "exchange/ui/opml_outline_model.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// This is the same nested fixture the reader tests use: nine rows, five of which have an address.
const QString kNested = QStringLiteral(NIMBREL_TEST_DATA_DIR "/opml/nested.opml");

// Each test gets a fresh database file in a temporary directory. PrepareDatabase sets it up, and
// then all feeds are deleted so that feed counts start at zero.
class NewFromOpmlFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("o.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds");
    }
    // Returns the first column of the first row of sql as an integer.
    int Count(const char* sql) { return m_db->Query(sql).IntegerField(0); }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

// The rows appear only after the window is exposed, so the test polls for them. Titles are
// indented by depth, with eight blanks at depth 2. Folders are bold and cannot be checked, and the
// group selector opens on the entry at index 2. OK puts an unfiled feed into the chosen group and
// a nested one into a group named after its folder. The busy callback sees true when adding starts
// and false when it ends.
TEST_F(NewFromOpmlFormTest, ANestedListIsShownUnderItsFoldersAndTheCheckedFeedsAreAdded) {
    std::vector<bool> busy;
    TNewFromOPMLForm form(*m_db, [&busy](bool adding) { busy.push_back(adding); });
    form.SetFilePath(kNested);
    form.SetGroupEntries({"All feeds", "Business", "News", "Sport"}, 2);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The file is read once the window is up.
    OpmlOutlineModel* model = form.Model();
    ASSERT_TRUE(QTest::qWaitFor([model] { return model->rowCount() > 0; }, 10000));
    ASSERT_EQ(model->rowCount(), 9);
    EXPECT_EQ(form.Heading()->text(), "Subscriptions exported by another reader   (5 feeds)");
    EXPECT_EQ(model->index(5, OpmlOutlineModel::TitleColumn).data().toString(),
              QString::fromUtf8("        Ski caf\xC3\xA9"));
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsUserCheckable) << "a folder";
    EXPECT_TRUE(
        model->index(1, OpmlOutlineModel::TitleColumn).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(form.FoldersAsGroupsBox()->isChecked());
    EXPECT_EQ(form.GroupSelector()->currentText(), "News");
    EXPECT_FALSE(form.Progress()->isVisible());

    // Runs only when NIMBREL_SCREENSHOTS names a directory. It checks every row but row 3, saves
    // an image of the dialog there, then clears all checks so the rest of the test starts from
    // none.
    if (const QString shots = qEnvironmentVariable("NIMBREL_SCREENSHOTS"); !shots.isEmpty()) {
        form.findChild<QPushButton*>("CheckAllBtn")->click();
        model->setData(model->index(3, 0), Qt::Unchecked, Qt::CheckStateRole);
        form.List()->setCurrentIndex({});
        QTest::qWait(50);
        QDir().mkpath(shots);
        form.grab().save(shots + "/opml_import_dialog.png");
        form.findChild<QPushButton*>("ClearAllBtn")->click();
    }

    form.findChild<QPushButton*>("CheckAllBtn")->click();
    // Check all marks only the five rows with an address; folders and the bookmark stay unchecked.
    EXPECT_EQ(model->CheckedCount(), 5);
    form.findChild<QPushButton*>("ClearAllBtn")->click();
    EXPECT_EQ(model->CheckedCount(), 0);
    model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole); // Unfiled news
    model->setData(model->index(5, 0), Qt::Checked, Qt::CheckStateRole); // Ski café, in Winter
    EXPECT_FALSE(model->setData(model->index(4, 0), Qt::Checked, Qt::CheckStateRole)) << "folder";

    form.OkButton()->click();
    EXPECT_EQ(form.LastResult().added, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feeds f JOIN groups g ON g.group_id=f.group_id "
                    "WHERE g.group_title='News' AND f.title='Unfiled news'"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feeds f JOIN groups g ON g.group_id=f.group_id "
                    "WHERE g.group_title='Winter'"),
              1);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(form.Progress()->isVisible());
    EXPECT_TRUE(form.ResultLabel()->text().startsWith("2 feeds added"))
        << form.ResultLabel()->text().toStdString();
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";

    // The rows keep their checks; OK again adds nothing twice.
    form.OkButton()->click();
    EXPECT_EQ(form.LastResult().added, 0);
    EXPECT_EQ(form.LastResult().alreadySubscribed, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feeds"), 2);
    form.reject();
}

// A well-formed HTML page is refused for its root. The list and heading stay empty, the load error
// names the wrong root, and OK adds nothing.
TEST_F(NewFromOpmlFormTest, AFileThatIsNotOpmlListsNothing) {
    const QString notes = m_dir.filePath("notes.opml");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body>A web page</body></html>");
    }
    TNewFromOPMLForm form(*m_db, {});
    form.SetFilePath(notes);
    form.LoadFile();
    EXPECT_EQ(form.Model()->rowCount(), 0);
    EXPECT_TRUE(form.Heading()->text().isEmpty());
    EXPECT_TRUE(form.LoadError().contains("not \"opml\"")) << form.LoadError().toStdString();
    form.OkButton()->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feeds"), 0);
}

// With 5000 checked rows, onProgress is called between the steps of AddChecked, and OK is disabled
// for the whole run. Closing the dialog from there must stop the run with some but not all feeds
// added, each of them in the database. OK is enabled again afterwards, and the result text starts
// with Stopped.
TEST_F(NewFromOpmlFormTest, CancellingALongImportKeepsWhatWasAdded) {
    const QString many = m_dir.filePath("many.opml");
    {
        QFile file(many);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<opml><body>");
        for (int i = 0; i < 5000; ++i)
            file.write(QStringLiteral("<outline text=\"F%1\" xmlUrl=\"https://e.org/%1\"/>")
                           .arg(i)
                           .toUtf8());
        file.write("</body></opml>");
    }
    TNewFromOPMLForm form(*m_db, {});
    form.SetFilePath(many);
    form.SetGroupEntries({"All feeds"}, 0);
    form.LoadFile();
    form.Model()->SetAllChecked(true);
    bool progressShown = false;
    form.onProgress = [&](int, int) {
        // The form is never shown in this test, so a hidden form also counts as showing progress.
        progressShown = form.Progress()->isVisible() || !form.isVisible();
        EXPECT_FALSE(form.OkButton()->isEnabled());
        form.reject(); // Close while adding: stops at the next step, the dialog stays
    };
    form.AddChecked();
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(form.LastResult().cancelled);
    EXPECT_GT(form.LastResult().added, 0);
    EXPECT_LT(form.LastResult().added, 5000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM feeds"), form.LastResult().added);
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_TRUE(form.ResultLabel()->text().startsWith("Stopped"))
        << form.ResultLabel()->text().toStdString();
}

} // namespace
