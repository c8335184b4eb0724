/*
 * Converts dates between three text forms: feed dates (RFC 822 or ISO 8601), the stored
 * "YYYY-MM-DD HH:MM:SS" timestamp, and RFC 822 for export. Every path goes through ClockFields.
 * The parsers fill its six fields from a regular-expression match, isValid checks them as a real
 * calendar date and clock time, and FormatFields writes them out, so no time zone is ever applied.
 * Reading a stored timestamp goes the other way: ReadTimestamp takes the fields from fixed
 * character positions.
 */
#include "core/date_helpers.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <optional>

namespace {

// Order matters: MonthFromName returns index + 1 and TimestampToRfc822 indexes by month − 1, so
// January must stay first.
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts on Monday to match QDate::dayOfWeek, which numbers Monday 1 and Sunday 7.
constexpr std::array<const char*, 7> kWeekdayNames = {"Mon", "Tue", "Wed", "Thu",
                                                      "Fri", "Sat", "Sun"};

/// The six clock fields of a date and time, checked to form a real one.
struct ClockFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // QDate::isValid knows month lengths and leap years, so 2005-02-29 fails while 2004-02-29
    // passes; QTime::isValid refuses hour 24 and second 60.
    [[nodiscard]] bool isValid() const {
        return QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second);
    }
};

