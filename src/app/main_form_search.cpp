/*
 * Makes the Links and Search page controllers over the open database, wires them to the Feeds
 * page, the actions and the page switcher, and at exit stops the search and stores link marks.
 * Build must run before Connect, because Connect uses both controllers and the Feeds page without
 * checking for null. SaveAtExit checks each controller for null, so it is harmless when Build
 * never ran.
 */
#include "app/main_form_search.h"

#include "app/main_window_context.h"
#include "core/program_info.h"
#include "organise/ui/search_models.h"
#include "organise/ui/search_page_controller.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/links_page_controller.h"
#include "views/ui/main_pages.h"
#include "views/ui/open_in_browser.h"

#include <QAction>
#include <QMainWindow>

MainFormSearch::MainFormSearch(MainWindowContext& main) : QObject(main.Window()), m_main(main) {}

void MainFormSearch::Build(EmbeddedBrowser* browser) {
    QMainWindow* window = m_main.Window();
    m_linksPage =
        new LinksPageController(m_main.Database(), m_main.Pages(), m_main.Actions(), window);
    // The keep-index setting goes in as a lambda, so the controller reads the setting as it stands
    // when it asks, not a copy taken at build time.
    m_searchPage = new SearchPageController({m_main.Database(), m_main.Pages(), browser,
                                             [this] {
                                                 return m_main.Settings().keepSearchIndex;
                                             }},
                                            window);
}

void MainFormSearch::Connect() {
    FeedsPageController* feeds = m_main.FeedsPage();
    // The first fill goes through ReportingFailures like each later refill, so a failure reading
    // the links is handed to the main window rather than thrown out of Connect.
    m_main.ReportingFailures([this] { m_linksPage->FillLinkList(); });
    // A link added from an item page shows at once.
    connect(feeds, &FeedsPageController::linkAdded, this,
            [this] { m_main.ReportingFailures([this] { m_linksPage->FillLinkList(); }); });
    connect(m_main.Actions()->Action("A_Browse_Home"), &QAction::triggered, this,
            [] { OpenInBrowser(QString::fromLatin1(program_info::kHomePage)); });

    m_searchPage->BindTexts();
    m_searchPage->SetStatusReporter([this](const QString& text) { m_main.ShowMessage(text); });
    // The Search page shares the Feeds page's read countdown, and shows what it marks.
    connect(m_searchPage, &SearchPageController::resultShown, feeds,
            &FeedsPageController::StartReadCountdown);
    connect(feeds, &FeedsPageController::itemMarkedRead, m_searchPage,
            [this](int itemId) { m_searchPage->ResultModel()->SetRead(itemId, 1); });
    // Only a switch to the Search page calls PageShown; changes to any other page are ignored
    // here.
    connect(m_main.Pages(), &MainPages::pageChanged, m_searchPage, [this](MainPage page) {
        if (page == MainPage::Search)
            m_searchPage->PageShown();
    });
}

void MainFormSearch::SaveAtExit() {
    if (m_searchPage != nullptr)
        m_searchPage->Stop();
    if (m_linksPage == nullptr)
        return;
    // A failure storing the link marks is only logged, so the rest of the exit continues.
    try {
        m_linksPage->SaveLinkChecks();
    } catch (const std::exception& failure) {
        qWarning("Link marks not saved: %s", failure.what());
    }
}
