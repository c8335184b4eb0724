/*
 * Builds the item page and a feed's newspaper page from database rows, and decides what happens to
 * the links clicked in them. The render functions read rows as UTF-8 bytes and decode them. They
 * wrap each text in a `TemplateValue` whose kind picks how `FillTemplate` puts it in, and fill the
 * page template in one call. `MediaMarkup` appends each file it offers to a `PageMedia` list, and
 * the list's indexes become the numbers in the play and save links. The item ids and media list
 * gathered while rendering must be kept with the page, because `DecideNavigation` checks a clicked
 * link against exactly those. `IsExternallyOpenable`, `AddressForDesktop` and `AddItemToLinks`
 * handle what a decision leads to.
 */
#include "views/html_pages.h"

#include "core/text_helpers.h"
#include "views/html_sanitizer.h"
#include "views/item_list_query.h"
#include "views/page_template.h"

#include <QLatin1StringView>
#include <QUrlQuery>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// Fallback values are put in as `Plain` rather than as feed text.
constexpr QLatin1StringView kAboutBlank("about:blank");
constexpr QLatin1StringView kNotAvailable("Not available");

// Used for the description markup and the base address, which skip `CleanForDisplay`; every text
// shown as text goes through `Cleaned` instead.
QString Decoded(std::string_view bytes) {
    return DecodeUtf8(bytes);
}

QString Cleaned(std::string_view bytes) {
    return CleanForDisplay(DecodeUtf8(bytes));
}

TemplateValue FeedText(const char* name, const QString& value) {
    return {QLatin1StringView(name), value, TemplateValueKind::FeedText};
}

TemplateValue Plain(const char* name, const QString& value) {
    return {QLatin1StringView(name), value, TemplateValueKind::Plain};
}

QString Decimal(int id) {
    return QString::number(id);
}

/// A feed text, or the program's own text in its place when the feed gave none.
TemplateValue FeedTextOr(const char* name, const QString& value, QLatin1StringView fallback) {
    // For example, empty comments give `Plain("COMMENTS", "about:blank")`, while a non-empty
    // address goes in as feed text under the link rule.
    return value.isEmpty() ? Plain(name, fallback) : FeedText(name, value);
}

/// Only plain decimal digits that fit an int name an item; anything else names none.
std::optional<int> ParseItemId(QStringView text) {
    // An empty string names nothing, so a bare prefix with no digits is refused.
    if (text.isEmpty())
        return std::nullopt;
    // A `long long` holds `max int * 10 + 9` before the check, so the running value cannot
    // overflow. For example, "2147483648" exceeds the maximum on its last digit and gives nothing.
    // "007" gives 7, because leading zeros are accepted.
    long long value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(value);
}

// Formats without days. For example, 3725 seconds gives hours=1 with minutes padded to two digits,
// so "1:02:05". 125 seconds has no hours, so minutes take width 1, giving "2:05".
QString DurationText(std::int64_t seconds) {
    const std::int64_t hours = seconds / 3600;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2")
            .arg(static_cast<qlonglong>((seconds / 60) % 60), hours > 0 ? 2 : 1, 10, QChar(u'0'))
            .arg(static_cast<qlonglong>(seconds % 60), 2, 10, QChar(u'0'));
    return hours > 0 ? QString::number(hours) + u':' + minutesAndSeconds : minutesAndSeconds;
}

/// The media list of one item; the files it offers to play or save are appended to `listed`,
/// whose size numbers their links.
QString MediaMarkup(const std::vector<EnclosureFields>& files, const QString& itemTitle,
                    const QLocale& locale, PageMedia& listed) {
    QString markup;
    // Thumbnails are shown as pictures and never appended to `listed`, so they get no play or save
    // index.
    for (const EnclosureFields& file : files) {
        const TemplateValue url = FeedText("MEDIA_URL", DecodeUtf8(file.url));
        if (file.thumbnail) {
            markup += FillTemplate(QLatin1StringView(kMediaPictureTemplate), {&url, 1});
            continue;
        }
        QStringList facts;
        if (file.length > 0)
            facts << locale.formattedDataSize(file.length, 1);
        if (file.durationSeconds > 0)
            facts << DurationText(file.durationSeconds);
        // The index is taken before the `push_back` below, so it equals the file's position in
        // `listed`. The first offered file is 0, and numbering continues over everything already
        // in the list.
        const TemplateValue index =
            Plain("MEDIA_INDEX", QString::number(static_cast<qsizetype>(listed.size())));
        const QString actions = FillTemplate(
            QLatin1StringView(IsPlayableMedia(file) ? kMediaPlayTemplate : kMediaSaveTemplate),
            {&index, 1});
        listed.push_back({file, itemTitle});
        const QString type = DecodeUtf8(file.type);
        // A file with no type is described with the program's own text rather than an empty feed
        // text.
        const TemplateValue values[] = {
            type.isEmpty() ? Plain("MEDIA_KIND", QStringLiteral("Media file"))
                           : FeedText("MEDIA_KIND", type),
            Plain("MEDIA_FACTS", facts.join(QStringLiteral(", "))),
            {QLatin1StringView("MEDIA_ACTIONS"), actions, TemplateValueKind::Built},
            url,
        };
        markup += FillTemplate(QLatin1StringView(kMediaFileTemplate), values);
    }
    return markup;
}

} // namespace