QString TwoDigits(int value) {
    // Pads to at least two digits: 5 gives "05". A wider value such as 123 is written whole, not
    // cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Written field by field rather than through QDateTime, which would move a clock time that
// falls into a daylight-saving gap of the local zone.
QString FormatFields(const ClockFields& fields) {
    return QString::number(fields.year) + u'-' + TwoDigits(fields.month) + u'-' +
           TwoDigits(fields.day) + u' ' + TwoDigits(fields.hour) + u':' + TwoDigits(fields.minute) +
           u':' + TwoDigits(fields.second);
}

// Case-insensitive, so "JAN" and "jan" both give 1. A name not in the table gives 0, which no
// valid date accepts.
int MonthFromName(QStringView name) {
    for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
        if (name.compare(QLatin1StringView(kMonthNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

QString ValidOrEmpty(const ClockFields& fields) {
    return fields.isValid() ? FormatFields(fields) : QString();
}

// Patterns are compiled once per thread: the parse worker and the main thread each get their
// own, so no matcher state is shared between threads.
QString ParseRfc822(const QString& text) {
    // The optional weekday is consumed but not captured, so the day is capture 1 either way. The
    // lookbehind keeps a longer number from lending its last digits as the day: in "105 Jan 2005
    // 08:04", "05" is not taken as the day. The closing lookahead refuses a minute or second that
    // runs on into more digits.
    thread_local const QRegularExpression pattern(
        QStringLiteral("(?:(?:sun|mon|tue|wed|thu|fri|sat)\\s*,\\s*)?"
                       "(?<!\\d)(\\d{1,2})\\s*(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)"
                       "\\s*(\\d{4})\\s*(\\d{1,2}):(\\d\\d)(?::(\\d\\d))?(?!\\d)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    ClockFields fields;
    fields.day = match.capturedView(1).toInt();
    fields.month = MonthFromName(match.capturedView(2));
    fields.year = match.capturedView(3).toInt();
    fields.hour = match.capturedView(4).toInt();
    fields.minute = match.capturedView(5).toInt();
    // A match without seconds, such as "05 jan 2005 08:04", gives second 0.
    fields.second = match.hasCaptured(6) ? match.capturedView(6).toInt() : 0;
    return ValidOrEmpty(fields);
}

QString ParseIso8601(const QString& text) {
    // Anchored at both ends, so the date must be the whole text apart from white space. The
    // fraction and the zone are matched but not captured, so "2005-01-05T08:04:09.5+01:00" keeps
    // 08:04:09 and drops the rest.
    thread_local const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})-(\\d\\d)-(\\d\\d)"
                       "(?:[T ](\\d\\d):(\\d\\d)(?::(\\d\\d)(?:[.,]\\d+)?)?"
                       "(?:Z|[+-]\\d\\d(?::?\\d\\d)?)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    ClockFields fields;
    fields.year = match.capturedView(1).toInt();
    fields.month = match.capturedView(2).toInt();
    fields.day = match.capturedView(3).toInt();
    // Capture 4 is absent for a plain date such as "2005-01-05", so the clock fields keep their
    // zeros and the timestamp is midnight.
    if (match.hasCaptured(4)) {
        fields.hour = match.capturedView(4).toInt();
        fields.minute = match.capturedView(5).toInt();
        fields.second = match.hasCaptured(6) ? match.capturedView(6).toInt() : 0;
    }
    return ValidOrEmpty(fields);
}

/// Reads `length` decimal digits at `pos`; nothing when any of them is not a digit.
std::optional<int> DigitsAt(QStringView text, qsizetype pos, qsizetype length) {
    // The caller must keep pos + length within the text; ReadTimestamp ensures this by checking
    // the length first. For example, "2005" at position 0 with length 4 gives 2005.
    int value = 0;
    for (qsizetype i = pos; i < pos + length; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Positions 0, 5, 8, 11, 14 and 17 are those of "YYYY-MM-DD HH:MM:SS". The separators are not
// checked, so "2005/01/05T08:04:09" reads the same. A text of fewer than 19 characters gives
// nothing before any index is read.
std::optional<ClockFields> ReadTimestamp(QStringView timestamp) {
    if (timestamp.size() < 19)
        return std::nullopt;
    const auto year = DigitsAt(timestamp, 0, 4);
    const auto month = DigitsAt(timestamp, 5, 2);
    const auto day = DigitsAt(timestamp, 8, 2);
    const auto hour = DigitsAt(timestamp, 11, 2);
    const auto minute = DigitsAt(timestamp, 14, 2);
    const auto second = DigitsAt(timestamp, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    const ClockFields fields{*year, *month, *day, *hour, *minute, *second};
    if (!fields.isValid())
        return std::nullopt;
    return fields;
}

} // namespace

QString FormatTimestamp(const QDateTime& moment) {
    if (!moment.isValid())
        return {};
    const QDate date = moment.date();
    const QTime time = moment.time();
    return FormatFields(
        {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()});
}

QString NowTimestamp() {
    return FormatTimestamp(QDateTime::currentDateTime());
}

QString ParseFeedDate(const QString& text) {
    // An ISO date never matches the RFC 822 pattern, so the order only saves work.
    QString result = ParseRfc822(text);
    if (result.isEmpty())
        result = ParseIso8601(text);
    return result;
}

QString TimestampToRfc822(const QString& timestamp) {
    const std::optional<ClockFields> fields = ReadTimestamp(timestamp);
    if (!fields)
        throw EConvertError("'" + timestamp.toStdString() + "' is not a valid date and time");
    // dayOfWeek is 1 to 7, and ReadTimestamp has guaranteed a real date, so weekday − 1 and month
    // − 1 are both in range. For example, "2005-01-05 08:04:09" gives weekday 3 and month 1, hence
    // "Wed, 05 Jan 2005 08:04:09 GMT". The year is copied from the first four characters, which
    // DigitsAt has confirmed are digits.
    const int weekday = QDate(fields->year, fields->month, fields->day).dayOfWeek(); // Monday 1
    return QLatin1StringView(kWeekdayNames[static_cast<std::size_t>(weekday - 1)]) +
           QStringLiteral(", ") + TwoDigits(fields->day) + u' ' +
           QLatin1StringView(kMonthNames[static_cast<std::size_t>(fields->month - 1)]) + u' ' +
           timestamp.left(4) + u' ' + TwoDigits(fields->hour) + u':' + TwoDigits(fields->minute) +
           u':' + TwoDigits(fields->second) + QStringLiteral(" GMT");
}

QDateTime ParseTimestamp(const QString& timestamp, const QDateTime& now) {
    const std::optional<ClockFields> fields = ReadTimestamp(timestamp);
    if (!fields)
        return now;
    // The stored fields become local clock time directly, with no zone conversion applied to them.
    return QDateTime(QDate(fields->year, fields->month, fields->day),
                     QTime(fields->hour, fields->minute, fields->second), Qt::LocalTime);
}

QDateTime ParseTimestamp(const QString& timestamp) {
    return ParseTimestamp(timestamp, QDateTime::currentDateTime());
}
