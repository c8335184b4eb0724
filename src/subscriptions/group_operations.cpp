/*
 * Creates, reads, renames, deletes and lists rows of the groups table. CreateGroup and UpdateGroup
 * both pass through GroupTitleRefused first, so a refused title writes nothing. DeleteGroup
 * touches only the groups table.
 */
#include "subscriptions/group_operations.h"

#include "store/sqlite_database.h"

// The reserved title is refused before any query runs. count() always returns one row, so field 0
// exists even with no match. Renaming group 4 to its own title excludes its row and gives 0.
bool GroupTitleRefused(TSQLiteDatabase& db, const std::string& title, int editedGroupId) {
    if (title == kReservedGroupTitle)
        return true;
    const TSQLiteTable count =
        db.Query("SELECT count(group_id) AS gcount FROM groups WHERE group_title=? AND "
                 "group_id<>?",
                 {title, editedGroupId});
    return count.IntegerField(0) > 0;
}

std::optional<int> CreateGroup(TSQLiteDatabase& db, const GroupFields& group) {
    if (GroupTitleRefused(db, group.title))
        return std::nullopt;
    db.Execute("INSERT INTO groups (group_title, group_description, group_newspaper_style, "
               "group_newspaper_filter) VALUES (?,?,?,?)",
               {group.title, group.description, group.newspaperStyle, group.newspaperFilter});
    return static_cast<int>(db.LastInsertId());
}

std::optional<GroupFields> ReadGroup(TSQLiteDatabase& db, int groupId) {
    // Fields 1 to 4 are taken by position from SELECT *, so this depends on the table's column
    // order: id, then title, description, style and filter.
    const TSQLiteTable row = db.Query("SELECT * FROM groups WHERE group_id=?", {groupId});
    if (row.RowCount() == 0)
        return std::nullopt;
    return GroupFields{row.TextField(1), row.TextField(2), row.IntegerField(3),
                       row.IntegerField(4)};
}

bool UpdateGroup(TSQLiteDatabase& db, int groupId, const GroupFields& group) {
    if (GroupTitleRefused(db, group.title, groupId))
        return false;
    db.Execute(
        "UPDATE groups SET group_title=?, group_description=?, group_newspaper_style=?, "
        "group_newspaper_filter=? WHERE group_id=?",
        {group.title, group.description, group.newspaperStyle, group.newspaperFilter, groupId});
    return true;
}

void DeleteGroup(TSQLiteDatabase& db, int groupId) {
    TransactionGuard transaction(db);
    db.Execute("DELETE FROM groups WHERE group_id=?", {groupId});
    transaction.commit();
}

std::vector<GroupListing> ListGroups(TSQLiteDatabase& db) {
    std::vector<GroupListing> groups;
    // The subquery counts each group's feeds and gives 0 for a group with none. Groups with the
    // same title are ordered by id.
    TSQLiteTable rows =
        db.Query("SELECT g.group_id, g.group_title, (SELECT count(*) FROM feeds f WHERE "
                 "f.group_id=g.group_id) FROM groups g ORDER BY g.group_title, g.group_id");
    for (; !rows.AtEnd(); rows.Next())
        groups.push_back({rows.IntegerField(0), rows.TextField(1), rows.IntegerField(2)});
    return groups;
}
