#pragma once

#include "subscriptions/feed_operations.h"
#include "subscriptions/special_feeds.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class SecretStore;
class TFeedEditForm;
class TFeedInfoForm;
class TGroupEditForm;
class MainFormSync;
class MainWindowContext;
class TNewLJFeedForm;
struct FeedDialogResult;

/// The main window's subscription actions: groups, new / edit / delete feed, feed information
/// and the two name shortcuts. Each collects input through its dialog, calls the operation and
/// rebuilds the lists. Lives as a child of the main window; its dialogs are made on first use
/// and then reused.
class SubscriptionCommands : public QObject {
    Q_OBJECT
public:
    explicit SubscriptionCommands(MainWindowContext& main);
    ~SubscriptionCommands() override;

    void CreateGroup();
    void EditGroup();
    void DeleteGroup();
    void NewFeed();
    void EditFeed();
    void DeleteFeed();
    void ShowFeedInfo();
    void NewFeedByName(SpecialService service);
    /// Compacts the database file beside the idle connection, with checking paused, and
    /// says how much it freed.
    void CompactDatabase();

    /// Where changes of synchronised feeds go first; none: every feed is the program's own.
    void SetSync(MainFormSync* sync) { m_sync = sync; }

    /// The desktop's password store, for the download worker too.
    [[nodiscard]] SecretStore* Secrets() const { return m_secrets.get(); }

    [[nodiscard]] TGroupEditForm* GroupForm();
    [[nodiscard]] TFeedEditForm* FeedForm();
    [[nodiscard]] TFeedInfoForm* InfoForm();
    [[nodiscard]] TNewLJFeedForm* NameForm();

private:
    /// Runs a step with the busy cursor; a database failure is shown, not thrown.
    void Guarded(const std::function<void()>& work);
    [[nodiscard]] int SelectedGroupId() const;
    /// With an account, asks whether the new feed is to be subscribed on the server; if so
    /// it goes there first (`AddOnServer`), and true says the local step is done. False: the
    /// feed is the program's own.
    bool SubscribeOnServer(const FeedSettings& feed);
    /// With an account: the server subscribes to the feed, filed under the group's label, and
    /// the feed is added here as a synchronised one when it accepts (a sync then brings its
    /// items); a refusal is shown and adds nothing. True when an account took the feed this
    /// way (or already has it here); false without an account, the feed being the program's own.
    bool AddOnServer(const std::string& xmlUrl, const std::string& title, int groupId);
    /// For a synchronised feed: the server renames or moves it first. False when it refused
    /// (said to the user), so nothing is changed here either.
    bool TellServer(int feedId, const FeedSettings& stored, const FeedSettings& edited);
    /// Stores or removes the password the dialog collected, for the feed.
    void SavePassword(int feedId, const FeedDialogResult& result);

    MainWindowContext& m_main;
    std::unique_ptr<SecretStore> m_secrets;
    MainFormSync* m_sync = nullptr;
    QPointer<TGroupEditForm> m_groupForm;
    QPointer<TFeedEditForm> m_feedForm;
    QPointer<TFeedInfoForm> m_infoForm;
    QPointer<TNewLJFeedForm> m_nameForm;
};
