#pragma once

#include <QIcon>
#include <QList>

/// The program's icon, drawn rather than shipped so the build needs no image files.
[[nodiscard]] QIcon ProgramIcon();
/// The frames the tray icon cycles through while a feed downloads.
[[nodiscard]] QList<QIcon> DownloadAnimationFrames();
/// `base` with the number of unread items in a red badge at its lower right, as desktops show
/// it on tray icons; `base` itself for none. Counts above 999 read "999+".
[[nodiscard]] QIcon WithUnreadBadge(const QIcon& base, int unread);
