// Organising figures on a feed of 100,000 items (the reading-views benchmark's big feed): mark
// all as read with the list shown, mark the feed as read, delete 10,000 selected items and
// copy 1,000 items into a news bin, each against the bare SQL of the same change in one
// transaction, in the same run; and, for the record, the one-statement-per-row form the change
// was first described in. Usage: organise_bench [ITEMS]
#include "organise/news_bins.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/bench_arguments.h"
#include "views/item_list_query.h"
#include "views/item_state.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The fixed id of the one generated feed. Every statement below targets it.
constexpr int kFeedId = 5000;
// An odd count, so the median is one measured value: index 2 of 5.
constexpr int kRepeats = 5;

// Builds the single big feed in one transaction, replacing any feeds the prepared database holds.
void Generate(TSQLiteDatabase& db, int items) {
    TransactionGuard transaction(db);
    db.Execute("DELETE FROM feeds");
    db.Execute("INSERT INTO feeds (feed_id, group_id, xml_url, title, link, description, "
               "check_every, last_checked, items_total, items_read, items_pos, items_sort, "
               "items_filter, column_1_width, column_2_width, column_3_width) VALUES (?, 1, "
               "'http://127.0.0.1:9/big.xml', 'A big feed', 'https://example.org/', 'Long', "
               "3600, '2999-01-01 00:00:00', 0, 0, 0, -2, 0, 120, 80, 300)",
               {kFeedId});
    // The recursive CTE yields i = 1 up to items. Every column of a row is derived from i, and the
    // timestamp fields cycle with different moduli, so timestamps do not follow insertion order.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
               "INSERT INTO items (feed_id, timestamp, title, link, description, author, guid, "
               "item_color, read) SELECT ?, printf('20%02d-%02d-%02d %02d:%02d:%02d', 10 + i % 17, "
               "1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 59), 'Headline number ' || i || "
               "' about what happened', 'https://example.org/news/' || i, '<p>A description "
               "of a few sentences for item ' || i || ', as feeds carry them.</p>', 'Reporter ' "
               "|| (i % 40), 'guid-' || i, 0, 0 FROM n",
               {items, kFeedId});
    // items_total is set from the rows actually inserted, so the feed's counters match its items
    // before any case runs.
    db.Execute("UPDATE feeds SET items_total=(SELECT count(*) FROM items WHERE feed_id=?) "
               "WHERE feed_id=?",
               {kFeedId, kFeedId});
    transaction.commit();
}

