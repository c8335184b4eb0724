#pragma once

#include <QIcon>

// The pictures of the reading lists, drawn rather than shipped so the build needs no image
// files. Each call draws anew: keep the icons in the object that shows them, created after the
// application object.

/// The feed badge of a feed row: blue while the feed has unread items, orange otherwise.
[[nodiscard]] QIcon FeedBadgeIcon(bool unread);
/// The badge of a feed whose last check failed: a red disc with a white cross.
[[nodiscard]] QIcon FailedFeedIcon();
/// An item row's read state: a closed envelope for unread, an open one for read.
[[nodiscard]] QIcon EnvelopeIcon(bool read);
/// The sort marker of an item-list column header.
[[nodiscard]] QIcon SortMarkerIcon(bool ascending);
/// A folder row: one folder while it holds unread copies, a stack of folders otherwise.
[[nodiscard]] QIcon FolderIcon(bool unread);
/// A news-bin row.
[[nodiscard]] QIcon NewsBinIcon();
/// Beside the title of an item that carries media files (a podcast episode, a video).
[[nodiscard]] QIcon MediaFileIcon();
