#pragma once

#include <cstdint>
#include <functional>

class TSQLiteDatabase;

/// The trigram index over items' title, description and author: an FTS5 table without content
/// of its own (`items_search`, keyed by item id), kept by triggers on `items` in the same
/// transaction as every update and delete, so any connection that writes items keeps it true;
/// new items are indexed afterwards (below). It only narrows searches: every candidate is still
/// tested with the search pattern, so it may name more than matches (the trigrams of removed and
/// changed items stay, counted), never less.
///
/// It covers the items with an id above a low mark and up to a high mark; the triggers index
/// exactly what is written between the two. Building lowers the low mark a batch at a time, so
/// a build can stop at any batch and go on later. New items come above the high mark and are
/// not indexed by the insert: tokenizing a text costs several times storing it, so
/// `IndexNewSearchItems` indexes them later, in short transactions of its own, and raises the
/// high mark. Searches scan the items outside the marks, so results are never fewer.

/// Whether this SQLite offers FTS5 with the trigram tokenizer. Asked once per process, on a
/// connection of its own.
[[nodiscard]] bool SearchIndexSupported();

/// Whether the index folds the two characters outside ASCII that the pattern engine takes as
/// other cases of ASCII letters (LATIN SMALL LETTER LONG S as "s", KELVIN SIGN as "k") to those
/// letters, so a search that ignores case may look up every ASCII letter. Asked once per
/// process.
[[nodiscard]] bool SearchIndexFoldsAsciiLookalikes();

struct SearchIndexState {
    /// The index table and its triggers exist.
    bool present = false;
    /// Items with an id up to this are not indexed yet; 0 once the index is complete.
    int unindexedUpTo = 0;
    /// Items with an id above this are new and not indexed yet (`IndexNewSearchItems`).
    int indexedUpTo = 0;
    /// An index made before the high mark: every item above the low mark is indexed, and
    /// `CreateSearchIndex` adds the mark.
    bool withoutHighMark = false;
    /// Items removed or changed since they were indexed: their old trigrams are still there.
    int staleRows = 0;
    int highestItemId = 0;
    /// More of the index is stale than live (and a lot): `CreateSearchIndex` starts afresh.
    [[nodiscard]] bool WantsNewBuild() const;
    /// Nothing below the low mark waits; the new items above the high mark may, being few
    /// and indexed in the background, or scanned until then.
    [[nodiscard]] bool Complete() const { return present && unindexedUpTo == 0; }
};

[[nodiscard]] SearchIndexState ReadSearchIndexState(TSQLiteDatabase& db);

/// Creates the empty index and its triggers when missing, in one transaction: items stored
/// from then on are indexed, those already stored wait for `BuildSearchIndex` (none in a new
/// database, whose index is then complete at once). An index that `WantsNewBuild` is replaced
/// so; one made before the high mark gets it, at its highest item. Does nothing when the index
/// exists or when `SearchIndexSupported` is false; returns whether the index exists afterwards.
bool CreateSearchIndex(TSQLiteDatabase& db);

/// How far a build has come: items indexed so far of those it had to index.
using SearchIndexProgress = std::function<bool(int indexed, int total)>;

/// Indexes the new items above the high mark in transactions of `batchItems` ids each,
/// raising the mark with each, until it reaches the highest item; `keepGoing` is asked between
/// batches and may stop there (false is then returned; nothing is lost: the rest waits, and
/// searches scan it). A writer on another connection waits at most one batch. Does nothing
/// without an index. Returns whether every item is indexed up to the highest.
bool IndexNewSearchItems(TSQLiteDatabase& db, const std::function<bool()>& keepGoing = {},
                         int batchItems = 500);

/// Indexes the items still waiting, the new ones above the high mark first, then the older
/// ones below the low mark newest first, in short transactions of `batchItems` item
/// ids each, so a writer on another connection waits at most one batch. `progress` is called
/// after each batch (and once before the first); returning false stops the build there, which
/// keeps what was indexed. Creates the index first when missing. Returns whether the index is
/// complete. Database failures leave as `ESQLiteException`; the last batch is then rolled back.
bool BuildSearchIndex(TSQLiteDatabase& db, const SearchIndexProgress& progress = {},
                      int batchItems = 5000);

/// Removes the index and its triggers; with `compact`, gives the space back to the file system
/// (VACUUM), which needs no open transaction on this connection.
void DropSearchIndex(TSQLiteDatabase& db, bool compact = true);

/// What the "keep a search index" setting asks of a database at start-up or when it changes:
/// kept, the index is created when missing (empty, so nothing waits; the items already stored
/// are indexed by `BuildSearchIndex` on first use); not kept, it is removed without compacting
/// (the caller compacts when the user asked for it). A file that cannot take the change (read
/// only, locked) keeps what it has: searches give the same hits either way. Returns whether a
/// removal took place.
bool ApplySearchIndexSetting(TSQLiteDatabase& db, bool keep) noexcept;

/// About the bytes the index occupies in the file (its pages times the page size), read from
/// its own structure record at once; 0 without an index.
[[nodiscard]] std::int64_t SearchIndexBytes(TSQLiteDatabase& db);
