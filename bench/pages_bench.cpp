// Page figures.
// 1. Placeholder names in a value: the item page of an item whose 34 KB title is
// "%%%DESCRIPTION%%%"
//    2,000 times, against a plain item's page in the same run: time and peak memory of the build.
// 2. What sanitizing costs on a feed newspaper of 256 items: the newspaper of a generated feed
//    whose items carry ordinary article markup (paragraphs, links, pictures, lists, a table,
//    entities; about 2.5 KB each), the whole build (query, template filling, each item's markup
//    sanitized on its own) against the sanitizer alone on the same descriptions.
// Usage: pages_bench [REPEATS]
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/bench_arguments.h"
#include "views/html_pages.h"
#include "views/html_sanitizer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <sys/resource.h>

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

/// The process's peak resident memory so far, in MiB.
double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

template <typename Work> double MedianSeconds(int repeats, Work work) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        work();
        times.push_back(SecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// Item pages: a plain item first, then one whose title repeats a placeholder name; measured
/// before anything else so that the peak memory belongs to these builds.
void PlaceholderFigures(int repeats) {
    ItemPageSource plain;
    plain.timestamp = "2026-12-10 08:04:09";
    plain.title = "Plain title";
    plain.link = "https://example.org/story";
    plain.description = Description(1);
    plain.author = "Reporter";
    ItemPageSource amplifying = plain;
    amplifying.title.clear();
    for (int i = 0; i < 2000; ++i)
        amplifying.title += "%%%DESCRIPTION%%%";
    const QDateTime now = QDateTime::currentDateTime();

    const double before = PeakMiB();
    qsizetype plainSize = 0;
    const double plainTime =
        MedianSeconds(repeats, [&] { plainSize = BuildItemPage(plain, 1, now).size(); });
    const double afterPlain = PeakMiB();
    qsizetype amplifyingSize = 0;
    const double amplifyingTime =
        MedianSeconds(repeats, [&] { amplifyingSize = BuildItemPage(amplifying, 1, now).size(); });
    const double afterAmplifying = PeakMiB();
    std::printf("item page, plain item:                 %.2f ms, %lld characters, peak +%.1f MiB\n",
                plainTime * 1000, static_cast<long long>(plainSize), afterPlain - before);
    std::printf("item page, %zu-byte title of placeholder names: %.2f ms (%.1f x plain), "
                "%lld characters, peak +%.1f MiB over the plain item\n",
                amplifying.title.size(), amplifyingTime * 1000, amplifyingTime / plainTime,
                static_cast<long long>(amplifyingSize), afterAmplifying - afterPlain);
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const BenchArguments arguments(
        argc, argv, QStringLiteral("Item pages with placeholder names, and the sanitizer's cost."),
        {{QStringLiteral("REPEATS"), QStringLiteral("Runs of each case (default 5).")}});
    const int repeats = arguments.Number(0, 5, 1);
    PlaceholderFigures(repeats);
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
    QString page;
    std::vector<QString> descriptions;
    for (int i = 0; i < kNewspaperItemLimit; ++i)
        descriptions.push_back(QString::fromStdString(Description(i)));
    // The feed's address, which the build resolves the items' relative addresses against.
    const QString base =
        QString::fromStdString(db.Query("SELECT xml_url FROM feeds WHERE feed_id=1").TextField(0));
    // Taken in turns, so that whatever else the machine does weighs on both alike.
    std::vector<double> builds;
    std::vector<double> sanitizes;
    for (int r = 0; r < repeats; ++r) {
        builds.push_back(MedianSeconds(1, [&] { page = RenderFeedNewspaper(db, 1, now).value(); }));
        sanitizes.push_back(MedianSeconds(1, [&] {
            for (const QString& description : descriptions)
                [[maybe_unused]] const QString sanitized = SanitizeHtml(description, base);
        }));
    }
    std::sort(builds.begin(), builds.end());
    std::sort(sanitizes.begin(), sanitizes.end());
    const double build = builds[builds.size() / 2];
    const double sanitize = sanitizes[sanitizes.size() / 2];
    std::printf("newspaper of %d items, %lld characters; median of %d runs\n", kNewspaperItemLimit,
                static_cast<long long>(page.size()), repeats);
    std::printf("whole build (query, templates, sanitizer): %.1f ms\n", build * 1000);
    std::printf("sanitizer alone on the %d descriptions:    %.1f ms (%.0f%% of the build)\n",
                kNewspaperItemLimit, sanitize * 1000, 100.0 * sanitize / build);
    std::printf("build without the sanitizer (difference):  %.1f ms; sanitizing multiplies "
                "it by %.2f\n",
                (build - sanitize) * 1000, build / std::max(build - sanitize, 1e-9));
    return 0;
}
