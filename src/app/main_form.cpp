#include "app/main_form.h"

#include "app/accessible_names.h"
#include "app/desktop_sizes.h"
#include "app/interface_locale.h"
#include "app/main_form_exchange.h"
#include "app/main_form_feedback.h"
#include "app/main_form_help.h"
#include "app/main_form_notices.h"
#include "app/main_form_organise.h"
#include "app/main_form_search.h"
#include "app/main_form_subscriptions.h"
#include "app/main_form_sync.h"
#include "app/media_actions.h"
#include "app/outside_change_refresh.h"
#include "app/program_icons.h"
#include "app/splash_screen_form.h"
#include "app/tip_of_the_day_form.h"
#include "core/language.h"
#include "core/program_info.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/http_fetch.h"
#include "retrieval/retrieval_settings.h"
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/layout_parameters.h"
#include "views/ui/container_page_controller.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/file_chooser.h"
#include "views/ui/main_pages.h"
#include "views/ui/media_player_bar.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"
#include "views/ui/open_in_browser.h"
#include "views/ui/plain_text.h"
#include "views/ui/split_page.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kFirstCheckDelayMs = 30000;
constexpr int kTrayAnimationMs = 50;
/// The item lists of a new database show at least this many rows in the classical layout.
constexpr int kFirstItemRows = 10;

/// Where the database chooser opens on a first run.
QString DefaultDatabaseFolder() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Nimbrel";
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TMainForm::TMainForm(MainFormEnvironment environment, QWidget* parent)
    : QMainWindow(parent), m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QString::fromUtf8(program_info::kProgramName));
    setWindowIcon(ProgramIcon());
    BuildWindow();

    m_startUpMinimizeTimer.setInterval(1000);
    m_startUpMinimizeTimer.setSingleShot(true);
    connect(&m_startUpMinimizeTimer, &QTimer::timeout, this, [this] { MinimiseToTray(); });
    m_trayIconRefreshTimer.setInterval(1000);
    connect(&m_trayIconRefreshTimer, &QTimer::timeout, this, [this] { RefreshTray(); });
    m_trayAnimationTimer.setInterval(kTrayAnimationMs);
    connect(&m_trayAnimationTimer, &QTimer::timeout, this, [this] {
        static const QList<QIcon> frames = DownloadAnimationFrames();
        m_animationFrame = (m_animationFrame + 1) % static_cast<int>(frames.size());
        m_tray->setIcon(frames[m_animationFrame]);
    });
    m_firstCheckTimer.setSingleShot(true);
    m_firstCheckTimer.setInterval(kFirstCheckDelayMs);
    connect(&m_firstCheckTimer, &QTimer::timeout, this, [this] {
        // The list has settled: unless the user chose a feed meanwhile, the first one is shown.
        if (m_feedsPage)
            ReportingFailures([this] { m_feedsPage->SelectFirstFeedIfNone(); });
        if (m_retrieval) {
            m_retrieval->SetSchedulingActive(true);
            ReportingFailures([this] { m_retrieval->SchedulingPass(); });
        }
    });
    // The session ending is an exit like Alt+X: everything is saved.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { RequestExit(); });
}

TMainForm::~TMainForm() {
    if (m_sync)
        m_sync->Stop();
    if (m_retrieval)
        m_retrieval->Stop();
    SetOpenStatusReporter({});
    delete m_help;
    m_help = nullptr;
    // The reading views go before the lists and browsers they are connected to.
    delete m_feedsPage;
    m_feedsPage = nullptr;
    m_organise->Stop();
}