bool IsPlayableMedia(const EnclosureFields& file) {
    // A thumbnail is never played, whatever its type.
    if (file.thumbnail)
        return false;
    const QString type = DecodeUtf8(file.type).toLower();
    if (type.startsWith(u"audio/") || type.startsWith(u"video/"))
        return true;
    // A declared type other than empty or octet-stream decides alone: "image/png" is not playable
    // even with a ".mp3" address.
    if (!type.isEmpty() && type != u"application/octet-stream")
        return false;
    static constexpr QLatin1StringView kExtensions[] = {
        QLatin1StringView(".mp3"), QLatin1StringView(".m4a"),  QLatin1StringView(".ogg"),
        QLatin1StringView(".oga"), QLatin1StringView(".opus"), QLatin1StringView(".flac"),
        QLatin1StringView(".wav"), QLatin1StringView(".aac"),  QLatin1StringView(".mp4"),
        QLatin1StringView(".m4v"), QLatin1StringView(".webm"), QLatin1StringView(".mkv"),
        QLatin1StringView(".ogv"), QLatin1StringView(".mov")};
    const QString path = QUrl(DecodeUtf8(file.url)).path().toLower();
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&path](QLatin1StringView extension) { return path.endsWith(extension); });
}

QString BuildItemPage(const ItemPageSource& item, std::optional<int> itemId, const QDateTime& now,
                      const QLocale& locale, PageMedia* media) {
    // Emptiness is judged on the text as shown, so undecodable bytes also give the fallback
    // rather than a link to nowhere.
    const QString comments = Cleaned(item.comments);
    // The source address alone decides: an address without a text gets an empty link text.
    const QString sourceUrl = Cleaned(item.sourceUrl);
    // The description alone goes in as markup, sanitized against the feed's address. All other
    // values are texts or addresses.
    std::vector<TemplateValue> values{
        FeedText("ITEM_TITLE", Cleaned(item.title)),
        Plain("DATETIME", ItemDisplayDate(QString::fromStdString(item.timestamp), now, locale)),
        FeedText("AUTHOR", Cleaned(item.author)),
        {QLatin1StringView("DESCRIPTION"), Decoded(item.description), TemplateValueKind::FeedMarkup,
         Decoded(item.baseAddress)},
        FeedText("LINK", Cleaned(item.link)),
        FeedTextOr("COMMENTS", comments, kAboutBlank),
        FeedTextOr("COMMENTS_TEXT", comments, kNotAvailable),
        FeedTextOr("SOURCE_URL", sourceUrl, kAboutBlank),
        sourceUrl.isEmpty() ? Plain("SOURCE_TEXT", kNotAvailable)
                            : FeedText("SOURCE_TEXT", Cleaned(item.sourceText)),
    };
    // Without an id no `ITEM_ID` value exists, so that placeholder is left in the page.
    if (itemId)
        values.push_back(Plain("ITEM_ID", Decimal(*itemId)));
    // When the caller keeps no media list, this local one still receives the files, so link
    // numbering starts at 0 either way.
    PageMedia ownList;
    values.push_back({QLatin1StringView("MEDIA"),
                      MediaMarkup(item.enclosures, Cleaned(item.title), locale,
                                  media != nullptr ? *media : ownList),
                      TemplateValueKind::Built});
    return FillTemplate(QLatin1StringView(kItemPageTemplate), values);
}

std::optional<QString> RenderItemPage(TSQLiteDatabase& db, int itemId, const QDateTime& now,
                                      const QLocale& locale, PageMedia* media) {
    // category and page_contents are read with the rest and not shown.
    const TSQLiteTable row =
        db.Query("SELECT item_id, timestamp, title, link, description, author, category, "
                 "comments, source_text, source_url, page_contents FROM items WHERE item_id=?",
                 {itemId});
    // No row for the id means no page.
    if (row.AtEnd())
        return std::nullopt;
    ItemPageSource item;
    // The indexes follow the SELECT column order. Columns 6 and 10 are skipped.
    item.timestamp = row.TextField(1);
    item.title = row.TextField(2);
    item.link = row.TextField(3);
    item.description = row.TextField(4);
    item.author = row.TextField(5);
    item.comments = row.TextField(7);
    item.sourceText = row.TextField(8);
    item.sourceUrl = row.TextField(9);
    // The feed's address is looked up through the item's feed id. If no feed is found, the base
    // address stays empty and relative addresses are left as written.
    const TSQLiteTable feed = db.Query(
        "SELECT xml_url FROM feeds WHERE feed_id=(SELECT feed_id FROM items WHERE item_id=?)",
        {itemId});
    if (!feed.AtEnd())
        item.baseAddress = feed.TextField(0);
    item.enclosures = ItemEnclosures(db, itemId);
    // The id passed is the one read from the row, so the add-to-links link names the stored item.
    return BuildItemPage(item, row.IntegerField(0), now, locale, media);
}

