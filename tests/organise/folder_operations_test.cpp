// Creating, editing and deleting folders with their rules; what a saved rule files.
#include "organise/folder_operations.h"
#include "organise/folder_queue_step.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "workers/retrieval_observer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own database file in a temporary directory, laid out by PrepareDatabase;
// QueueItem relies on the feeds it seeds.
class FolderOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("f.rdb").toStdString());
        PrepareDatabase(*m_db);
    }
    // Returns the first column of the first row, for counts and single values.
    int Integer(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).IntegerField(0);
    }
    /// Stores an item of the first seeded feed and queues it as the parse worker does.
    int QueueItem(const char* title) {
        // The feed is looked up as the lowest stored id rather than fixed, so the item hangs on a
        // seeded feed whatever its id.
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, author, description, read) "
                      "VALUES ((SELECT min(feed_id) FROM feeds), '2024-01-01 00:00:00', ?, '', "
                      "'', 0)",
                      {title});
        const int id = static_cast<int>(m_db->LastInsertId());
        // ProcessNextQueuedItem takes its work from this table, so this row is what makes the new
        // item eligible for filing.
        m_db->Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {id});
        return id;
    }
    // Steps until QueueEmpty; nothing the plain observer is told is looked at.
    void FileQueue() {
        RetrievalObserver observer;
        while (ProcessNextQueuedItem(*m_db, observer) != FolderStepResult::QueueEmpty) {
        }
    }
    // No rule id means a rule not yet stored, which SaveFolder adds as a new row.
    static FolderRuleRow Keyword(const char* keyword) { return {std::nullopt, keyword}; }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(FolderOperationsTest, ANewFolderFilesTheNextItemsThatMatch) {
    const int folder = CreateFolder(*m_db, {"Pies", "baking", {Keyword("apple pie")}});
    EXPECT_EQ(Integer("SELECT column_4_width FROM folders WHERE folder_id=?", {folder}), 100);
    // Matches: the keyword's words appear in order, ignoring case, with other text between them.
    QueueItem("Apple and cherry PIE");
    // The same words in the other order do not match, so exactly one copy is filed.
    QueueItem("pie with apple");
    FileQueue();
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE folder_id=?", {folder}), 1);
    EXPECT_EQ(Integer("SELECT items_total FROM folders WHERE folder_id=?", {folder}), 1);

    const auto draft = ReadFolderDraft(*m_db, folder);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->title, "Pies");
    ASSERT_EQ(draft->rules.size(), 1U);
    EXPECT_TRUE(draft->rules[0].ruleId.has_value());
    EXPECT_EQ(draft->rules[0].keyword, "apple pie");
    // An id with no folder reads as an empty result.
    EXPECT_FALSE(ReadFolderDraft(*m_db, folder + 100));
}

TEST_F(FolderOperationsTest, SavingRewritesKeptRulesDropsRemovedAndAddsNewOnesKeepingCopies) {
    const int folder =
        CreateFolder(*m_db, {"Mixed", "", {Keyword("alpha"), Keyword("beta"), Keyword("gamma")}});
    QueueItem("alpha one");
    FileQueue();
    // A stored flag other than 0 or 1 reads as off and is saved back as 0.
    m_db->Execute("UPDATE foldersrules SET scope_author=7 WHERE keyword='gamma'");

    FolderDraft draft = *ReadFolderDraft(*m_db, folder);
    EXPECT_FALSE(draft.rules[2].scopeAuthor);
    draft.title = "Renamed";
    draft.rules.erase(draft.rules.begin()); // alpha goes
    // After the erase, index 0 is beta; its rule id is kept, so saving rewrites that row instead
    // of adding one.
    draft.rules[0].keyword = "BETA";
    draft.rules[0].regexp = true;
    draft.rules.push_back(Keyword("delta"));
    SaveFolder(*m_db, folder, draft);

    const FolderDraft saved = *ReadFolderDraft(*m_db, folder);
    EXPECT_EQ(saved.title, "Renamed");
    ASSERT_EQ(saved.rules.size(), 3U);
    EXPECT_EQ(saved.rules[0].keyword, "BETA");
    EXPECT_TRUE(saved.rules[0].regexp);
    // An equal id shows beta was updated in place, not deleted and inserted anew.
    EXPECT_EQ(saved.rules[0].ruleId, draft.rules[0].ruleId);
    EXPECT_EQ(saved.rules[2].keyword, "delta");
    EXPECT_EQ(Integer("SELECT scope_author FROM foldersrules WHERE keyword='gamma'"), 0);
    // Copies already filed and the counts stay, though no rule would file them now.
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE folder_id=?", {folder}), 1);
    EXPECT_EQ(Integer("SELECT items_total FROM folders WHERE folder_id=?", {folder}), 1);
    // The saved rules apply from the next item on.
    QueueItem("delta two");
    FileQueue();
    // Delta files the new item and the alpha copy filed earlier stays, giving 2.
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE folder_id=?", {folder}), 2);
}

TEST_F(FolderOperationsTest, TitlesAreUniqueByExactTextExceptTheEditedFolder) {
    const int pies = CreateFolder(*m_db, {"Pies", "", {Keyword("pie")}});
    CreateFolder(*m_db, {"", "", {Keyword("x")}}); // an empty title is allowed
    EXPECT_TRUE(FolderTitleTaken(*m_db, "Pies"));
    // Titles compare by exact text, so a change of case is not taken.
    EXPECT_FALSE(FolderTitleTaken(*m_db, "pies"));
    // The third argument leaves that folder out, so a folder may keep its own title when saved.
    EXPECT_FALSE(FolderTitleTaken(*m_db, "Pies", pies));
    // An empty title, once used, counts as taken like any other.
    EXPECT_TRUE(FolderTitleTaken(*m_db, ""));
}

TEST_F(FolderOperationsTest, DeletingRemovesCopiesRulesAndRow) {
    const int folder = CreateFolder(*m_db, {"Pies", "", {Keyword("pie")}});
    const int other = CreateFolder(*m_db, {"Other", "", {Keyword("pie")}});
    // Both folders' rules match, so this one item gives one copy in each.
    QueueItem("pie");
    FileQueue();
    DeleteFolder(*m_db, folder);
    EXPECT_EQ(Integer("SELECT count(*) FROM folders WHERE folder_id=?", {folder}), 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersrules WHERE folder_id=?", {folder}), 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE folder_id=?", {folder}), 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE folder_id=?", {other}), 1);
}

TEST_F(FolderOperationsTest, APatternThatCannotMatchIsNamed) {
    struct Case {
        FolderRuleRow rule;
        bool fails;
    };
    FolderRuleRow regexp = Keyword("^Breaking[");
    regexp.regexp = true;
    // An unbalanced group, an empty keyword and an unclosed class are named; a dot or a single
    // blank is accepted.
    const Case cases[] = {
        {Keyword("apple pie"), false}, {Keyword("a.b"), false}, {Keyword(" "), false},
        {Keyword("f(x"), true},        {Keyword(""), true},     {regexp, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!RulePatternError(c.rule).isEmpty(), c.fails) << c.rule.keyword.toStdString();
}

} // namespace
