#pragma once

#include <optional>
#include <string>
#include <vector>

class TSQLiteDatabase;

/// The columns of a group that its dialog edits.
struct GroupFields {
    std::string title;
    std::string description;
    int newspaperStyle = 0;
    int newspaperFilter = 0;
};

/// The title the all-feeds entry is known by in every interface language; no group may take it.
inline constexpr const char* kReservedGroupTitle = "All feeds";

/// Whether a group may not take this title: another group has it (byte for byte; the group
/// `editedGroupId` excluded), or it is the reserved all-feeds title. An empty title is allowed
/// once, like any other.
[[nodiscard]] bool GroupTitleRefused(TSQLiteDatabase& db, const std::string& title,
                                     int editedGroupId = 0);

/// Inserts the group; nothing when its title is refused.
std::optional<int> CreateGroup(TSQLiteDatabase& db, const GroupFields& group);

/// The stored group; nothing when no group has that id.
[[nodiscard]] std::optional<GroupFields> ReadGroup(TSQLiteDatabase& db, int groupId);

/// Rewrites the group; false (nothing written) when its new title is refused.
bool UpdateGroup(TSQLiteDatabase& db, int groupId, const GroupFields& group);

/// Removes the group row only: its feeds keep their group id and from then on are listed
/// under all feeds. Ids are never reused, so no later group inherits them.
void DeleteGroup(TSQLiteDatabase& db, int groupId);

struct GroupListing {
    int groupId = 0;
    std::string title;
    int feeds = 0;
};

/// Every group in title order with the number of its feeds.
[[nodiscard]] std::vector<GroupListing> ListGroups(TSQLiteDatabase& db);
