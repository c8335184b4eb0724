/*
 * Reads a JSON Feed document into the same channel and item fields used for the other feed
 * formats. Open parses the whole text once with Qt's JSON parser, checks the version string, and
 * splits the items array off from the feed object, so Channel and Item each read only their own
 * part. A caller then reads items one index at a time through ItemCount and Item. Relative
 * addresses are resolved against the feed's own address, and plain-text fields are escaped into
 * HTML so that every description is markup.
 */
#include "retrieval/json_feed.h"

#include "core/date_helpers.h"
#include "core/web_address.h"
#include "retrieval/enclosure_fields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

// Strings come back trimmed. A whole number below 1e15 becomes decimal text: 42.0 gives "42". 4.5,
// NaN, booleans, objects and missing values give an empty string. The bound keeps the value exact
// as a double and within long long.
std::string Text(const QJsonValue& value) {
    if (value.isString())
        return value.toString().trimmed().toStdString();
    // JSON Feed 1.0 allowed a number where 1.1 asks for a string (an item's id).
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
    }
    return {};
}

/// A non-negative whole number (bytes, seconds), -1 when absent or not one.
std::int64_t Count(const QJsonValue& value) {
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // Zero also yields -1. A fraction is truncated, so 3.7 gives 3. The upper bound keeps the cast
    // inside the int64 range.
    if (!std::isfinite(number) || number <= 0 || number >= 9.0e15)
        return -1;
    return static_cast<std::int64_t>(number);
}

/// Text as it may stand in a page: the markup characters escaped, lines kept.
std::string TextAsHtml(const std::string& text) {
    std::string html;
    html.reserve(text.size());
    // Only these four characters change, and '\r' is kept, so "a < b\nc" becomes "a &lt; b<br>c".
    for (const char c : text) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '\n':
            html += "<br>";
            break;
        default:
            html += c;
        }
    }
    return html;
}

/// The first author's name of "authors" (1.1), else of "author" (1.0).
std::string AuthorOf(const QJsonObject& object) {
    // An author without a name is skipped. When no entry of "authors" has one, the 1.0 "author"
    // object is tried, and its absence yields an empty string.
    for (const QJsonValue author : object.value(QLatin1StringView("authors")).toArray()) {
        std::string name = Text(author.toObject().value(QLatin1StringView("name")));
        if (!name.empty())
            return name;
    }
    return Text(
        object.value(QLatin1StringView("author")).toObject().value(QLatin1StringView("name")));
}

bool IsJsonFeedVersion(const std::string& version) {
    // Both schemes pass, and so does any version after the prefix; an unknown version is read with
    // the same fields.
    return version.starts_with("https://jsonfeed.org/version/") ||
           version.starts_with("http://jsonfeed.org/version/");
}

} // namespace

bool IsJsonDocument(std::string_view utf8Document) {
    // Only spaces, tabs and line ends are skipped, and an empty or all-blank document counts as
    // not JSON.
    const std::size_t first = utf8Document.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && utf8Document[first] == '{';
}

std::optional<JsonFeedReader> JsonFeedReader::Open(std::string_view utf8Document,
                                                   const std::string& feedAddress) {
    QJsonParseError error;
    // fromRawData wraps the view's bytes without copying them, so utf8Document must stay valid
    // while fromJson runs.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(utf8Document.data(), static_cast<qsizetype>(utf8Document.size())),
        &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject feed = document.object();
    if (!IsJsonFeedVersion(Text(feed.value(QLatin1StringView("version")))))
        return std::nullopt;
    QJsonArray items = feed.value(QLatin1StringView("items")).toArray();
    // The items array now lives only in m_items, so the stored feed object is the channel's fields
    // alone.
    feed.remove(QLatin1StringView("items"));
    return JsonFeedReader(std::move(feed), std::move(items), feedAddress);
}

std::string JsonFeedReader::Address(const QJsonValue& value) const {
    const std::string address = Text(value);
    // An empty address stays empty instead of resolving to the feed's own address.
    return address.empty() ? address : ResolveAddress(m_address, address);
}

ChannelFields JsonFeedReader::Channel() const {
    ChannelFields c;
    c.title = Text(m_feed.value(QLatin1StringView("title")));
    c.link = Address(m_feed.value(QLatin1StringView("home_page_url")));
    c.description = TextAsHtml(Text(m_feed.value(QLatin1StringView("description"))));
    c.language = Text(m_feed.value(QLatin1StringView("language")));
    c.managingEditor = AuthorOf(m_feed);
    // The favicon is made for a list's small icon; "icon" is the large picture.
    c.iconUrl = Address(m_feed.value(QLatin1StringView("favicon")));
    // "icon" is used only when there is no "favicon".
    if (c.iconUrl.empty())
        c.iconUrl = Address(m_feed.value(QLatin1StringView("icon")));
    return c;
}

std::optional<ItemFields> JsonFeedReader::Item(std::size_t index) const {
    // Requires index < ItemCount().
    const QJsonValue entry = m_items.at(static_cast<qsizetype>(index));
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject item = entry.toObject();
    ItemFields i;
    const auto field = [&item](const char* name) {
        return item.value(QLatin1StringView(name));
    };
    i.guid = Text(field("id"));
    i.title = Text(field("title"));
    i.link = Address(field("url"));
    // "url" wins, and "external_url" is used only when "url" is empty or missing.
    if (i.link.empty())
        i.link = Address(field("external_url"));
    // content_html is already markup; the text fallbacks are escaped.
    i.description = Text(field("content_html"));
    if (i.description.empty())
        i.description = TextAsHtml(Text(field("content_text")));
    if (i.description.empty())
        i.description = TextAsHtml(Text(field("summary")));
    i.author = AuthorOf(item);
    // An item without its own author takes the feed's.
    if (i.author.empty())
        i.author = AuthorOf(m_feed);
    const QJsonArray tags = field("tags").toArray();
    if (!tags.isEmpty())
        i.category = Text(tags.first());
    // date_published is tried first; an empty or unparseable date falls through to date_modified.
    for (const char* date : {"date_published", "date_modified"}) {
        i.timestamp = ParseFeedDate(QString::fromStdString(Text(field(date)))).toStdString();
        if (!i.timestamp.empty())
            break;
    }
    for (const QJsonValue attachment : field("attachments").toArray()) {
        const QJsonObject a = attachment.toObject();
        AddEnclosure(i.enclosures,
                     {.url = Address(a.value(QLatin1StringView("url"))),
                      .type = Text(a.value(QLatin1StringView("mime_type"))),
                      .length = Count(a.value(QLatin1StringView("size_in_bytes"))),
                      .durationSeconds = Count(a.value(QLatin1StringView("duration_in_seconds")))});
    }
    // The item's image is offered as a thumbnail, after all attachments.
    AddEnclosure(i.enclosures, {.url = Address(field("image")), .thumbnail = true});
    return i;
}
