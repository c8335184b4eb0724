/*
 * Builds a reproducible SQLite corpus for the search benchmarks and times a baseline scan over it.
 * GenerateSearchCorpus fills the feeds and items tables from a fixed-seed generator drawing on the
 * word list. SearchCorpusPath generates the file only when it does not exist yet. ScanFloorSeconds
 * reads every item back once to time a plain regex match.
 */
#include "support/search_corpus.h"

#include "core/text_helpers.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kFeeds = 200;

// Mostly ASCII words, with a few accented ones so that storage, decoding and matching all handle
// multi-byte UTF-8 text.
const char* const kWords[] = {
    "the",      "government",  "announced",  "new",         "plans",        "for",
    "public",   "transport",   "in",         "city",        "council",      "report",
    "shows",    "growth",      "market",     "shares",      "fell",         "after",
    "company",  "said",        "that",       "software",    "release",      "includes",
    "security", "fixes",       "and",        "performance", "improvements", "weather",
    "storm",    "expected",    "to",         "reach",       "coast",        "by",
    "weekend",  "café",        "Zürich",     "naïve",       "über",         "football",
    "season",   "opens",       "with",       "win",         "over",         "rivals",
    "science",  "researchers", "found",      "evidence",    "of",           "water",
    "on",       "distant",     "planet",     "health",      "officials",    "warn",
    "about",    "flu",         "cases",      "rising",      "open",         "source",
    "project",  "community",   "celebrates", "anniversary"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

} // namespace

void GenerateSearchCorpus(const QString& path, int items) {
    TSQLiteDatabase db(path.toStdString());
    PrepareDatabase(db);
    // Existing rows are removed, so generating into a used file leaves only the new corpus.
    db.Execute("DELETE FROM items");
    db.Execute("DELETE FROM feeds");
    TransactionGuard transaction(db);
    for (int feed = 1; feed <= kFeeds; ++feed)
        db.Execute("INSERT INTO feeds (feed_id, group_id, xml_url, title, items_total, "
                   "items_read) VALUES (?, 1, ?, ?, 0, 0)",
                   {feed, "http://127.0.0.1:9/feed" + std::to_string(feed),
                    "Feed number " + std::to_string(feed)});
    std::mt19937 random(20261213);
    const auto word = [&] {
        return std::string(kWords[random() % kWordCount]);
    };
    std::string title;
    std::string description;
    for (int i = 1; i <= items; ++i) {
        title.clear();
        // Titles take 5 to 12 words, so w == 2 is always reached and every tenth item gets "
        // election" after its third word.
        const int titleWords = 5 + static_cast<int>(random() % 8);
        for (int w = 0; w < titleWords; ++w) {
            if (w == 0) {
                std::string first = word();
                // The cast to unsigned char keeps toupper defined for the first byte of a
                // multi-byte word such as "über".
                first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
                title += first;
            } else {
                title += ' ' + word();
            }
            if (w == 2 && i % 10 == 0)
                title += " election";
        }
        // The target is 300 to 2,000 characters; the loop stops at the first word that reaches it,
        // so a description can overshoot by one word and its separators.
        const std::size_t length = 300 + random() % 1701;
        description = "<p>";
        while (description.size() < length) {
            description += word();
            description += (random() % 12 == 0) ? ". " : " ";
            if (random() % 90 == 0)
                description += "</p><p>";
        }
        // Items 50,000, 150,000, 250,000 and so on get the rare phrase: ten in a million items,
        // and none below 50,000.
        if (i % 100000 == 50000)
            description += " the zyxquartz fusion reactor ";
        description += "</p>";
        // Feed ids cycle through 1 to 200, so item 200 goes to feed 1. Months run 10 to 12 and
        // days 10 to 19, and every third item is marked read.
        db.Execute(
            "INSERT INTO items (feed_id, timestamp, title, link, description, author, "
            "item_color, read) VALUES (?, ?, ?, ?, ?, ?, 0, ?)",
            {1 + i % kFeeds,
             "2026-" + std::to_string(10 + i % 3) + "-1" + std::to_string(i % 10) + " 12:00:00",
             title, "https://example.org/news/" + std::to_string(i), description,
             "Reporter " + std::to_string(i % 40), i % 3 == 0 ? 1 : 0});
    }
    transaction.commit();
}

QString SearchCorpusPath(const QString& folder, int items) {
    QDir().mkpath(folder);
    // The file name carries the item count, so corpora of different sizes sit side by side:
    // 1,000,000 items gives search_1000000.rdb.
    const QString path = folder + QStringLiteral("/search_%1.rdb").arg(items);
    if (!QFileInfo::exists(path)) {
        QElapsedTimer clock;
        clock.start();
        GenerateSearchCorpus(path, items);
        std::printf("generated %d items in %.1f s\n", items, clock.nsecsElapsed() / 1e9);
    }
    return path;
}

double ScanFloorSeconds(TSQLiteDatabase& db, const QRegularExpression& pattern, int& hits) {
    QElapsedTimer clock;
    clock.start();
    hits = 0;
    db.ForEachRow("SELECT title, description, author FROM items", {}, [&](const TSQLiteRow& row) {
        // The || short-circuits, so an item counts once however many fields match, and later
        // fields are not decoded once an earlier one matches.
        if (pattern.match(DecodeUtf8(row.TextView(0))).hasMatch() ||
            pattern.match(DecodeUtf8(row.TextView(1))).hasMatch() ||
            pattern.match(DecodeUtf8(row.TextView(2))).hasMatch())
            ++hits;
    });
    return clock.nsecsElapsed() / 1e9;
}