void TMainForm::BuildWindow() {
    m_actions = new MainWindowActions(this);
    m_actions->BuildMenuBar(menuBar());
    addToolBar(m_actions->BuildToolBar(this));

    m_pages = new MainPages(this);
    // The player sits under every page: what plays goes on while the user reads elsewhere.
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(m_pages, 1);
    m_mediaBar = new MediaPlayerBar(central);
    centralLayout->addWidget(m_mediaBar);
    setCentralWidget(central);
    m_media = new MediaActions(this, m_mediaBar, [this] {
        const ProxyChoice proxy =
            ChooseProxy(1, {}, 0, m_settings.useProgramProxy, m_settings.proxyHost.toStdString(),
                        m_settings.proxyPort);
        return MediaActions::Settings{
            {m_settings.browserSounds, m_settings.browserVideos}, proxy.host, proxy.port};
    });

    // Feeds page: the tab set of newspapers and item pages; the other pages one browser each.
    m_feedBrowserTabs = new QTabWidget(m_pages->Page(MainPage::Feeds)->BrowserPane());
    m_feedBrowserTabs->setObjectName(QStringLiteral("FeedBrowserTabs"));
    m_pages->Page(MainPage::Feeds)->BrowserPane()->layout()->addWidget(m_feedBrowserTabs);
    for (std::size_t i = 0; i < 4; ++i) {
        m_browsers[i] = new EmbeddedBrowser(m_feedBrowserTabs);
        m_feedBrowserTabs->addTab(m_browsers[i], QString());
    }
    const std::array<QWidget*, 3> otherPanes{m_pages->Page(MainPage::Folders)->BrowserPane(),
                                             m_pages->Page(MainPage::NewsBins)->BrowserPane(),
                                             m_pages->SearchBrowserPane()};
    for (std::size_t i = 0; i < otherPanes.size(); ++i) {
        m_browsers[4 + i] = new EmbeddedBrowser(otherPanes[i]);
        otherPanes[i]->layout()->addWidget(m_browsers[4 + i]);
    }
    for (EmbeddedBrowser* browser : m_browsers)
        browser->NavigateBlank();
    // The Feeds page's newspaper and item browsers route their links through the reading
    // views; every other browser hands whatever is clicked to the desktop's browser.
    for (std::size_t i = 3; i < m_browsers.size(); ++i) {
        EmbeddedBrowser* browser = m_browsers[i];
        connect(browser, &EmbeddedBrowser::linkClicked, this, [this, browser](const QUrl& url) {
            if (!m_media->HandleLink(url, browser->PageMediaFiles()))
                OpenInBrowser(url);
        });
    }

    for (std::size_t i = 0; i < m_statusPanels.size(); ++i) {
        m_statusPanels[i] = new QLabel(statusBar());
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Panels show feed addresses and titles: never as rich text.
        m_statusPanels[i]->setTextFormat(Qt::PlainText);
        statusBar()->addWidget(m_statusPanels[i]);
    }
    statusBar()->setSizeGripEnabled(false);
    SetOpenStatusReporter([this](const QString& text) { m_statusPanels[0]->setText(text); });
    connect(m_media, &MediaActions::Message, this,
            [this](const QString& text) { m_statusPanels[0]->setText(text); });

    m_tray = new QSystemTrayIcon(ProgramIcon(), this);
    m_tray->setContextMenu(m_actions->BuildTrayMenu(this));
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    RestoreFromTray();
            });
    AttachContextMenus();
    ConnectActions();
    m_help = new MainFormHelp(*this, m_settings, m_environment.programDir,
                              [this] { ApplyChangedSettings(); });
    m_notices = new MainFormNotices(*this, m_tray, [this] { RestoreFromTray(); });
    m_organise = new MainFormOrganise(*this);
    m_search = new MainFormSearch(*this);
    m_checkFeedback = std::make_unique<CheckFeedback>(*this, m_statusPanels[0]);
    connect(m_pages, &MainPages::pageChanged, this, [this](MainPage page) { OnPageChanged(page); });
}

void TMainForm::AttachContextMenus() {
    const std::array<std::pair<QWidget*, ContextMenuKind>, 6> lists{{
        {m_pages->FeedList(), ContextMenuKind::FeedList},
        {m_pages->FeedItemList(), ContextMenuKind::ItemList},
        {m_pages->FolderList(), ContextMenuKind::FolderList},
        {m_pages->FolderItemList(), ContextMenuKind::ItemList},
        {m_pages->NewsBinList(), ContextMenuKind::NewsBinList},
        {m_pages->NewsBinItemList(), ContextMenuKind::NewsBinItemList},
    }};
    for (const auto& [list, kind] : lists) {
        QMenu* menu = m_actions->BuildContextMenu(kind, list);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, menu,
                [list = list, menu](QPoint at) { menu->popup(list->mapToGlobal(at)); });
    }
}

