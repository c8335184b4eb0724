#include "store/schema.h"

#include "core/program_info.h"
#include "store/schema_sql.h"
#include "store/sqlite_database.h"

#include <charconv>
#include <string>

namespace {

/// Which way a parameter measures, so a built-in size can be scaled when it is first written.
enum class Axis { None, Width, Height };

struct Parameter {
    const char* name;
    const char* value;
    Axis axis = Axis::None;
};

constexpr Axis W = Axis::Width;
constexpr Axis H = Axis::Height;

constexpr Parameter kCreationParameters[] = {
    {"DB_VERSION", "3"},
    {"SELECTED_GROUP", "0"},
    {"FEED_LIST_COLUMN_1", "150", W},
    {"FEED_LIST_COLUMN_2", "50", W},
    {"FEED_LIST_COLUMN_3", "50", W},
    {"FEEDS_SPLIT", "classical"},
    {"FEEDS_LEFT_SPLITTER", "200", W},
    // The pages start classical, so the right dividers hold heights.
    {"FEEDS_RIGHT_SPLITTER", "150", H},
    {"FOLDERS_LIST_COLUMN_1", "100", W},
    {"FOLDERS_LIST_COLUMN_2", "50", W},
    {"FOLDERS_SPLIT", "classical"},
    {"FOLDERS_LEFT_SPLITTER", "200", W},
    {"FOLDERS_RIGHT_SPLITTER", "150", H},
    {"SEARCH_LEFT_SPLITTER", "256", W},
    {"SEARCH_RIGHT_SPLITTER", "128", H},
    {"LAST_DB_COMPRESS", "2005-01-01 12:34:56"},
};

constexpr Parameter kLinksParameters[] = {
    {"LINKS_COLUMN_1", "200", W},
    {"LINKS_COLUMN_2", "200", W},
};

constexpr Parameter kNewsBinsParameters[] = {
    {"NEWSBINS_SPLIT", "classical"},       {"NEWSBINS_LIST_COLUMN_1", "100", W},
    {"NEWSBINS_LIST_COLUMN_2", "50", W},   {"NEWSBINS_LEFT_SPLITTER", "200", W},
    {"NEWSBINS_RIGHT_SPLITTER", "200", H},
};

constexpr const char* kGroupTitles[] = {"Nimbrel", "Business",   "News",
                                        "Sports",  "Technology", "Software"};

struct SeedFeed {
    int groupId;
    const char* url;
    const char* title;
};

constexpr SeedFeed kSeedFeeds[] = {
    {1, program_info::kNewsFeedUrl, "Nimbrel"},
    {2, "https://www.businessweek.com/rss/topnews.rss", "BusinessWeek Online - Top News"},
    {2, "http://rss.cnn.com/rss/money_latest.rss", "CNN - Money"},
    {2, "https://www.forbes.com/business/feed/", "Forbes.com: Business News"},
    {2, "https://fortune.com/feed/", "Fortune.com"},
    {3, "https://feeds.abcnews.com/abcnews/internationalheadlines", "ABC News - World"},
    {3, "https://feeds.bbci.co.uk/news/rss.xml?edition=uk", "BBC News - Front Page - UK Edition"},
    {3, "http://rss.cnn.com/rss/cnn_topstories.rss", "CNN"},
    {3, "https://rss.nytimes.com/services/xml/rss/nyt/HomePage.xml", "New York Times"},
    {3, "https://news.yahoo.com/rss/topstories", "Yahoo! News - Top Stories"},
    {4, "https://rss.nytimes.com/services/xml/rss/nyt/Sports.xml", "New York Times - Sports"},
    {4, "https://sports.yahoo.com/rss/", "Yahoo! News - Sports"},
    {5, "https://rss.nytimes.com/services/xml/rss/nyt/Technology.xml",
     "New York Times - Technology"},
    {5, "https://www.zdnet.com/news/rss.xml", "ZDNet News - Front Door"},
    {6, "http://www.tucows.com/rss/win/internet.xml",
     "Tucows - New in Windows - Internet Downloads"},
};

constexpr const char* kInsertParameter =
    "INSERT INTO nimbreldbinfo (parameter, value) VALUES (?, ?)";

std::string ScaledValue(const Parameter& p, const SizeScale& scale) {
    switch (p.axis) {
    case Axis::Width:
        return std::to_string(scale.Width(std::stoi(p.value)));
    case Axis::Height:
        return std::to_string(scale.Height(std::stoi(p.value)));
    case Axis::None:
        break;
    }
    return p.value;
}

void insertParameters(TSQLiteDatabase& db, const auto& parameters, const SizeScale& scale) {
    for (const Parameter& p : parameters)
        db.Execute(kInsertParameter, {p.name, ScaledValue(p, scale)});
}

void insertSeedFeed(TSQLiteDatabase& db, const SeedFeed& feed, const SizeScale& scale) {
    db.Execute(
        "INSERT INTO feeds (group_id, xml_url, title, lastbuilddate, pubdate, skipdays, "
        "skiphours, image_width, image_height, default_proxy, feed_proxy_server, "
        "feed_proxy_port, items_total, items_read, items_pos, items_sort, items_filter, "
        "check_every, feed_newspaper_style, feed_newspaper_filter, download_page, default_sound, "
        "play_sound, sound_file, last_checked, column_1_width, column_2_width, column_3_width, "
        "keep_all, keep_last_days, keep_last_messages, ask_before_auto_clear) VALUES (?, ?, ?, "
        "'2005-01-01 12:00:00', '2005-01-01 12:00:00', 'NNNNNNN', 'NNNNNNNNNNNNNNNNNNNNNNNN', 0, "
        "0, 1, '', 0, 0, 0, 0, 1, 6, 3600, 0, 1, 0, 1, 1, '', '2005-01-01 12:00:00', ?, ?, ?, "
        "1, 0, 0, 0)",
        {feed.groupId, feed.url, feed.title, scale.Width(150), scale.Width(55), scale.Width(250)});
}

} // namespace

