#pragma once

#include "subscriptions/feed_discovery.h"
#include "subscriptions/feed_operations.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TSQLiteDatabase;

/// What the feed dialog returns: the settings and, when the user typed one, a password.
struct FeedDialogResult {
    FeedSettings settings;
    /// Set when the password field was edited (an empty text removes the stored password).
    std::optional<QString> password;
};

/// The feed dialog (new and edit modes): General, Proxy and Sound pages, a Keep page (how many
/// items a check keeps) and a Login page (HTTP user name; the password goes to the desktop's
/// secret store, never into the database). In new mode OK first looks at what the address
/// answers: a web page's feed links are offered, a bare host name is tried at https first.
class TFeedEditForm : public QDialog {
    Q_OBJECT
public:
    /// Picks one of several feed links; nothing when the user declines.
    using LinkChooser = std::function<std::optional<std::size_t>(const std::vector<FeedLink>&)>;

    TFeedEditForm(TSQLiteDatabase& db, QWidget* parent = nullptr);

    /// Where new-mode addresses are looked up; without one, addresses are taken as typed.
    void SetFetcher(DocumentFetcher fetcher) { m_fetcher = std::move(fetcher); }
    /// Replaces the list dialog that offers several feed links (tests answer it directly).
    void SetLinkChooser(LinkChooser chooser) { m_chooseLink = std::move(chooser); }

    /// New mode. `groupEntries` is a copy of the main window's group selector, `selectedEntry`
    /// its selected entry. With `prefilled`, the address and title given are kept.
    void PrepareNew(const QStringList& groupEntries, int selectedEntry,
                    const std::optional<std::pair<std::string, std::string>>& prefilled = {});
    /// Edit mode for the stored settings of `feedId`.
    void PrepareEdit(int feedId, const FeedSettings& stored, const QStringList& groupEntries);
    /// Shows the prepared dialog; the confirmed result, or nothing.
    std::optional<FeedDialogResult> Ask();

    [[nodiscard]] FeedDialogResult Result() const;
    /// The group entry chosen, as its position in the list.
    [[nodiscard]] int ChosenGroupEntry() const;

    [[nodiscard]] QTabWidget* Pages() const { return m_pages; }
    [[nodiscard]] QLineEdit* AddressEdit() const { return m_address; }
    [[nodiscard]] QLineEdit* TitleEdit() const { return m_title; }
    [[nodiscard]] QComboBox* IntervalList() const { return m_interval; }
    [[nodiscard]] QComboBox* GroupList() const { return m_group; }
    [[nodiscard]] QComboBox* FilterList() const { return m_filter; }
    [[nodiscard]] QCheckBox* OwnProxyBox() const { return m_ownProxy; }
    [[nodiscard]] QLineEdit* ProxyServerEdit() const { return m_proxyServer; }
    [[nodiscard]] QSpinBox* ProxyPortBox() const { return m_proxyPort; }
    [[nodiscard]] QCheckBox* PlaySoundBox() const { return m_playSound; }
    [[nodiscard]] QCheckBox* SpecificSoundBox() const { return m_specificSound; }
    [[nodiscard]] QLineEdit* SoundFileEdit() const { return m_soundFile; }
    [[nodiscard]] QRadioButton* KeepAllButton() const { return m_keepAll; }
    [[nodiscard]] QRadioButton* KeepDaysButton() const { return m_keepDays; }
    [[nodiscard]] QRadioButton* KeepItemsButton() const { return m_keepItems; }
    [[nodiscard]] QSpinBox* KeepDaysBox() const { return m_keepDaysCount; }
    [[nodiscard]] QSpinBox* KeepItemsBox() const { return m_keepItemsCount; }
    [[nodiscard]] QLineEdit* LoginEdit() const { return m_login; }
    [[nodiscard]] QLineEdit* PasswordEdit() const { return m_password; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }

    void accept() override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BuildGeneralPage();
    void BuildProxyPage();
    void BuildSoundPage();
    void BuildKeepPage();
    void BuildLoginPage();
    void BindTexts();
    void FillGroups(const QStringList& groupEntries);
    void SetKeep(const Retention& retention);
    void ShowHelp() const;
    /// Trims the address and takes "feed:" as http; false, with the reason shown, when it is
    /// not a web address.
    bool ApplyAddressRule();
    /// Looks up a typed address in new mode; false when the dialog is to stay open.
    bool ResolveAddress();
    [[nodiscard]] Discovery RunDiscovery(const std::string& address);

    TSQLiteDatabase& m_db;
    DocumentFetcher m_fetcher;
    LinkChooser m_chooseLink;
    bool m_editing = false;
    bool m_prefilled = false;
    int m_feedId = 0;
    FeedSettings m_loaded;
    bool m_passwordEdited = false;

    QTabWidget* m_pages = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_title = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_filter = nullptr;
    QComboBox* m_interval = nullptr;
    QComboBox* m_group = nullptr;
    QCheckBox* m_downloadPage = nullptr;
    QCheckBox* m_ownProxy = nullptr;
    QLineEdit* m_proxyServer = nullptr;
    QSpinBox* m_proxyPort = nullptr;
    QCheckBox* m_playSound = nullptr;
    QCheckBox* m_specificSound = nullptr;
    QLineEdit* m_soundFile = nullptr;
    QPushButton* m_openSound = nullptr;
    QPushButton* m_playSoundButton = nullptr;
    QRadioButton* m_keepAll = nullptr;
    QRadioButton* m_keepDays = nullptr;
    QRadioButton* m_keepItems = nullptr;
    QSpinBox* m_keepDaysCount = nullptr;
    QSpinBox* m_keepItemsCount = nullptr;
    QLabel* m_keepNote = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_loginNote = nullptr;
    QLabel* m_busy = nullptr;
    std::vector<std::pair<QWidget*, const char*>> m_captions;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};
