// Read marks and the star of items from the command line. The store's triggers queue each
// change of an item the synchronisation server knows, so these need nothing of their own for
// that.
#include "cli/cli_context.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"
#include "views/item_state.h"

#include <map>
#include <vector>

namespace {

enum class Mark { Read, Unread, Star, Unstar };

std::vector<int> ParseItemIds(const CommandLine& line) {
    if (line.arguments.isEmpty())
        throw UsageError{line.command + QStringLiteral(" needs at least one item id")};
    std::vector<int> ids;
    for (const QString& argument : line.arguments) {
        bool ok = false;
        const int id = argument.toInt(&ok);
        if (!ok || id <= 0)
            throw UsageError{
                QStringLiteral("ITEM_ID must be a positive number, not \"%1\"").arg(argument)};
        ids.push_back(id);
    }
    return ids;
}

int RunMark(const CommandLine& line, Mark mark) {
    const std::vector<int> ids = ParseItemIds(line);
    const auto db = OpenPrepared(line.databasePath);
    // The items of each feed, so each feed's counts move with its rows.
    std::map<int, std::vector<int>> byFeed;
    std::vector<int> starred;
    bool allFound = true;
    for (const int id : ids) {
        const TSQLiteTable item =
            db->Query("SELECT feed_id, item_color FROM items WHERE item_id=?", {id});
        if (item.RowCount() == 0) {
            Err() << "nimbrel-cli: no item " << id << '\n';
            allFound = false;
            continue;
        }
        byFeed[item.IntegerField(0)].push_back(id);
        if (item.IntegerField(1) == kStarredItemColor)
            starred.push_back(id);
    }
    switch (mark) {
    case Mark::Read:
    case Mark::Unread:
        for (const auto& [feedId, items] : byFeed)
            SetItemsRead(*db, ItemSource::Feed, feedId, items, mark == Mark::Read);
        break;
    case Mark::Star: {
        std::vector<int> all;
        for (const auto& [feedId, items] : byFeed)
            all.insert(all.end(), items.begin(), items.end());
        SetItemsColor(*db, ItemSource::Feed, all, kStarredItemColor);
        break;
    }
    case Mark::Unstar:
        // Another colour is no star: only the star's colour is taken away.
        SetItemsColor(*db, ItemSource::Feed, starred, 0);
        break;
    }
    return allFound ? 0 : kExitFailure;
}

} // namespace

int RunMarkRead(const CommandLine& line) {
    return RunMark(line, Mark::Read);
}

int RunMarkUnread(const CommandLine& line) {
    return RunMark(line, Mark::Unread);
}

int RunStar(const CommandLine& line) {
    return RunMark(line, Mark::Star);
}

int RunUnstar(const CommandLine& line) {
    return RunMark(line, Mark::Unstar);
}