void CreateDatabase(TSQLiteDatabase& db, const SizeScale& scale) {
    db.Execute(schema_sql::kCreateNimbreldbinfo);
    insertParameters(db, kCreationParameters, scale);
    for (const char* create :
         {schema_sql::kCreateGroups, schema_sql::kCreateFeeds, schema_sql::kCreateItems,
          schema_sql::kCreateFolders, schema_sql::kCreateFoldersrules,
          schema_sql::kCreateFoldersitems, schema_sql::kCreateDownloadpagequeue,
          schema_sql::kCreateFoldersaddqueue})
        db.Execute(create);
    int groupId = 1;
    for (const char* title : kGroupTitles) {
        db.Execute("INSERT INTO groups (group_id, group_title, group_description, "
                   "group_newspaper_style, group_newspaper_filter) VALUES (?, ?, '', 0, 0)",
                   {groupId++, title});
    }
    for (const SeedFeed& feed : kSeedFeeds)
        insertSeedFeed(db, feed, scale);
}

void UpgradeDatabase(TSQLiteDatabase& db, const SizeScale& scale) {
    if (!db.HasTable("linkstoopen")) {
        db.Execute(schema_sql::kCreateLinkstoopen);
        insertParameters(db, kLinksParameters, scale);
    }
    if (db.HasTable("newsbins"))
        return;
    db.Execute(schema_sql::kCreateNewsbins);
    db.Execute(schema_sql::kCreateNewsbinsitems);
    insertParameters(db, kNewsBinsParameters, scale);
}

void ApplyStartupPragmas(TSQLiteDatabase& db) {
    db.Execute("PRAGMA cache_size=8192");
    db.Execute("PRAGMA temp_store=MEMORY");
    // The workers commit once per stored item; with a write-ahead log such a commit costs no
    // sync of the file, and a crash still loses at most the last commits, never the file.
    (void)db.Query("PRAGMA journal_mode=WAL");
    // Each time the log starts over from its beginning, its file is cut back to this: a long
    // check must not leave a log several times the database's size on the disk.
    (void)db.Query("PRAGMA journal_size_limit=16777216");
}

void EnsureIndexes(TSQLiteDatabase& db) {
    db.Execute("CREATE INDEX IF NOT EXISTS items_by_feed ON items (feed_id, item_id)");
    // The item lists sort by date within one feed far more often than by anything else.
    db.Execute("CREATE INDEX IF NOT EXISTS items_by_feed_date ON items (feed_id, timestamp)");
    db.Execute("CREATE INDEX IF NOT EXISTS foldersaddqueue_by_item ON foldersaddqueue (item_id)");
    db.Execute(
        "CREATE INDEX IF NOT EXISTS foldersitems_by_folder ON foldersitems (folder_id, item_id)");
    // Every new subscription is first looked up by its address; an OPML import adds thousands.
    db.Execute("CREATE INDEX IF NOT EXISTS feeds_by_address ON feeds (xml_url)");
}

