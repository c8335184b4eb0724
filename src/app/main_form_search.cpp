// The main window's wiring of the Links and Search pages.
#include "app/main_form.h"
#include "core/program_info.h"
#include "organise/ui/search_models.h"
#include "organise/ui/search_page_controller.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/links_page_controller.h"
#include "views/ui/main_pages.h"
#include "views/ui/open_in_browser.h"

#include <QAction>
#include <QLabel>

void TMainForm::BuildLinksAndSearch() {
    m_linksPage = new LinksPageController(m_db.get(), m_pages, m_actions, this);
    m_searchPage = new SearchPageController({m_db.get(), m_pages, m_browsers[6]}, this);
}

void TMainForm::ConnectLinksAndSearch() {
    ReportingFailures([this] { m_linksPage->FillLinkList(); });
    // A link added from an item page shows at once.
    connect(m_feedsPage, &FeedsPageController::linkAdded, this,
            [this] { ReportingFailures([this] { m_linksPage->FillLinkList(); }); });
    connect(m_actions->Action("A_Browse_Home"), &QAction::triggered, this,
            [] { OpenInBrowser(QString::fromLatin1(program_info::kHomePage)); });

    m_searchPage->BindTexts();
    m_searchPage->SetStatusReporter(
        [this](const QString& text) { m_statusPanels[0]->setText(text); });
    // The Search page shares the Feeds page's read countdown, and shows what it marks.
    connect(m_searchPage, &SearchPageController::resultShown, m_feedsPage,
            &FeedsPageController::StartReadCountdown);
    connect(m_feedsPage, &FeedsPageController::itemMarkedRead, m_searchPage,
            [this](int itemId) { m_searchPage->ResultModel()->SetRead(itemId, 1); });
    connect(m_pages, &MainPages::pageChanged, m_searchPage, [this](MainPage page) {
        if (page == MainPage::Search)
            m_searchPage->PageShown();
    });
}

void TMainForm::SaveLinksAndSearchAtExit() {
    if (m_searchPage != nullptr)
        m_searchPage->Stop();
    if (m_linksPage == nullptr)
        return;
    try {
        m_linksPage->SaveLinkChecks();
    } catch (const std::exception& failure) {
        Log(QStringLiteral("Link marks not saved: %1").arg(QString::fromUtf8(failure.what())));
    }
}