void TMainForm::ConnectActions() {
    const auto on = [this](const char* name, auto&& handler) {
        connect(m_actions->Action(name), &QAction::triggered, this, handler);
    };
    // Groups, feeds, feed information, name shortcuts and compacting have their own file.
    m_subscriptions = new SubscriptionCommands(*this);
    // Synchronisation with an aggregator; F5 and Shift+F5 reach it too.
    m_sync = new MainFormSync(*this, m_subscriptions->Secrets());
    m_subscriptions->SetSync(m_sync);
    on("A_File_Exit", [this] { RequestExit(); });
    on("A_TrayIcon_Restore", [this] { RestoreFromTray(); });
    on("A_TrayIcon_Help", [] { ShowHelpPage(QStringLiteral("description-trayicon.html")); });

    on("A_Feed_CheckAllFeeds", [this] {
        if (!m_retrieval)
            return;
        m_actions->Action("A_Feed_PauseChecking")->setEnabled(true);
        m_actions->Action("A_Feed_ResumeChecking")->setEnabled(false);
        m_checkFeedback->NoteManualCheck(std::nullopt);
        ReportingFailures([this] { m_retrieval->CheckAllFeeds(); });
    });
    on("A_Feed_CheckFeed", [this] {
        m_actions->Action("A_Feed_PauseChecking")->setEnabled(true);
        m_actions->Action("A_Feed_ResumeChecking")->setEnabled(false);
        if (!m_retrieval || !m_feedsPage)
            return;
        if (const std::optional<int> feedId = m_feedsPage->SelectedFeedId()) {
            m_checkFeedback->NoteManualCheck(feedId);
            m_retrieval->CheckFeed(*feedId);
        }
    });
    on("A_Feed_PauseChecking", [this] {
        if (!m_retrieval)
            return;
        m_actions->Action("A_Feed_PauseChecking")->setEnabled(false);
        m_actions->Action("A_Feed_ResumeChecking")->setEnabled(true);
        m_retrieval->PauseChecking();
        m_statusPanels[1]->clear();
    });
    on("A_Feed_ResumeChecking", [this] {
        if (!m_retrieval)
            return;
        m_actions->Action("A_Feed_PauseChecking")->setEnabled(true);
        m_actions->Action("A_Feed_ResumeChecking")->setEnabled(false);
        m_retrieval->ResumeChecking();
    });
    on("A_Feed_Skip", [this] {
        if (m_retrieval)
            m_retrieval->SkipCurrent();
    });
    // OPML and RSS files in and out.
    new MainFormExchange(*this, m_sync);

    const std::array<std::pair<const char*, MainPage>, 5> switches{{
        {"A_View_SwitchTo_Feeds", MainPage::Feeds},
        {"A_View_SwitchTo_Folders", MainPage::Folders},
        {"A_View_SwitchTo_NewsBins", MainPage::NewsBins},
        {"A_View_SwitchTo_Search", MainPage::Search},
        {"A_View_SwitchTo_Links", MainPage::Links},
    }};
    for (const auto& [name, page] : switches)
        on(name, [this, page = page] { m_pages->setCurrentIndex(static_cast<int>(page)); });
    on("A_View_SplitMode_Classic",
       [this] { m_pages->SetSplitMode(m_pages->CurrentPage(), false); });
    on("A_View_SplitMode_ThreeColums",
       [this] { m_pages->SetSplitMode(m_pages->CurrentPage(), true); });

    connect(m_pages, &MainPages::splitModeChanged, this, [this](MainPage page, bool threeColumns) {
        ReportingFailures([&] { SaveSplitMode(*m_db, page, threeColumns); });
    });
    connect(m_pages, &MainPages::dividerMoved, this,
            [this](MainPage page, DividerSide side, int pixels) {
                ReportingFailures([&] { SaveDivider(*m_db, page, side, pixels); });
            });
}

void TMainForm::ShowMessage(const QString& text) {
    m_statusPanels[0]->setText(text);
}