std::optional<QString> RenderFeedNewspaper(TSQLiteDatabase& db, int feedId, const QDateTime& now,
                                           const QLocale& locale, const NewspaperProgress& progress,
                                           std::vector<int>* itemIds, PageMedia* media) {
    // feed_newspaper_style is read with the rest and plays no part.
    const TSQLiteTable feed = db.Query("SELECT title, description, link, copyright, "
                                       "feed_newspaper_style, feed_newspaper_filter FROM feeds "
                                       "WHERE feed_id=?",
                                       {feedId});
    // An unknown feed gives nothing, and `itemIds` and `media` are left untouched.
    if (feed.AtEnd())
        return std::nullopt;

    // The clause holds SQL text with `?` only; its values travel as parameters after the id.
    const SqlClause clause = ItemFilterClause(feed.IntegerField(5), now);
    std::vector<SqlValue> params;
    params.reserve(clause.params.size() + 1);
    // The feed id comes first because its `?` precedes the clause's placeholders in the final SQL.
    params.emplace_back(feedId);
    params.insert(params.end(), clause.params.begin(), clause.params.end());
    std::string sql = "SELECT item_id, timestamp, title, link, description, author FROM items "
                      "WHERE feed_id=? ";
    sql += clause.text;
    sql += " ORDER BY timestamp DESC LIMIT 256";
    static_assert(kNewspaperItemLimit == 256, "the limit is written into the query");
    TSQLiteTable items = db.Query(sql, params);

    // For example, with 40 rows, threshold 32 and step 16, `progress` is called with (0,40),
    // (16,40), (32,40) and (40,40).
    const int total = items.RowCount();
    const bool reportProgress = progress && total > kNewspaperProgressThreshold;
    if (reportProgress)
        progress(0, total);

    // Relative addresses in the items' markup lead where the feed meant.
    const TSQLiteTable address = db.Query("SELECT xml_url FROM feeds WHERE feed_id=?", {feedId});
    const QString baseAddress = address.AtEnd() ? QString() : Decoded(address.TextField(0));
    QString itemText;
    int done = 0;
    PageMedia pageMedia;
    // Rows arrive newest first, so the items that fit are the newest ones.
    for (; !items.AtEnd(); items.Next()) {
        // Media links count over the page; an item left out below takes its files along.
        const std::size_t mediaBefore = pageMedia.size();
        const QString mediaMarkup = MediaMarkup(ItemEnclosures(db, items.IntegerField(0)),
                                                Cleaned(items.TextField(2)), locale, pageMedia);
        const TemplateValue values[] = {
            Plain("TIMESTAMP",
                  ItemDisplayDate(QString::fromStdString(items.TextField(1)), now, locale)),
            FeedText("ITEM_TITLE", Cleaned(items.TextField(2))),
            FeedText("ITEM_LINK", Cleaned(items.TextField(3))),
            {QLatin1StringView("ITEM_DESCRIPTION"), Decoded(items.TextField(4)),
             TemplateValueKind::FeedMarkup, baseAddress},
            FeedText("ITEM_AUTHOR", Cleaned(items.TextField(5))),
            Plain("ITEM_ID", Decimal(items.IntegerField(0))),
            {QLatin1StringView("ITEM_MEDIA"), mediaMarkup, TemplateValueKind::Built},
        };
        // Each item's markup is sanitized on its own: nothing in one item reaches another.
        const QString fragment = FillTemplate(QLatin1StringView(kNewspaperItemTemplate), values);
        // Items that no longer fit the page are left out rather than cut in the middle.
        if (itemText.size() + fragment.size() <= kMaxPageCharacters) {
            itemText += fragment;
            if (itemIds != nullptr)
                itemIds->push_back(items.IntegerField(0));
        } else {
            // Dropping the skipped item's files keeps `pageMedia` indexes matching the links in
            // the markup actually kept.
            pageMedia.resize(mediaBefore);
        }
        // Left-out items count as done too, so the last call still reports `done == total`.
        ++done;
        if (reportProgress && (done % kNewspaperProgressStep == 0 || done == total))
            progress(done, total);
    }
    const TemplateValue values[] = {
        FeedText("TITLE", Cleaned(feed.TextField(0))),
        FeedText("DESCRIPTION", Cleaned(feed.TextField(1))),
        FeedText("COPYRIGHT", Cleaned(feed.TextField(3))),
        FeedText("LINK", Cleaned(feed.TextField(2))),
        {QLatin1StringView("ITEMS"), itemText, TemplateValueKind::Built},
    };
    // The caller's list is replaced only once the whole page is built.
    if (media != nullptr)
        *media = std::move(pageMedia);
    return FillTemplate(QLatin1StringView(kNewspaperTemplate), values);
}

