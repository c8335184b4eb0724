#pragma once

#include "core/main_page.h"
#include "core/settings.h"
#include "core/size_scale.h"
#include "views/new_items_notice.h"
#include "workers/retrieval_observer.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class ContainerPageController;
class EmbeddedBrowser;
class ItemEvents;
class FeedRetrieval;
class FeedsPageController;
class LinksPageController;
class SearchPageController;
class MainPages;
class MainWindowActions;
class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QSettings;
class QSystemTrayIcon;
class QTabWidget;
class SubscriptionCommands;
class DesktopNotifier;
class TAboutForm;
class TProgramPropertiesForm;
class TSplashScreenForm;
class TTipOfTheDayForm;
class TSQLiteDatabase;

/// Where the program keeps its settings and what it runs as; tests point these elsewhere.
struct MainFormEnvironment {
    QString programDir;                                       // the folder holding lang/
    std::function<std::unique_ptr<QSettings>()> openSettings; // the user's settings file
    std::optional<AutostartEntry> autostart; // none: leave the session's autostart alone
    bool startedAtLogIn = false;             // by the autostart entry: "run minimised" applies
};

/// The main window: owns the connection, the feed workers, the pages, the tray icon and the
/// timers for the whole run. Closing it only hides it in the tray; the exit action ends the
/// program with a full save.
class TMainForm : public QMainWindow, public RetrievalObserver {
    Q_OBJECT
public:
    explicit TMainForm(MainFormEnvironment environment, QWidget* parent = nullptr);
    ~TMainForm() override;

    /// The start-up sequence. Returns false when the program must end (no language library,
    /// or the user declined to create a database); the caller then quits.
    bool Start();

    /// Sets the exit flag and closes the window: the real end of the program.
    void RequestExit();
    [[nodiscard]] bool StartingUp() const { return m_startingUp; }
    [[nodiscard]] const ProgramSettings& Settings() const { return m_settings; }
    [[nodiscard]] TSQLiteDatabase* Database() const { return m_db.get(); }
    [[nodiscard]] FeedRetrieval* Retrieval() const { return m_retrieval.get(); }
    [[nodiscard]] MainWindowActions* Actions() const { return m_actions; }
    [[nodiscard]] MainPages* Pages() const { return m_pages; }
    /// The Feeds page's lists and pages; null until the database is open.
    [[nodiscard]] FeedsPageController* FeedsPage() const { return m_feedsPage; }
    /// The Links page; null until the database is open.
    [[nodiscard]] LinksPageController* LinksPage() const { return m_linksPage; }
    /// The Search page; null until the database is open.
    [[nodiscard]] SearchPageController* SearchPage() const { return m_searchPage; }
    /// The Folders and News bins pages; null until the database is open.
    [[nodiscard]] ContainerPageController* FoldersPage() const { return m_foldersPage; }
    [[nodiscard]] ContainerPageController* NewsBinsPage() const { return m_newsBinsPage; }
    /// Where changes of items' read state, colour and existence are announced, for every view
    /// that shows items (search results); null until the database is open.
    [[nodiscard]] ItemEvents* ItemStateEvents() const { return m_itemEvents; }
    [[nodiscard]] QString StatusText(int panel) const;
    [[nodiscard]] QSystemTrayIcon* TrayIcon() const { return m_tray; }

    // What the feed workers report, shown in the status bar.
    void DownloadStatusChanged(const QString& text) override;
    void ParseStatusChanged(const QString& text) override;
    void RefreshFeedRow(int feedId) override;
    void FolderStatusChanged(const QString& text) override;
    void FolderItemAdded(int folderId) override;
    void FolderItemsAdded(int folderId, int count) override;
    void PlayNewItemSound(const QString& soundFile) override;
    void Log(const QString& line) override;

    // A failed check marks the feed's row with its reason (main_form_feedback.cpp).
    void DownloadFailed(int feedId, const QString& reason) override;
    void FeedChecked(int feedId, int newItems, bool usable) override;
    void FeedAddressChanged(int feedId, const QString& from, const QString& to) override;
    /// How much the fonts in use enlarge built-in pixel sizes; give it to whatever first
    /// writes such a size (a new feed's item-list columns).
    [[nodiscard]] SizeScale DefaultSizeScale() const { return m_sizeScale; }

