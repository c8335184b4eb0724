#pragma once

#include "store/enclosure_rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plain data a synchronisation with a Google Reader API server moves between the protocol
// client, the engine and the database. No behaviour beyond id and address conversion; every text
// is UTF-8.

/// Where the account lives. The password is never part of it: it stays in the secret store (or
/// on the standard input of the command that needs it).
struct SyncAccount {
    /// The API root every request path is appended to, without a trailing "/": for FreshRSS
    /// "https://host/api/greader.php"; for servers that answer at their base, the base.
    std::string apiRoot;
    std::string user;
};

/// A subscription as the server lists it.
struct RemoteSubscription {
    /// The server's id of the feed, "feed/…" (FreshRSS: "feed/12"; others: "feed/<address>").
    std::string streamId;
    std::string title;
    std::string feedUrl;
    /// The feed's site, may be empty.
    std::string htmlUrl;
    /// Names of the labels (categories) it is filed under, in the server's order; most servers
    /// give one at most. Names only, without the "user/-/label/" prefix.
    std::vector<std::string> labels;
};

/// A label (category) of the server: a group here.
struct RemoteLabel {
    /// "user/-/label/<name>" as the server writes it ("user/1/label/<name>" on some).
    std::string id;
    std::string name;
};

/// One item of a stream, as `stream/contents` gives it.
struct RemoteItem {
    /// The item's id; the long form is "tag:google.com,2005:reader/item/" and these 64 bits in 16
    /// hex digits, the short form the same bits as a signed decimal (see `LongItemId`).
    std::int64_t id = 0;
    /// "feed/…" of the subscription it came from.
    std::string streamId;
    std::string title;
    std::string link;
    std::string author;
    /// Content or summary as HTML, as the server gives it.
    std::string contentHtml;
    /// Seconds since the epoch; 0 when the server gives none.
    std::int64_t published = 0;
    /// When the server fetched it, milliseconds since the epoch (`ot` and the order follow it).
    std::int64_t crawlTimeMsec = 0;
    bool read = false;
    bool starred = false;
    std::vector<EnclosureFields> enclosures;
};

/// What a queued local change asks of the server. The numbers are stable: a queue table may
/// keep them.
enum class StateChangeKind { Read = 1, Unread = 2, Star = 3, Unstar = 4, MarkStreamRead = 5 };

/// One queued local change: a state change of one item (sent with `edit-tag`, several items of
/// the same kind in one request), or "mark a stream read" (`mark-all-as-read`).
struct StateChange {
    StateChangeKind kind = StateChangeKind::Read;
    /// Read, Unread, Star, Unstar: the server's item id (`RemoteItem::id`).
    std::int64_t itemId = 0;
    /// MarkStreamRead: the stream ("feed/…", "user/-/label/<name>" or
    /// "user/-/state/com.google/reading-list") and the bound: items the server fetched at or before
    /// it are marked, so items that arrived since the user's last look stay unread. Microseconds
    /// since the epoch; from an item, `OlderThanOf(item.crawlTimeMsec)`.
    std::string streamId;
    std::int64_t olderThanUsec = 0;
};

/// The `mark-all-as-read` bound that covers an item fetched at `crawlTimeMsec` and nothing the
/// server fetched a millisecond later.
[[nodiscard]] constexpr std::int64_t OlderThanOf(std::int64_t crawlTimeMsec) {
    return crawlTimeMsec * 1000 + 999;
}

/// Why a request failed.
enum class SyncErrorKind {
    None,
    WrongLogin,  ///< user or API password refused (or the login expired and a new one failed)
    Unreachable, ///< nothing answers: name, connection, time-out
    Tls,         ///< certificate or TLS handshake failure
    NotAnApi,    ///< an answer that is no Google Reader API answer: HTML, garbage, a 404
    UnknownItem, ///< the server no longer knows an item (or feed) it was asked about
    Refused,     ///< the server understood and said no (a subscription it cannot add)
    Other,
};

struct SyncError {
    SyncErrorKind kind = SyncErrorKind::None;
    /// Short English text for the user; never holds a password or an auth token.
    std::string message;
    [[nodiscard]] bool Failed() const { return kind != SyncErrorKind::None; }
};

/// The long form of an item id: "tag:google.com,2005:reader/item/" and 16 lower-case hex digits.
[[nodiscard]] std::string LongItemId(std::int64_t id);
/// Reads either form (long hex, or the signed or unsigned decimal of `stream/items/ids`);
/// nothing for anything else.
[[nodiscard]] std::optional<std::int64_t> ParseItemId(std::string_view text);

/// The API roots to try for an address the user typed, best first: an address ending in
/// "greader.php" (or with ".../accounts/ClientLogin" or ".../reader/api/0..." after its root) is
/// cut to its root; a bare base address gives "<base>/api/greader.php" (FreshRSS) and then the
/// base itself (servers that answer there). Empty for anything that is not an http(s) address.
[[nodiscard]] std::vector<std::string> ApiRootCandidates(std::string_view typed);

/// The stream id of a label ("user/-/label/<name>").
[[nodiscard]] std::string LabelStreamId(std::string_view name);
