#pragma once

#include "exchange/exchange_progress.h"
#include "exchange/opml_reader.h"
#include "sync/server_subscriptions.h"

#include <QString>

#include <span>
#include <string>
#include <vector>

class TSQLiteDatabase;

struct OpmlImportOptions {
    /// Where feeds outside any folder go, and every feed when folders are not groups.
    int groupId = 0;
    /// Each feed inside a folder goes into the group named after that folder, created when
    /// there is none.
    bool foldersAsGroups = true;
};

/// A feed outline left out because its address is not one a feed can have.
struct RefusedOutline {
    std::string title;
    std::string xmlUrl; ///< as the file gives it
    QString reason;     ///< an English line, as `FeedAddressRefusal` words it

    friend bool operator==(const RefusedOutline&, const RefusedOutline&) = default;
};

struct OpmlImportResult {
    int added = 0;
    int alreadySubscribed = 0; ///< addresses found among the feeds, including repeats in the file
    int groupsCreated = 0;
    /// Outlines whose address the subscription rule refuses (not http or https, relative,
    /// blanks inside), in file order.
    std::vector<RefusedOutline> refused;
    /// With a synchronisation account: the feeds the server did not subscribe to, with its
    /// reason, in file order; none of them was added.
    std::vector<RefusedOutline> refusedByServer;
    /// Feeds the server subscribed to whose subscription could not be read back: they come
    /// with the next sync.
    int pendingOnServer = 0;
    bool cancelled = false;
};

/// Subscribes to every feed outline among `outlines` whose address is not subscribed yet
/// (letter case counts, as everywhere), under the same address rule as a typed address
/// (`CheckFeedAddress`, without bare host names: an address in a file has its scheme).
/// Refused outlines are listed in the result and change nothing. Folders are never added. New feeds
/// get the starting values of every new subscription and are checked when the scheduler next finds
/// them due.
///
/// Rows go in transactions of at most 2,048 rows or 50 ms; `progress` is called after each, and a
/// cancel there keeps what was committed, its counts right. A database failure rolls back only the
/// transaction it happened in and is thrown; the feeds committed before it stay.
OpmlImportResult ImportOpmlOutlines(TSQLiteDatabase& db, std::span<const OpmlOutline> outlines,
                                    const OpmlImportOptions& options,
                                    const ExchangeProgress& progress = {});

/// The import as the window and the command line run it. With a synchronisation account and a
/// way to reach its server, the same choice of outlines goes to the server first: each new
/// feed is subscribed there, filed under the label of its folder (or of the chosen group), and
/// added here as a synchronised feed once the server accepts it; its items come with the next
/// sync. Groups come from the server's labels as a sync makes them. A feed the server refuses
/// is listed in `refusedByServer` and not added; the others still are. `progress` counts the
/// feeds sent. Without an account (or without `server`), `ImportOpmlOutlines`.
OpmlImportResult ImportOpml(TSQLiteDatabase& db, std::span<const OpmlOutline> outlines,
                            const OpmlImportOptions& options, const ServerCall& server,
                            const ExchangeProgress& progress = {});