void TMainForm::NewItemsArrived(int feedId, int newItems) {
    m_notices->CollectNewItems(feedId, newItems);
    if (newItems <= 0 || !m_retrieval)
        return;
    // As a check of the feed would: its sound, when the user wants to hear new items.
    const RetrievalSettings& settings = m_retrieval->Settings();
    if (settings.playNewItemSound && !settings.newItemSoundFile.isEmpty())
        PlayNewItemSound(settings.newItemSoundFile);
}

void TMainForm::ReportingFailures(const std::function<void()>& work) {
    if (!m_db)
        return;
    try {
        work();
    } catch (const std::exception& failure) {
        ShowFailure(this, QString::fromUtf8(failure.what()));
    }
}

void TMainForm::Advance() {
    if (m_splash != nullptr)
        m_splash->Advance();
}

bool TMainForm::Start() {
    try {
        return StartUp();
    } catch (const std::exception& failure) {
        // A file that is not a database, a folder that cannot be written: the user is told and
        // the program ends; nothing is retried.
        if (m_retrieval)
            m_retrieval->Stop();
        ShowFailure(nullptr, QString::fromUtf8(failure.what()));
        return false;
    }
}

bool TMainForm::StartUp() {
    auto splash = std::make_unique<TSplashScreenForm>();
    m_splash = splash.get();
    Advance(); // program folder

    m_store = m_environment.openSettings();
    m_settings = ReadSettings(*m_store, m_environment.autostart);
    ChooseFirstStartLanguage(m_settings, m_environment.programDir);
    m_sizeScale = FontSizeScale(QApplication::font());
    Advance();

    if (!LoadLanguageLibrary(m_environment.programDir, m_settings.interfaceLanguage)) {
        QMessageBox::critical(nullptr, QString::fromUtf8(program_info::kProgramName),
                              QString::fromLatin1(kLanguageLibraryMissing));
        return false;
    }
    ApplyInterfaceLocale(m_settings.interfaceLanguage);
    NameControlsForScreenReaders();
    Advance();
    splash->BindTexts();
    if (m_settings.showSplash) {
        splash->show();
        splash->repaint();
    }
    Advance(); // help pages are found per page when shown

    if (!EnsureDatabaseFile())
        return false;
    Advance();

    OpenDatabase();
    // The reading views bring their list models before the stored column widths are applied.
    m_feedsPage = new FeedsPageController(
        {m_db.get(), m_pages, m_actions, m_feedBrowserTabs, m_browsers[1], m_browsers[2]}, this);
    connect(m_feedsPage, &FeedsPageController::mediaPlayRequested, m_media, &MediaActions::Play);
    connect(m_feedsPage, &FeedsPageController::mediaSaveRequested, m_media, &MediaActions::Save);
    // Tab goes through the Feeds page as it is laid out: the group and its feeds on the left,
    // then the filter, the items and the page on the right.
    ChainTabOrder({m_pages->findChild<QWidget*>(QStringLiteral("GroupSelector")),
                   m_pages->FeedList(), m_pages->findChild<QWidget*>(QStringLiteral("ItemFilter")),
                   m_pages->FeedItemList(), m_feedBrowserTabs, m_browsers[0], m_browsers[1],
                   m_browsers[2], m_browsers[3]});
    m_search->Build(m_browsers[6]);
    m_organise->Start(m_browsers[4], m_browsers[5], m_search->SearchPage());
    Advance();
    m_pages->ApplyLayout(ReadLayoutParameters(*m_db));
    // Only a database created in this run: sizes the user has set are used as stored.
    if (m_createdDatabase)
        GiveItemListsRows(*m_db, *m_pages, kFirstItemRows);
    Advance();
    ApplyBrowserOptions();

    m_retrieval = std::make_unique<FeedRetrieval>(*m_db, *this, RetrievalSettingsFrom(m_settings));
    m_retrieval->SetSecretStore(m_subscriptions->Secrets());
    m_retrieval->Start();
    m_sync->Start();
    Advance();
    Advance();
    Advance();
    Advance();
    ApplyWindowPlacement();
    Advance();

    m_actions->BindTexts();
    m_pages->BindTexts();
    m_feedBrowserTabs->setTabText(0, translate("LNG_MainForm_GroupNewspaperTabSheet"));
    m_feedBrowserTabs->setTabText(1, translate("LNG_MainForm_FeedNewspaperTabSheet"));
    m_feedBrowserTabs->setTabText(2, translate("LNG_MainForm_ItemTabSheet"));
    m_feedBrowserTabs->setTabText(3, translate("LNG_MainForm_ItemFeedbackTabSheet"));
    // Restoring the layout left another page in front; this runs the page change for Feeds.
    m_pages->setCurrentIndex(static_cast<int>(MainPage::Feeds));
    OnPageChanged(m_pages->CurrentPage());

    m_feedsPage->ShowNoFeedSelected();
    m_feedsPage->FillGroupSelector();
    m_feedsPage->LoadFeedIcons();
    Advance(); // groups and feeds
    m_organise->FoldersPage()->FillContainerList();
    Advance(); // folders
    m_search->Connect();
    Advance(); // links
    m_organise->NewsBinsPage()->FillContainerList();
    Advance(); // news bins

    m_startingUp = false;
    m_feedsPage->SetStartingUp(false);
    // Minimised only when the session started the program: a person who starts it by hand
    // wants to see it.
    if (m_settings.runMinimised && !m_settings.firstRun && m_environment.startedAtLogIn)
        m_startUpMinimizeTimer.start();
    Advance();

    m_tray->setToolTip(QStringLiteral("Nimbrel"));
    m_tray->show();
    m_trayIconRefreshTimer.start();
    Advance();

    splash->hide();
    splash.reset();
    m_splash = nullptr;

    m_feedBrowserTabs->setCurrentIndex(1);
    m_feedBrowserTabs->removeTab(0);
    if (m_settings.showTips)
        m_help->ShowTipOfTheDay();
    // The first scheduled check comes half a minute after start, as the list selection settles.
    m_firstCheckTimer.start();
    new OutsideChangeRefresh(*m_db, *m_feedsPage, this);
    return true;
}

