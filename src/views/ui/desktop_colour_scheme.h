#pragma once

class QPalette;

/// Whether the desktop is dark: Qt's palette is (its window darker than its text), or the
/// freedesktop appearance portal's colour scheme prefers dark where a portal answers. The
/// portal is asked once, without waiting for it, and followed as the user switches; the
/// palette is read at each call. So a switch while running shows at the next page. Main thread.
[[nodiscard]] bool DesktopIsDark();

/// Whether `palette` is a dark one: its window colour darker than its window text.
[[nodiscard]] bool IsDarkPalette(const QPalette& palette);
