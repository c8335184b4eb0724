#pragma once

#include <QString>

#include <vector>

class TSQLiteDatabase;

/// One row of the links list.
struct LinkRow {
    int linkId = 0;
    /// `link_title` and `link_url` decoded and cleaned for display; in the address "&amp;"
    /// also becomes "&". The address shown is the one opened.
    QString title;
    QString url;
    /// Stored `link_selected` is exactly 1.
    bool checked = false;

    friend bool operator==(const LinkRow&, const LinkRow&) = default;
};

/// The links list in its order: by stored title.
[[nodiscard]] std::vector<LinkRow> ReadLinkList(TSQLiteDatabase& db);

/// A row's check state as the list shows it.
struct LinkCheck {
    int linkId = 0;
    bool checked = false;
};

/// Writes the check boxes shown back to `link_selected`, all in one transaction.
void SaveLinkChecks(TSQLiteDatabase& db, const std::vector<LinkCheck>& checks);

/// Removes these links, all in one transaction. The check states of the other rows are not
/// saved by this.
void DeleteLinks(TSQLiteDatabase& db, const std::vector<int>& linkIds);

/// Opening more checked links than this at once asks the user first: each becomes a browser
/// window or tab.
inline constexpr int kLinksOpenedWithoutAsking = 10;