/// Median milliseconds of `work`, with `reset` run untimed before each repeat.
double MedianMs(const std::function<void()>& reset, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        // Each reset runs before its repeat and outside the clock.
        reset();
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A perRow of 0 leaves out the one-statement-per-row column.
void Report(const char* what, double ours, double bare, double perRow) {
    std::printf("%-34s %9.1f ms  bare SQL %9.1f ms  ratio %5.2f", what, ours, bare, ours / bare);
    if (perRow > 0)
        std::printf("  (one statement per row %9.1f ms, %5.2fx bare)", perRow, perRow / bare);
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication app(argc, argv);
    const BenchArguments arguments(
        argc, argv, QStringLiteral("Marking, deleting and news-bin copies on a large feed."),
        {{QStringLiteral("ITEMS"), QStringLiteral("Items of the feed (default 100000, at least "
                                                  "20000).")}});
    // Per the help text, 100000 is the default and 20000 the least accepted.
    const int items = arguments.Number(0, 100000, 20000);
    QTemporaryDir dir;
    TSQLiteDatabase db(dir.filePath("organise.rdb").toStdString());
    PrepareDatabase(db);
    Generate(db, items);
    // One fixed time for every list read below.
    const QDateTime now = QDateTime::currentDateTime();
    std::printf("feed of %d items, median of %d runs\n", items, kRepeats);

    // Restores the unread state, both the rows and the feed's items_read counter, so every repeat
    // marks the same rows.
    const auto allUnread = [&] {
        db.Execute("UPDATE items SET read=0 WHERE feed_id=?", {kFeedId});
        db.Execute("UPDATE feeds SET items_read=0 WHERE feed_id=?", {kFeedId});
    };

    // Mark all as read with the list shown: the rows come from the list as the page holds it.
    {
        // Reading the list and collecting the unread rows happen before the clock starts. Only
        // SetItemsRead and the list's own read flags are timed, so this case keeps its own times
        // instead of using MedianMs.
        const auto markAll = [&] {
            ItemList list = ReadItemList(db, kFeedId, 0, -2, now);
            std::vector<int> ids;
            std::vector<int> rows;
            for (int row = 0; row < list.size(); ++row) {
                if (list.Read(row) == 0) {
                    rows.push_back(row);
                    ids.push_back(list.ItemId(row));
                }
            }
            QElapsedTimer clock;
            clock.start();
            SetItemsRead(db, ItemSource::Feed, kFeedId, ids, true);
            for (const int row : rows)
                list.SetRead(row, 1);
            return static_cast<double>(clock.nsecsElapsed()) / 1e6;
        };
        std::vector<double> times;
        for (int i = 0; i < kRepeats; ++i) {
            allUnread();
            times.push_back(markAll());
        }
        std::sort(times.begin(), times.end());
        // Arguments are evaluated before Execute runs, so db.Changes() still holds the row count
        // of the first UPDATE. That count is added to items_read.
        const double bare = MedianMs(allUnread, [&] {
            TransactionGuard transaction(db);
            db.Execute("UPDATE items SET read=1 WHERE feed_id=? AND read=0", {kFeedId});
            db.Execute("UPDATE feeds SET items_read=items_read+? WHERE feed_id=?",
                       {db.Changes(), kFeedId});
            transaction.commit();
        });
        // All of the feed's ids, collected once. Every repeat of the per-row form updates each of
        // them.
        std::vector<int> ids;
        db.ForEachRow("SELECT item_id FROM items WHERE feed_id=?", {kFeedId},
                      [&](const TSQLiteRow& row) { ids.push_back(row.IntegerField(0)); });
        // Two statements per item, so 2 × items statements in one transaction.
        const double perRow = MedianMs(allUnread, [&] {
            TransactionGuard transaction(db);
            for (const int id : ids) {
                db.Execute("UPDATE items SET read=1 WHERE item_id=?", {id});
                db.Execute("UPDATE feeds SET items_read=items_read+1 WHERE feed_id=?", {kFeedId});
            }
            transaction.commit();
        });
        Report("mark all as read (list shown)", times[times.size() / 2], bare, perRow);
    }

    // Mark feed as read.
    {
        const double ours = MedianMs(allUnread, [&] { MarkFeedAsRead(db, kFeedId); });
        const double bare = MedianMs(allUnread, [&] {
            TransactionGuard transaction(db);
            db.Execute("UPDATE items SET read=1 WHERE feed_id=?", {kFeedId});
            // Sets the counter straight from items_total instead of counting the changed rows.
            db.Execute("UPDATE feeds SET items_read=items_total WHERE feed_id=?", {kFeedId});
            transaction.commit();
        });
        Report("mark feed as read", ours, bare, 0);
    }

    // Delete 10,000 selected items: every tenth of the feed, half of them read. Each run
    // deletes from its own copy of the table state, restored untimed.
    {
        std::vector<int> selected;
        // Picks up to 10,000 ids that are multiples of 10. saved_items keeps a copy of every row
        // whose id is a multiple of 10, so restore can put back whatever a run deleted.
        db.ForEachRow("SELECT item_id FROM items WHERE feed_id=? AND item_id % 10 = 0 LIMIT "
                      "10000",
                      {kFeedId},
                      [&](const TSQLiteRow& row) { selected.push_back(row.IntegerField(0)); });
        db.Execute("CREATE TABLE saved_items AS SELECT * FROM items WHERE item_id % 10 = 0");
        const auto restore = [&] {
            // Re-inserts the saved rows. OR IGNORE skips those that conflict with rows still
            // present.
            db.Execute("INSERT OR IGNORE INTO items SELECT * FROM saved_items");
            // read becomes 1 only for ids that are multiples of 20, so half of the selected rows
            // are read: 20 and 40 are read, 30 is not. The counters are then recomputed from the
            // rows.
            db.Execute("UPDATE items SET read=item_id % 20 = 0 WHERE feed_id=?", {kFeedId});
            db.Execute("UPDATE feeds SET items_total=(SELECT count(*) FROM items WHERE "
                       "feed_id=?1), items_read=(SELECT count(*) FROM items WHERE feed_id=?1 AND "
                       "read=1) WHERE feed_id=?1",
                       {kFeedId});
        };
        const double ours =
            MedianMs(restore, [&] { DeleteItems(db, ItemSource::Feed, kFeedId, selected); });
        // The bare form bounds its range by the last id returned, standing in for the LIMIT of the
        // selection.
        const int last = selected.back();
        const double bare = MedianMs(restore, [&] {
            TransactionGuard transaction(db);
            // Counts the rows and the read rows before deleting them, so both feed counters drop
            // by exactly what goes.
            const TSQLiteTable counts =
                db.Query("SELECT count(*), sum(read=1) FROM items WHERE feed_id=? AND "
                         "item_id % 10 = 0 AND item_id<=?",
                         {kFeedId, last});
            db.Execute("DELETE FROM items WHERE feed_id=? AND item_id % 10 = 0 AND item_id<=?",
                       {kFeedId, last});
            db.Execute("UPDATE feeds SET items_total=items_total-?, items_read=items_read-? "
                       "WHERE feed_id=?",
                       {counts.IntegerField(0), counts.IntegerField(1), kFeedId});
            transaction.commit();
        });
        const double perRow = MedianMs(restore, [&] {
            TransactionGuard transaction(db);
            for (const int id : selected) {
                db.Execute("DELETE FROM items WHERE item_id=?", {id});
                db.Execute("UPDATE feeds SET items_total=items_total-1 WHERE feed_id=?", {kFeedId});
            }
            transaction.commit();
        });
        Report("delete 10,000 selected items", ours, bare, perRow);
        // Puts the deleted rows back, so the news-bin case starts from the whole feed.
        restore();
    }

    // Copy 1,000 items into a bin.
    {
        const int bin = CreateNewsBin(db, {"Bench", ""});
        std::vector<int> selected;
        // The first 1,000 ids in order. The bare form copies every id between the first and the
        // last of them.
        db.ForEachRow("SELECT item_id FROM items WHERE feed_id=? ORDER BY item_id LIMIT 1000",
                      {kFeedId},
                      [&](const TSQLiteRow& row) { selected.push_back(row.IntegerField(0)); });
        // Empties the bin and its counters before each repeat, so every run copies into an empty
        // bin.
        const auto empty = [&] {
            db.Execute("DELETE FROM newsbinsitems");
            db.Execute("UPDATE newsbins SET items_total=0, items_read=0");
        };
        const double ours =
            MedianMs(empty, [&] { CopyToNewsBin(db, bin, CopySource::Feed, selected); });
        const double bare = MedianMs(empty, [&] {
            TransactionGuard transaction(db);
            db.Execute("INSERT INTO newsbinsitems (newsbin_id, item_id, feed_id, feed_title, "
                       "feed_xml_url, feed_description, feed_link, timestamp, title, link, "
                       "description, author, category, comments, guid, source_text, source_url, "
                       "enclosure_url, enclosure_length, enclosure_type, enclosure_content, "
                       "item_color, read, page_contents) SELECT ?, i.item_id, i.feed_id, "
                       "f.title, f.xml_url, f.description, f.link, i.timestamp, i.title, i.link, "
                       "i.description, i.author, i.category, i.comments, i.guid, i.source_text, "
                       "i.source_url, i.enclosure_url, i.enclosure_length, i.enclosure_type, "
                       "i.enclosure_content, i.item_color, 1, i.page_contents FROM items i, "
                       "feeds f WHERE f.feed_id=i.feed_id AND i.item_id BETWEEN ? AND ?",
                       {bin, selected.front(), selected.back()});
            // db.Changes() is the number of rows the INSERT wrote. items_read grows by 1000
            // because every copied row is written with read = 1.
            db.Execute("UPDATE newsbins SET items_total=items_total+?, items_read=items_read+? "
                       "WHERE newsbin_id=?",
                       {db.Changes(), 1000, bin});
            transaction.commit();
        });
        Report("copy 1,000 items into a bin", ours, bare, 0);
    }
    return 0;
}
