/*
 * Checks RuleMatches, which tests one folder rule against an item's title, author and description.
 * A keyword keeps its pattern syntax: its words must appear in order, case does not count, a
 * single blank matches anything, an empty or invalid pattern matches nothing, and text between
 * words may span line breaks. A regexp rule honours ignoreCase, and its "^" holds only at the
 * start. Scope flags choose which fields are searched; with none on, nothing matches.
 */
#include "organise/folder_rules.h"

#include <gtest/gtest.h>

namespace {

// Only the title scope is on; the other flags keep their defaults.
FolderRule KeywordRule(const QString& keyword) {
    FolderRule rule;
    rule.keyword = keyword;
    rule.scopeTitle = true;
    return rule;
}

FolderRule RegexpRule(const QString& pattern, bool ignoreCase) {
    FolderRule rule = KeywordRule(pattern);
    rule.regexp = true;
    rule.ignoreCase = ignoreCase;
    return rule;
}

TEST(FolderRules, MatchingTable) {
    const struct {
        FolderRule rule;
        QString title;
        bool matches;
    } cases[] = {
        {KeywordRule("apple pie"), "Apple and cherry PIE", true},
        {KeywordRule("apple pie"), "pie with apple", false},
        {KeywordRule("f(x"), "f(x) is a function", false}, // invalid pattern: never
        {KeywordRule("a.b"), "a-b", true},                 // pattern syntax is kept
        {KeywordRule(" "), "", true},                      // one blank: "(.*)"
        {KeywordRule(""), "anything", false},
        {KeywordRule("zürich"), "Flights to ZÜRICH", true}, // full character set kept
        {KeywordRule("line"), "first\nsecond line", true},
        {KeywordRule("first second"), "first\nsecond", true}, // "." spans line breaks
        {RegexpRule("^Breaking", true), "breaking news", true},
        {RegexpRule("^Breaking", false), "breaking news", false},
        {RegexpRule("^news", false), "breaking\nnews", false}, // "^" only at the very start
    };
    // Only the title is given; author and description are empty.
    for (const auto& c : cases)
        EXPECT_EQ(RuleMatches(c.rule, {c.title, {}, {}}), c.matches)
            << c.rule.keyword.toStdString() << " on " << c.title.toStdString();
}

TEST(FolderRules, ScopesDecideWhereToSearch) {
    FolderRule rule = KeywordRule("href");
    const RuleTarget target{"Plain title", "Ann Author", R"(<a href="https://x">link</a>)"};
    EXPECT_FALSE(RuleMatches(rule, target)); // title only
    rule.scopeDescription = true;
    EXPECT_TRUE(RuleMatches(rule, target)); // markup is searched as stored

    FolderRule author = KeywordRule("ann");
    author.scopeTitle = false;
    author.scopeAuthor = true;
    EXPECT_TRUE(RuleMatches(author, target));
    author.scopeAuthor = false;
    EXPECT_FALSE(RuleMatches(author, target)); // no scope on: never
}

} // namespace
