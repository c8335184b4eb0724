/*
 * Holds one compile-time SQL string per table of the store, each a complete CREATE TABLE or CREATE
 * TEMPORARY TABLE statement that can be run as it stands. SQLite records the text of a CREATE
 * statement in the sql column of sqlite_master exactly as written, spaces included, so any edit
 * here changes what new files record.
 */
#pragma once

// The exact statements that create each table. Stored files from every earlier version were
// made by these, so they are kept character for character.
namespace schema_sql {

// Two TEXT columns with no key or unique constraint, so nothing stops the same parameter from
// being stored twice.
inline constexpr const char* kCreateNimbreldbinfo =
    "CREATE TABLE nimbreldbinfo (parameter TEXT, value TEXT)";
// AUTOINCREMENT stops SQLite from reusing the id of a deleted group. The plain INTEGER PRIMARY KEY
// of the other tables can hand out the highest id again after that row is deleted.
inline constexpr const char* kCreateGroups =
    "CREATE TABLE groups (group_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, group_title TEXT, "
    "group_description TEXT, group_newspaper_style INTEGER, group_newspaper_filter INTEGER)";
// feed_id is an INTEGER PRIMARY KEY and so is the row's rowid. group_id is the only other NOT NULL
// column, so a feed cannot be stored without one, but no foreign key ties it to groups.
inline constexpr const char* kCreateFeeds =
    "CREATE TABLE feeds (  feed_id INTEGER NOT NULL PRIMARY KEY,  group_id INTEGER NOT NULL,  "
    "xml_url TEXT,  title TEXT,  description TEXT,  link TEXT,  language TEXT,  copyright TEXT,  "
    "category TEXT,  generator TEXT,  docs TEXT,  lastbuilddate TEXT,  managingeditor TEXT,  "
    "webmaster TEXT,  pubdate TEXT,  skipdays TEXT,  skiphours TEXT,  image_title TEXT,  image_url "
    "TEXT,  image_link TEXT,  image_description TEXT,  image_width INTEGER,  image_height INTEGER, "
    " image_data TEXT,  textinput_title TEXT,  textinput_link TEXT,  textinput_description TEXT,  "
    "textinput_name TEXT,  charset TEXT,  default_proxy INTEGER,  feed_proxy_server TEXT,  "
    "feed_proxy_port INTEGER,  items_total INTEGER,  items_read INTEGER,  items_pos INTEGER,  "
    "items_sort INTEGER,  items_filter INTEGER,  check_every INTEGER,  www_login TEXT,  www_passwd "
    "TEXT,  proxy_login TEXT,  proxy_passwd TEXT,  feed_newspaper_style INTEGER,  "
    "feed_newspaper_filter INTEGER,  download_page INTEGER,  default_sound INTEGER,  play_sound "
    "INTEGER,  sound_file TEXT,  last_checked TEXT,  xml_source TEXT,  column_1_width INTEGER,  "
    "column_2_width INTEGER,  column_3_width INTEGER,   keep_all INTEGER,  keep_last_days INTEGER, "
    "  keep_last_messages INTEGER,   ask_before_auto_clear INTEGER   )";
// item_id aliases the rowid, so after an insert that leaves it out, the connection's last insert
// id is the new item's id. feed_id refers to feeds by value only.
inline constexpr const char* kCreateItems =
    "CREATE TABLE items (  item_id INTEGER PRIMARY KEY,  feed_id INTEGER,  timestamp TEXT,  title "
    "TEXT,  link TEXT,  description TEXT,  author TEXT,  category TEXT,  comments TEXT,  guid "
    "TEXT,  source_text TEXT,  source_url TEXT,  enclosure_url TEXT,  enclosure_length TEXT,  "
    "enclosure_type TEXT,  enclosure_content TEXT,  item_color INTEGER,  read INTEGER,  "
    "page_contents TEXT  )";
inline constexpr const char* kCreateFolders =
    "CREATE TABLE folders (  folder_id INTEGER PRIMARY KEY ,  title TEXT ,  description TEXT ,  "
    "folder_newspaper_style INTEGER ,  folder_newspaper_filter INTEGER ,  items_total INTEGER ,  "
    "items_read INTEGER ,  play_sound INTEGER  ,  sound_file TEXT  ,  column_1_width INTEGER ,  "
    "column_2_width INTEGER ,  column_3_width INTEGER ,  column_4_width INTEGER   )";
// Each rule points at its folder through folder_id. The scope and regexp flags are INTEGER columns
// with no CHECK that limits them to 0 or 1.
inline constexpr const char* kCreateFoldersrules =
    "CREATE TABLE foldersrules (  rule_id INTEGER PRIMARY KEY,  folder_id INTEGER,   keyword  "
    "TEXT,  scope_title  INTEGER,  scope_author  INTEGER,  scope_description  INTEGER,  regexp  "
    "INTEGER,  regexp_case_sensitive  INTEGER,  regexp_greedy  INTEGER  )";
// Stores copies of the feed's title, URL, description and link next to the item's own columns, so
// a row here reads whole without a join on feeds or items.
inline constexpr const char* kCreateFoldersitems =
    "CREATE TABLE foldersitems (  folderitem_id INTEGER PRIMARY KEY,  folder_id  INTEGER,  item_id "
    " INTEGER,  feed_id  INTEGER,  feed_title TEXT,   feed_xml_url TEXT,   feed_description TEXT,  "
    " feed_link TEXT,   timestamp TEXT,  title TEXT,  link TEXT,  description TEXT,  author TEXT,  "
    "category TEXT,  comments TEXT,  guid TEXT,  source_text TEXT,  source_url TEXT,  "
    "enclosure_url TEXT,  enclosure_length TEXT,  enclosure_type TEXT,  enclosure_content TEXT,  "
    "item_color INTEGER,  read INTEGER,  page_contents TEXT  )";
// No primary key, so the same item and URL can be queued more than once, and rows are told apart
// only by their implicit rowid.
inline constexpr const char* kCreateDownloadpagequeue =
    "CREATE TABLE downloadpagequeue (item_id INTEGER, page_url TEXT)";
inline constexpr const char* kCreateFoldersaddqueue =
    "CREATE TABLE foldersaddqueue (item_id INTEGER)";
inline constexpr const char* kCreateLinkstoopen =
    "CREATE TABLE linkstoopen (link_id INTEGER PRIMARY KEY, link_title TEXT, link_url TEXT, "
    "link_selected INTEGER     )";
inline constexpr const char* kCreateNewsbins =
    "CREATE TABLE newsbins (newsbin_id INTEGER PRIMARY KEY, title TEXT, description TEXT, "
    "items_total INTEGER, items_read INTEGER, items_pos INTEGER, items_sort INTEGER, items_filter "
    "INTEGER, column_1_width INTEGER, column_2_width INTEGER, column_3_width INTEGER, "
    "column_4_width INTEGER     )";
// The same feed and item columns as foldersitems, keyed by newsbin_id instead of folder_id.
inline constexpr const char* kCreateNewsbinsitems =
    "CREATE TABLE newsbinsitems (newsbinitem_id INTEGER PRIMARY KEY, newsbin_id INTEGER, item_id "
    "INTEGER, feed_id INTEGER, feed_title TEXT, feed_xml_url TEXT, feed_description TEXT, "
    "feed_link TEXT, timestamp TEXT, title TEXT, link TEXT, description TEXT, author TEXT, "
    "category TEXT, comments TEXT, guid TEXT, source_text TEXT, source_url TEXT, enclosure_url "
    "TEXT, enclosure_length TEXT, enclosure_type TEXT, enclosure_content TEXT, item_color INTEGER, "
    "read INTEGER, page_contents TEXT     )";
// TEMPORARY puts the table in the temp schema of the connection that runs it. Only that connection
// sees it, it is dropped when that connection closes, and it keeps just five of the columns of
// items.
inline constexpr const char* kCreateTemporaryItems =
    "CREATE TEMPORARY TABLE temporary_items (  item_id INTEGER PRIMARY KEY,  feed_id INTEGER,  "
    "timestamp TEXT,  title TEXT,  description TEXT  )";

} // namespace schema_sql
