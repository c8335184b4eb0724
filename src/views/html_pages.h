#pragma once

#include "store/enclosure_rows.h"
#include "store/sqlite_database.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The reading pages are built from the templates below in one pass (`FillTemplate`): a feed's
// texts go in escaped, as plain text or as attribute values, its addresses only when the link
// rule of feed markup allows them, and its markup (an item's description) sanitized on its own
// (`SanitizeHtml`), one item at a time, inside a box of its own that clips whatever it draws:
// nothing one item holds reaches another item or the page's own links. The browser also shows
// these pages with scripts, plugins and local-file access off, under a content security policy,
// and with every navigation decided by the program. Everything here is reentrant and runs
// without a screen; the functions that take a database use it from the calling thread only.
//
// The feed markup's box uses paint containment rather than overflow clipping alone: it clips
// everything inside it, also content positioned against the window or the page, which
// overflow clipping lets out, and it is a stacking context of its own, so nothing inside it
// paints above what follows it. The sanitizer's style allow-list already keeps content in the
// flow; the box is what holds should anything get past it.

/// A link made of this prefix and an item id asks for that item to be added to the links list.
inline constexpr char kInternalLinkPrefix[] = "nimbrel://nimbrel/links_to_open?";

/// Shown in an item browser while no item is selected.
inline constexpr char kNoMessagePage[] =
    R"html(<html><head><meta http-equiv="Content-type" content="text/html; charset=UTF-8"><style type="text/css">body {font-family: Tahoma, Arial; font-size: 10pt; margins:0px;}</style></head><body><p>No message loaded</p></body></html>)html";

/// Shown in the newspaper browser while no feed is selected.
inline constexpr char kNoNewspaperPage[] =
    R"html(<html><head><meta http-equiv="Content-type" content="text/html; charset=UTF-8"><style type="text/css">body {font-family: Tahoma, Arial; font-size: 10pt; margins:0px;}</style></head><body><p>No newspaper loaded</p></body></html>)html";

inline constexpr char kItemPageTemplate[] =
    R"html(<html><head><meta http-equiv="Content-type" content="text/html; charset=UTF-8"><style type="text/css">body {font-family: Tahoma, Arial; font-size: 10pt; margins:0px;}.item_title {font-family: Verdana, Tahoma, Arial; font-size: 16pt; font-weight:bold;}.datetime {font-size: 8pt; }.author {font-size: 8pt; }.link {font-size: 10pt;}a:link {text-decoration:none;}a:hover {text-decoration:none; color:red;}a:visited {text-decoration:none;}.feed_markup {contain: paint; overflow: auto;}</style></head><body><p class=item_title>%%%ITEM_TITLE%%%</p><p class=datetime><b>Published:</b> %%%DATETIME%%%, <b>author:</b> %%%AUTHOR%%%</p><div class=feed_markup>%%%DESCRIPTION%%%</div>%%%MEDIA%%%<br><p class=link><b>Details:</b> <a href="%%%LINK%%%">%%%LINK%%%</a><br> <a href="%%%LINK%%%">[open in separate window]</a><br> <a href="nimbrel://nimbrel/links_to_open?%%%ITEM_ID%%%">[add to link list]</a></p><p class=link><b>Comment this:</b> <a href="%%%COMMENTS%%%">%%%COMMENTS_TEXT%%%</a><br><a href="%%%COMMENTS%%%">[open in separate window]</a></p><p class=link><b>Source:</b> <a href="%%%SOURCE_URL%%%">%%%SOURCE_TEXT%%%</a><br><a href="%%%SOURCE_URL%%%">[open in separate window]</a></p></body></html>)html";

inline constexpr char kNewspaperTemplate[] =
    R"html(<html><head><meta http-equiv="Content-type" content="text/html; charset=UTF-8"><style type="text/css">body {font-family: Tahoma, Arial; font-size: 10pt; margins:0px;}.feed_title {font-family: Verdana, Tahoma, Arial; font-size: 16pt; font-weight:bold;}.feed_copyright {font-size: 8pt; }.item_title {font-family: Verdana, Tahoma, Arial; font-size: 13pt; font-weight:bold;}.item_author {font-size: 8pt; }a:link {text-decoration:none;}a:hover {text-decoration:none; color:red;}a:visited {text-decoration:none;}.feed_markup {contain: paint; overflow: auto;}</style></head><body><p class=feed_title><a href="%%%LINK%%%">%%%TITLE%%%</a></p>%%%DESCRIPTION%%%<br><hr width=90% align=center size=1>%%%ITEMS%%%<p class=feed_copyright>%%%COPYRIGHT%%%</p></body></html>)html";

