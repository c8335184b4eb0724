#pragma once

#include <QDateTime>
#include <QString>

#include <stdexcept>
#include <string>

/// A stored timestamp that does not form a valid date and time.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// A stored timestamp is "YYYY-MM-DD HH:MM:SS": the clock time of its writer, every field but the
// year two digits wide, so that timestamps sort correctly as text. All functions here are
// reentrant and keep no state.

/// Writes the clock fields of `moment` as a stored timestamp, without converting its time
/// zone; the year has no padding. An invalid `moment` gives empty text.
[[nodiscard]] QString FormatTimestamp(const QDateTime& moment);

/// The current local time as a stored timestamp.
[[nodiscard]] QString NowTimestamp();

/// Turns a feed date into a stored timestamp, keeping the clock time as the feed wrote it (the
/// zone is ignored, nothing is converted). Reads:
/// - RFC 822 dates, with or without a weekday, with or without seconds, found anywhere in the
///   text ("Wed, 5 Jan 2005 8:04:09 +0100", "  05 jan 2005 08:04 GMT",
///   "Posted Wed, 05 Jan 2005 08:04:09"); the fields are read from the date itself, so text
///   around it does not shift them. The weekday is not checked against the date.
/// - W3C / ISO 8601 dates making up the whole text apart from surrounding white space:
///   "2005-01-05", "2005-01-05T08:04", "2005-01-05T08:04:09", fractions of a second, and a zone
///   "Z", "+01:00", "+0100" or "+01". A date without a time gives midnight.
/// Text in none of these forms, and fields that do not make a real date and time (day 45,
/// hour 24), give empty text, which callers treat as "no date".
[[nodiscard]] QString ParseFeedDate(const QString& text);

/// Writes a stored timestamp as an RFC 822 date for export: "Wed, 05 Jan 2005 08:04:09 GMT".
/// The clock time is labelled GMT as it is, without conversion. The six fields are read at their
/// fixed positions; the characters between them and after the 19th are not looked at. Throws
/// EConvertError when the fields are not all digits or do not make a valid date and time.
[[nodiscard]] QString TimestampToRfc822(const QString& timestamp);

/// Reads a stored timestamp as a local date and time (milliseconds 0), the fields read as by
/// TimestampToRfc822. A text that does not hold a valid date and time gives `now`.
[[nodiscard]] QDateTime ParseTimestamp(const QString& timestamp, const QDateTime& now);
/// As above, with the current local time as `now`.
[[nodiscard]] QDateTime ParseTimestamp(const QString& timestamp);
