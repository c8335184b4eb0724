/*
 * Streams the feeds table into an OPML document held in the file writer's buffer: a fixed head,
 * then one outline per row of a single ordered query, with folder outlines opened and closed as
 * the group title changes. The writer is asked to flush whenever its buffer fills and is committed
 * only at the end. A write failure, or a cancel from the progress callback, throws Cancelled out
 * of the row callback, and the file is then cancelled instead of committed.
 */
#include "exchange/opml_export.h"

#include "exchange/xml_writer.h"
#include "store/sqlite_database.h"

namespace {

// Progress is reported after every 256th feed, so for 600 feeds at 256 and 512, then once more at
// the end.
constexpr int kProgressEvery = 256;

// Thrown to leave ForEachRow early; it carries nothing, because writeFailed tells a write error
// from a user cancel.
struct Cancelled {};

void AppendHead(std::string& out) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\">\n<head>\n";
    AppendXmlElement(out, "title", "My feeds list");
    AppendXmlElement(out, "dateCreated", "NONE");
    AppendXmlElement(out, "dateModified", "NONE");
    AppendXmlElement(out, "ownerName", "UNKNOWN");
    AppendXmlElement(out, "ownerName", "UNKNOWN");
    out += "</head>\n<body>\n";
}

} // namespace

ExportResult ExportOpml(TSQLiteDatabase& db, const QString& path,
                        const ExchangeProgress& progress) {
    ExportResult result;
    // The progress total comes from a separate count taken before the rows are read.
    const int total = db.Query("SELECT COUNT(*) FROM feeds").IntegerField(0);
    ExchangeFileWriter file(path);
    if (!file.Open()) {
        result.error = file.Error();
        return result;
    }
    std::string& out = file.Buffer();
    AppendHead(out);

    bool inFolder = false;
    std::string folder;
    bool writeFailed = false;
    try {
        // An empty group title is no folder: such feeds stay at the top like ungrouped ones.
        db.ForEachRow(
            "SELECT f.title, f.xml_url, f.link, f.language, f.description, "
            "COALESCE(g.group_title, '') FROM feeds f LEFT JOIN groups g "
            "ON g.group_id = f.group_id "
            "ORDER BY COALESCE(g.group_title, '') <> '', COALESCE(g.group_title, ''), f.title",
            {}, [&](const TSQLiteRow& row) {
                const std::string_view rowFolder = row.TextView(5);
                // Sorting on the test "<> ''" puts false first, so ungrouped rows arrive before
                // any folder; a new folder title closes the open outline before opening its own.
                if (!rowFolder.empty() && (!inFolder || rowFolder != folder)) {
                    if (inFolder)
                        out += "</outline>\n";
                    folder = rowFolder;
                    inFolder = true;
                    out += "<outline";
                    AppendXmlAttribute(out, "text", folder);
                    AppendXmlAttribute(out, "title", folder);
                    out += ">\n";
                }
                const std::string_view title = row.TextView(0);
                out += inFolder ? "  <outline" : "<outline";
                AppendXmlAttribute(out, "text", title);
                AppendXmlAttribute(out, "description", row.TextView(4));
                AppendXmlAttribute(out, "htmlUrl", row.TextView(2));
                AppendXmlAttribute(out, "language", row.TextView(3));
                AppendXmlAttribute(out, "title", title);
                AppendXmlAttribute(out, "type", "rss");
                AppendXmlAttribute(out, "version", "RSS");
                AppendXmlAttribute(out, "xmlUrl", row.TextView(1));
                out += "/>\n";
                ++result.written;
                if (!file.WriteIfFull()) {
                    writeFailed = true;
                    throw Cancelled{};
                }
                if (result.written % kProgressEvery == 0 && progress &&
                    !progress(result.written, total))
                    throw Cancelled{};
            });
    } catch (const Cancelled&) {
        file.Cancel();
        if (writeFailed)
            result.error = file.Error();
        else
            result.cancelled = true;
        return result;
    }
    if (inFolder)
        out += "</outline>\n";
    out += "</body>\n</opml>\n";
    if (!file.Commit()) {
        result.error = file.Error();
        return result;
    }
    // The final report's return value is ignored, since everything is already written.
    if (progress)
        progress(result.written, total);
    return result;
}
