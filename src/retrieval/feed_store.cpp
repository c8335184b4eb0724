/*
 * Stores parsed feed data and decides which parsed items are already stored. Each item has an
 * undated key (title, description) and, when dated, a dated key, both built from length-prefixed
 * parts. ComparisonSet keeps sorted hashes of these keys for the feed's newest stored items, plus
 * the hashed keys of items retention removed. InsertNewItems, inside one immediate transaction,
 * refreshes the set and matches each item, confirming any hash match by rereading the row. It
 * inserts the unmatched items with their enclosures and queue rows, and notes their ids.
 * DuplicateKeys and RemovedItemKey give retention the same keys in hashed form.
 */
#include "retrieval/feed_store.h"

#include "retrieval/feed_icons.h"
#include "retrieval/feed_text.h"
#include "store/sqlite_database.h"

#include <QCryptographicHash>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string_view>

void UpdateChannel(TSQLiteDatabase& db, int feedId, const ChannelFields& channel) {
    // The icon is recorded whatever the title.
    RememberDeclaredIcon(db, feedId, channel.iconUrl);
    // An empty title leaves the stored one as it was; every other field is overwritten, even when
    // empty.
    if (!channel.title.empty()) {
        db.Execute("UPDATE feeds SET title=?,description=?,link=?,language=?,copyright=?,"
                   "category=?,generator=?,docs=?,managingEditor=?,webMaster=?  WHERE feed_id=?",
                   {channel.title, channel.description, channel.link, channel.language,
                    channel.copyright, channel.category, channel.generator, channel.docs,
                    channel.managingEditor, channel.webMaster, feedId});
    } else {
        db.Execute("UPDATE feeds SET description=?,link=?,language=?,copyright=?,category=?,"
                   "generator=?,docs=?,managingEditor=?,webMaster=?  WHERE feed_id=?",
                   {channel.description, channel.link, channel.language, channel.copyright,
                    channel.category, channel.generator, channel.docs, channel.managingEditor,
                    channel.webMaster, feedId});
    }
}

namespace {

/// One key per combination of texts; each text carries its length so no two combinations
/// can run together into the same key.
void AppendKeyPart(std::string& key, std::string_view part) {
    // For example, parts "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc".
    key += std::to_string(part.size());
    key += ':';
    key += part;
}

std::string DatedKey(std::string_view timestamp, std::string_view title,
                     std::string_view description) {
    std::string key;
    // Sixteen spare bytes cover the three length prefixes and colons.
    key.reserve(timestamp.size() + title.size() + description.size() + 16);
    AppendKeyPart(key, timestamp);
    AppendKeyPart(key, title);
    AppendKeyPart(key, description);
    return key;
}

std::string UndatedKey(std::string_view title, std::string_view description) {
    std::string key;
    key.reserve(title.size() + description.size() + 12);
    AppendKeyPart(key, title);
    AppendKeyPart(key, description);
    return key;
}

/// A stored text as the reader would store it today: rows stored before control characters
/// were dropped and C1 characters mapped still match the same item read now.
std::string_view AsStoredNow(std::string_view stored, std::string& buffer) {
    // Text that needs no cleaning comes back without a copy. Otherwise a cleaned copy is returned,
    // whose view stays valid only while `buffer` lives.
    if (!NeedsCleaning(stored))
        return stored;
    buffer.assign(stored);
    CleanStoredText(buffer);
    return buffer;
}

} // namespace

std::vector<std::string> DuplicateKeys(const TSQLiteRow& row) {
    // A NULL title or description gives no keys, so such rows are never matched or remembered.
    if (row.IsNull(1) || row.IsNull(2))
        return {};
    std::string titleBuffer;
    std::string descriptionBuffer;
    const std::string_view title = AsStoredNow(row.TextView(1), titleBuffer);
    const std::string_view description = AsStoredNow(row.TextView(2), descriptionBuffer);
    // The undated key always comes first; the dated one is added only when the timestamp is not
    // NULL.
    std::vector<std::string> keys{UndatedKey(title, description)};
    if (!row.IsNull(0))
        keys.push_back(DatedKey(row.TextView(0), title, description));
    return keys;
}

