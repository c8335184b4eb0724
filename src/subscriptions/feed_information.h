#pragma once

#include <QString>

#include <optional>
#include <vector>

class TSQLiteDatabase;

/// What the feed information window shows: labelled rows and the stored document.
struct FeedInformation {
    struct Row {
        const char* labelKey; // interface text key of the label
        QString value;
    };
    std::vector<Row> rows;
    /// The feed document as last downloaded, as plain text; the N/A text when there is none
    /// or it is not valid UTF-8.
    QString source;
};

/// The channel data, counters and stored document of a feed; nothing when there is no such
/// feed. Values are shown as stored: no clean-up of entities or markup.
[[nodiscard]] std::optional<FeedInformation> ReadFeedInformation(TSQLiteDatabase& db, int feedId);
