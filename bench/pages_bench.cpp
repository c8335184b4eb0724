// Page figures: what sanitizing costs on a feed newspaper of 256 items. Builds the newspaper of
// a generated feed whose items carry ordinary article markup (paragraphs, links, pictures,
// lists, a table, entities; about 2.5 KB each) and times, in the same run, the whole build
// (query, template filling and sanitizing) against the sanitizer alone on the same page
// body. Usage: pages_bench [REPEATS]
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "views/html_pages.h"
#include "views/html_sanitizer.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Description(int n) {
    const std::string number = std::to_string(n);
    std::string text = "<p>The council met on Tuesday &amp; decided on item " + number +
                       " after a long debate. <a href=\"https://example.org/news/" + number +
                       "?ref=feed&amp;utm=rss\">Read the background</a> or see the "
                       "<em>minutes</em>.</p><p><img src=\"https://example.org/img/" +
                       number +
                       ".jpg\" alt=\"Photo\" width=\"300\" height=\"200\" style=\"float: "
                       "left; margin: 4px\"></p>";
    for (int i = 0; i < 6; ++i)
        text += "<p>Paragraph " + std::to_string(i) +
                " of the story: what happened, who said what &#8212; and what comes next, "
                "with <b>some</b> <i>formatting</i> and a <a "
                "href=\"https://example.org/ref/" +
                std::to_string(i) + "\">link</a>.</p>";
    text += "<ul><li>One point</li><li>Another point</li></ul><table><tr><th>Year</th><th>"
            "Value</th></tr><tr><td>2025</td><td>42</td></tr></table><blockquote>A quote "
            "from someone involved.</blockquote>";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    TSQLiteDatabase db(dir.filePath("pages.rdb").toStdString());
    PrepareDatabase(db);
    db.Execute("UPDATE feeds SET feed_newspaper_filter=0 WHERE feed_id=1");
    {
        TransactionGuard transaction(db);
        for (int i = 0; i < kNewspaperItemLimit; ++i) {
            char timestamp[32];
            std::snprintf(timestamp, sizeof timestamp, "2026-11-%02d %02d:%02d:00", 1 + i % 28,
                          i % 24, i % 60);
            db.Execute("INSERT INTO items (feed_id, timestamp, title, link, description, "
                       "author, read) VALUES (1, ?, ?, ?, ?, 'Reporter', 0)",
                       {std::string(timestamp), "Headline " + std::to_string(i),
                        "https://example.org/news/" + std::to_string(i), Description(i)});
        }
        transaction.commit();
    }

    const QDateTime now = QDateTime::currentDateTime();
    std::vector<double> builds;
    std::vector<double> sanitizes;
    QString page;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        page = RenderFeedNewspaper(db, 1, now).value();
        builds.push_back(SecondsSince(start));

        const qsizetype bodyStart = page.indexOf(u"<body>") + 6;
        const QStringView body = QStringView(page).sliced(bodyStart, page.size() - bodyStart - 14);
        const auto sanitizeStart = Clock::now();
        const QString sanitized = SanitizeHtml(body);
        sanitizes.push_back(SecondsSince(sanitizeStart));
        if (sanitized.size() != body.size())
            std::printf("note: the sanitized page is not stable (%lld vs %lld characters)\n",
                        static_cast<long long>(sanitized.size()),
                        static_cast<long long>(body.size()));
    }
    std::sort(builds.begin(), builds.end());
    std::sort(sanitizes.begin(), sanitizes.end());
    const double build = builds[builds.size() / 2];
    const double sanitize = sanitizes[sanitizes.size() / 2];
    std::printf("newspaper of %d items, %lld characters; median of %d runs\n", kNewspaperItemLimit,
                static_cast<long long>(page.size()), repeats);
    std::printf("whole build (query, templates, sanitizer): %.1f ms\n", build * 1000);
    std::printf("sanitizer alone on the same body:          %.1f ms (%.0f%% of the build, "
                "%.1f MB/s)\n",
                sanitize * 1000, 100.0 * sanitize / build, page.size() / sanitize / 1e6);
    std::printf("build without the sanitizer (difference):  %.1f ms; sanitizing multiplies "
                "it by %.2f\n",
                (build - sanitize) * 1000, build / std::max(build - sanitize, 1e-9));
    return 0;
}
