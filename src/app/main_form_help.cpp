#include "app/main_form_help.h"

#include "app/about_form.h"
#include "app/main_window_context.h"
#include "app/program_properties_form.h"
#include "app/tip_of_the_day_form.h"
#include "core/language.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/main_pages.h"
#include "views/ui/online_help_form.h"
#include "views/ui/open_in_browser.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QUrl>

MainFormHelp::MainFormHelp(MainWindowContext& main, ProgramSettings& settings, QString programDir,
                           std::function<void()> settingsChanged)
    : QObject(main.Window()), m_main(main), m_settings(settings),
      m_programDir(std::move(programDir)), m_settingsChanged(std::move(settingsChanged)) {
    // Created once and reused, as every dialog of the main window is.
    m_propertiesForm = new TProgramPropertiesForm(main.Window());
    m_aboutForm = new TAboutForm(main.Window());

    const auto on = [this](const char* name, auto&& handler) {
        connect(m_main.Actions()->Action(name), &QAction::triggered, this, handler);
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

MainFormHelp::~MainFormHelp() {
    delete m_tipForm.data();
}

QString MainFormHelp::MainPageHelpName() const {
    switch (m_main.Pages()->CurrentPage()) {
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

void MainFormHelp::ShowProgramProperties() {
    m_propertiesForm->Load(m_settings);
    m_propertiesForm->exec();
    if (!m_propertiesForm->Confirmed())
        return;
    m_propertiesForm->Store(m_settings);
    m_settingsChanged();
    if (m_tipForm != nullptr)
        m_tipForm->SetHelpLanguage(m_settings.helpLanguage);
}

void MainFormHelp::ShowTipOfTheDay() {
    QAction* help = m_main.Actions()->Action("A_Help_Help");
    if (m_tipForm == nullptr) {
        // A window of its own, like the help window: a browser in a window owned by another
        // one is never painted on some X servers. The main window deletes it.
        m_tipForm = new TTipOfTheDayForm(m_programDir, m_settings.helpLanguage, m_settings.nextTip,
                                         m_settings.showTips, nullptr);
        // Browser pages have to be gone before the engine shuts down with the application.
        connect(qApp, &QCoreApplication::aboutToQuit, m_tipForm, &QObject::deleteLater);
        // F1 belongs to the tip window while it is open.
        connect(m_tipForm, &TTipOfTheDayForm::closed, this, [help] { help->setEnabled(true); });
    }
    help->setEnabled(false);
    if (m_tipForm->isVisible())
        m_tipForm->raise();
    else
        m_tipForm->show();
    m_tipForm->ShowNextTip();
}
