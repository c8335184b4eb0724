// Folders and news bins from the command line.
#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/text_helpers.h"
#include "organise/folder_operations.h"
#include "store/sqlite_database.h"

namespace {

// Exactly one argument is allowed, and it must be a number above zero. For example,
// "list-bin-items x" fails with "BIN_ID must be a positive number, not "x"".
int ParseContainerId(const QStringList& arguments, const char* command, const char* what) {
    if (arguments.size() != 1)
        throw UsageError{QStringLiteral("%1 needs one %2")
                             .arg(QString::fromLatin1(command), QString::fromLatin1(what))};
    bool ok = false;
    const int id = arguments[0].toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("%1 must be a positive number, not \"%2\"")
                             .arg(QString::fromLatin1(what), arguments[0])};
    return id;
}

void NoArguments(const QStringList& arguments, const char* command) {
    if (!arguments.isEmpty())
        throw UsageError{QStringLiteral("%1 takes no arguments").arg(QString::fromLatin1(command))};
}

/// Prints the copies a query gives as: id, timestamp, read flag, title.
void PrintCopies(TSQLiteTable rows, const char* idColumn, bool json) {
    // The query must select the id, timestamp, read flag and title in that order, since the
    // columns are read by position 0 to 3.
    RowPrinter printer({idColumn, "timestamp", "read", "title"}, json);
    for (; !rows.AtEnd(); rows.Next())
        printer.Row({rows.IntegerField(0), DecodeUtf8(rows.TextField(1)), rows.IntegerField(2),
                     DecodeUtf8(rows.TextField(3))});
    printer.Finish();
}

/// Sets a rule's scopes from "title,author,description" (any of them, in any order).
void ApplyScope(FolderRuleRow& rule, const QString& list) {
    // All three scopes are cleared first, so a later --scope for the same rule replaces an earlier
    // one rather than adding to it. Empty parts are skipped, which makes "title,,author" valid; an
    // empty list leaves all three off. For example, "author,title" turns on author and title and
    // leaves description off.
    rule.scopeTitle = rule.scopeAuthor = rule.scopeDescription = false;
    for (const QString& scope : list.split(u',', Qt::SkipEmptyParts)) {
        if (scope == u"title")
            rule.scopeTitle = true;
        else if (scope == u"author")
            rule.scopeAuthor = true;
        else if (scope == u"description")
            rule.scopeDescription = true;
        else
            throw UsageError{
                QStringLiteral("unknown scope \"%1\" (title, author, description)").arg(scope)};
    }
}

// Each --rule starts a new rule. The options --scope, --regexp, --ignore-case and --greedy change
// the most recent rule, and before any --rule they are an error. For example, "Tech --rule linux
// --ignore-case --rule kernel --scope title" gives two rules: the first ignores case, and the
// second searches titles only.
FolderDraft ParseFolderArguments(const QStringList& arguments) {
    FolderDraft draft;
    bool haveTitle = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The value lambda moves `i` past the value it returns, so the loop does not see that
        // value again as an argument.
        const auto value = [&]() -> const QString& {
            if (i + 1 >= arguments.size())
                throw UsageError{argument + QStringLiteral(" needs a value")};
            return arguments[++i];
        };
        const auto lastRule = [&]() -> FolderRuleRow& {
            if (draft.rules.empty())
                throw UsageError{argument + QStringLiteral(" belongs after a --rule")};
            return draft.rules.back();
        };
        if (argument == u"--description") {
            draft.description = value();
        } else if (argument == u"--rule") {
            draft.rules.push_back({std::nullopt, value()});
        } else if (argument == u"--scope") {
            FolderRuleRow& rule = lastRule();
            ApplyScope(rule, value());
        } else if (argument == u"--regexp") {
            lastRule().regexp = true;
        } else if (argument == u"--ignore-case") {
            lastRule().ignoreCase = true;
        } else if (argument == u"--greedy") {
            lastRule().greedy = true;
        } else if (argument.startsWith(u"--") || haveTitle) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        } else {
            draft.title = argument;
            haveTitle = true;
        }
    }
    if (!haveTitle)
        throw UsageError{QStringLiteral("add-folder needs the folder's title")};
    // Both a title and at least one rule are required before anything reaches the database.
    if (draft.rules.empty())
        throw UsageError{QStringLiteral("a folder needs at least one --rule")};
    return draft;
}

} // namespace