    // Program properties, help, tips and about (main_form_help.cpp).
    [[nodiscard]] TProgramPropertiesForm* PropertiesForm() const { return m_propertiesForm; }
    [[nodiscard]] TAboutForm* AboutForm() const { return m_aboutForm; }
    /// The tip window; null until a tip was first shown.
    [[nodiscard]] TTipOfTheDayForm* TipForm() const;
    /// Where notices about new items go (main_form_notices.cpp).
    [[nodiscard]] DesktopNotifier* Notifier() const { return m_notifier; }
    /// The seven browsers of the reading pages, in the order the download choices reach them.
    [[nodiscard]] const std::array<EmbeddedBrowser*, 7>& Browsers() const { return m_browsers; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildWindow();
    bool StartUp();
    void ConnectActions();
    void AttachContextMenus();
    bool EnsureDatabaseFile();
    void OpenDatabase();
    void ApplyBrowserOptions();
    void ApplyWindowPlacement();
    void RestoreFromTray();
    void MinimiseToTray();
    void RefreshTray();
    void LayoutStatusPanels();
    void OnPageChanged(MainPage page);
    void SaveAtExit();
    void Advance();
    /// Runs a database step of a user action; a failure is shown, not thrown into the loop.
    void ReportingFailures(const std::function<void()>& work);
    // The Links and Search pages (main_form_search.cpp).
    void BuildLinksAndSearch();
    void ConnectLinksAndSearch();
    void SaveLinksAndSearchAtExit();

    // Failed checks and first-start sizes (main_form_feedback.cpp).
    void NoteManualCheck(std::optional<int> feedId);
    void MarkCheckFailed(int feedId, const QString& reason);
    void GiveItemListsTenRows();

    // Program properties, help, tips and about (main_form_help.cpp).
    void ConnectHelpActions();
    void ShowProgramProperties();
    void ShowTipOfTheDay();
    [[nodiscard]] QString MainPageHelpName() const;

    // Desktop notifications about new items (main_form_notices.cpp).
    void SetUpNotices();
    void CollectNewItems(int feedId, int newItems);
    void SendCollectedNotice();
    void ShowFeedFromNotice(int feedId);

    // Organising (main_form_organise.cpp).
    void StartOrganising();
    void StopOrganising();
    void FillFolderList();
    void FillNewsBinList();
    void ConnectOrganiseActions();
    [[nodiscard]] ContainerPageController* ContainerPageInFront() const;
    void EditFolder(bool newFolder);
    void EditNewsBin(bool newBin);
    void CopyToNewsBinAction();

    MainFormEnvironment m_environment;
    std::unique_ptr<QSettings> m_store;
    ProgramSettings m_settings;
    std::unique_ptr<TSQLiteDatabase> m_db;
    std::unique_ptr<FeedRetrieval> m_retrieval;

    MainWindowActions* m_actions = nullptr;
    MainPages* m_pages = nullptr;
    FeedsPageController* m_feedsPage = nullptr;
    SubscriptionCommands* m_subscriptions = nullptr;
    LinksPageController* m_linksPage = nullptr;
    SearchPageController* m_searchPage = nullptr;
    ContainerPageController* m_foldersPage = nullptr;
    ContainerPageController* m_newsBinsPage = nullptr;
    ItemEvents* m_itemEvents = nullptr;
    QTabWidget* m_feedBrowserTabs = nullptr;
    std::array<EmbeddedBrowser*, 7> m_browsers{};
    std::array<QLabel*, 4> m_statusPanels{};
    QSystemTrayIcon* m_tray = nullptr;
    TSplashScreenForm* m_splash = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;

    QTimer m_startUpMinimizeTimer;
    int m_trayBadge = -1; // the unread count the tray icon shows; -1 for none drawn
    QTimer m_trayIconRefreshTimer;
    QTimer m_trayAnimationTimer;
    QTimer m_firstCheckTimer;
    int m_animationFrame = 0;

    TProgramPropertiesForm* m_propertiesForm = nullptr;
    TAboutForm* m_aboutForm = nullptr;
    QPointer<TTipOfTheDayForm> m_tipForm;
    DesktopNotifier* m_notifier = nullptr;
    NewItemsBatch m_newItems;
    QTimer m_noticeTimer;
    qint64 m_lastNoticeMs = -1;

    SizeScale m_sizeScale;
    bool m_createdDatabase = false;
    // Feeds whose failure the status bar reports: those the user asked to check by hand.
    std::set<int> m_manualChecks;
    bool m_manualCheckAll = false;

    bool m_startingUp = true;
    bool m_exitRequested = false;
    bool m_saved = false;
};