void EnsureFeedHttpCache(TSQLiteDatabase& db) {
    // A table of its own rather than new feeds columns: older copies of the program neither
    // see nor break it.
    db.Execute("CREATE TABLE IF NOT EXISTS feed_http_cache (feed_id INTEGER PRIMARY KEY, "
               "etag TEXT NOT NULL DEFAULT '', last_modified TEXT NOT NULL DEFAULT '', "
               "document_stored INTEGER NOT NULL DEFAULT 0, "
               "redirect_target TEXT NOT NULL DEFAULT '', "
               "redirect_count INTEGER NOT NULL DEFAULT 0, "
               "retry_not_before INTEGER NOT NULL DEFAULT 0)");
    // What we learnt belongs to one address of one feed: triggers forget it wherever the
    // address changes or the feed goes, whichever copy of the program does it.
    db.Execute("CREATE TRIGGER IF NOT EXISTS feed_http_cache_address AFTER UPDATE OF xml_url ON "
               "feeds WHEN old.xml_url IS NOT new.xml_url BEGIN DELETE FROM feed_http_cache "
               "WHERE feed_id=old.feed_id; END");
    db.Execute("CREATE TRIGGER IF NOT EXISTS feed_http_cache_feed AFTER DELETE ON feeds BEGIN "
               "DELETE FROM feed_http_cache WHERE feed_id=old.feed_id; END");
}

void EnsureFoldersColumn3Parameter(TSQLiteDatabase& db, const SizeScale& scale) {
    const TSQLiteTable row =
        db.Query("SELECT value FROM nimbreldbinfo WHERE parameter='FOLDERS_LIST_COLUMN_3'");
    if (row.RowCount() == 0)
        db.Execute("INSERT INTO nimbreldbinfo (parameter, value) VALUES "
                   "('FOLDERS_LIST_COLUMN_3',?)",
                   {std::to_string(scale.Width(50))});
}

void PrepareDatabase(TSQLiteDatabase& db, const SizeScale& scale) {
    try {
        PrepareOpenedDatabase(db, scale);
    } catch (const ESQLiteException& failure) {
        // Here a failure is a failure to open: say what happened (disk full, read-only,
        // locked) rather than which pragma or statement met it.
        const std::string reason = StoreFailureReason(failure);
        throw ESQLiteException("Failed to open database \"" + db.Path() + "\" : " + reason,
                               failure.code(), reason);
    }
}

void PrepareOpenedDatabase(TSQLiteDatabase& db, const SizeScale& scale) {
    ApplyStartupPragmas(db);
    // One bracket: a creation cut short (full disk, killed process) must not leave a file that
    // has the parameters table and so is never created again.
    TransactionGuard transaction(db);
    if (!db.HasTable("nimbreldbinfo"))
        CreateDatabase(db, scale);
    UpgradeDatabase(db, scale);
    EnsureFoldersColumn3Parameter(db, scale);
    if (db.HasTable("items") && db.HasTable("foldersaddqueue") && db.HasTable("foldersitems"))
        EnsureIndexes(db);
    if (db.HasTable("feeds"))
        EnsureFeedHttpCache(db);
    transaction.commit();
}

std::vector<TableRowCount> TableRowCounts(TSQLiteDatabase& db) {
    std::vector<TableRowCount> counts;
    TSQLiteTable tables =
        db.Query("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
                 "ESCAPE '\\' AND sql NOT LIKE 'CREATE VIRTUAL TABLE%' ORDER BY rowid");
    for (; !tables.AtEnd(); tables.Next()) {
        std::string name = tables.TextField(0);
        // Names come from the schema itself; quoting keeps odd ones harmless all the same.
        std::string quoted = "\"";
        for (const char c : name) {
            quoted += c;
            if (c == '"')
                quoted += '"';
        }
        quoted += '"';
        const TSQLiteTable count = db.Query("SELECT count(*) FROM " + quoted);
        counts.push_back({std::move(name), count.IntegerField(0)});
    }
    return counts;
}

std::string ReadParameter(TSQLiteDatabase& db, std::string_view name) {
    const TSQLiteTable row = db.Query("SELECT value FROM nimbreldbinfo WHERE parameter=?", {name});
    return row.TextField(0);
}

int ReadIntParameter(TSQLiteDatabase& db, std::string_view name, int fallback) {
    const std::string text = ReadParameter(db, name);
    int value = fallback;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

void WriteParameter(TSQLiteDatabase& db, std::string_view name, std::string_view value) {
    db.Execute("UPDATE nimbreldbinfo SET value=? WHERE parameter=?", {value, name});
}

void WriteParameter(TSQLiteDatabase& db, std::string_view name, int value) {
    WriteParameter(db, name, std::to_string(value));
}
