#pragma once

#include <QString>

#include <utility>
#include <vector>

/// The libraries this build runs on and their versions as loaded at run time (compile-time
/// version where a library reports none), in a fixed order: Qt, SQLite, libcurl, pugixml,
/// the C library.
[[nodiscard]] std::vector<std::pair<QString, QString>> LibraryVersions();