bool TMainForm::EnsureDatabaseFile() {
    if (!m_settings.databasePath.isEmpty() && QFileInfo::exists(m_settings.databasePath))
        return true;
    // The splash stays on top of everything: it would hide the question and the chooser.
    if (m_splash != nullptr)
        m_splash->hide();
    TAskUserForm question(translate("LNG_InitUnit_DataFileDoesNotExistCreate"), kAskUserQuestion,
                          QStringLiteral("description-dialogs-createdatabase.html"));
    // Starting with the session is the user's choice, asked here rather than done unasked.
    QCheckBox* atLogIn =
        question.AddChoice(translate("LNG_InitUnit_StartAtLogIn"), m_settings.runAtStart);
    atLogIn->setObjectName(QStringLiteral("StartAtLogIn"));
    if (question.exec() != QDialog::Accepted)
        return false;
    m_settings.runAtStart = atLogIn->isChecked();
    if (m_environment.autostart)
        UpdateAutostartEntry(*m_environment.autostart, m_settings.runAtStart);
    const auto chooser = MakeFileChooser(nullptr, translate("LNG_InitUnit_NewDataBaseDialog_Title"),
                                         DefaultDatabaseFolder(), {});
    chooser->setObjectName(QStringLiteral("NewDataBaseDialog"));
    chooser->setNameFilters(translate("LNG_InitUnit_NewDataBaseDialog_Filters").split(";;"));
    chooser->setDefaultSuffix(QStringLiteral("rdb"));
    chooser->setFileMode(QFileDialog::AnyFile);
    // A new file is being named, so the chooser says Save and offers the usual name; choosing
    // an existing database opens it, so there is nothing to confirm.
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setOption(QFileDialog::DontConfirmOverwrite);
    chooser->selectFile(QStringLiteral("news.rdb"));
    if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty())
        return false;
    m_settings.databasePath = chooser->selectedFiles().constFirst();
    // Opening creates the empty file; creation of the tables follows as for any start.
    TSQLiteDatabase(m_settings.databasePath.toStdString());
    if (m_splash != nullptr && m_settings.showSplash)
        m_splash->show();
    return true;
}

void TMainForm::OpenDatabase() {
    m_db = std::make_unique<TSQLiteDatabase>(m_settings.databasePath.toStdString());
    m_createdDatabase = !m_db->HasTable("nimbreldbinfo");
    PrepareDatabase(*m_db, m_sizeScale);
    ApplySearchIndexSetting(*m_db, m_settings.keepSearchIndex);
    m_searchIndexKept = m_settings.keepSearchIndex;
}

