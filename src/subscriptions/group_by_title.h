#pragma once

#include <string>

class TSQLiteDatabase;

/// The id of the group with exactly this title, created (empty description, newspaper style
/// and filter 0) when there is none. An empty title and the reserved all-feeds title name no
/// group and give 0, all feeds.
int FindOrCreateGroup(TSQLiteDatabase& db, const std::string& title);
