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
/// - RFC 822 dates with a weekday ("Wed, 5 Jan 2005 8:04:09 +0100"), found anywhere in the
///   text; the text is then split at runs of spaces and at each ":" and read piece by piece,
///   so other text in front of the weekday shifts the pieces; fewer than seven pieces give
///   `now` as a timestamp;
/// - RFC 822 dates without a weekday ("05 Jan 2005 08:04:09 GMT");
/// - W3C / ISO 8601 dates: "2005-01-05", "2005-01-05T08:04", "2005-01-05T08:04:09",
///   fractions of a second, and a zone "Z" or "+01:00" (also "+0100", "+01").
/// Leading white space is skipped. Text in none of these forms, and fields that do not make a
/// real date and time (day 45, month "Foo", hour 24), give empty text.
[[nodiscard]] QString ParseFeedDate(const QString& text, const QDateTime& now);
/// As above, with the current local time as `now`.
[[nodiscard]] QString ParseFeedDate(const QString& text);

/// Writes a stored timestamp as an RFC 822 date for export: "Wed, 05 Jan 2005 08:04:09 GMT".
/// The clock time is labelled GMT as it is, without conversion. Characters after the 19th are
/// ignored. Throws EConvertError when the text does not hold a valid date and time.
[[nodiscard]] QString TimestampToRfc822(const QString& timestamp);

/// Reads a stored timestamp as a local date and time (milliseconds 0). Characters after the
/// 19th are ignored. A text that does not hold a valid date and time gives `now`.
[[nodiscard]] QDateTime ParseTimestamp(const QString& timestamp, const QDateTime& now);
/// As above, with the current local time as `now`.
[[nodiscard]] QDateTime ParseTimestamp(const QString& timestamp);
