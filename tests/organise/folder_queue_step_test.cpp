#include "organise/folder_queue_step.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "workers/retrieval_observer.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct RecordingObserver : RetrievalObserver {
    void FolderStatusChanged(const QString& text) override { statuses << text; }
    void FolderItemAdded(int folderId) override { addedTo.push_back(folderId); }
    void Log(const QString& line) override { log << line; }
    QStringList statuses;
    std::vector<int> addedTo;
    QStringList log;
};

class FolderQueueStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("f.rdb").toStdString());
        PrepareDatabase(*m_db);
    }

    int AddFolder(const char* title) {
        m_db->Execute("INSERT INTO folders (title, items_total) VALUES (?, 0)", {title});
        return static_cast<int>(m_db->LastInsertId());
    }
    void AddKeywordRule(int folderId, const char* keyword) {
        m_db->Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, scope_author, "
                      "scope_description, regexp, regexp_case_sensitive, regexp_greedy) VALUES "
                      "(?, ?, 1, 0, 1, 0, 0, 0)",
                      {folderId, keyword});
    }
    int QueueItem(const char* title, int feedId = 1) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                      "item_color, read) VALUES (?, '2026-12-12 10:00:00', ?, 'body', 'me', 0, 0)",
                      {feedId, title});
        const int itemId = static_cast<int>(m_db->LastInsertId());
        m_db->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
        return itemId;
    }
    int Count(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).IntegerField(0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    RecordingObserver m_observer;
};

TEST_F(FolderQueueStepTest, EmptyQueueTouchesNothing) {
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::QueueEmpty);
    EXPECT_THAT(m_observer.statuses, IsEmpty());
}

TEST_F(FolderQueueStepTest, CopiesOncePerFolderAndCountsIt) {
    const int apples = AddFolder("Apples");
    const int fruit = AddFolder("Fruit");
    AddKeywordRule(apples, "apple");
    AddKeywordRule(apples, "pie"); // second rule of the same folder
    AddKeywordRule(fruit, "apple");
    const int itemId = QueueItem("Apple pie recipe");

    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    EXPECT_THAT(m_observer.addedTo, ElementsAre(apples, fruit));
    EXPECT_EQ(Count("SELECT items_total FROM folders WHERE folder_id=?", {apples}), 1);
    EXPECT_EQ(Count("SELECT items_total FROM folders WHERE folder_id=?", {fruit}), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersaddqueue"), 0);
    EXPECT_EQ(m_observer.statuses.size(), 2);
    EXPECT_TRUE(m_observer.statuses.back().isEmpty());

    // The same entry queued again (an interrupted run) adds no second copy.
    m_db->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersitems"), 2);
    EXPECT_EQ(Count("SELECT items_total FROM folders WHERE folder_id=?", {apples}), 1);
}

TEST_F(FolderQueueStepTest, CopyIsASnapshotOfItemAndFeed) {
    const int folder = AddFolder("All");
    AddKeywordRule(folder, " ");
    QueueItem("Anything");
    const std::string feedTitle =
        m_db->Query("SELECT title FROM feeds WHERE feed_id=1").TextField(0);
    ASSERT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    m_db->Execute("UPDATE feeds SET title='Renamed' WHERE feed_id=1");

    const TSQLiteTable copy =
        m_db->Query("SELECT feed_title, title, description, author, item_color, read, feed_id FROM "
                    "foldersitems");
    ASSERT_EQ(copy.RowCount(), 1);
    EXPECT_EQ(copy.TextField(0), feedTitle);
    EXPECT_EQ(copy.TextField(1), "Anything");
    EXPECT_EQ(copy.TextField(2), "body");
    EXPECT_EQ(copy.TextField(3), "me");
    EXPECT_EQ(copy.IntegerField(4), 0);
    EXPECT_EQ(copy.IntegerField(5), 0);
    EXPECT_EQ(copy.IntegerField(6), 1);
}

// An entry whose item or feed was deleted is removed with a log line, so the queue moves on.
TEST_F(FolderQueueStepTest, DeadEntriesAreDiscarded) {
    AddKeywordRule(AddFolder("All"), " ");
    const int orphanItem = QueueItem("Feed goes away", 999); // no such feed
    m_db->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {orphanItem + 100});
    const int good = QueueItem("Stays");

    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Discarded);
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Discarded);
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::QueueEmpty);
    EXPECT_EQ(m_observer.log.size(), 2);
    EXPECT_EQ(Count("SELECT item_id FROM foldersitems"), good);
}

} // namespace
