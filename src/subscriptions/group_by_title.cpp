#include "subscriptions/group_by_title.h"

#include "store/sqlite_database.h"
#include "subscriptions/group_operations.h"

int FindOrCreateGroup(TSQLiteDatabase& db, const std::string& title) {
    // The all-feeds entry is no group: a list naming it means the feeds belong to none.
    if (title.empty() || title == kReservedGroupTitle)
        return 0;
    const TSQLiteTable row = db.Query(
        "SELECT group_id FROM groups WHERE group_title=? ORDER BY group_id LIMIT 1", {title});
    if (row.RowCount() > 0)
        return row.IntegerField(0);
    db.Execute("INSERT INTO groups (group_title, group_description, group_newspaper_style, "
               "group_newspaper_filter) VALUES (?, '', 0, 0)",
               {title});
    return static_cast<int>(db.LastInsertId());
}
