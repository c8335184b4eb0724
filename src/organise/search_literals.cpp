/*
 * Turns a regular expression into an FTS5 query over the trigram index that every text the
 * expression finds satisfies. LiteralReader walks the pattern once by recursive descent
 * (Alternation, Sequence, Group) and collects into a Requirement the runs of three or more
 * characters that each match must hold, throwing NotUnderstood at anything it cannot read for
 * certain. Render turns that requirement into quoted trigrams joined with AND, with alternatives
 * joined with OR, and narrows a sequence's trigrams to the rarest when a frequency is given.
 * TrigramQueryFor gives nothing on a throw, on an empty requirement or on a term count out of
 * range.
 */
#include "organise/search_literals.h"

#include <QStringList>

#include <algorithm>
#include <set>
#include <vector>

namespace {

/// What every match must hold: all of `literals`, and for each entry of `choices` one of its
/// alternatives. Empty means nothing is known.
struct Requirement {
    // Each literal is at least three characters long, since Sequence keeps no shorter run, and
    // every one is required.
    std::vector<QString> literals;
    // Each entry lists alternatives of which one is required. Alternation never stores an entry
    // with an empty alternative, since such an alternative would require nothing.
    std::vector<std::vector<Requirement>> choices;

    [[nodiscard]] bool Empty() const { return literals.empty() && choices.empty(); }
    // Merges a group's needs into the enclosing sequence, so both sets of literals and choices are
    // then required together.
    void Add(Requirement&& other) {
        for (QString& literal : other.literals)
            literals.push_back(std::move(literal));
        for (auto& choice : other.choices)
            choices.push_back(std::move(choice));
    }
};

/// Thrown where the pattern holds something the reader does not understand for certain.
struct NotUnderstood {};

// A quantifier's lower bound: * and ? give a minimum of 0, so the repeated atom may be absent from
// a match.
struct Repeat {
    bool present = false;
    int minimum = 1;
};

// Bounds the recursion through Group and Alternation, so a deeply nested pattern gives no query
// instead of a deep stack.
constexpr int kMostNesting = 64;
constexpr qsizetype kTrigramsPerLiteral = 16;
// A query with more trigrams than this gives no query, and the caller scans instead.
constexpr int kMostTerms = 256;

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsAsciiAlnum(QChar c) {
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

/// A reader of the pattern syntax the search offers (PCRE2 as QRegularExpression passes it),
/// strict enough that what it takes for a literal is one.
class LiteralReader {
public:
    LiteralReader(QStringView pattern, bool caseless, TrigramFolding folding)
        : m_pattern(pattern), m_caseless(caseless), m_folding(folding) {}

    Requirement Read() {
        Requirement whole = Alternation();
        if (m_at < m_pattern.size())
            throw NotUnderstood{}; // a ")" without its "("
        return whole;
    }

private:
    [[nodiscard]] bool AtEnd() const { return m_at >= m_pattern.size(); }
    // Gives a null QChar past the end, so callers can look ahead without bounds checks; the escape
    // check and Usable both refuse it.
    [[nodiscard]] QChar Peek(qsizetype ahead = 0) const {
        return m_at + ahead < m_pattern.size() ? m_pattern[m_at + ahead] : QChar();
    }

    // Requires one of the branches separated by "|". Example: "foo|bar" gives one choice with two
    // alternatives, while "foo|x" gives nothing, since "x" has no three-character run and lets any
    // text through.
    Requirement Alternation() {
        std::vector<Requirement> branches;
        branches.push_back(Sequence());
        while (!AtEnd() && Peek() == u'|') {
            ++m_at;
            branches.push_back(Sequence());
        }
        if (branches.size() == 1)
            return std::move(branches.front());
        Requirement either;
        for (const Requirement& branch : branches) {
            // A branch that needs nothing lets every text through.
            if (branch.Empty())
                return either;
        }
        either.choices.push_back(std::move(branches));
        return either;
    }

    // run holds the characters read so far that must appear consecutively in a match. Anything
    // that may stand between characters or replace them ends the run, and endRun keeps the run
    // only at three characters or more. Example: "ab?cde" drops "a" when b? ends the run, skips b
    // because its minimum is 0, and keeps "cde".
    Requirement Sequence() {
        Requirement needed;
        QString run;
        const auto endRun = [&] {
            if (run.size() >= 3)
                needed.literals.push_back(run);
            run.clear();
        };
        while (!AtEnd()) {
            const QChar c = Peek();
            if (c == u'|' || c == u')')
                break;
            if (c == u'(') {
                endRun();
                Group(needed);
                continue;
            }
            if (c == u'[') {
                // A class matches one of a set of characters, so it breaks the run. Its quantifier
                // is consumed here so that it is not taken for a repeat with nothing to repeat.
                endRun();
                SkipClass();
                (void)Quantifier();
                continue;
            }
            // These never join a run, and the run ends after them.
            if (c == u'.' || c == u'^' || c == u'$' || c == u']' || c == u'}') {
                ++m_at;
                endRun();
                (void)Quantifier();
                continue;
            }
            // A repeat with nothing to repeat, or a brace whose reading differs between
            // engine versions.
            if (c == u'*' || c == u'+' || c == u'?' || c == u'{')
                throw NotUnderstood{};
            QChar literal = c;
            if (c == u'\\') {
                const QChar escaped = Peek(1);
                // A trailing backslash or an escaped non-ASCII character is refused.
                if (escaped.isNull() || escaped.unicode() >= 0x80)
                    throw NotUnderstood{};
                if (IsAsciiAlnum(escaped)) {
                    // Character types and word boundaries: one character or none, never a
                    // literal. Every other letter or digit escape may be anything.
                    if (!QStringView(u"dDwWsSbB").contains(escaped))
                        throw NotUnderstood{};
                    m_at += 2;
                    endRun();
                    (void)Quantifier();
                    continue;
                }
                // An escaped ASCII punctuation character stands for itself; for example, an
                // escaped dot is a literal dot.
                literal = escaped;
                ++m_at;
            }
            ++m_at;
            // A character with a minimum of one or more appears in every match, so it joins the
            // run, but the run ends after any repeat. Example: "abc+d" keeps "abc" and starts "d"
            // in a new run.
            const Repeat repeat = Quantifier();
            const bool usable = Usable(literal);
            if (usable && (!repeat.present || repeat.minimum >= 1))
                run.append(literal);
            // After a repeat the next character need not follow this one directly.
            if (!usable || repeat.present)
                endRun();
        }
        endRun();
        return needed;
    }

    // Reads a group, starting at "(". What the group needs is added only when the group must
    // match: it is not a look-around and its minimum is at least one. Named and non-capturing
    // groups are read like plain ones, and any other "(?" form throws.
    void Group(Requirement& needed) {
        ++m_at; // "("
        bool lookAround = false;
        if (Peek() == u'*')
            throw NotUnderstood{}; // a verb or a start-of-pattern option
        if (Peek() == u'?') {
            const QChar kind = Peek(1);
            if (kind == u':') {
                m_at += 2;
            } else if (kind == u'=' || kind == u'!') {
                lookAround = true;
                m_at += 2;
            } else if (kind == u'<' && (Peek(2) == u'=' || Peek(2) == u'!')) {
                lookAround = true;
                m_at += 3;
            } else if (kind == u'<' || kind == u'\'') {
                m_at += 2;
                SkipGroupName(kind == u'\'' ? u'\'' : u'>');
            } else if (kind == u'P' && Peek(2) == u'<') {
                m_at += 3;
                SkipGroupName(u'>');
            } else {
                throw NotUnderstood{}; // inline options, comments, recursion, conditions...
            }
        }
        // Nesting is counted only while the inner Alternation is read, so sibling groups do not
        // add up.
        if (++m_nesting > kMostNesting)
            throw NotUnderstood{};
        Requirement inner = Alternation();
        --m_nesting;
        if (Peek() != u')')
            throw NotUnderstood{};
        ++m_at;
        const Repeat repeat = Quantifier();
        // A look-around tests without taking text; what it needs may lie outside the match.
        if (!lookAround && (!repeat.present || repeat.minimum >= 1))
            needed.Add(std::move(inner));
    }

    /// Skips a capture group's name and the mark that ends it.
    void SkipGroupName(QChar end) {
        while (!AtEnd() && Peek() != end) {
            if (!IsAsciiAlnum(Peek()) && Peek() != u'_')
                throw NotUnderstood{};
            ++m_at;
        }
        if (AtEnd())
            throw NotUnderstood{};
        ++m_at;
    }

    // Skips a bracket class up to and past its closing "]", and throws if the pattern ends inside
    // it.
    void SkipClass() {
        ++m_at; // "["
        if (Peek() == u'^')
            ++m_at;
        if (Peek() == u']')
            ++m_at; // a "]" first is one of the class's characters
        while (!AtEnd()) {
            const QChar c = Peek();
            if (c == u']') {
                ++m_at;
                return;
            }
            // An escape takes the next character whatever it is, so an escaped "]" does not end
            // the class. \Q and \E, which quote text, are refused.
            if (c == u'\\') {
                if (Peek(1).isNull() || Peek(1) == u'Q' || Peek(1) == u'E')
                    throw NotUnderstood{};
                m_at += 2;
                continue;
            }
            // A POSIX form such as [:alpha:] runs to its own closing pair, so the "]" inside it
            // does not end the class.
            if (c == u'[' && (Peek(1) == u':' || Peek(1) == u'.' || Peek(1) == u'=')) {
                const QChar kind = Peek(1);
                m_at += 2;
                while (!AtEnd() && !(Peek() == kind && Peek(1) == u']'))
                    ++m_at;
                if (AtEnd())
                    throw NotUnderstood{};
                m_at += 2;
                continue;
            }
            ++m_at;
        }
        throw NotUnderstood{};
    }

    /// Reads "*", "+", "?" or "{n}", "{n,}", "{n,m}" with an optional lazy or possessive mark.
    Repeat Quantifier() {
        Repeat repeat;
        const QChar c = Peek();
        if (c == u'*' || c == u'?') {
            repeat = {true, 0};
            ++m_at;
        } else if (c == u'+') {
            repeat = {true, 1};
            ++m_at;
        } else if (c == u'{') {
            // Parses the brace without moving m_at until the brace is known to be whole. At most
            // five digits are taken for the minimum, so it stays below 100000. A sixth digit, no
            // digit at all or a missing "}" throws. Example: "{2,5}" gives a minimum of 2, and the
            // maximum is skipped unread.
            qsizetype at = m_at + 1;
            int minimum = 0;
            qsizetype digits = 0;
            while (at < m_pattern.size() && IsAsciiDigit(m_pattern[at]) && digits < 6) {
                minimum = minimum * 10 + (m_pattern[at].unicode() - u'0');
                ++at;
                ++digits;
            }
            if (digits == 0 || digits == 6)
                throw NotUnderstood{};
            if (at < m_pattern.size() && m_pattern[at] == u',') {
                ++at;
                while (at < m_pattern.size() && IsAsciiDigit(m_pattern[at]))
                    ++at;
            }
            if (at >= m_pattern.size() || m_pattern[at] != u'}')
                throw NotUnderstood{};
            m_at = at + 1;
            repeat = {true, minimum};
        } else {
            return repeat;
        }
        // A lazy or possessive mark changes how much text is taken, not the minimum, so it is only
        // skipped.
        if (Peek() == u'?' || Peek() == u'+')
            ++m_at;
        return repeat;
    }

    /// Whether the index finds this character wherever the pattern does.
    [[nodiscard]] bool Usable(QChar c) const {
        // The tokenizer stops at NUL; a surrogate is half a character.
        if (c.isNull() || c.isSurrogate())
            return false;
        // When case matters, every remaining character is looked up exactly as written.
        if (!m_caseless)
            return true;
        if (c.unicode() >= 0x80)
            return false;
        // Caselessly, "s" and "k" are usable only when the index folds their lookalikes as well.
        const QChar lower = c.toLower();
        return m_folding.asciiLookalikes || (lower != u's' && lower != u'k');
    }

    QStringView m_pattern;
    qsizetype m_at = 0;
    int m_nesting = 0;
    bool m_caseless;
    TrigramFolding m_folding;
};

// Makes an FTS5 string by doubling the inner quotes and wrapping the whole, so a"b becomes "a""b".
QString Quoted(QStringView trigram) {
    QString quoted = trigram.toString();
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

/// The literal's trigrams, at most `kTrigramsPerLiteral` spread over it, first and last kept.
QStringList Trigrams(const QString& literal) {
    // count is the number of trigram starts, which is at least 1 because every literal has three
    // or more characters. The starts are spread from 0 to count-1. For a 20-character literal,
    // count is 18, wanted is 16, and k*17/15 gives starts 0, 1, 2 and so on up to 17, so both the
    // first and the last trigram are kept. Duplicates are dropped by their lowercase form.
    const qsizetype count = literal.size() - 2;
    std::set<QString> seen;
    QStringList trigrams;
    const qsizetype wanted = std::min(count, kTrigramsPerLiteral);
    for (qsizetype k = 0; k < wanted; ++k) {
        const qsizetype at = wanted == 1 ? 0 : k * (count - 1) / (wanted - 1);
        const QString trigram = literal.mid(at, 3);
        if (seen.insert(trigram.toLower()).second)
            trigrams << Quoted(trigram);
    }
    return trigrams;
}

// terms counts every trigram the literals give, before duplicates or the choice drop any, so the
// limit in TrigramQueryFor judges the pattern, not the narrowed query.
QString Render(const Requirement& needed, const TrigramChoice& choice, int& terms) {
    QStringList parts;
    std::set<QString> seen;
    for (const QString& literal : needed.literals) {
        const QStringList trigrams = Trigrams(literal);
        terms += static_cast<int>(trigrams.size());
        for (const QString& trigram : trigrams) {
            if (seen.insert(trigram.toLower()).second)
                parts << trigram;
        }
    }
    // When there are more trigrams than keep (taken as at least 1), they are ranked by frequency.
    // The stable sort leaves ties in pattern order, so the earliest of several equally rare
    // trigrams is kept.
    if (choice.frequency && parts.size() > std::max(choice.keep, 1)) {
        std::vector<std::pair<double, qsizetype>> ranked;
        for (qsizetype k = 0; k < parts.size(); ++k)
            ranked.emplace_back(choice.frequency(parts[k]), k);
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ranked.resize(static_cast<std::size_t>(std::max(choice.keep, 1)));
        // In the pattern's order, so the same choice reads the same.
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        QStringList rarest;
        for (const auto& [frequency, at] : ranked)
            rarest << parts[at];
        parts = rarest;
    }
    // Choices are never ranked away. Each becomes a parenthesised OR of its alternatives, and each
    // alternative narrows only its own literals through the same choice.
    for (const std::vector<Requirement>& alternativesOf : needed.choices) {
        QStringList alternatives;
        for (const Requirement& alternative : alternativesOf)
            alternatives << u'(' + Render(alternative, choice, terms) + u')';
        parts << u'(' + alternatives.join(QStringLiteral(" OR ")) + u')';
    }
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

std::optional<QString> TrigramQueryFor(const QRegularExpression& pattern, TrigramFolding folding,
                                       const TrigramChoice& choice) {
    if (!pattern.isValid())
        return std::nullopt;
    // These are the options the reader accounts for: case is handled by Usable, and the others
    // leave a literal character matching itself. Any other option, such as extended syntax, gives
    // no query.
    const QRegularExpression::PatternOptions known =
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption |
        QRegularExpression::InvertedGreedinessOption | QRegularExpression::MultilineOption;
    const QRegularExpression::PatternOptions options = pattern.patternOptions();
    if ((options & ~known) != QRegularExpression::NoPatternOption)
        return std::nullopt;
    const QString text = pattern.pattern();
    try {
        LiteralReader reader(text, options.testFlag(QRegularExpression::CaseInsensitiveOption),
                             folding);
        const Requirement needed = reader.Read();
        if (needed.Empty())
            return std::nullopt;
        int terms = 0;
        QString query = Render(needed, choice, terms);
        if (terms == 0 || terms > kMostTerms)
            return std::nullopt;
        return query;
    } catch (const NotUnderstood&) {
        return std::nullopt;
    }
}
