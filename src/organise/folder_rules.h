#pragma once

#include <QRegularExpression>
#include <QString>

/// One row of foldersrules as the matching needs it. Flags are on only when stored as 1.
struct FolderRule {
    int ruleId = 0;
    int folderId = 0;
    QString keyword;
    bool scopeTitle = false;
    bool scopeAuthor = false;
    bool scopeDescription = false;
    bool regexp = false;
    bool ignoreCase = false; // stored as regexp_case_sensitive = 1, which switches ignore-case on
    bool greedy = false;
};

/// The texts of an item that rules search, as stored (markup and entities included).
struct RuleTarget {
    QString title;
    QString author;
    QString description;
};

/// The pattern a rule searches with. A keyword rule turns each blank into "(.*)" and matches
/// lazily, ignoring case; other pattern characters keep their meaning. "." always matches line
/// breaks and "^"/"$" only match at the ends of the whole text.
[[nodiscard]] QRegularExpression BuildRulePattern(const FolderRule& rule);

/// Whether any enabled scope of `target` holds a match. An invalid or empty pattern matches
/// nothing.
[[nodiscard]] bool RuleMatches(const FolderRule& rule, const RuleTarget& target);
/// The same with the rule's pattern built already (by BuildRulePattern), for many targets.
[[nodiscard]] bool RuleMatches(const FolderRule& rule, const QRegularExpression& pattern,
                               const RuleTarget& target);