/// Repeated once per item in place of the newspaper's item placeholder.
inline constexpr char kNewspaperItemTemplate[] =
    R"html(<p class=item_title><a href="%%%ITEM_LINK%%%">%%%ITEM_TITLE%%%</a></p><p class=item_author><b>By</b> %%%ITEM_AUTHOR%%%, <b>published</b> %%%TIMESTAMP%%%</p><div class=feed_markup>%%%ITEM_DESCRIPTION%%%</div>%%%ITEM_MEDIA%%%<p style="padding-top: 1px; padding-bottom: 1px; spacing: 0px; font-size: 10px;">[<a href="%%%ITEM_LINK%%%">open in separate window</a>] <a href="nimbrel://nimbrel/links_to_open?%%%ITEM_ID%%%">[add to link list]</a></p><hr width=90% align=center size=1>)html";

/// Links of this prefix and "play=N" or "save=N" ask for the page's N-th media file (counted
/// from 0 over the page, `PageMedia`) to be played or saved.
inline constexpr char kMediaLinkPrefix[] = "nimbrel://nimbrel/media?";

/// One media file under an item's text: what it is, then its actions, then its address. A
/// picture (a thumbnail) is shown instead, which the page's image setting may still block.
inline constexpr char kMediaFileTemplate[] =
    R"html(<p class=media style="font-size: 8pt;"><b>%%%MEDIA_KIND%%%</b> %%%MEDIA_FACTS%%% %%%MEDIA_ACTIONS%%%<a href="%%%MEDIA_URL%%%">[open]</a><br><a href="%%%MEDIA_URL%%%">%%%MEDIA_URL%%%</a></p>)html";
inline constexpr char kMediaPlayTemplate[] =
    R"html(<a href="nimbrel://nimbrel/media?play=%%%MEDIA_INDEX%%%">[play]</a> <a href="nimbrel://nimbrel/media?save=%%%MEDIA_INDEX%%%">[save as]</a> )html";
inline constexpr char kMediaSaveTemplate[] =
    R"html(<a href="nimbrel://nimbrel/media?save=%%%MEDIA_INDEX%%%">[save as]</a> )html";
inline constexpr char kMediaPictureTemplate[] =
    R"html(<p class=media><img src="%%%MEDIA_URL%%%" alt="" style="max-width: 320px; max-height: 240px;"></p>)html";

/// A media file a page offers, with the title of the item it belongs to.
struct PageMediaFile {
    EnclosureFields file;
    QString itemTitle;
};
/// The media files a page lists, in the order of their "play=N" and "save=N" links.
using PageMedia = std::vector<PageMediaFile>;

/// Whether the program offers to play a media file: audio or video by its type, or by its
/// address's file extension when the type says nothing.
[[nodiscard]] bool IsPlayableMedia(const EnclosureFields& file);

/// The newspaper shows at most this many of the feed's newest matching items.
inline constexpr int kNewspaperItemLimit = 256;
/// Newspapers of more items than this report their progress.
inline constexpr int kNewspaperProgressThreshold = 32;
/// Progress is reported after every this many items.
inline constexpr int kNewspaperProgressStep = 16;

/// The newspaper's items stop before the page would grow beyond this many characters.
inline constexpr qsizetype kMaxPageCharacters = qsizetype{32} * 1024 * 1024;

/// The stored texts of one item that its page shows, as UTF-8 bytes straight from the
/// database. The same columns exist for items, folder copies and news-bin copies.
struct ItemPageSource {
    std::string timestamp;
    std::string title;
    std::string link;
    std::string description;
    std::string author;
    std::string comments;
    std::string sourceText;
    std::string sourceUrl;
    /// The address of the item's feed: relative addresses in the page resolve against it.
    std::string baseAddress;
    /// Its media files, listed under its text.
    std::vector<EnclosureFields> enclosures;
};

