#pragma once

#include <QRegularExpression>
#include <QString>

#include <algorithm>

class TSQLiteDatabase;

/// Writes the search benchmarks' database of `items` items into `path` (replacing its feeds
/// and items): 200 feeds, realistic titles and descriptions of 300 to 2,000 characters. Every
/// tenth item's title holds "election": 100,000 hits in a million. One item in 100,000 holds
/// "zyxquartz reactor" in its description: 10 hits. The same seed gives the same file.
void GenerateSearchCorpus(const QString& path, int items);

/// The generated file for `items` items in `folder`, made there first when missing (which
/// takes a while for a million: it is kept between runs). Prints what it did on stdout.
QString SearchCorpusPath(const QString& folder, int items);

/// The floor of a scan, which both search benchmarks take their ratios against: every item's
/// title, description and author read in one query on one thread, each decoded and matched.
/// Counts the matching items into `hits`; gives the seconds it took.
double ScanFloorSeconds(TSQLiteDatabase& db, const QRegularExpression& pattern, int& hits);

/// The shortest of `repeats` runs of `run` (each giving its seconds): the figure least touched
/// by whatever else the machine was doing.
template <typename F> double Best(int repeats, F run) {
    double best = 1e9;
    for (int i = 0; i < repeats; ++i)
        best = std::min(best, run());
    return best;
}
