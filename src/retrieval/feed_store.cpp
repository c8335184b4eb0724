#include "retrieval/feed_store.h"

#include "store/sqlite_database.h"

#include <QCryptographicHash>

void UpdateChannel(TSQLiteDatabase& db, int feedId, const ChannelFields& channel) {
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
    key += std::to_string(part.size());
    key += ':';
    key += part;
}

std::string DatedKey(std::string_view timestamp, std::string_view title,
                     std::string_view description) {
    std::string key;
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

} // namespace

std::vector<std::string> DuplicateKeys(const TSQLiteRow& row) {
    if (row.IsNull(1) || row.IsNull(2))
        return {};
    std::vector<std::string> keys{UndatedKey(row.TextView(1), row.TextView(2))};
    if (!row.IsNull(0))
        keys.push_back(DatedKey(row.TextView(0), row.TextView(1), row.TextView(2)));
    return keys;
}

std::string RemovedItemKey(std::string_view duplicateKey) {
    return QCryptographicHash::hash(
               QByteArrayView(duplicateKey.data(), static_cast<qsizetype>(duplicateKey.size())),
               QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

ComparisonSet ComparisonSet::Load(TSQLiteDatabase& db, int feedId) {
    ComparisonSet set;
    TSQLiteTable rows = db.Query("SELECT timestamp, title, description FROM items WHERE "
                                 "feed_id=? ORDER BY item_id DESC LIMIT 512",
                                 {feedId});
    for (; !rows.AtEnd(); rows.Next()) {
        if (rows.IsNull(1) || rows.IsNull(2))
            continue;
        set.m_undated.insert(UndatedKey(rows.TextField(1), rows.TextField(2)));
        if (!rows.IsNull(0))
            set.m_dated.insert(DatedKey(rows.TextField(0), rows.TextField(1), rows.TextField(2)));
    }
    if (db.HasTable("removeditems")) {
        TSQLiteTable removed =
            db.Query("SELECT item_key FROM removeditems WHERE feed_id=?", {feedId});
        for (; !removed.AtEnd(); removed.Next())
            set.m_removed.insert(removed.TextField(0));
    }
    return set;
}

bool ComparisonSet::Contains(const ItemFields& item) const {
    const std::string key = item.timestamp.empty()
                                ? UndatedKey(item.title, item.description)
                                : DatedKey(item.timestamp, item.title, item.description);
    const auto& stored = item.timestamp.empty() ? m_undated : m_dated;
    return stored.contains(key) || (!m_removed.empty() && m_removed.contains(RemovedItemKey(key)));
}

int InsertNewItems(TSQLiteDatabase& db, const ItemInsertContext& context,
                   const ComparisonSet& compared, std::span<const ItemFields> items) {
    int stored = 0;
    TransactionGuard transaction(db);
    for (const ItemFields& item : items) {
        if (compared.Contains(item))
            continue;
        const std::string& timestamp = item.timestamp.empty() ? context.now : item.timestamp;
        db.Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                   "category, comments, source_text, source_url, item_color, read) VALUES (?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                   {context.feedId, timestamp, item.title, item.link, item.description, item.author,
                    item.category, item.comments, item.sourceText, item.sourceUrl});
        const std::int64_t itemId = db.LastInsertId();
        db.Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
        if (context.downloadPage && !item.link.empty())
            db.Execute("INSERT INTO downloadpagequeue (item_id, page_url) VALUES (?, ?)",
                       {itemId, item.link});
        ++stored;
    }
    if (stored > 0)
        db.Execute("UPDATE feeds SET items_total=items_total+? WHERE feed_id=?",
                   {stored, context.feedId});
    transaction.commit();
    return stored;
}

void SetLastChecked(TSQLiteDatabase& db, int feedId, const std::string& timestamp) {
    db.Execute("UPDATE feeds SET last_checked=? WHERE feed_id=?", {timestamp, feedId});
}
