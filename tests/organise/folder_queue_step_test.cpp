/*
 * Checks the step that files queued items into folders: an entry of foldersaddqueue is taken, its
 * item is tested against the folders' rules, and one copy per matching folder goes into
 * foldersitems while that folder's items_total grows by one. Entries whose item or feed is gone
 * are discarded with a log line, a re-queued item adds no second copy, and a copy keeps the feed
 * title it had when filed. ProcessQueuedItems, which files several entries per call, must leave
 * the database as single steps do.
 */
#include "organise/folder_queue_step.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "workers/retrieval_observer.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps every status text, folder id and log line in arrival order, so tests can check how many
// calls came and in what order.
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
        // items_total starts at 0 so a test can read the filing count directly.
        m_db->Execute("INSERT INTO folders (title, items_total) VALUES (?, 0)", {title});
        return static_cast<int>(m_db->LastInsertId());
    }
    void AddKeywordRule(int folderId, const char* keyword) {
        // A plain keyword rule searching title and description but not author.
        m_db->Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, scope_author, "
                      "scope_description, regexp, regexp_case_sensitive, regexp_greedy) VALUES "
                      "(?, ?, 1, 0, 1, 0, 0, 0)",
                      {folderId, keyword});
    }
    // Stored and queued as the parse worker would; feed 1 is one PrepareDatabase seeds, and a
    // missing feed id makes a dead entry.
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
    // Two rules of one folder match, yet the checks below expect one copy and a count of 1.
    AddKeywordRule(apples, "pie"); // second rule of the same folder
    AddKeywordRule(fruit, "apple");
    const int itemId = QueueItem("Apple pie recipe");

    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    // One notice per folder, in the order the folders were created.
    EXPECT_THAT(m_observer.addedTo, ElementsAre(apples, fruit));
    EXPECT_EQ(Count("SELECT items_total FROM folders WHERE folder_id=?", {apples}), 1);
    EXPECT_EQ(Count("SELECT items_total FROM folders WHERE folder_id=?", {fruit}), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersaddqueue"), 0);
    // Exactly two status texts are sent, and the last one is empty.
    EXPECT_EQ(m_observer.statuses.size(), 2);
    EXPECT_TRUE(m_observer.statuses.back().isEmpty());

    // The same entry queued again (an interrupted run) adds no second copy.
    m_db->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    // Still two copies in all and a count of 1: the repeated entry is used up without filing
    // again.
    EXPECT_EQ(Count("SELECT count(*) FROM foldersitems"), 2);
    EXPECT_EQ(Count("SELECT items_total FROM folders WHERE folder_id=?", {apples}), 1);
}

TEST_F(FolderQueueStepTest, CopyIsASnapshotOfItemAndFeed) {
    const int folder = AddFolder("All");
    // A single blank keyword matches any text, so every item is filed.
    AddKeywordRule(folder, " ");
    QueueItem("Anything");
    const std::string feedTitle =
        m_db->Query("SELECT title FROM feeds WHERE feed_id=1").TextField(0);
    ASSERT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    // Renamed after filing; the copy must still show the old title.
    m_db->Execute("UPDATE feeds SET title='Renamed' WHERE feed_id=1");

    const TSQLiteTable copy =
        m_db->Query("SELECT feed_title, title, description, author, item_color, read, feed_id FROM "
                    "foldersitems");
    ASSERT_EQ(copy.RowCount(), 1);
    EXPECT_EQ(copy.TextField(0), feedTitle);
    EXPECT_EQ(copy.TextField(1), "Anything");
    EXPECT_EQ(copy.TextField(2), "body");
    EXPECT_EQ(copy.TextField(3), "me");
    // Colour, read flag and feed id are copied as stored on the item.
    EXPECT_EQ(copy.IntegerField(4), 0);
    EXPECT_EQ(copy.IntegerField(5), 0);
    EXPECT_EQ(copy.IntegerField(6), 1);
}

// An entry whose item or feed was deleted is removed with a log line, so the queue moves on.
TEST_F(FolderQueueStepTest, DeadEntriesAreDiscarded) {
    AddKeywordRule(AddFolder("All"), " ");
    // Feed 999 does not exist; the item is stored but its entry is dead.
    const int orphanItem = QueueItem("Feed goes away", 999); // no such feed
    // An entry for an item id that was never stored.
    m_db->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {orphanItem + 100});
    const int good = QueueItem("Stays");

    // Entries go by item id, not queue order: the orphan first, then good stored right after it,
    // then the missing id 100 above the orphan, giving Discarded, Processed, Discarded.
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Discarded);
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Processed);
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::Discarded);
    EXPECT_EQ(ProcessNextQueuedItem(*m_db, m_observer), FolderStepResult::QueueEmpty);
    EXPECT_EQ(m_observer.log.size(), 2);
    // Count reads the first row, here the only copy, whose item id must be the good item's.
    EXPECT_EQ(Count("SELECT item_id FROM foldersitems"), good);
}