NavigationDecision DecideNavigation(const QUrl& url, std::span<const int> pageItemIds,
                                    std::size_t mediaCount) {
    // Blank links are the fallbacks for missing comments or source addresses; following them does
    // nothing.
    if (url.scheme() == QLatin1StringView("about") && url.path() == QLatin1StringView("blank"))
        return {NavigationAction::Ignore, 0};
    // Prefixes are compared on the fully encoded form of the address.
    const QString address = url.toString(QUrl::FullyEncoded);
    const QLatin1StringView mediaPrefix(kMediaLinkPrefix);
    if (address.startsWith(mediaPrefix)) {
        const QStringView query = QStringView(address).sliced(mediaPrefix.size());
        for (const auto& [key, action] :
             {std::pair{QLatin1StringView("play="), NavigationAction::PlayMedia},
              std::pair{QLatin1StringView("save="), NavigationAction::SaveMedia}}) {
            if (!query.startsWith(key))
                continue;
            // Only the text after "play=" or "save=" is parsed, with the same strict digits-only
            // rule as item ids.
            const std::optional<int> index = ParseItemId(query.sliced(key.size()));
            // The parsed index is never negative, so the cast cannot wrap. For example, "play=2"
            // with `mediaCount` 2 fails `2 < 2` and is ignored.
            if (index && static_cast<std::size_t>(*index) < mediaCount)
                return {action, 0, *index};
        }
        return {NavigationAction::Ignore, 0};
    }
    const QLatin1StringView prefix(kInternalLinkPrefix);
    if (address.startsWith(prefix)) {
        const std::optional<int> id = ParseItemId(QStringView(address).sliced(prefix.size()));
        // An id that parses but is not among the page's items is ignored just like a malformed
        // one.
        if (id && std::find(pageItemIds.begin(), pageItemIds.end(), *id) != pageItemIds.end())
            return {NavigationAction::AddToLinks, *id};
        return {NavigationAction::Ignore, 0};
    }
    // Every other address is left for the caller to vet before it leaves the program.
    return {NavigationAction::OpenExternally, 0};
}

bool IsExternallyOpenable(const QUrl& url) {
    // Invalid addresses are never opened.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    // A web address without a host is refused.
    if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https") ||
        scheme == QLatin1StringView("ftp"))
        return !url.host().isEmpty();
    if (scheme == QLatin1StringView("mailto"))
        return !url.path().isEmpty();
    return false;
}

QUrl AddressForDesktop(const QUrl& url) {
    // Only a mailto address with a query is rewritten; everything else is returned as given.
    if (url.scheme() != QLatin1StringView("mailto") || !url.hasQuery())
        return url;
    static constexpr QLatin1StringView kMessageFields[] = {
        QLatin1StringView("to"), QLatin1StringView("cc"), QLatin1StringView("bcc"),
        QLatin1StringView("subject"), QLatin1StringView("body")};
    QUrlQuery kept;
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        // Field names are matched after percent-decoding and regardless of case, so "SUBJECT" is
        // kept. Kept items are re-added with their original encoded name and value.
        const QString field = QUrl::fromPercentEncoding(item.first.toUtf8());
        const bool message = std::any_of(
            std::begin(kMessageFields), std::end(kMessageFields),
            [&](QLatin1StringView name) { return field.compare(name, Qt::CaseInsensitive) == 0; });
        if (message)
            kept.addQueryItem(item.first, item.second);
    }
    QUrl result = url;
    // If no field survives, the query is cleared rather than left as an empty "?".
    if (kept.isEmpty())
        result.setQuery(QString());
    else
        result.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return result;
}

std::optional<int> AddItemToLinks(TSQLiteDatabase& db, int itemId) {
    const TSQLiteTable item = db.Query("SELECT title, link FROM items WHERE item_id=?", {itemId});
    // No row means nothing is inserted.
    if (item.AtEnd())
        return std::nullopt;
    // Stored as read, without the display cleanup; the links list cleans when it shows them.
    db.Execute("INSERT INTO linkstoopen (link_title, link_url, link_selected) VALUES (?,?,1)",
               {DecodeUtf8(item.TextField(0)), DecodeUtf8(item.TextField(1))});
    // The new row's id is narrowed to `int` for the caller.
    return static_cast<int>(db.LastInsertId());
}
