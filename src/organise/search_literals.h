#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

/// How the trigram index compares letters, as far as the choice of literals depends on it.
struct TrigramFolding {
    /// The index folds LONG S and KELVIN SIGN to "s" and "k", as the pattern engine's caseless
    /// matching equates them; without it those letters cannot be looked up ignoring case.
    bool asciiLookalikes = true;
};

/// Which trigrams of a run of literals the query asks for.
struct TrigramChoice {
    /// How common a trigram is among the indexed texts (any measure that grows with the share
    /// of items holding it); without it every trigram the literals give is asked for.
    std::function<double(const QString& quotedTrigram)> frequency;
    /// With `frequency`, how many of the rarest trigrams each sequence asks for: the others
    /// would mostly cost the index lookups that find the same candidates again.
    int keep = 2;
};

/// An FTS5 query over the trigram index that every text `pattern` finds satisfies, or nothing
/// when none can be derived safely; then the items must be scanned. The query names only
/// literals every match must contain: runs of three or more characters the pattern matches
/// one by one (escaped punctuation included), joined with AND, and alternatives with OR.
/// Whatever is not understood for certain gives no query: inline options, quoting, verbs,
/// back references, escapes naming a code point, braces that are not a plain count. A
/// pattern that ignores case uses ASCII characters only, since the index folds letter case
/// the way the pattern engine does for ASCII alone; a run ends at any other character. The
/// query never narrows what the pattern finds; it may let through texts it does not find.
/// Alternatives are kept whole; of a sequence's own literals only the trigrams `choice` picks.
[[nodiscard]] std::optional<QString> TrigramQueryFor(const QRegularExpression& pattern,
                                                     TrigramFolding folding = {},
                                                     const TrigramChoice& choice = {});
