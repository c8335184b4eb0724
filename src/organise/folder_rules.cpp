/*
 * Turns a folder rule into a compiled pattern and tests it against an item's stored texts, for
 * both the queue filing and the folder dialog's check.
 */
#include "organise/folder_rules.h"

QRegularExpression BuildRulePattern(const FolderRule& rule) {
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    QString pattern;
    if (rule.regexp) {
        pattern = rule.keyword;
        if (rule.ignoreCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        // Greedy is the default already; the flag changes nothing that can be switched here.
    } else {
        pattern = rule.keyword;
        // For example, "foo bar" becomes "foo(.*)bar", matched lazily and ignoring case, so it
        // matches "Foo and Bar".
        pattern.replace(u' ', QStringLiteral("(.*)"));
        options |= QRegularExpression::CaseInsensitiveOption |
                   QRegularExpression::InvertedGreedinessOption;
    }
    return QRegularExpression(pattern, options);
}

bool RuleMatches(const FolderRule& rule, const RuleTarget& target) {
    return RuleMatches(rule, BuildRulePattern(rule), target);
}

bool RuleMatches(const FolderRule& rule, const QRegularExpression& pattern,
                 const RuleTarget& target) {
    if (rule.keyword.isEmpty() || !pattern.isValid())
        return false;
    const auto search = [&pattern](const QString& text) {
        return pattern.match(text).hasMatch();
    };
    // The scopes are tried in the order title, author, description, and the test stops at the
    // first match.
    return (rule.scopeTitle && search(target.title)) ||
           (rule.scopeAuthor && search(target.author)) ||
           (rule.scopeDescription && search(target.description));
}