int RunListFolders(const CommandLine& line) {
    NoArguments(line.arguments, "list-folders");
    const auto db = OpenForReading(line.databasePath);
    TSQLiteTable folders = db->Query("SELECT folder_id, items_total - items_read, items_total, "
                                     "title FROM folders ORDER BY folder_id");
    RowPrinter rows({"folder_id", "unread", "items_total", "title"}, line.json);
    for (; !folders.AtEnd(); folders.Next())
        rows.Row({folders.IntegerField(0), folders.IntegerField(1), folders.IntegerField(2),
                  DecodeUtf8(folders.TextField(3))});
    rows.Finish();
    return 0;
}

int RunListFolderItems(const CommandLine& line) {
    const int folderId = ParseContainerId(line.arguments, "list-folder-items", "FOLDER_ID");
    const auto db = OpenForReading(line.databasePath);
    if (db->Query("SELECT folder_id FROM folders WHERE folder_id=?", {folderId}).RowCount() == 0) {
        Err() << "nimbrel-cli: no folder " << folderId << '\n';
        return kExitFailure;
    }
    // Newest copy first, as the Folders page lists them.
    PrintCopies(db->Query("SELECT folderitem_id, timestamp, read, title FROM foldersitems WHERE "
                          "folder_id=? ORDER BY folderitem_id DESC",
                          {folderId}),
                "folderitem_id", line.json);
    return 0;
}

int RunAddFolder(const CommandLine& line) {
    const FolderDraft draft = ParseFolderArguments(line.arguments);
    const auto db = OpenPrepared(line.databasePath);
    // The title is checked before anything is written, so a duplicate creates nothing.
    if (FolderTitleTaken(*db, draft.title)) {
        Err() << "nimbrel-cli: a folder named \"" << draft.title << "\" exists already\n";
        return kExitFailure;
    }
    for (const FolderRuleRow& rule : draft.rules) {
        // A pattern that RulePatternError reports only draws a warning; the folder is still
        // created with that rule.
        const QString error = RulePatternError(rule);
        if (!error.isEmpty())
            Err() << "nimbrel-cli: warning: rule \"" << rule.keyword
                  << "\" will never match: " << error << '\n';
    }
    // The new folder's id returned by CreateFolder is the only output on stdout.
    Out() << CreateFolder(*db, draft) << '\n';
    return 0;
}

int RunListBins(const CommandLine& line) {
    NoArguments(line.arguments, "list-bins");
    const auto db = OpenForReading(line.databasePath);
    // News bins are listed with their total count only; no unread count is selected for them.
    TSQLiteTable bins =
        db->Query("SELECT newsbin_id, items_total, title FROM newsbins ORDER BY newsbin_id");
    RowPrinter rows({"newsbin_id", "items_total", "title"}, line.json);
    for (; !bins.AtEnd(); bins.Next())
        rows.Row({bins.IntegerField(0), bins.IntegerField(1), DecodeUtf8(bins.TextField(2))});
    rows.Finish();
    return 0;
}

int RunListBinItems(const CommandLine& line) {
    const int binId = ParseContainerId(line.arguments, "list-bin-items", "BIN_ID");
    const auto db = OpenForReading(line.databasePath);
    if (db->Query("SELECT newsbin_id FROM newsbins WHERE newsbin_id=?", {binId}).RowCount() == 0) {
        Err() << "nimbrel-cli: no news bin " << binId << '\n';
        return kExitFailure;
    }
    // Bin copies are listed oldest first by id, unlike folder copies, which are listed newest
    // first.
    PrintCopies(db->Query("SELECT newsbinitem_id, timestamp, read, title FROM newsbinsitems "
                          "WHERE newsbin_id=? ORDER BY newsbinitem_id",
                          {binId}),
                "newsbinitem_id", line.json);
    return 0;
}