// Filing in batches gives the same copies, in the same order, with the same totals and log,
// as filing one item per step; with no rule at all it only empties the queue.
TEST_F(FolderQueueStepTest, BatchesFileWhatSingleStepsFile) {
    // Fills each database with the same folders, rules and queue, so the two runs start alike.
    const auto fill = [](TSQLiteDatabase& db) {
        const auto folder = [&db](const char* title) {
            db.Execute("INSERT INTO folders (title, items_total) VALUES (?, 0)", {title});
            return static_cast<int>(db.LastInsertId());
        };
        // Scope flags are title, author, description in that order; regexp_case_sensitive is 1 and
        // greedy 0 for every rule.
        const auto rule = [&db](int folderId, const char* keyword, int title, int author,
                                int description, int regexp) {
            db.Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, scope_author, "
                       "scope_description, regexp, regexp_case_sensitive, regexp_greedy) VALUES "
                       "(?, ?, ?, ?, ?, ?, 1, 0)",
                       {folderId, keyword, title, author, description, regexp});
        };
        const int news = folder("News");
        const int sport = folder("Sport");
        const int everything = folder("Everything");
        rule(sport, "goal", 1, 0, 1, 0);
        rule(news, "^Breaking", 1, 0, 0, 1);
        // Everything's single blank matches any live item, so each item that survives is filed at
        // least there.
        rule(everything, " ", 1, 1, 1, 0);
        rule(sport, "match", 0, 0, 1, 0);
        const char* titles[] = {"Breaking: goal!", "Quiet day", "Late goal", "Breaking news"};
        for (int i = 0; i < 60; ++i) {
            // For i = 5, 18, 31, 44 and 57 the feed is missing; other items alternate between
            // feeds 1 and 2.
            const int feedId = i % 13 == 5 ? 999 : 1 + i % 2; // feed 999 does not exist
            // Every third description mentions a match, which Sport's description-only rule
            // catches.
            db.Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                       "item_color, read) VALUES (?, '2026-12-12 10:00:00', ?, ?, 'me', 0, 0)",
                       {feedId, titles[i % 4], i % 3 == 0 ? "a match report" : "body"});
            const long long itemId = db.LastInsertId();
            db.Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
            if (i % 11 == 0) // queued twice
                db.Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
            if (i % 17 == 0) // gone before it was filed
                db.Execute("DELETE FROM items WHERE item_id=?", {itemId});
        }
        // Queued in a different order than stored: filing goes by item id.
        db.Execute("INSERT INTO foldersaddqueue (item_id) VALUES (3)");
    };
    // Renders every column of every copy as text, then each folder's total, so the comparison
    // covers ids, order and counts.
    const auto contents = [](TSQLiteDatabase& db) {
        std::vector<std::string> rows;
        db.ForEachRow("SELECT * FROM foldersitems ORDER BY folderitem_id", {},
                      [&](const TSQLiteRow& row) {
                          std::string text;
                          for (int column = 0; column < row.ColumnCount(); ++column)
                              text += std::string(row.TextView(column)) + "|";
                          rows.push_back(text);
                      });
        db.ForEachRow("SELECT folder_id, items_total FROM folders ORDER BY folder_id", {},
                      [&](const TSQLiteRow& row) {
                          rows.push_back(std::string(row.TextView(0)) + "=" +
                                         std::string(row.TextView(1)));
                      });
        return rows;
    };
    // Each run gets its own file, so filing in one cannot touch the other.
    const auto prepare = [&](const char* name) {
        auto db = std::make_unique<TSQLiteDatabase>(m_dir.filePath(name).toStdString());
        PrepareDatabase(*db); // its seeded feeds 1 and 2 carry the items
        fill(*db);
        return db;
    };

    const auto single = prepare("single.rdb");
    RecordingObserver singleObserver;
    while (ProcessNextQueuedItem(*single, singleObserver) != FolderStepResult::QueueEmpty) {
    }
    const auto batched = prepare("batched.rdb");
    RecordingObserver batchedObserver;
    int batches = 0;
    // Batch size 7 with a one-hour time limit; calls are counted until one reports the queue
    // empty.
    for (bool empty = false; !empty; ++batches)
        empty = ProcessQueuedItems(*batched, batchedObserver, 7, std::chrono::hours(1)).queueEmpty;

    const std::vector<std::string> expected = contents(*single);
    // Rows are copies plus three folder totals; more than 60 shows the filing did real work.
    EXPECT_GT(expected.size(), 60u);
    EXPECT_EQ(contents(*batched), expected);
    EXPECT_EQ(batchedObserver.log, singleObserver.log);
    EXPECT_EQ(batches, 9); // 60 items in batches of 7
    std::vector<int> singleAdded = singleObserver.addedTo;
    std::vector<int> batchedAdded = batchedObserver.addedTo;
    // Notices are compared sorted, so only which folders were notified and how often must agree,
    // not their order.
    std::ranges::sort(singleAdded);
    std::ranges::sort(batchedAdded);
    EXPECT_EQ(batchedAdded, singleAdded);
    EXPECT_EQ(batched->Query("SELECT count(*) FROM foldersaddqueue").IntegerField(0), 0);

    // No rule: the queue is emptied in one step, nothing is copied.
    for (int i = 0; i < 5; ++i)
        QueueItem("Anything");
    // The fixture database has no folders or rules, unlike the two filled above; one call of size
    // 100 takes all five entries.
    const FolderBatchResult noRules =
        ProcessQueuedItems(*m_db, m_observer, 100, std::chrono::hours(1));
    EXPECT_EQ(noRules.processed, 5);
    EXPECT_TRUE(noRules.queueEmpty);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersaddqueue"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersitems"), 0);
}

} // namespace