std::string RemovedItemKey(std::string_view duplicateKey) {
    // The SHA-1 of the key as 40 hex characters, the form stored in removeditems and looked up by
    // Holds.
    return QCryptographicHash::hash(
               QByteArrayView(duplicateKey.data(), static_cast<qsizetype>(duplicateKey.size())),
               QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

ComparisonSet::ComparisonSet(int feedId, std::size_t documentItems)
    : m_feedId(feedId), m_window(std::max(kMinimumWindow, documentItems)) {}

void ComparisonSet::Add(std::int64_t itemId, const TSQLiteRow& row) {
    // The columns are 0 item_id, 1 timestamp, 2 title, 3 description.
    if (row.IsNull(2) || row.IsNull(3))
        return;
    const std::hash<std::string_view> hash;
    std::string titleBuffer;
    std::string descriptionBuffer;
    const std::string_view title = AsStoredNow(row.TextView(2), titleBuffer);
    const std::string_view description = AsStoredNow(row.TextView(3), descriptionBuffer);
    // Only std::hash of the key is kept; a collision is settled later by Confirms rereading the
    // row.
    m_undated.push_back({hash(UndatedKey(title, description)), itemId});
    if (!row.IsNull(1))
        m_dated.push_back({hash(DatedKey(row.TextView(1), title, description)), itemId});
}

void ComparisonSet::Refresh(TSQLiteDatabase& db) {
    // The sizes before this refresh mark where the new, unsorted entries begin.
    const std::size_t datedBefore = m_dated.size();
    const std::size_t undatedBefore = m_undated.size();
    const auto take = [this](const TSQLiteRow& row) {
        const std::int64_t itemId = row.IntegerField(0);
        // Advanced for every row read, skipped ones included, so the next refresh starts after all
        // of them.
        m_newestSeen = std::max(m_newestSeen, itemId);
        // Rows whose ids NoteStored recorded are not added.
        if (!StoredHere(itemId))
            Add(itemId, row);
    };
    // The first refresh loads the newest m_window items by id, plus the removed keys. Later
    // refreshes read only rows with larger ids than any seen.
    if (!m_loaded) {
        db.ForEachRow("SELECT item_id, timestamp, title, description FROM items WHERE "
                      "feed_id=? ORDER BY item_id DESC LIMIT ?",
                      {m_feedId, static_cast<long long>(m_window)}, take);
        m_loaded = true;
        if (db.HasTable("removeditems"))
            db.ForEachRow(
                "SELECT item_key FROM removeditems WHERE feed_id=?", {m_feedId},
                [this](const TSQLiteRow& row) { m_removed.insert(std::string(row.TextView(0))); });
    } else {
        db.ForEachRow("SELECT item_id, timestamp, title, description FROM items WHERE "
                      "feed_id=? AND item_id>? ORDER BY item_id",
                      {m_feedId, static_cast<long long>(m_newestSeen)}, take);
    }
    // New entries are sorted and merged with the already sorted head, so the vectors stay ordered
    // for the lower_bound in Holds.
    for (auto [entries, before] : {std::pair{&m_dated, datedBefore}, {&m_undated, undatedBefore}}) {
        const auto middle = entries->begin() + static_cast<std::ptrdiff_t>(before);
        std::sort(middle, entries->end());
        std::inplace_merge(entries->begin(), middle, entries->end());
    }
}

bool ComparisonSet::Confirms(TSQLiteDatabase& db, std::int64_t itemId, const ItemFields& item,
                             const std::string& title, bool dated) const {
    bool same = false;
    // The title compared may be the item's current or earlier title, whichever Holds is trying.
    db.ForEachRow("SELECT timestamp, title, description FROM items WHERE item_id=?", {itemId},
                  [&](const TSQLiteRow& row) {
                      // A dated lookup needs a stored timestamp; any NULL leaves `same` false.
                      if (row.IsNull(1) || row.IsNull(2) || (dated && row.IsNull(0)))
                          return;
                      std::string titleBuffer;
                      std::string descriptionBuffer;
                      // Titles and descriptions are cleaned as Add cleans them; the timestamp is
                      // compared exactly as stored.
                      same = AsStoredNow(row.TextView(1), titleBuffer) == title &&
                             AsStoredNow(row.TextView(2), descriptionBuffer) == item.description &&
                             (!dated || row.TextView(0) == item.timestamp);
                  });
    return same;
}

std::optional<std::int64_t> ComparisonSet::Match(TSQLiteDatabase& db,
                                                 const ItemFields& item) const {
    // The current title is tried first, then the earlier title when one is given.
    if (std::optional<std::int64_t> stored = Holds(db, item, item.title))
        return stored;
    if (item.earlierTitle.empty())
        return std::nullopt;
    return Holds(db, item, item.earlierTitle);
}

std::optional<std::int64_t> ComparisonSet::Holds(TSQLiteDatabase& db, const ItemFields& item,
                                                 const std::string& title) const {
    const bool dated = !item.timestamp.empty();
    const std::string key = dated ? DatedKey(item.timestamp, title, item.description)
                                  : UndatedKey(title, item.description);
    // An item retention removed is remembered as stored, so it does not come back.
    if (!m_removed.empty() && m_removed.contains(RemovedItemKey(key)))
        return 0;
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    const std::vector<Entry>& entries = dated ? m_dated : m_undated;
    // INT64_MIN as the id places `first` at the earliest entry with this hash.
    const auto first = std::lower_bound(entries.begin(), entries.end(), Entry{hash, INT64_MIN});
    // Several stored items can share a hash; the first one confirmed wins.
    for (auto it = first; it != entries.end() && it->hash == hash; ++it) {
        if (Confirms(db, it->itemId, item, title, dated))
            return it->itemId;
    }
    return std::nullopt;
}

void ComparisonSet::NoteStored(std::int64_t itemId) {
    // m_stored holds sorted, inclusive id ranges. An id one past the last range extends it: noting
    // 10, 11, 12 and then 13 leaves the single range 10..13.
    if (!m_stored.empty() && m_stored.back().second + 1 == itemId) {
        m_stored.back().second = itemId;
        return;
    }
    // Any other id becomes a new one-id range, inserted in order.
    const auto at = std::upper_bound(m_stored.begin(), m_stored.end(), std::pair{itemId, itemId});
    m_stored.insert(at, {itemId, itemId});
}

bool ComparisonSet::StoredHere(std::int64_t itemId) const {
    // Finds the first range that starts after itemId; the range before it contains itemId if its
    // end reaches that far.
    auto after = std::upper_bound(m_stored.begin(), m_stored.end(), std::pair{itemId, INT64_MAX});
    return after != m_stored.begin() && std::prev(after)->second >= itemId;
}

int InsertNewItems(TSQLiteDatabase& db, const ItemInsertContext& context, ComparisonSet& compared,
                   std::span<const ItemFields> items,
                   const std::function<void(std::size_t index, std::int64_t itemId)>& onStored,
                   const std::function<void(std::size_t index, std::int64_t itemId)>& onDuplicate) {
    int stored = 0;
    // An immediate transaction takes the write lock up front, so the refresh and the inserts see
    // the same rows.
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    compared.Refresh(db);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const ItemFields& item = items[index];
        if (const std::optional<std::int64_t> same = compared.Match(db, item)) {
            // The callback runs only for a real row id, never for a remembered removal.
            if (onDuplicate && *same != 0)
                onDuplicate(index, *same);
            continue;
        }
        // An undated item is stored with the check's time.
        const std::string& timestamp = item.timestamp.empty() ? context.now : item.timestamp;
        // guid stays NULL unless the format names its items (JSON Feed's id).
        db.Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                   "category, comments, source_text, source_url, guid, item_color, read) VALUES "
                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                   {context.feedId, timestamp, item.title, item.link, item.description, item.author,
                    item.category, item.comments, item.sourceText, item.sourceUrl,
                    item.guid.empty() ? SqlValue() : SqlValue(item.guid)});
        const std::int64_t itemId = db.LastInsertId();
        StoreItemEnclosures(db, itemId, item.enclosures);
        compared.NoteStored(itemId);
        // Every new item is queued for folder filing; a page download is queued only when enabled
        // and the item has a link.
        db.Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
        if (context.downloadPage && !item.link.empty())
            db.Execute("INSERT INTO downloadpagequeue (item_id, page_url) VALUES (?, ?)",
                       {itemId, item.link});
        if (onStored)
            onStored(index, itemId);
        ++stored;
    }
    // The counter is increased by the number stored, and left untouched when nothing was stored.
    if (stored > 0)
        db.Execute("UPDATE feeds SET items_total=items_total+? WHERE feed_id=?",
                   {stored, context.feedId});
    transaction.commit();
    return stored;
}

void SetLastChecked(TSQLiteDatabase& db, int feedId, const std::string& timestamp) {
    db.Execute("UPDATE feeds SET last_checked=? WHERE feed_id=?", {timestamp, feedId});
}