void TMainForm::ApplyChangedSettings() {
    // Only the browsers' download choices apply at once; the workers read their settings
    // (proxy, sound) from this copy the next time they need them, on this thread.
    ApplyBrowserOptions();
    if (m_retrieval)
        m_retrieval->Settings() = RetrievalSettingsFrom(m_settings);
    if (m_db && m_searchIndexKept != m_settings.keepSearchIndex) {
        m_searchIndexKept = m_settings.keepSearchIndex;
        // Turned off, the index goes and the file gives its space back, as a compaction the
        // user asks for does (with its progress and what it freed).
        if (ApplySearchIndexSetting(*m_db, m_searchIndexKept))
            m_actions->Action("A_File_CompactDatabase")->trigger();
    }
}

void TMainForm::ApplyBrowserOptions() {
    for (EmbeddedBrowser* browser : m_browsers)
        browser->SetDownloadOptions(m_settings.browserImages, m_settings.browserVideos,
                                    m_settings.browserSounds);
}

void TMainForm::ApplyWindowPlacement() {
    // The built-in placement is for a small screen and a small font: a first start takes a
    // good part of today's screen instead, and that is what is saved at exit.
    if (m_settings.firstRun) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect first = FirstWindowGeometry(screen->availableGeometry(), m_sizeScale);
            m_settings.windowLeft = first.left();
            m_settings.windowTop = first.top();
            m_settings.windowWidth = first.width();
            m_settings.windowHeight = first.height();
        }
    }
    if (!m_settings.rememberWindow)
        return;
    setGeometry(m_settings.windowLeft, m_settings.windowTop, m_settings.windowWidth,
                m_settings.windowHeight);
    if (m_settings.windowMaximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

LinksPageController* TMainForm::LinksPage() const {
    return m_search->LinksPage();
}

SearchPageController* TMainForm::SearchPage() const {
    return m_search->SearchPage();
}

ContainerPageController* TMainForm::FoldersPage() const {
    return m_organise->FoldersPage();
}

ContainerPageController* TMainForm::NewsBinsPage() const {
    return m_organise->NewsBinsPage();
}

ItemEvents* TMainForm::ItemStateEvents() const {
    return m_organise->Events();
}

TProgramPropertiesForm* TMainForm::PropertiesForm() const {
    return m_help->PropertiesForm();
}

TAboutForm* TMainForm::AboutForm() const {
    return m_help->AboutForm();
}

TTipOfTheDayForm* TMainForm::TipForm() const {
    return m_help->TipForm();
}

DesktopNotifier* TMainForm::Notifier() const {
    return m_notices->Notifier();
}

QString TMainForm::StatusText(int panel) const {
    return m_statusPanels.at(static_cast<std::size_t>(panel))->text();
}

void TMainForm::DownloadStatusChanged(const QString& text) {
    m_statusPanels[1]->setText(text);
    // A check of everything ends when the download queue has run dry.
    if (text.isEmpty() && m_retrieval && m_retrieval->DownloadQueue().Size() == 0)
        m_checkFeedback->DownloadsEnded();
}

void TMainForm::ParseStatusChanged(const QString& text) {
    m_statusPanels[2]->setText(text);
}

void TMainForm::RefreshFeedRow(int feedId) {
    // A failure here goes back to the parse worker, which handles it with the feed.
    if (m_feedsPage)
        m_feedsPage->RefreshFeedRow(feedId);
}

void TMainForm::FeedIconChanged(int feedId) {
    if (m_feedsPage)
        m_feedsPage->ShowFeedIcon(feedId);
}

void TMainForm::FolderStatusChanged(const QString& text) {
    m_statusPanels[3]->setText(text);
}

void TMainForm::FolderItemAdded(int folderId) {
    FolderItemsAdded(folderId, 1);
}

void TMainForm::FolderItemsAdded(int folderId, int count) {
    if (ContainerPageController* folders = m_organise->FoldersPage())
        folders->FolderItemsAdded(folderId, count);
}

void TMainForm::DownloadFailed(int feedId, const QString& reason) {
    m_checkFeedback->CheckFailed(feedId, reason);
}

void TMainForm::FeedChecked(int feedId, int newItems, bool usable) {
    m_notices->CollectNewItems(feedId, newItems);
    m_checkFeedback->FeedChecked(feedId, usable);
}

void TMainForm::FeedAddressChanged(int feedId, const QString& /*from*/, const QString& to) {
    m_checkFeedback->FeedAddressChanged(feedId, to);
}

void TMainForm::PlayNewItemSound(const QString& soundFile) {
    if (m_player == nullptr) {
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_player->setSource(QUrl::fromLocalFile(soundFile));
    m_player->play();
}

void TMainForm::Log(const QString& line) {
    qWarning("%s", qPrintable(line));
}

void TMainForm::OnPageChanged(MainPage page) {
    m_actions->ApplyPage(page);
}

void TMainForm::LayoutStatusPanels() {
    const std::array<int, 4> widths = StatusPanelWidths(statusBar()->width());
    for (std::size_t i = 0; i < m_statusPanels.size(); ++i)
        m_statusPanels[i]->setFixedWidth(widths[i]);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutStatusPanels();
}

void TMainForm::RefreshTray() {
    const bool downloading = !m_statusPanels[1]->text().isEmpty();
    QString unread;
    int unreadCount = -1;
    if (m_db) {
        try {
            unreadCount = TotalUnreadItems(*m_db);
            unread =
                translate("LNG_MainForm_TrayIcon_Unread").arg(QString::number(unreadCount)) + u'\n';
        } catch (const std::exception&) {
            // A busy or damaged file leaves the count out; the next second tries again.
        }
    }
    m_tray->setToolTip(QStringLiteral("Nimbrel\n") + unread +
                       translate(downloading ? "LNG_MainForm_TrayIcon_DownloadingFeed"
                                             : "LNG_MainForm_TrayIcon_WaitingForNextCheck"));
    if (downloading && !m_trayAnimationTimer.isActive()) {
        m_trayAnimationTimer.start();
    } else if (!downloading && m_trayAnimationTimer.isActive()) {
        m_trayAnimationTimer.stop();
        m_trayBadge = -1;
    }
    // Between downloads the icon carries the unread count, redrawn only when it changes.
    if (!downloading && unreadCount >= 0 && unreadCount != m_trayBadge) {
        m_trayBadge = unreadCount;
        m_tray->setIcon(WithUnreadBadge(windowIcon(), unreadCount));
    }
}

void TMainForm::MinimiseToTray() {
    // Without a notification area a hidden window could never come back: minimise instead.
    if (QSystemTrayIcon::isSystemTrayAvailable() && m_tray->isVisible())
        hide();
    else
        showMinimized();
}

void TMainForm::RestoreFromTray() {
    show();
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A minimised program lives in the tray only.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !m_startingUp &&
        QSystemTrayIcon::isSystemTrayAvailable() && m_tray->isVisible())
        QTimer::singleShot(0, this, [this] { hide(); });
}

void TMainForm::RequestExit() {
    m_exitRequested = true;
    close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!m_exitRequested) {
        event->ignore();
        MinimiseToTray();
        return;
    }
    SaveAtExit();
    event->accept();
    QApplication::quit();
}

void TMainForm::SaveAtExit() {
    if (m_saved)
        return;
    m_saved = true;
    if (m_db) {
        try {
            SaveListColumnWidths(*m_db, m_pages->ListColumnWidths());
        } catch (const std::exception& failure) {
            Log(QStringLiteral("Column widths not saved: %1")
                    .arg(QString::fromUtf8(failure.what())));
        }
        m_search->SaveAtExit();
    }
    if (m_sync)
        m_sync->Stop();
    if (m_retrieval)
        m_retrieval->Stop();

    m_settings.windowMaximised = isMaximized();
    const QRect placement = isMaximized() ? normalGeometry() : geometry();
    m_settings.windowTop = placement.top();
    m_settings.windowLeft = placement.left();
    m_settings.windowWidth = placement.width();
    m_settings.windowHeight = placement.height();
    if (m_store)
        SaveSettings(*m_store, m_settings, m_environment.autostart);
    m_tray->hide();
}
