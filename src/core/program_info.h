#pragma once

/// Fixed facts about the program that several subsystems put into texts, requests and files.
namespace program_info {

inline constexpr const char* kProgramName = "Nimbrel Free";
inline constexpr const char* kVersionText = "3.09";
inline constexpr const char* kHomePage = "https://www.nimbrel.org/";
/// Our own news feed, the first subscription of every new database.
inline constexpr const char* kNewsFeedUrl = "https://www.nimbrel.org/news/rss.xml";
/// "Nimbrel Free 3.09 (https://www.nimbrel.org/)"
inline constexpr const char* kUserAgent = "Nimbrel Free 3.09 (https://www.nimbrel.org/)";

} // namespace program_info
