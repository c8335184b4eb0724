// The item list marks the items that carry media files beside their titles.
#include "store/enclosure_rows.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "views/item_list_query.h"
#include "views/ui/item_list_model.h"

#include <QIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Three items are stored: the first gets an enclosure without the thumbnail flag, the second gets
// none, and the third gets only an enclosure flagged as a thumbnail.
TEST(ItemMediaMarker, ItemsWithMediaFilesShowAPaperClipBesideTheirTitle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSQLiteDatabase db(dir.filePath("m.rdb").toStdString());
    PrepareDatabase(db);
    std::vector<int> items;
    for (const char* title : {"episode", "article", "only a picture"}) {
        db.Execute("INSERT INTO items (feed_id, timestamp, title, description, read) VALUES "
                   "(1, '2026-12-01 10:00:00', ?, '', 0)",
                   {title});
        // Ids are kept in insertion order, so items[0] is "episode" and items[2] is "only a
        // picture".
        items.push_back(static_cast<int>(db.LastInsertId()));
    }
    StoreItemEnclosures(db, items[0],
                        std::vector<EnclosureFields>{{.url = "https://cdn.example/1.mp3"}});
    // A thumbnail-only enclosure must not count as a media file, which the check below expects.
    StoreItemEnclosures(
        db, items[2],
        std::vector<EnclosureFields>{{.url = "https://cdn.example/1.jpg", .thumbnail = true}});

    const QDateTime now = QDateTime::currentDateTime();
    ItemListModel model;
    model.SetRows(ReadItemList(db, 1, 0, 2, now), now);
    // All three rows must come back, or the loop would skip items it needs to check.
    ASSERT_EQ(model.rowCount(), 3);
    for (int row = 0; row < model.rowCount(); ++row) {
        const int item = model.data(model.index(row, 0), ListModel::KeyRole).toInt();
        const QVariant marker =
            model.data(model.index(row, ItemListModel::TitleColumn), Qt::DecorationRole);
        // A row counts as marked only when its title decoration is a non-null icon, and only
        // items[0] may be marked; rows are matched by key, so their order does not matter.
        EXPECT_EQ(marker.isValid() && !marker.value<QIcon>().isNull(), item == items[0])
            << "item " << item;
    }
}
