// Searching stored items and listing the links list from the command line.
#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "organise/search.h"
#include "store/sqlite_database.h"
#include "views/links_list.h"

namespace {

// Clears all three flags first, so "--scope title" searches titles only. Parts are trimmed and
// lower-cased before they are compared. A value made only of commas leaves every field off.
void ParseScope(const QString& value, SearchRequest& request) {
    request.scopeTitle = request.scopeDescription = request.scopeAuthor = false;
    for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
        const QString word = part.trimmed().toLower();
        if (word == u"title")
            request.scopeTitle = true;
        else if (word == u"description")
            request.scopeDescription = true;
        else if (word == u"author")
            request.scopeAuthor = true;
        else
            throw UsageError{
                QStringLiteral("--scope takes title, description and author, not \"%1\"")
                    .arg(part)};
    }
}

// Collects positive feed ids, and duplicates collapse in the set. A value made only of commas
// yields an empty set, which is still used as the feed filter because haveFeeds is set.
std::unordered_set<int> ParseFeeds(const QString& value) {
    std::unordered_set<int> feeds;
    for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id <= 0)
            throw UsageError{
                QStringLiteral("--feeds takes feed ids separated by commas, not \"%1\"").arg(part)};
        feeds.insert(id);
    }
    return feeds;
}

} // namespace

int RunSearchCommand(const CommandLine& line) {
    SearchRequest request;
    bool haveText = false;
    bool haveFeeds = false;
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        const QString& argument = line.arguments[i];
        // Takes the next argument as this option's value by advancing i, so the loop skips it. An
        // option given as the last argument is a usage error.
        const auto value = [&]() -> QString {
            if (i + 1 >= line.arguments.size())
                throw UsageError{argument + QStringLiteral(" needs a value")};
            return line.arguments[++i];
        };
        if (argument == u"--regexp") {
            request.regexp = true;
        } else if (argument == u"--ignore-case") {
            request.ignoreCase = true;
        } else if (argument == u"--greedy") {
            request.greedy = true;
        } else if (argument == u"--no-index") {
            request.useIndex = false;
        } else if (argument == u"--scope") {
            ParseScope(value(), request);
        } else if (argument == u"--feeds") {
            request.feeds = ParseFeeds(value());
            haveFeeds = true;
        } else if (argument == u"--") {
            // Everything after "--" is the text, so a text may start with "--".
            if (haveText || i + 2 != line.arguments.size())
                throw UsageError{QStringLiteral("search takes one text")};
            // The check above requires exactly one argument after "--", with no text taken before
            // it. For example, with arguments {"--", "--all"}, i is 0 and the size is 2, so
            // "--all" becomes the text.
            request.text = line.arguments[++i];
            haveText = true;
        } else if (argument.startsWith(u"--") || haveText) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        } else {
            request.text = argument;
            haveText = true;
        }
    }
    if (!haveText)
        throw UsageError{QStringLiteral("search needs the text to look for")};

    // Searching only reads: a database on a medium that cannot be written is searched as is.
    const auto db = OpenForReading(line.databasePath);
    // Without --feeds, every feed id in the database is searched.
    if (!haveFeeds)
        request.feeds = AllFeedIds(*db);
    RowPrinter rows({"item_id", "feed_id", "timestamp", "title"}, line.json);
    SearchControl control;
    // Each hit is printed as soon as RunSearch reports it, so rows appear during the search
    // instead of after it.
    control.onHit = [&rows](SearchHit&& hit) {
        rows.Row({hit.itemId, hit.feedId, hit.timestamp, hit.title});
    };
    const SearchSummary summary = RunSearch(*db, request, control);
    // Finish closes the JSON array before the summary is written. The summary goes to stderr, so
    // stdout holds only the rows.
    rows.Finish();
    Err() << summary.hits << " hits in items 1 to " << summary.highestItemId << '\n';
    return 0;
}

int RunListLinks(const CommandLine& line) {
    if (!line.arguments.isEmpty())
        throw UsageError{QStringLiteral("list-links takes no arguments")};
    const auto db = OpenForReading(line.databasePath);
    RowPrinter rows({"link_id", "link_selected", "link_title", "link_url"}, line.json);
    for (const LinkRow& link : ReadLinkList(*db))
        rows.Row({link.linkId, link.checked ? 1 : 0, link.title, link.url});
    rows.Finish();
    return 0;
}
