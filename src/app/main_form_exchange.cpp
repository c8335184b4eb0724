/*
 * Wires the main window's OPML and RSS menu actions to file choosers, the import and export
 * dialogs and the exchange routines, showing their errors in message boxes. The default choosers
 * turn a pick of the database or its companion into a cancel. Both dialogs are made on first use
 * and reused; while the import adds feeds, checking is paused and later put back. Exports and the
 * RSS import run under a ProgressWindow whose step callback keeps the window painted and stops the
 * work on Cancel.
 */
#include "app/main_form_exchange.h"

#include "app/main_form_sync.h"
#include "app/main_window_context.h"
#include "core/language.h"
#include "exchange/opml_export.h"
#include "exchange/rss_import.h"
#include "exchange/ui/feed_export_to_rss_form.h"
#include "exchange/ui/new_from_opml_form.h"
#include "retrieval/feed_retrieval.h"
#include "store/database_files.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/file_chooser.h"
#include "views/ui/item_list_model.h"
#include "views/ui/message_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QTreeView>

#include <algorithm>

namespace {

/// A progress window with a Cancel button for exports and the RSS import; the window stays
/// responsive while the work runs between its steps.
class ProgressWindow {
public:
    // The range 0 to 0 shows a busy bar until the first step sets a real maximum.
    ProgressWindow(QWidget* owner, const QString& text)
        : m_dialog(text, translate("LNG_Cancel"), 0, 0, owner) {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        // Otherwise a step with done equal to total would hide or reset the window while later
        // steps may still come.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
    }
    // The callback captures this and must not outlive the window. Maximum goes first because a
    // value outside the range is ignored: for (3, 10) the range becomes 0 to 10, then 3 shows.
    // Returning false asks the work to stop.
    [[nodiscard]] ExchangeProgress Step() {
        return [this](int done, int total) {
            m_dialog.setMaximum(total);
            m_dialog.setValue(done);
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

MainFormExchange::MainFormExchange(MainWindowContext& main, MainFormSync* sync)
    : QObject(main.Window()), m_main(main), m_sync(sync) {
    setObjectName(QStringLiteral("MainFormExchange"));
    chooseOpenFile = [this](const QString& filter) {
        return RefuseTheDatabase(ChooseFileToOpen(m_main.Window(), {}, {}, filter));
    };
    chooseSaveFile = [this](const QString& filter, const QString& suffix) {
        return RefuseTheDatabase(ChooseFileToSave(m_main.Window(), {}, {}, filter, suffix));
    };
    MainWindowActions* actions = main.Actions();
    const auto on = [this, actions](const char* name, auto&& handler) {
        connect(actions->Action(name), &QAction::triggered, this, handler);
    };
    // Both actions share one handler; the import shows only when a path came back.
    for (const char* name : {"A_Feed_Special_LocalOPML", "A_File_ImportFromOPML"}) {
        on(name, [this] {
            const QString path = chooseOpenFile(QStringLiteral("OPML files (*.opml)"));
            if (!path.isEmpty())
                ShowImport(path);
        });
    }
    // The shipped list skips the chooser and its database check.
    on("A_Feeds_WorldFootballCup2006", [this] { ShowImport(ShippedListPath()); });
    on("A_File_Export_FeedListToOPML", [this] { ExportFeedList(); });
    on("A_File_Export_FeedToRSS", [this] { ExportFeedToRss(); });
    on("A_File_ImportFromRSS", [this] { ImportFromRss(); });
}

MainFormExchange::~MainFormExchange() = default;

// Callers read the empty result as a cancel, so the user is told why here.
QString MainFormExchange::RefuseTheDatabase(const QString& chosen) const {
    if (!IsDatabaseOrItsCompanion(chosen, m_main.Settings().databasePath))
        return chosen;
    InfoUser(translate("LNG_MainForm_ChosenFileIsTheDatabase").arg(chosen), {}, m_main.Window());
    return {};
}

QString MainFormExchange::ShippedListPath() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("opmls/World Football Cup 2006.opml"));
}

TNewFromOPMLForm* MainFormExchange::ImportForm() {
    if (m_importForm == nullptr && m_main.Database() != nullptr) {
        // Feed checks hold still while feeds are added, and go on as they were after.
        m_importForm = new TNewFromOPMLForm(
            *m_main.Database(),
            [this, wasActive = false, wasPaused = false](bool adding) mutable {
                FeedRetrieval* retrieval = m_main.Retrieval();
                if (retrieval == nullptr)
                    return;
                if (adding) {
                    wasActive = retrieval->IsSchedulingActive();
                    wasPaused = retrieval->IsPaused();
                    retrieval->PauseChecking();
                } else {
                    // A pause in force before the import survives it, while scheduling goes back
                    // to its earlier state either way.
                    if (!wasPaused)
                        retrieval->ResumeChecking();
                    retrieval->SetSchedulingActive(wasActive);
                }
            },
            m_main.Window());
        // Each server request sets m_serverAsked, so ShowImport knows to sync afterwards; without
        // a sync account it is never set.
        if (m_sync != nullptr)
            m_importForm->SetServer(
                [this](const std::function<SyncError(GreaderClient&)>& request) {
                    m_serverAsked = true;
                    return m_sync->ServerAnswer(request);
                });
    }
    return m_importForm;
}

TFeedExportToRSSForm* MainFormExchange::ExportForm() {
    if (m_exportForm == nullptr)
        m_exportForm = new TFeedExportToRSSForm(m_main.Window());
    return m_exportForm;
}

void MainFormExchange::ShowImport(const QString& path) {
    TNewFromOPMLForm* dialog = ImportForm();
    FeedsPageController* feeds = m_main.FeedsPage();
    if (dialog == nullptr || feeds == nullptr)
        return;
    dialog->SetFilePath(path);
    QComboBox* groups = feeds->GroupSelector();
    QStringList entries;
    for (int i = 0; i < groups->count(); ++i)
        entries << groups->itemText(i);
    dialog->SetGroupEntries(entries, groups->currentIndex());
    // Reset before each showing so only this dialog's requests trigger the sync.
    m_serverAsked = false;
    dialog->exec();
    // Feeds the server took come without their items: a sync brings them.
    if (m_serverAsked && m_sync != nullptr)
        m_sync->SyncNow();
    // The dialog may have added groups; a refill failure is shown instead of escaping the slot.
    try {
        feeds->FillGroupSelector();
    } catch (const std::exception& error) {
        InfoUser(QString::fromUtf8(error.what()), {}, m_main.Window());
    }
}

void MainFormExchange::ExportFeedList() {
    TSQLiteDatabase* db = m_main.Database();
    if (db == nullptr)
        return;
    const QString path =
        chooseSaveFile(QStringLiteral("OPML files (*.opml)"), QStringLiteral("opml"));
    if (path.isEmpty())
        return;
    ProgressWindow progress(m_main.Window(), translate("LNG_A_File_Export_FeedListToOPML"));
    try {
        const ExportResult result = ExportOpml(*db, path, progress.Step());
        if (!result.error.isEmpty())
            InfoUser(result.error, {}, m_main.Window());
    } catch (const std::exception& error) {
        InfoUser(QString::fromUtf8(error.what()), {}, m_main.Window());
    }
}

void MainFormExchange::ExportFeedToRss() {
    TSQLiteDatabase* db = m_main.Database();
    FeedsPageController* feeds = m_main.FeedsPage();
    if (db == nullptr || feeds == nullptr)
        return;
    const std::optional<int> feedId = feeds->SelectedFeedId();
    if (!feedId)
        return;
    // Options come before the file; declining either exports nothing. ExportForm never returns
    // null, so m_exportForm is set here.
    if (ExportForm()->exec() != QDialog::Accepted)
        return;
    // A local copy, so the ids added below never build up in the form across exports.
    RssExportChoice choice = m_exportForm->Choice();
    const QString path =
        chooseSaveFile(QStringLiteral("RSS XML files (*.xml)"), QStringLiteral("xml"));
    if (path.isEmpty())
        return;
    if (choice.kind == RssExportChoice::Kind::SelectedItems) {
        QModelIndexList rows = feeds->ItemView()->selectionModel()->selectedRows();
        // Sorted so the ids follow list order, not click order: rows selected as 5, 2, 7 give the
        // ids of rows 2, 5, 7.
        std::ranges::sort(rows, {}, &QModelIndex::row);
        for (const QModelIndex& row : rows)
            choice.itemIds.push_back(feeds->ItemModel()->Rows().ItemId(row.row()));
    }
    ProgressWindow progress(m_main.Window(), translate("LNG_A_File_Export_FeedToRSS"));
    try {
        // The leading :: calls the free export function, not this member.
        const ExportResult result = ::ExportFeedToRss(*db, *feedId, choice, path, progress.Step());
        if (!result.error.isEmpty())
            InfoUser(result.error, {}, m_main.Window());
    } catch (const std::exception& error) {
        InfoUser(QString::fromUtf8(error.what()), {}, m_main.Window());
    }
}

void MainFormExchange::ImportFromRss() {
    TSQLiteDatabase* db = m_main.Database();
    FeedsPageController* feeds = m_main.FeedsPage();
    if (db == nullptr || feeds == nullptr)
        return;
    const std::optional<int> feedId = feeds->SelectedFeedId();
    if (!feedId)
        return;
    const QString path = chooseOpenFile({});
    if (path.isEmpty())
        return;
    // The progress window lives in the inner scope, so it is gone before the cursor is restored
    // and the summary appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    RssImportResult imported;
    {
        ProgressWindow progress(m_main.Window(), translate("LNG_A_File_ImportFromRSS"));
        try {
            imported = ImportRssFile(*db, *feedId, path, progress.Step());
            // On an exception, imported keeps its default and failure takes the exception text.
            failure = imported.error;
            feeds->RefreshFeedRow(*feedId);
            // Progress steps process events, during which the selection may change, so items
            // reload only if this feed is still selected.
            if (feeds->SelectedFeedId() == feedId)
                feeds->LoadFeedItems();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    QApplication::restoreOverrideCursor();
    // A file imported twice stores nothing the second time; saying so tells it from a failure.
    InfoUser(failure.isEmpty() ? RssImportSummary(imported) : failure, {}, m_main.Window());
}
