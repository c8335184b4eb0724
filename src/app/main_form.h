#pragma once

#include "app/main_window_context.h"
#include "core/main_page.h"
#include "core/settings.h"
#include "core/size_scale.h"
#include "workers/retrieval_observer.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CheckFeedback;
class ContainerPageController;
class EmbeddedBrowser;
class ItemEvents;
class FeedRetrieval;
class FeedsPageController;
class LinksPageController;
class MainFormHelp;
class MainFormNotices;
class MainFormOrganise;
class MainFormSearch;
class SearchPageController;
class MainPages;
class MainWindowActions;
class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QSettings;
class QSystemTrayIcon;
class QTabWidget;
class MainFormSync;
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
/// timers for the whole run, and one helper per concern (subscriptions, exchange, organising,
/// search and links, notices, help, check feedback), each of which sees the window only through
/// `MainWindowContext`. Closing it only hides it in the tray; the exit action ends the program
/// with a full save.
class TMainForm : public QMainWindow, public RetrievalObserver, public MainWindowContext {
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
    [[nodiscard]] QMainWindow* Window() override { return this; }
    [[nodiscard]] const ProgramSettings& Settings() const override { return m_settings; }
    [[nodiscard]] TSQLiteDatabase* Database() const override { return m_db.get(); }
    [[nodiscard]] FeedRetrieval* Retrieval() const override { return m_retrieval.get(); }
    [[nodiscard]] MainWindowActions* Actions() const override { return m_actions; }
    [[nodiscard]] MainPages* Pages() const override { return m_pages; }
    /// The Feeds page's lists and pages; null until the database is open.
    [[nodiscard]] FeedsPageController* FeedsPage() const override { return m_feedsPage; }
    /// The player bar and what the pages' media links do.
    [[nodiscard]] class MediaPlayerBar* MediaBar() const { return m_mediaBar; }
    [[nodiscard]] class MediaActions* Media() const { return m_media; }
    /// The Links page; null until the database is open.
    [[nodiscard]] LinksPageController* LinksPage() const;
    /// The Search page; null until the database is open.
    [[nodiscard]] SearchPageController* SearchPage() const;
    /// The Folders and News bins pages; null until the database is open.
    [[nodiscard]] ContainerPageController* FoldersPage() const;
    [[nodiscard]] ContainerPageController* NewsBinsPage() const;
    /// Where changes of items' read state, colour and existence are announced, for every view
    /// that shows items (search results); null until the database is open.
    [[nodiscard]] ItemEvents* ItemStateEvents() const;
    [[nodiscard]] QString StatusText(int panel) const;
    [[nodiscard]] QSystemTrayIcon* TrayIcon() const { return m_tray; }

    // What the feed workers report, shown in the status bar.
    void DownloadStatusChanged(const QString& text) override;
    void ParseStatusChanged(const QString& text) override;
    void RefreshFeedRow(int feedId) override;
    void FeedIconChanged(int feedId) override;
    void FolderStatusChanged(const QString& text) override;
    void FolderItemAdded(int folderId) override;
    void FolderItemsAdded(int folderId, int count) override;
    void PlayNewItemSound(const QString& soundFile) override;
    void Log(const QString& line) override;

    // A failed check marks the feed's row with its reason (`CheckFeedback`).
    void DownloadFailed(int feedId, const QString& reason) override;
    void FeedChecked(int feedId, int newItems, bool usable) override;
    void FeedAddressChanged(int feedId, const QString& from, const QString& to) override;
    /// How much the fonts in use enlarge built-in pixel sizes; give it to whatever first
    /// writes such a size (a new feed's item-list columns).
    [[nodiscard]] SizeScale DefaultSizeScale() const override { return m_sizeScale; }

    // Program properties, help, tips and about (`MainFormHelp`).
    [[nodiscard]] TProgramPropertiesForm* PropertiesForm() const;
    [[nodiscard]] TAboutForm* AboutForm() const;
    /// The tip window; null until a tip was first shown.
    [[nodiscard]] TTipOfTheDayForm* TipForm() const;
    /// Where notices about new items go (`MainFormNotices`).
    [[nodiscard]] DesktopNotifier* Notifier() const;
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
    void ReportingFailures(const std::function<void()>& work) override;
    void ShowMessage(const QString& text) override;
    void NewItemsArrived(int feedId, int newItems) override;
    /// The settings changed in the properties dialog: what applies at once.
    void ApplyChangedSettings();

    MainFormEnvironment m_environment;
    std::unique_ptr<QSettings> m_store;
    ProgramSettings m_settings;
    std::unique_ptr<TSQLiteDatabase> m_db;
    std::unique_ptr<FeedRetrieval> m_retrieval;

    MainWindowActions* m_actions = nullptr;
    MainPages* m_pages = nullptr;
    FeedsPageController* m_feedsPage = nullptr;
    SubscriptionCommands* m_subscriptions = nullptr;
    MainFormSync* m_sync = nullptr;
    MainFormSearch* m_search = nullptr;
    MainFormOrganise* m_organise = nullptr;
    MainFormHelp* m_help = nullptr;
    MainFormNotices* m_notices = nullptr;
    std::unique_ptr<CheckFeedback> m_checkFeedback;
    QTabWidget* m_feedBrowserTabs = nullptr;
    class MediaPlayerBar* m_mediaBar = nullptr;
    class MediaActions* m_media = nullptr;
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

    SizeScale m_sizeScale;
    bool m_createdDatabase = false;
    /// Whether the database keeps the search index, as the settings said when last applied.
    bool m_searchIndexKept = true;

    bool m_startingUp = true;
    bool m_exitRequested = false;
    bool m_saved = false;
};
