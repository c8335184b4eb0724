/*
 * Reads, creates, saves and deletes folders and their keyword rules in the SQLite store for the
 * folder dialog, which edits a FolderDraft in memory and hands it back whole. Rule flags are
 * written through Flag as 1 or 0. When a draft is read back, a flag counts as on only when it is
 * stored as 1. CreateFolder, SaveFolder and DeleteFolder each wrap all their statements in one
 * TransactionGuard and commit last, so a folder row and its rules change together.
 * RulePatternError checks a rule with the same pattern builder that the queue filing uses.
 */
#include "organise/folder_operations.h"

#include "core/text_helpers.h"
#include "organise/folder_rules.h"
#include "store/sqlite_database.h"

namespace {

int Flag(bool on) {
    return on ? 1 : 0;
}

// Shared by CreateFolder and SaveFolder, so both write a new rule with the same columns in the
// same order. No rule_id is taken from the draft.
void InsertRule(TSQLiteDatabase& db, int folderId, const FolderRuleRow& rule) {
    db.Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, scope_author, "
               "scope_description, regexp, regexp_case_sensitive, regexp_greedy) VALUES (?, ?, ?, "
               "?, ?, ?, ?, ?)",
               {folderId, rule.keyword, Flag(rule.scopeTitle), Flag(rule.scopeAuthor),
                Flag(rule.scopeDescription), Flag(rule.regexp), Flag(rule.ignoreCase),
                Flag(rule.greedy)});
}

} // namespace

QString RulePatternError(const FolderRuleRow& rule) {
    // Only the pattern fields matter for this check, so the rule and folder ids are left at 0.
    const FolderRule matching{0,
                              0,
                              rule.keyword,
                              rule.scopeTitle,
                              rule.scopeAuthor,
                              rule.scopeDescription,
                              rule.regexp,
                              rule.ignoreCase,
                              rule.greedy};
    // Checked first because RuleMatches refuses an empty keyword whatever its pattern, so an empty
    // keyword is reported even though its pattern compiles.
    if (rule.keyword.isEmpty())
        return QStringLiteral("empty keyword");
    const QRegularExpression pattern = BuildRulePattern(matching);
    // A regexp keyword such as "a(" fails to compile, and the result is the engine's message
    // followed by " (at N)", where N is the offset the engine reports.
    if (!pattern.isValid())
        return QStringLiteral("%1 (at %2)")
            .arg(pattern.errorString())
            .arg(pattern.patternErrorOffset());
    return {};
}

bool FolderTitleTaken(TSQLiteDatabase& db, const QString& title, int exceptFolderId) {
    // With exceptFolderId 0, the second condition excludes only a folder whose id is 0, so every
    // other folder's title is compared. A dialog renaming folder 7 passes 7, so the folder's own
    // current title does not count as taken.
    return db.Query("SELECT folder_id FROM folders WHERE title=? AND folder_id<>?",
                    {title, exceptFolderId})
               .RowCount() > 0;
}

std::optional<FolderDraft> ReadFolderDraft(TSQLiteDatabase& db, int folderId) {
    const TSQLiteTable folder =
        db.Query("SELECT title, description FROM folders WHERE folder_id=?", {folderId});
    if (folder.RowCount() == 0)
        return std::nullopt;
    FolderDraft draft{DecodeUtf8(folder.TextField(0)), DecodeUtf8(folder.TextField(1)), {}};
    TSQLiteTable rules = db.Query("SELECT rule_id, keyword, scope_title, scope_author, "
                                  "scope_description, regexp, regexp_case_sensitive, "
                                  "regexp_greedy FROM foldersrules WHERE folder_id=?",
                                  {folderId});
    for (; !rules.AtEnd(); rules.Next()) {
        const auto on = [&rules](int column) {
            // NULL is tested first, so a NULL flag reads as off rather than as whatever
            // IntegerField returns for it.
            return !rules.IsNull(column) && rules.IntegerField(column) == 1;
        };
        draft.rules.push_back({rules.IntegerField(0), DecodeUtf8(rules.TextField(1)), on(2), on(3),
                               on(4), on(5), on(6), on(7)});
    }
    return draft;
}

int CreateFolder(TSQLiteDatabase& db, const FolderDraft& draft, const SizeScale& scale) {
    TransactionGuard transaction(db);
    db.Execute("INSERT INTO folders (title, description, folder_newspaper_style, "
               "folder_newspaper_filter, items_total, items_read, play_sound, sound_file, "
               "column_1_width, column_2_width, column_3_width, column_4_width) VALUES (?, ?, 0, "
               "0, 0, 0, 0, '', ?, ?, ?, ?)",
               {draft.title, draft.description, scale.Width(50), scale.Width(50), scale.Width(50),
                scale.Width(100)});
    // Read before any rule is inserted, because each rule insert moves the last insert id.
    const int folderId = static_cast<int>(db.LastInsertId());
    for (const FolderRuleRow& rule : draft.rules)
        InsertRule(db, folderId, rule);
    transaction.commit();
    return folderId;
}

void SaveFolder(TSQLiteDatabase& db, int folderId, const FolderDraft& draft) {
    TransactionGuard transaction(db);
    db.Execute("UPDATE folders SET title=?, description=? WHERE folder_id=?",
               {draft.title, draft.description, folderId});
    TSQLiteTable stored =
        db.Query("SELECT rule_id FROM foldersrules WHERE folder_id=?", {folderId});
    // Each stored rule whose id is absent from the draft is deleted. For example, stored ids 3, 4
    // and 5 against draft ids 3 and 5 delete only rule 4.
    for (; !stored.AtEnd(); stored.Next()) {
        const int ruleId = stored.IntegerField(0);
        bool kept = false;
        for (const FolderRuleRow& rule : draft.rules)
            kept = kept || rule.ruleId == ruleId;
        if (!kept)
            db.Execute("DELETE FROM foldersrules WHERE rule_id=?", {ruleId});
    }
    for (const FolderRuleRow& rule : draft.rules) {
        // A rule without an id was added in the dialog, so it is inserted as a new row instead of
        // updated.
        if (!rule.ruleId) {
            InsertRule(db, folderId, rule);
            continue;
        }
        // Only the folder's own rules: an id from elsewhere must not rewrite another folder.
        db.Execute("UPDATE foldersrules SET keyword=?, scope_title=?, scope_author=?, "
                   "scope_description=?, regexp=?, regexp_case_sensitive=?, regexp_greedy=? "
                   "WHERE rule_id=? AND folder_id=?",
                   {rule.keyword, Flag(rule.scopeTitle), Flag(rule.scopeAuthor),
                    Flag(rule.scopeDescription), Flag(rule.regexp), Flag(rule.ignoreCase),
                    Flag(rule.greedy), *rule.ruleId, folderId});
    }
    transaction.commit();
}

void DeleteFolder(TSQLiteDatabase& db, int folderId) {
    TransactionGuard transaction(db);
    // The copies and rules are removed before the folder row, each selected by folder_id.
    db.Execute("DELETE FROM foldersitems WHERE folder_id=?", {folderId});
    db.Execute("DELETE FROM foldersrules WHERE folder_id=?", {folderId});
    db.Execute("DELETE FROM folders WHERE folder_id=?", {folderId});
    transaction.commit();
}
