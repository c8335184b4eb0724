/*
 * Keeps each feed's icon in feed_icons, holding the image bytes as base64 text, and finds new
 * icons. PlanIconFetch decides on the main thread whether an icon is due and what to try.
 * FetchFeedIcon then walks candidate addresses on a worker thread until one answers 304 or sends
 * bytes SniffIconFormat recognizes. StoreIconOutcome records the result with the time of the try,
 * and RememberDeclaredIcon clears that time when the declared address changes, so the next plan is
 * made at once.
 */
#include "retrieval/feed_icons.h"

#include "core/page_links.h"
#include "store/sqlite_database.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>

namespace {

// The image column is TEXT, so bytes are stored through Base64 and read back through FromBase64.
std::string Base64(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

std::string FromBase64(std::string_view text) {
    return QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

/// "scheme://host[:port]/favicon.ico" of an http or https address; empty for anything else.
std::string FaviconOf(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    QUrl root;
    root.setScheme(scheme);
    root.setHost(url.host());
    root.setPort(url.port());
    root.setPath(QStringLiteral("/favicon.ico"));
    return root.toString(QUrl::FullyEncoded).toStdString();
}

bool IsWebAddress(const std::string& address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

FetchRequest IconRequest(const IconFetchPlan& plan, const std::string& url, std::size_t maxBytes) {
    FetchRequest request;
    request.url = url;
    request.proxyHost = plan.proxyHost;
    request.proxyPort = plan.proxyPort;
    request.maxBodyBytes = maxBytes;
    // An icon is a nicety: a slow site does not hold the worker as long as a feed would.
    request.stallTimeout = std::chrono::milliseconds(10000);
    request.totalTimeout = std::chrono::milliseconds(20000);
    return request;
}

/// The icons the home page names: "icon" (and "shortcut icon") links first, then the larger
/// "apple-touch-icon" ones, which also scale down well.
std::vector<std::string> IconsOfHomePage(const IconFetchPlan& plan,
                                         const std::atomic<bool>& abort) {
    // The page may be up to 1 MiB, more than an icon, and its links resolve against the address
    // the fetch ended at after redirects. The outer loop runs over relations, so every "icon" link
    // comes before any "apple-touch-icon" link.
    std::vector<std::string> found;
    if (!IsWebAddress(plan.homePage))
        return found;
    const FetchResult page =
        FetchDocument(IconRequest(plan, plan.homePage, std::size_t{1024} * 1024), abort);
    if (!page.ok)
        return found;
    const std::string base = page.effectiveUrl.empty() ? plan.homePage : page.effectiveUrl;
    const std::vector<PageLink> links = FindPageLinks(page.body, base);
    for (const char* relation : {"icon", "apple-touch-icon"}) {
        for (const PageLink& link : links) {
            if (HasRelToken(link.rel, QString::fromLatin1(relation)))
                found.push_back(link.url);
        }
    }
    return found;
}

} // namespace

IconFormat SniffIconFormat(std::string_view bytes) {
    const auto starts = [bytes](std::string_view magic) {
        return bytes.starts_with(magic);
    };
    // Each test compares the leading magic bytes; the size checks on ICO, BMP and WebP require
    // bytes past the magic, and for WebP they make the substr at offset 8 read four bytes.
    if (starts("\x89PNG\r\n\x1a\n"))
        return IconFormat::Png;
    if (starts("GIF87a") || starts("GIF89a"))
        return IconFormat::Gif;
    if (starts("\xFF\xD8\xFF"))
        return IconFormat::Jpeg;
    // The length is given explicitly because the literal begins with a NUL and would otherwise be
    // empty.
    if (starts(std::string_view("\0\0\1\0", 4)) && bytes.size() > 6)
        return IconFormat::Ico;
    if (starts("BM") && bytes.size() > 26)
        return IconFormat::Bmp;
    if (starts("RIFF") && bytes.size() > 12 && bytes.substr(8, 4) == "WEBP")
        return IconFormat::Webp;
    return IconFormat::None;
}

void EnsureFeedIconTable(TSQLiteDatabase& db) {
    db.Execute("CREATE TABLE IF NOT EXISTS feed_icons (feed_id INTEGER PRIMARY KEY, "
               "declared_url TEXT NOT NULL DEFAULT '', url TEXT NOT NULL DEFAULT '', "
               "image TEXT NOT NULL DEFAULT '', etag TEXT NOT NULL DEFAULT '', "
               "last_modified TEXT NOT NULL DEFAULT '', fetched_at INTEGER NOT NULL DEFAULT 0)");
    // The trigger removes a feed's icon row when the feed is deleted.
    db.Execute("CREATE TRIGGER IF NOT EXISTS feed_icons_feed AFTER DELETE ON feeds BEGIN "
               "DELETE FROM feed_icons WHERE feed_id=old.feed_id; END");
}

void RememberDeclaredIcon(TSQLiteDatabase& db, int feedId, const std::string& url) {
    // An empty address with no table has nothing to record, so the table is not created for it.
    if (url.empty() && !db.HasTable("feed_icons"))
        return;
    EnsureFeedIconTable(db);
    // The update runs only when the address differs (IS NOT also compares NULL), and resetting
    // fetched_at to 0 makes PlanIconFetch treat the icon as never tried. The same address changes
    // nothing.
    db.Execute("INSERT INTO feed_icons (feed_id, declared_url) VALUES (?, ?) ON CONFLICT "
               "(feed_id) DO UPDATE SET declared_url=excluded.declared_url, fetched_at=0 WHERE "
               "declared_url IS NOT excluded.declared_url",
               {feedId, url});
}

std::optional<StoredFeedIcon> ReadFeedIcon(TSQLiteDatabase& db, int feedId) {
    if (!db.HasTable("feed_icons"))
        return std::nullopt;
    std::optional<StoredFeedIcon> icon;
    db.ForEachRow("SELECT declared_url, url, image, etag, last_modified, fetched_at FROM "
                  "feed_icons WHERE feed_id=?",
                  {feedId}, [&icon](const TSQLiteRow& row) {
                      icon =
                          StoredFeedIcon{std::string(row.TextView(0)), std::string(row.TextView(1)),
                                         FromBase64(row.TextView(2)),  std::string(row.TextView(3)),
                                         std::string(row.TextView(4)), row.IntegerField(5)};
                  });
    return icon;
}

std::vector<std::pair<int, std::string>> StoredIconImages(TSQLiteDatabase& db) {
    std::vector<std::pair<int, std::string>> images;
    if (!db.HasTable("feed_icons"))
        return images;
    db.ForEachRow("SELECT feed_id, image FROM feed_icons WHERE image<>''", {},
                  [&images](const TSQLiteRow& row) {
                      images.emplace_back(row.IntegerField(0), FromBase64(row.TextView(1)));
                  });
    return images;
}

std::optional<IconFetchPlan> PlanIconFetch(TSQLiteDatabase& db, int feedId, std::int64_t now) {
    const std::optional<StoredFeedIcon> stored = ReadFeedIcon(db, feedId);
    // Example: fetched at 1000, the icon is not due at 605799 (604799 seconds later) but is due at
    // 605800. A fetchedAt of 0 is always due.
    if (stored && stored->fetchedAt != 0 && now - stored->fetchedAt < kIconRefreshSeconds)
        return std::nullopt;
    const TSQLiteTable feed = db.Query("SELECT link, xml_url FROM feeds WHERE feed_id=?", {feedId});
    if (feed.AtEnd())
        return std::nullopt;
    IconFetchPlan plan;
    plan.feedId = feedId;
    plan.homePage = feed.TextField(0);
    plan.feedUrl = feed.TextField(1);
    if (stored) {
        plan.declaredUrl = stored->declaredUrl;
        plan.storedUrl = stored->url;
        // Validators are sent only when a picture is stored, since a 304 must stand for bytes that
        // are actually kept.
        if (!stored->image.empty()) {
            plan.etag = stored->etag;
            plan.lastModified = stored->lastModified;
        }
    }
    return plan;
}

IconFetchOutcome FetchFeedIcon(const IconFetchPlan& plan, const std::atomic<bool>& abort) {
    std::vector<std::string> candidates;
    // Only http and https addresses are added, each once, so the same address is never fetched
    // twice.
    const auto add = [&candidates](const std::string& url) {
        if (IsWebAddress(url) && std::ranges::find(candidates, url) == candidates.end())
            candidates.push_back(url);
    };
    add(plan.declaredUrl);
    add(plan.storedUrl);
    bool homePageRead = false;
    // The loop goes by index because add can grow the vector while it runs. When the named
    // addresses run out, the home page and the favicon addresses are added once, and the loop ends
    // if that added nothing.
    for (std::size_t i = 0;; ++i) {
        if (i == candidates.size()) {
            // The page and the well-known addresses only when nothing named did.
            if (homePageRead)
                break;
            homePageRead = true;
            for (const std::string& url : IconsOfHomePage(plan, abort))
                add(url);
            add(FaviconOf(plan.homePage));
            add(FaviconOf(plan.feedUrl));
            if (i == candidates.size())
                break;
        }
        if (abort.load())
            break;
        const std::string& url = candidates[i];
        FetchRequest request = IconRequest(plan, url, kMaxIconBytes);
        if (url == plan.storedUrl) {
            request.etag = plan.etag;
            request.lastModified = plan.lastModified;
        }
        FetchResult answer = FetchDocument(request, abort);
        // A 304 ends the search with the stored picture. A failure, or bytes of no accepted format
        // such as an HTML page, moves on to the next candidate.
        if (answer.ok && answer.notModified)
            return {.notModified = true, .url = url};
        if (answer.ok && SniffIconFormat(answer.body) != IconFormat::None)
            return {.found = true,
                    .url = url,
                    .image = std::move(answer.body),
                    .etag = std::move(answer.etag),
                    .lastModified = std::move(answer.lastModified)};
    }
    // Every candidate failed: neither found nor notModified.
    return {};
}

void StoreIconOutcome(TSQLiteDatabase& db, int feedId, const IconFetchOutcome& outcome,
                      std::int64_t now) {
    EnsureFeedIconTable(db);
    // The row is created only while the feed still exists; if the feed was deleted meanwhile, the
    // updates below change nothing.
    db.Execute("INSERT OR IGNORE INTO feed_icons (feed_id) SELECT feed_id FROM feeds WHERE "
               "feed_id=?",
               {feedId});
    // A 304 and a failure both only stamp the time, so the stored picture and its validators stay.
    if (outcome.found)
        db.Execute("UPDATE feed_icons SET url=?, image=?, etag=?, last_modified=?, fetched_at=? "
                   "WHERE feed_id=?",
                   {outcome.url, Base64(outcome.image), outcome.etag, outcome.lastModified,
                    static_cast<long long>(now), feedId});
    else
        db.Execute("UPDATE feed_icons SET fetched_at=? WHERE feed_id=?",
                   {static_cast<long long>(now), feedId});
}
