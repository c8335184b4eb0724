#pragma once

/// The pages of the main window, in tab order.
enum class MainPage { Feeds = 0, Folders = 1, NewsBins = 2, Search = 3, Links = 4 };

inline constexpr int kMainPageCount = 5;
