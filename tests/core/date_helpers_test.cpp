/*
 * Checks the timestamp helpers built around the stored form yyyy-MM-dd HH:mm:ss. FormatTimestamp
 * and ParseTimestamp convert between that form and QDateTime, ParseFeedDate turns RFC 822 and ISO
 * 8601 feed dates into the same text, and TimestampToRfc822 turns stored text back into an English
 * RFC 822 date. On bad input ParseFeedDate returns an empty string, TimestampToRfc822 throws
 * EConvertError and ParseTimestamp returns its fallback time.
 */
#include "core/date_helpers.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatTimestamp, PadsEveryFieldButTheYearAndReadsBack) {
    // Single-digit month, day, hour, minute and second check the zero padding. The next lines
    // parse the text back, which must equal the original local time.
    const QDateTime moment(QDate(2005, 1, 5), QTime(8, 4, 9), Qt::LocalTime);
    EXPECT_EQ(FormatTimestamp(moment).toStdString(), "2005-01-05 08:04:09");
    EXPECT_EQ(ParseTimestamp(FormatTimestamp(moment)), moment);
    // An invalid QDateTime formats as an empty string.
    EXPECT_EQ(FormatTimestamp(QDateTime()).toStdString(), "");

    // The clock fields are written as they are, without moving them to local time.
    const QDateTime utc(QDate(2024, 12, 31), QTime(23, 59, 58), Qt::UTC);
    EXPECT_EQ(FormatTimestamp(utc).toStdString(), "2024-12-31 23:59:58");
}

// Each accepted form keeps the clock time as written. Zone suffixes such as GMT, +0100, EST, Z and
// -0500 are dropped rather than applied, and so are fractional seconds.
TEST(ParseFeedDate, ReadsRfc822AndIsoDatesKeepingTheWrittenClockTime) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Leading blanks or text before the day name are skipped, but text after an ISO date is
    // refused. Missing seconds become :00, and a bare date becomes midnight. Two-digit years,
    // impossible days such as 29 Feb 2005, hour 24 and the compact ISO form all give an empty
    // result.
    const Case cases[] = {
        {"Wed, 05 Jan 2005 08:04:09 GMT", "2005-01-05 08:04:09"},
        {"Wed, 5 Jan 2005 8:04:09 +0100", "2005-01-05 08:04:09"},
        {"wed,05 JAN 2005 08:04:09", "2005-01-05 08:04:09"},
        {"\n    Wed, 05 Jan 2005 08:04:09 GMT", "2005-01-05 08:04:09"},
        {" Wed, 05 Jan 2005 08:04:09 GMT", "2005-01-05 08:04:09"},
        {"Posted: Wed, 05 Jan 2005 08:04:09 GMT", "2005-01-05 08:04:09"},
        {"05 Jan 2005 08:04:09 EST", "2005-01-05 08:04:09"},
        {"Sat, 31 Dec 2005 23:59 -0800", "2005-12-31 23:59:00"},
        {"2005-01-05T08:04:09Z", "2005-01-05 08:04:09"},
        {"2005-01-05T08:04:09.250+01:00", "2005-01-05 08:04:09"},
        {"2005-01-05t08:04-0500", "2005-01-05 08:04:00"},
        {" 2005-01-05 ", "2005-01-05 00:00:00"},
        {"2005-01-05 08:04:09", "2005-01-05 08:04:09"},
        // Not a date, or not a real one.
        {"", ""},
        {"yesterday", ""},
        {"Wed, 45 Jan 2005 08:04:09 GMT", ""},
        {"Tue, 29 Feb 2005 08:04:09 GMT", ""},
        {"Wed, 05 Jan 2005 24:00:00 GMT", ""},
        {"Wed, 05 Foo 2005 08:04:09 GMT", ""},
        {"Wed, 05 Jan 05 08:04:09 GMT", ""},
        {"2005-13-01T00:00:00Z", ""},
        {"2005-01-05T08:04:09Z and more", ""},
        {"20050105T080409Z", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFeedDate(QString::fromUtf8(c.text)).toStdString(), c.expected);
    }
}

// The weekday is worked out from the date, the leap day of 2024 must pass, and the zone is always
// written as GMT.
TEST(TimestampToRfc822, WritesTheEnglishFormAndRejectsInvalidTimestamps) {
    EXPECT_EQ(TimestampToRfc822("2005-01-05 08:04:09").toStdString(),
              "Wed, 05 Jan 2005 08:04:09 GMT");
    EXPECT_EQ(TimestampToRfc822("2024-02-29 23:59:59").toStdString(),
              "Thu, 29 Feb 2024 23:59:59 GMT");
    EXPECT_EQ(TimestampToRfc822("2000-12-31 00:00:00").toStdString(),
              "Sun, 31 Dec 2000 00:00:00 GMT");

    // Any string that is not a full, real stored timestamp must throw, including a valid date
    // missing its time and a year with a sign. The (void) cast discards the unused result inside
    // EXPECT_THROW.
    for (const char* bad : {"", "2005-01-05", "not a timestamp at all", "2005-02-30 00:00:00",
                            "2005-13-01 00:00:00", "2005-01-05 24:00:00", "2005-01-05 08:60:00",
                            "2005-0a-05 08:04:09", "+005-01-05 08:04:09"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)TimestampToRfc822(QString::fromUtf8(bad)), EConvertError);
    }
}

// The second argument is returned for any text that is not a full, valid stored timestamp. That
// includes an RFC 822 date that ParseFeedDate would accept.
TEST(ParseTimestamp, ReadsStoredTimestampsAndFallsBackToNow) {
    const QDateTime now(QDate(2020, 6, 1), QTime(12, 0, 0), Qt::LocalTime);
    EXPECT_EQ(ParseTimestamp("2005-01-05 08:04:09", now),
              QDateTime(QDate(2005, 1, 5), QTime(8, 4, 9), Qt::LocalTime));

    for (const char* bad : {"", "soon", "2005-01-05", "2005-02-30 08:04:09", "2005-01-05 08:04:xx",
                            "Wed, 05 Jan 2005 08:04:09 GMT"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ParseTimestamp(QString::fromUtf8(bad), now), now);
    }
}

} // namespace
