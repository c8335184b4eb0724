// An item's media files from the command line: listing them and saving one.
#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/settings.h"
#include "retrieval/enclosure_download.h"
#include "retrieval/http_fetch.h"
#include "retrieval/retrieval_settings.h"
#include "store/enclosure_rows.h"
#include "store/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <optional>
#include <vector>

namespace {

// Item ids are parsed as 64-bit values, and only numbers above zero are accepted.
std::int64_t ParseItemId(const QString& text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("ITEM_ID must be a positive number, not \"%1\"").arg(text)};
    return id;
}

/// The item's media files, or nothing (said on stderr) when there is no such item.
std::optional<std::vector<EnclosureFields>> EnclosuresOf(TSQLiteDatabase& db, std::int64_t itemId) {
    // This check separates "no such item" from an item that exists but has no media, which gives
    // an empty list.
    if (db.Query("SELECT item_id FROM items WHERE item_id=?", {static_cast<long long>(itemId)})
            .RowCount() == 0) {
        Err() << "nimbrel-cli: no item " << itemId << '\n';
        return std::nullopt;
    }
    return ItemEnclosures(db, itemId);
}

/// The file name a saved media file gets: the address's last path segment, decoded. The
/// address comes from a feed, so anything that could reach outside the chosen folder or hide
/// the file gives the plain name instead.
QString FileNameFor(const std::string& url) {
    // For example, ".hidden.mp3" becomes "hidden.mp3", and "..." strips down to an empty name. An
    // address whose path ends in "/" also has no file name, so both of these get "media", as does
    // any name holding a separator or a NUL once decoded.
    QString name = QUrl(QString::fromStdString(url)).fileName(QUrl::FullyDecoded);
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return QStringLiteral("media");
    return name;
}

// With no options given, the download is the first non-thumbnail file, saved into the current
// folder.
struct DownloadArguments {
    std::int64_t itemId = 0;
    int number = 1;
    QString folder = QStringLiteral(".");
};

// For example, "download-enclosure 42 2 --to /tmp" gives item 42, file 2 and folder /tmp. N counts
// only the files that are not thumbnails, as list-enclosures numbers them.
DownloadArguments ParseDownloadArguments(const QStringList& arguments) {
    DownloadArguments parsed;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--to") {
            if (i + 1 >= arguments.size())
                throw UsageError{QStringLiteral("--to needs a folder")};
            parsed.folder = arguments[++i];
        } else if (arguments[i].startsWith(u"--")) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(arguments[i])};
        } else {
            positional << arguments[i];
        }
    }
    if (positional.isEmpty() || positional.size() > 2)
        throw UsageError{QStringLiteral("download-enclosure needs an item id and at most one N")};
    parsed.itemId = ParseItemId(positional[0]);
    if (positional.size() == 2) {
        bool ok = false;
        parsed.number = positional[1].toInt(&ok);
        if (!ok || parsed.number <= 0)
            throw UsageError{
                QStringLiteral("N must be a positive number, not \"%1\"").arg(positional[1])};
    }
    return parsed;
}

// The settings are read again here, from the same file choice ProgramFetcher uses. The target is
// converted with QFile::encodeName into the local file-name encoding the download request takes.
EnclosureDownloadRequest RequestFor(const CommandLine& line, const std::string& url,
                                    const QString& target) {
    const auto store =
        line.settingsPath.isEmpty() ? OpenUserSettings() : OpenSettingsFile(line.settingsPath);
    const RetrievalSettings settings =
        RetrievalSettingsFrom(ReadSettings(*store, std::nullopt, SettingsAccess::ReadOnly));
    const ProxyChoice proxy = ChooseProxy(1, {}, 0, settings.useProgramProxy,
                                          settings.proxyHost.toStdString(), settings.proxyPort);
    EnclosureDownloadRequest request;
    request.url = url;
    request.target = QFile::encodeName(target).toStdString();
    request.proxyHost = proxy.host;
    request.proxyPort = proxy.port;
    return request;
}

} // namespace

// One item id is required. Thumbnails get position 0, and the other files are numbered 1, 2 and so
// on in the order ItemEnclosures returns them. For example, [thumbnail, audio, video] gives
// positions 0, 1 and 2.
int RunListEnclosures(const CommandLine& line) {
    if (line.arguments.size() != 1)
        throw UsageError{QStringLiteral("list-enclosures needs one item id")};
    const std::int64_t itemId = ParseItemId(line.arguments[0]);
    const auto db = OpenForReading(line.databasePath);
    const auto files = EnclosuresOf(*db, itemId);
    if (!files)
        return kExitFailure;
    RowPrinter rows({"position", "type", "length", "duration", "thumbnail", "url"}, line.json);
    // The position is the number download-enclosure takes; a thumbnail has none (0).
    qint64 number = 0;
    for (const EnclosureFields& file : *files)
        rows.Row({file.thumbnail ? 0 : ++number, QString::fromStdString(file.type), file.length,
                  file.durationSeconds, file.thumbnail ? 1 : 0, QString::fromStdString(file.url)});
    rows.Finish();
    return 0;
}

int RunDownloadEnclosure(const CommandLine& line) {
    const DownloadArguments arguments = ParseDownloadArguments(line.arguments);
    std::string url;
    {
        // The database is opened inside this block, so its handle is released before the download
        // starts.
        const auto db = OpenForReading(line.databasePath);
        const auto files = EnclosuresOf(*db, arguments.itemId);
        if (!files)
            return kExitFailure;
        int number = 0;
        // The loop runs to the end even after a match, so `number` ends up as the count of
        // non-thumbnail files. For example, asking for file 3 of an item with 2 files reports "has
        // 2 media file(s), no file 3".
        for (const EnclosureFields& file : *files)
            if (!file.thumbnail && ++number == arguments.number)
                url = file.url;
        if (url.empty()) {
            Err() << "nimbrel-cli: item " << arguments.itemId << " has " << number
                  << " media file(s), no file " << arguments.number << '\n';
            return kExitFailure;
        }
    }
    const QFileInfo folder(arguments.folder);
    // The folder must already exist; it is never created.
    if (!folder.isDir()) {
        Err() << "nimbrel-cli: " << arguments.folder << " is not a folder\n";
        return kExitFailure;
    }
    const QString target = QDir(folder.absoluteFilePath()).filePath(FileNameFor(url));
    // An existing file is never overwritten; the command fails instead.
    if (QFileInfo::exists(target)) {
        Err() << "nimbrel-cli: " << target << " already exists; not replaced\n";
        return kExitFailure;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastReport = Clock::now();
    // The callback always returns true. A size is printed only when the total is not negative.
    const auto progress = [&lastReport](std::uint64_t done, std::int64_t total) {
        // A line a second at most: a terminal and a log both stay readable.
        if (Clock::now() - lastReport < std::chrono::seconds(1))
            return true;
        lastReport = Clock::now();
        Err() << "  " << done;
        if (total >= 0)
            Err() << " of " << total;
        Err() << " bytes\n" << Qt::flush;
        return true;
    };
    const EnclosureDownloadResult result =
        DownloadEnclosure(RequestFor(line, url, target), progress);
    if (!result.ok) {
        Err() << "nimbrel-cli: " << QString::fromStdString(url) << ": "
              << QString::fromStdString(result.error) << '\n';
        return kExitFailure;
    }
    // The byte count goes to stderr and the saved path alone to stdout.
    Err() << "  " << result.bytes << " bytes saved\n";
    Out() << target << '\n';
    return 0;
}
