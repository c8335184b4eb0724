#pragma once

#include <QIcon>
#include <QList>

/// The program's icon, drawn rather than shipped so the build needs no image files.
[[nodiscard]] QIcon ProgramIcon();
/// The frames the tray icon cycles through while a feed downloads.
[[nodiscard]] QList<QIcon> DownloadAnimationFrames();
