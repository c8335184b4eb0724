#pragma once

#include "exchange/exchange_progress.h"

class TSQLiteDatabase;

/// Writes every feed of the database to an OPML 1.0 file at `path`, replacing any file of that
/// name only once the whole document is written. The head holds the title "My feeds list",
/// dateCreated and dateModified "NONE" and two ownerName "UNKNOWN". Feeds of no group (or of
/// a group that no longer exists) come first, directly in the body; then one folder outline
/// per group title, in title order, holding that group's feeds, so that groups survive an
/// export and import. Feeds are ordered by title (bytes of the stored text) within each; each
/// outline carries text, description, htmlUrl, language, title, type "rss", version "RSS" and
/// xmlUrl. Only reads the database.
ExportResult ExportOpml(TSQLiteDatabase& db, const QString& path,
                        const ExchangeProgress& progress = {});
