#pragma once

/// Fixed facts about the program that several subsystems put into texts, requests and files.
namespace program_info {

inline constexpr const char* kProgramName = "Nimbrel Free";
inline constexpr const char* kVersionText = "3.09";
inline constexpr const char* kHomePage = "https://www.nimbrel.org/";
/// Our own news feed, the first subscription of every new database.
inline constexpr const char* kNewsFeedUrl = "https://www.nimbrel.org/news/rss.xml";
/// The licence the program is distributed under, as an SPDX identifier and in words.
inline constexpr const char* kLicenceSpdx = "GPL-3.0-or-later";
inline constexpr const char* kLicenceText =
    "Nimbrel Free is free software: you can redistribute it and/or modify it under the terms "
    "of the GNU General Public License as published by the Free Software Foundation, either "
    "version 3 of the License, or (at your option) any later version. It is distributed in "
    "the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied "
    "warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.";
/// "Nimbrel Free 3.09 (https://www.nimbrel.org/)"
inline constexpr const char* kUserAgent = "Nimbrel Free 3.09 (https://www.nimbrel.org/)";

} // namespace program_info
