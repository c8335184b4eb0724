#pragma once

#include <QRect>
#include <QString>
#include <QUrl>

/// The maker's help script, appended to the home page of `program_info`. Its address without a
/// query is the help contents; "?help_page=" + a page name opens that page.
inline constexpr const char* kOnlineHelpScript = "products-windows-onlinehelp.php";

/// The on-line address of help page `page` ("description-dialogs-newfeed.html"). The page name
/// is percent-encoded as a query value, so a name holding "&", "#" or "=" cannot add query
/// fields or a fragment. An empty name gives the script address alone: the help contents.
[[nodiscard]] QUrl OnlineHelpUrl(const QString& page);

/// The help page `page` among the help files shipped beside the program:
/// `programDir`/help/`page`, whether or not that file exists. Only a plain file name ending
/// ".html" maps to a path; a name with a path separator, a leading dot, a character outside
/// letters, digits, "-" and "_", or an empty name gives an empty text, so a page name can never
/// point outside the help folder.
[[nodiscard]] QString LocalHelpPagePath(const QString& programDir, const QString& page);

/// The contents page among the shipped help pages.
inline constexpr const char* kLocalHelpIndex = "index.html";

/// Where help page `page` is read from: the page shipped beside the program when
/// `LocalHelpPagePath` names an existing file, the on-line address otherwise. An empty name
/// asks for the contents: the shipped `kLocalHelpIndex` when there is one.
[[nodiscard]] QUrl HelpPageAddress(const QString& programDir, const QString& page);

/// Whether a link clicked in the help window stays within help: the on-line help script (any
/// query) or an existing page in the local help folder. Other links leave the help window.
[[nodiscard]] bool IsHelpPageAddress(const QUrl& url, const QString& programDir);

/// Placement of the help window on a screen whose available area is `screen`: one third of the
/// screen width (truncated, at least 500 pixels) wide, 85 % of the screen height (truncated)
/// high, vertically centred (top truncated) and touching the screen's right edge. A screen
/// narrower than 500 pixels gives a window that starts left of the screen.
[[nodiscard]] QRect HelpWindowGeometry(const QRect& screen);
