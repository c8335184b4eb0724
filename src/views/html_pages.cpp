#include "views/html_pages.h"

#include "core/text_helpers.h"
#include "views/html_sanitizer.h"
#include "views/item_list_query.h"

#include <QLatin1StringView>

#include <algorithm>
#include <limits>

namespace {

constexpr QLatin1StringView kAboutBlank("about:blank");
constexpr QLatin1StringView kNotAvailable("Not available");

/// Replaces every occurrence of `placeholder` in `text` by `value`, keeping the page within
/// kMaxPageCharacters: when filling all occurrences would pass it, the first ones that fit
/// are filled and the rest are left empty.
void Substitute(QString& text, QLatin1StringView placeholder, const QString& value) {
    const qsizetype count = text.count(placeholder);
    if (count == 0)
        return;
    const qsizetype withoutPlaceholders = text.size() - count * placeholder.size();
    if (withoutPlaceholders + count * value.size() <= kMaxPageCharacters) {
        text.replace(placeholder, value);
        return;
    }
    const qsizetype room = std::max<qsizetype>(kMaxPageCharacters - withoutPlaceholders, 0);
    qsizetype fill = value.isEmpty() ? count : std::min(count, room / value.size());
    QString bounded;
    bounded.reserve(withoutPlaceholders + fill * value.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(placeholder); at >= 0; at = text.indexOf(placeholder, from)) {
        bounded += QStringView(text).sliced(from, at - from);
        if (fill > 0) {
            bounded += value;
            --fill;
        }
        from = at + placeholder.size();
    }
    bounded += QStringView(text).sliced(from);
    text = std::move(bounded);
}

/// The finished page with its body passed through `SanitizeHtml`. The templates' heads hold
/// no placeholder, so the first "<body>" and the closing tags at the end are the template's
/// own, whatever the values brought in; everything between them is judged as one piece, the
/// way the browser will read it, so no combination of values can escape the sanitizer.
QString SanitizedPage(const QString& page, const std::string& baseAddress) {
    const QLatin1StringView open("<body>");
    const QLatin1StringView close("</body></html>");
    const qsizetype bodyStart = page.indexOf(open) + open.size();
    const qsizetype bodyEnd = page.size() - close.size();
    Q_ASSERT(bodyStart >= open.size() && page.endsWith(close) && bodyStart <= bodyEnd);
    QString body = SanitizeHtml(QStringView(page).sliced(bodyStart, bodyEnd - bodyStart),
                                DecodeUtf8(baseAddress));
    // Written out again, markup can grow a little (quoted attributes, escaped text); the cap
    // still holds, cut before a tag so that no tag is left half written.
    const qsizetype room = kMaxPageCharacters - bodyStart - close.size();
    if (body.size() > room)
        body.truncate(std::max<qsizetype>(body.lastIndexOf(u'<', room), 0));
    return page.first(bodyStart) + body + close;
}

QString Raw(const std::string& bytes) {
    return DecodeUtf8(bytes);
}

QString Cleaned(const std::string& bytes) {
    return CleanForDisplay(DecodeUtf8(bytes));
}

QString Decimal(int id) {
    return QString::number(id);
}

/// Only plain decimal digits that fit an int name an item; anything else names none.
std::optional<int> ParseItemId(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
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

} // namespace

QString BuildItemPage(const ItemPageSource& item, std::optional<int> itemId, const QDateTime& now,
                      const QLocale& locale) {
    QString page = QString::fromLatin1(kItemPageTemplate);
    Substitute(page, QLatin1StringView("%%%ITEM_TITLE%%%"), Cleaned(item.title));
    Substitute(page, QLatin1StringView("%%%DATETIME%%%"),
               ItemDisplayDate(QString::fromStdString(item.timestamp), now, locale));
    Substitute(page, QLatin1StringView("%%%AUTHOR%%%"), Cleaned(item.author));
    Substitute(page, QLatin1StringView("%%%DESCRIPTION%%%"), Raw(item.description));
    Substitute(page, QLatin1StringView("%%%LINK%%%"), Cleaned(item.link));

    // Emptiness is judged on the text as shown, so undecodable bytes also give the fallback
    // rather than a link to nowhere.
    const QString comments = Cleaned(item.comments);
    Substitute(page, QLatin1StringView("%%%COMMENTS%%%"),
               comments.isEmpty() ? QString(kAboutBlank) : comments);
    Substitute(page, QLatin1StringView("%%%COMMENTS_TEXT%%%"),
               comments.isEmpty() ? QString(kNotAvailable) : comments);

    // The source address alone decides: an address without a text gets an empty link text.
    const QString sourceUrl = Cleaned(item.sourceUrl);
    Substitute(page, QLatin1StringView("%%%SOURCE_URL%%%"),
               sourceUrl.isEmpty() ? QString(kAboutBlank) : sourceUrl);
    Substitute(page, QLatin1StringView("%%%SOURCE_TEXT%%%"),
               sourceUrl.isEmpty() ? QString(kNotAvailable) : Cleaned(item.sourceText));

    if (itemId)
        Substitute(page, QLatin1StringView("%%%ITEM_ID%%%"), Decimal(*itemId));
    return SanitizedPage(page, item.baseAddress);
}

std::optional<QString> RenderItemPage(TSQLiteDatabase& db, int itemId, const QDateTime& now,
                                      const QLocale& locale) {
    // category and page_contents are read with the rest and not shown.
    const TSQLiteTable row =
        db.Query("SELECT item_id, timestamp, title, link, description, author, category, "
                 "comments, source_text, source_url, page_contents FROM items WHERE item_id=?",
                 {itemId});
    if (row.AtEnd())
        return std::nullopt;
    ItemPageSource item;
    item.timestamp = row.TextField(1);
    item.title = row.TextField(2);
    item.link = row.TextField(3);
    item.description = row.TextField(4);
    item.author = row.TextField(5);
    item.comments = row.TextField(7);
    item.sourceText = row.TextField(8);
    item.sourceUrl = row.TextField(9);
    const TSQLiteTable feed = db.Query(
        "SELECT xml_url FROM feeds WHERE feed_id=(SELECT feed_id FROM items WHERE item_id=?)",
        {itemId});
    if (!feed.AtEnd())
        item.baseAddress = feed.TextField(0);
    return BuildItemPage(item, row.IntegerField(0), now, locale);
}

std::optional<QString> RenderFeedNewspaper(TSQLiteDatabase& db, int feedId, const QDateTime& now,
                                           const QLocale& locale, const NewspaperProgress& progress,
                                           std::vector<int>* itemIds) {
    // feed_newspaper_style is read with the rest and plays no part.
    const TSQLiteTable feed = db.Query("SELECT title, description, link, copyright, "
                                       "feed_newspaper_style, feed_newspaper_filter FROM feeds "
                                       "WHERE feed_id=?",
                                       {feedId});
    if (feed.AtEnd())
        return std::nullopt;

    QString page = QString::fromLatin1(kNewspaperTemplate);
    Substitute(page, QLatin1StringView("%%%TITLE%%%"), Cleaned(feed.TextField(0)));
    Substitute(page, QLatin1StringView("%%%DESCRIPTION%%%"), Cleaned(feed.TextField(1)));
    Substitute(page, QLatin1StringView("%%%COPYRIGHT%%%"), Cleaned(feed.TextField(3)));
    Substitute(page, QLatin1StringView("%%%LINK%%%"), Cleaned(feed.TextField(2)));

    // The clause holds SQL text with `?` only; its values travel as parameters after the id.
    const SqlClause clause = ItemFilterClause(feed.IntegerField(5), now);
    std::vector<SqlValue> params;
    params.reserve(clause.params.size() + 1);
    params.emplace_back(feedId);
    params.insert(params.end(), clause.params.begin(), clause.params.end());
    std::string sql = "SELECT item_id, timestamp, title, link, description, author FROM items "
                      "WHERE feed_id=? ";
    sql += clause.text;
    sql += " ORDER BY timestamp DESC LIMIT 256";
    static_assert(kNewspaperItemLimit == 256, "the limit is written into the query");
    TSQLiteTable items = db.Query(sql, params);

    const int total = items.RowCount();
    const bool reportProgress = progress && total > kNewspaperProgressThreshold;
    if (reportProgress)
        progress(0, total);

    QString itemText;
    int done = 0;
    for (; !items.AtEnd(); items.Next()) {
        QString fragment = QString::fromLatin1(kNewspaperItemTemplate);
        Substitute(fragment, QLatin1StringView("%%%TIMESTAMP%%%"),
                   ItemDisplayDate(QString::fromStdString(items.TextField(1)), now, locale));
        Substitute(fragment, QLatin1StringView("%%%ITEM_TITLE%%%"), Cleaned(items.TextField(2)));
        Substitute(fragment, QLatin1StringView("%%%ITEM_LINK%%%"), Cleaned(items.TextField(3)));
        Substitute(fragment, QLatin1StringView("%%%ITEM_DESCRIPTION%%%"), Raw(items.TextField(4)));
        Substitute(fragment, QLatin1StringView("%%%ITEM_AUTHOR%%%"), Cleaned(items.TextField(5)));
        Substitute(fragment, QLatin1StringView("%%%ITEM_ID%%%"), Decimal(items.IntegerField(0)));
        // Items that no longer fit the page are left out rather than cut in the middle.
        if (itemText.size() + fragment.size() <= kMaxPageCharacters) {
            itemText += fragment;
            if (itemIds != nullptr)
                itemIds->push_back(items.IntegerField(0));
        }
        ++done;
        if (reportProgress && (done % kNewspaperProgressStep == 0 || done == total))
            progress(done, total);
    }
    Substitute(page, QLatin1StringView("%%%ITEMS%%%"), itemText);
    const TSQLiteTable address = db.Query("SELECT xml_url FROM feeds WHERE feed_id=?", {feedId});
    return SanitizedPage(page, address.AtEnd() ? std::string() : address.TextField(0));
}

NavigationDecision DecideNavigation(const QUrl& url, std::span<const int> pageItemIds) {
    if (url.scheme() == QLatin1StringView("about") && url.path() == QLatin1StringView("blank"))
        return {NavigationAction::Ignore, 0};
    const QString address = url.toString(QUrl::FullyEncoded);
    const QLatin1StringView prefix(kInternalLinkPrefix);
    if (address.startsWith(prefix)) {
        const std::optional<int> id = ParseItemId(QStringView(address).sliced(prefix.size()));
        if (id && std::find(pageItemIds.begin(), pageItemIds.end(), *id) != pageItemIds.end())
            return {NavigationAction::AddToLinks, *id};
        return {NavigationAction::Ignore, 0};
    }
    return {NavigationAction::OpenExternally, 0};
}

bool IsExternallyOpenable(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https") ||
        scheme == QLatin1StringView("ftp"))
        return !url.host().isEmpty();
    if (scheme == QLatin1StringView("mailto"))
        return !url.path().isEmpty();
    return false;
}

std::optional<int> AddItemToLinks(TSQLiteDatabase& db, int itemId) {
    const TSQLiteTable item = db.Query("SELECT title, link FROM items WHERE item_id=?", {itemId});
    if (item.AtEnd())
        return std::nullopt;
    // Stored as read, without the display cleanup; the links list cleans when it shows them.
    db.Execute("INSERT INTO linkstoopen (link_title, link_url, link_selected) VALUES (?,?,1)",
               {DecodeUtf8(item.TextField(0)), DecodeUtf8(item.TextField(1))});
    return static_cast<int>(db.LastInsertId());
}
