/*
 * Writes one feed as an RSS 2.0 file. ExportFeedToRss reads the channel row, builds one WHERE
 * clause and its parameters for the chosen kind, counts the items for progress, then appends the
 * header and each item to the ExchangeFileWriter buffer through AppendItem. WriteIfFull is asked
 * after every item. The file is committed only after the closing tags; a write failure, or a
 * cancel answered by progress, throws Stopped out of the row callbacks and cancels the file
 * instead.
 */
#include "exchange/rss_export.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "exchange/xml_writer.h"
#include "store/enclosure_rows.h"
#include "store/sqlite_database.h"

#include <algorithm>

namespace {

// Progress is reported after every 512th item or id: for 1,300 items at 512 and 1024, then once
// more with the total after the commit.
constexpr int kProgressEvery = 512;

// Thrown from the row callbacks to leave the item loop; caught only in ExportFeedToRss.
struct Stopped {};

// AppendItem reads these columns by index 0 to 8, so their order must match it. The text ends in
// WHERE so that each caller appends its own condition.
constexpr const char* kItemColumns =
    "SELECT timestamp, title, link, description, author, comments, source_text, source_url, "
    "item_id FROM items WHERE ";

// A timestamp that cannot be converted gives an empty string, so the item gets an empty pubDate
// instead of ending the export.
std::string Rfc822(std::string_view timestamp) {
    try {
        return TimestampToRfc822(
                   QString::fromUtf8(timestamp.data(), static_cast<qsizetype>(timestamp.size())))
            .toStdString();
    } catch (const EConvertError&) {
        return {};
    }
}

/// `withMedia`: whether the file holds media files at all, so a file without any is not asked
/// once per item.
void AppendItem(std::string& out, const TSQLiteRow& row, TSQLiteDatabase& db, bool withMedia) {
    out += "<item>\n";
    // Each element is written even when its text is empty.
    AppendXmlElement(out, "pubDate", Rfc822(row.TextView(0)));
    AppendXmlElement(out, "title", row.TextView(1));
    AppendXmlElement(out, "link", row.TextView(2));
    AppendXmlElement(out, "description", row.TextView(3));
    AppendXmlElement(out, "author", row.TextView(4));
    AppendXmlElement(out, "comments", row.TextView(5));
    out += "<source";
    AppendXmlAttribute(out, "url", row.TextView(7));
    out += '>';
    AppendXmlText(out, row.TextView(6));
    out += "</source>\n";
    if (withMedia) {
        // Pictures for the item are not RSS enclosures: only files to play or save go back.
        for (const EnclosureFields& file : ItemEnclosures(db, row.IntegerField(8))) {
            if (file.thumbnail)
                continue;
            out += "<enclosure";
            AppendXmlAttribute(out, "url", file.url);
            // A negative stored length is written as 0.
            AppendXmlAttribute(out, "length",
                               std::to_string(std::max<std::int64_t>(file.length, 0)));
            AppendXmlAttribute(out, "type", file.type);
            out += "/>\n";
        }
    }
    out += "</item>\n";
}

// The start of the day as text in the form yyyy-MM-dd 00:00:00, compared with the stored
// timestamp.
std::string DayStart(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 00:00:00";
}

} // namespace

ExportResult ExportFeedToRss(TSQLiteDatabase& db, int feedId, const RssExportChoice& choice,
                             const QString& path, const ExchangeProgress& progress) {
    ExportResult result;
    const TSQLiteTable channel =
        db.Query("SELECT title, description, link, copyright, webMaster, managingEditor, "
                 "language FROM feeds WHERE feed_id=?",
                 {feedId});
    // An unknown feed id returns before the file is opened, so a file already at path is left
    // untouched.
    if (channel.RowCount() == 0) {
        result.error = translate("LNG_Exchange_NoSuchFeed").arg(feedId);
        return result;
    }

    // The range takes its first day from midnight on: items of feeds that give only a date
    // are stamped at midnight and belong to that day.
    std::string where = "feed_id=?";
    std::vector<SqlValue> params{feedId};
    // Days D to E give timestamp >= "D 00:00:00" and timestamp < "E+1 00:00:00", so all of day E
    // is included; a From later than To makes the range empty.
    if (choice.kind == RssExportChoice::Kind::DateRange) {
        where += " AND timestamp>=? AND timestamp<?";
        params.emplace_back(DayStart(choice.from));
        params.emplace_back(DayStart(choice.to.addDays(1)));
    }
    // For selected items the total is the number of ids, including ids that no longer match a row,
    // because progress there counts ids and not rows.
    const int total =
        choice.kind == RssExportChoice::Kind::SelectedItems
            ? static_cast<int>(choice.itemIds.size())
            : db.Query("SELECT COUNT(*) FROM items WHERE " + where, params).IntegerField(0);

    ExchangeFileWriter file(path);
    if (!file.Open()) {
        result.error = file.Error();
        return result;
    }
    std::string& out = file.Buffer();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n";
    AppendXmlElement(out, "title", channel.TextField(0));
    AppendXmlElement(out, "description", channel.TextField(1));
    AppendXmlElement(out, "link", channel.TextField(2));
    AppendXmlElement(out, "copyright", channel.TextField(3));
    AppendXmlElement(out, "webMaster", channel.TextField(4));
    AppendXmlElement(out, "managingEditor", channel.TextField(5));
    AppendXmlElement(out, "language", channel.TextField(6));
    AppendXmlElement(out, "generator", "Nimbrel");

    bool writeFailed = false;
    int seen = 0;
    // Asked once per export instead of once per item.
    const bool withMedia = db.HasTable("enclosures");
    const auto onRow = [&](const TSQLiteRow& row) {
        AppendItem(out, row, db, withMedia);
        ++result.written;
        // False means the buffer could not be written out; writeFailed tells this apart from a
        // cancel in the catch below.
        if (!file.WriteIfFull()) {
            writeFailed = true;
            throw Stopped{};
        }
    };
    const auto afterRow = [&] {
        ++seen;
        // A false answer from progress cancels the export.
        if (seen % kProgressEvery == 0 && progress && !progress(seen, total))
            throw Stopped{};
    };
    try {
        if (choice.kind == RssExportChoice::Kind::SelectedItems) {
            const std::string sql = std::string(kItemColumns) + "item_id=? AND feed_id=?";
            // One query per id, restricted to this feed, so ids of other feeds or of deleted items
            // yield no row. afterRow still runs for each id.
            for (const int itemId : choice.itemIds) {
                db.ForEachRow(sql, {itemId, feedId}, onRow);
                afterRow();
            }
        } else {
            // Ordered by timestamp, then by item_id for equal timestamps, so items come oldest
            // first in a fixed order.
            db.ForEachRow(std::string(kItemColumns) + where + " ORDER BY timestamp, item_id",
                          params, [&](const TSQLiteRow& row) {
                              onRow(row);
                              afterRow();
                          });
        }
    } catch (const Stopped&) {
        // Discards what was written, so a file already at path keeps its content.
        file.Cancel();
        if (writeFailed)
            result.error = file.Error();
        else
            result.cancelled = true;
        return result;
    }
    out += "</channel>\n</rss>\n";
    // Only here does the new file take the place of any file at path.
    if (!file.Commit()) {
        result.error = file.Error();
        return result;
    }
    // The last report; its answer is ignored because nothing is left to cancel.
    if (progress)
        progress(total, total);
    return result;
}
