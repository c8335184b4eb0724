// The main window's program properties, help, tip and about actions.
#include "app/about_form.h"
#include "app/main_form.h"
#include "app/program_properties_form.h"
#include "app/tip_of_the_day_form.h"
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/retrieval_settings.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/main_pages.h"
#include "views/ui/online_help_form.h"
#include "views/ui/open_in_browser.h"

#include <QAction>
#include <QCoreApplication>
#include <QUrl>

void TMainForm::ConnectHelpActions() {
    // Created once and reused, as every dialog of the main window is.
    m_propertiesForm = new TProgramPropertiesForm(this);
    m_aboutForm = new TAboutForm(this);

    const auto on = [this](const char* name, auto&& handler) {
        connect(m_actions->Action(name), &QAction::triggered, this, handler);
    };
    on("A_File_ProgramProperties", [this] { ShowProgramProperties(); });
    on("A_Help_Help", [this] { ShowHelpPage(MainPageHelpName()); });
    on("A_Help_HelpContents", [] { ShowHelpPage({}); });
    // The quick start the menu keeps hidden is the contents page's first section.
    on("A_Help_QuickStart", [] { ShowHelpPage({}); });
    on("A_Help_TipOfTheDay", [this] { ShowTipOfTheDay(); });
    on("A_Help_WebSite", [] { OpenInBrowser(QUrl(translate("LNG_WWW"))); });
    on("A_Help_EMail",
       [] { OpenInBrowser(QUrl(QStringLiteral("mailto:") + translate("LNG_Email"))); });
    on("A_Help_About", [this] { m_aboutForm->exec(); });
}

TTipOfTheDayForm* TMainForm::TipForm() const {
    return m_tipForm.data();
}

QString TMainForm::MainPageHelpName() const {
    switch (m_pages->CurrentPage()) {
    case MainPage::Feeds:
        return QStringLiteral("description-mainwindow-feeds.html");
    case MainPage::Folders:
        return QStringLiteral("description-mainwindow-folders.html");
    case MainPage::NewsBins:
        return QStringLiteral("description-mainwindow-newsbins.html");
    case MainPage::Search:
        return QStringLiteral("description-mainwindow-search.html");
    case MainPage::Links:
        return QStringLiteral("description-mainwindow-links.html");
    }
    return {};
}

void TMainForm::ShowProgramProperties() {
    m_propertiesForm->Load(m_settings);
    m_propertiesForm->exec();
    if (!m_propertiesForm->Confirmed())
        return;
    m_propertiesForm->Store(m_settings);
    // Only the browsers' download choices apply at once; the workers read their settings
    // (proxy, sound) from this copy the next time they need them, on this thread.
    ApplyBrowserOptions();
    if (m_retrieval)
        m_retrieval->Settings() = RetrievalSettingsFrom(m_settings);
    if (m_tipForm != nullptr)
        m_tipForm->SetHelpLanguage(m_settings.helpLanguage);
}

void TMainForm::ShowTipOfTheDay() {
    if (m_tipForm == nullptr) {
        // A window of its own, like the help window: a browser in a window owned by another
        // one is never painted on some X servers. The main window deletes it.
        m_tipForm = new TTipOfTheDayForm(m_environment.programDir, m_settings.helpLanguage,
                                         m_settings.nextTip, m_settings.showTips, nullptr);
        // Browser pages have to be gone before the engine shuts down with the application.
        connect(qApp, &QCoreApplication::aboutToQuit, m_tipForm, &QObject::deleteLater);
        // F1 belongs to the tip window while it is open.
        connect(m_tipForm, &TTipOfTheDayForm::closed, this,
                [this] { m_actions->Action("A_Help_Help")->setEnabled(true); });
    }
    m_actions->Action("A_Help_Help")->setEnabled(false);
    if (m_tipForm->isVisible())
        m_tipForm->raise();
    else
        m_tipForm->show();
    m_tipForm->ShowNextTip();
}
