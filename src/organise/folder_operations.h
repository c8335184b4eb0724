#pragma once

#include "core/size_scale.h"

#include <QString>

#include <optional>
#include <vector>

class TSQLiteDatabase;

/// One row of a folder's rule list as the folder dialog edits it. Flags are on exactly when the
/// stored value is 1; anything else reads as off and is saved back as 0.
struct FolderRuleRow {
    /// The stored rule's id; nothing for a rule added in the dialog and not saved yet.
    std::optional<int> ruleId;
    QString keyword;
    bool scopeTitle = true;
    bool scopeAuthor = true;
    bool scopeDescription = true;
    bool regexp = false;
    /// Stored as `regexp_case_sensitive`; a 1 there switches ignore-case on.
    bool ignoreCase = false;
    bool greedy = false;
    friend bool operator==(const FolderRuleRow&, const FolderRuleRow&) = default;
};

/// What the folder dialog holds: the folder's texts and its rule list, edited in memory.
struct FolderDraft {
    QString title;
    QString description;
    std::vector<FolderRuleRow> rules;
    friend bool operator==(const FolderDraft&, const FolderDraft&) = default;
};

/// Why a rule never matches, as the regular-expression engine says it; empty for a rule that
/// can match. A rule whose pattern does not compile is stored all the same (it simply never
/// matches); the dialog shows this next to it so the user knows.
[[nodiscard]] QString RulePatternError(const FolderRuleRow& rule);

/// Whether another folder than `exceptFolderId` (0: none) bears exactly this title; letter case
/// counts.
[[nodiscard]] bool FolderTitleTaken(TSQLiteDatabase& db, const QString& title,
                                    int exceptFolderId = 0);

/// The folder's texts and rules, rules in stored order; nothing when there is no such folder.
[[nodiscard]] std::optional<FolderDraft> ReadFolderDraft(TSQLiteDatabase& db, int folderId);

/// Writes a new folder with its rules in one transaction and returns its id. The folder starts
/// empty: only items stored from now on are filed into it.
/// The item list's built-in column widths are written scaled by `scale`.
int CreateFolder(TSQLiteDatabase& db, const FolderDraft& draft, const SizeScale& scale = {});

/// Saves an edited folder in one transaction: its texts; its stored rules that the list no
/// longer holds are deleted, every listed rule with an id is rewritten and every one without is
/// added. Copies already filed into the folder and its counts stay as they are. The rule worker
/// reads the rules afresh for every item, so the change applies from its next item on.
void SaveFolder(TSQLiteDatabase& db, int folderId, const FolderDraft& draft);

/// Deletes the folder, its copies and its rules in one transaction.
void DeleteFolder(TSQLiteDatabase& db, int folderId);