/// Fills the item page template from `item`. With `itemId` the "[add to link list]" link names
/// that item; without it (folder and news-bin copies) its placeholder stays in the page.
/// The description goes in as sanitized markup, every other text decoded, passed through
/// `CleanForDisplay` and put in as plain text (its shown text, `HtmlShownText`) or as an
/// address (refused addresses become "about:blank"); the date shown as the item list shows it
/// (`ItemDisplayDate`, with `now` for a timestamp that is no date). Empty comments or source
/// address give "about:blank" links and "Not available" as their text. Every placeholder is
/// filled in one pass: a value holding a placeholder's name shows that name.
/// Its media files are listed under the description; those that may be played or saved are
/// appended to `media` (when given), which their links count in.
[[nodiscard]] QString BuildItemPage(const ItemPageSource& item, std::optional<int> itemId,
                                    const QDateTime& now, const QLocale& locale = QLocale(),
                                    PageMedia* media = nullptr);

/// The item page of an `items` row; empty when there is no such item.
[[nodiscard]] std::optional<QString> RenderItemPage(TSQLiteDatabase& db, int itemId,
                                                    const QDateTime& now,
                                                    const QLocale& locale = QLocale(),
                                                    PageMedia* media = nullptr);

/// Called with the number of items built and the number to build; see `RenderFeedNewspaper`.
using NewspaperProgress = std::function<void(int done, int total)>;

/// The newspaper of a feed: its header, its newest items that pass the feed's own newspaper
/// filter (`feed_newspaper_filter` as an item filter index counted back from `now`, whatever
/// the item list shows), at most `kNewspaperItemLimit` of them newest first, and its copyright
/// line. When more than `kNewspaperProgressThreshold` items are built, `progress` (when set) is
/// called with (0, total) before the first, after every `kNewspaperProgressStep` items and
/// after the last; a caller with a screen shows its progress window and lets events through
/// there. The feed's texts go in as on the item page, each item's description sanitized on its
/// own. With `itemIds`, it receives the ids of
/// the items the page shows, newest first. Empty when there is no such feed.
[[nodiscard]] std::optional<QString>
RenderFeedNewspaper(TSQLiteDatabase& db, int feedId, const QDateTime& now,
                    const QLocale& locale = QLocale(), const NewspaperProgress& progress = {},
                    std::vector<int>* itemIds = nullptr, PageMedia* media = nullptr);

/// What becomes of a navigation a reading page asked for once the program has refused it.
enum class NavigationAction {
    /// An internal link: add the item to the links list.
    AddToLinks,
    /// Hand the address to `OpenInBrowser`, which decides whether it may leave.
    OpenExternally,
    /// Nothing: "about:blank", or an internal link that names no item of the page.
    Ignore,
    /// A media link: play, or save, the page's media file `mediaIndex`.
    PlayMedia,
    SaveMedia,
};

struct NavigationDecision {
    NavigationAction action = NavigationAction::Ignore;
    /// The item of an `AddToLinks` decision, 0 otherwise.
    int itemId = 0;
    /// The media file of a `PlayMedia` or `SaveMedia` decision, 0 otherwise.
    int mediaIndex = 0;

    friend bool operator==(const NavigationDecision&, const NavigationDecision&) = default;
};

/// Decides a link from the Feeds page's item or newspaper browser. An internal link is only
/// taken when everything after the prefix is a decimal item id that fits an int and names one
/// of `pageItemIds`, the items the page showing the link was built from: a feed's text cannot
/// make the program add another feed's item. Any other text there (a sign, blanks, a
/// fragment, trailing characters) or another id adds nothing and opens nothing.
/// A media link is taken only when it names one of the page's `mediaCount` files in the same
/// strict way.
[[nodiscard]] NavigationDecision DecideNavigation(const QUrl& url, std::span<const int> pageItemIds,
                                                  std::size_t mediaCount = 0);

/// Whether an address may be handed to the desktop's default handler: http, https and ftp with
/// a host, and mailto with an address. Every other scheme (file, javascript, data, about, the
/// program's own) stays inside the program.
[[nodiscard]] bool IsExternallyOpenable(const QUrl& url);

/// The address as it may be handed to the desktop. A mailto address keeps only the fields of a
/// message (to, cc, bcc, subject, body): a mail program may take others, "attach" among them,
/// as local files to send along. Other addresses are returned as they are.
[[nodiscard]] QUrl AddressForDesktop(const QUrl& url);

/// Adds the item's title and link, decoded from UTF-8 without display cleanup, as a checked row
/// of the links list. Adding the same item again adds another row. Returns the new link id, or
/// nothing (and adds nothing) when the item does not exist.
std::optional<int> AddItemToLinks(TSQLiteDatabase& db, int itemId);
