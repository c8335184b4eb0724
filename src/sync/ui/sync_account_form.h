#pragma once

#include "sync/sync_store.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

/// File ▸ Synchronisation…: the server's address (the FreshRSS form ".../api/greader.php" or
/// a bare base address), the user, the API password and the interval of the account, with the
/// outcome of its last sync. It only collects the answer; logging in, keeping the password in
/// the desktop's secret store and syncing are the caller's. OK refuses an empty address or
/// user, and an empty password for an account the store holds no password of, in the status
/// line rather than in a box of its own.
class SyncAccountForm : public QDialog {
    Q_OBJECT
public:
    explicit SyncAccountForm(QWidget* parent = nullptr);

    struct Answer {
        enum class Action { Save, LogOut };
        Action action = Action::Save;
        QString address;
        QString user;
        /// Empty: keep the stored one.
        QString password;
        int intervalMinutes = kDefaultSyncIntervalMinutes;
    };

    /// Fills the fields from the stored account (none: empty fields, no log-out) and says
    /// whether a password is stored for it.
    void Prepare(const std::optional<SyncAccountRow>& account, bool passwordStored);
    std::optional<Answer> Ask();

    [[nodiscard]] QLineEdit* AddressEdit() const { return m_address; }
    [[nodiscard]] QLineEdit* UserEdit() const { return m_user; }
    [[nodiscard]] QLineEdit* PasswordEdit() const { return m_password; }
    [[nodiscard]] QSpinBox* IntervalBox() const { return m_interval; }
    [[nodiscard]] QLabel* StatusLabel() const { return m_status; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] QPushButton* LogOutButton() const { return m_logOut; }
    /// What OK gives, without asking; the fields as they stand.
    [[nodiscard]] Answer CurrentAnswer() const;

    void accept() override;

private:
    void BindTexts();
    /// The status line: the last sync's time or failure.
    [[nodiscard]] static QString StatusOf(const std::optional<SyncAccountRow>& account);

    QLineEdit* m_address = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QSpinBox* m_interval = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_labels[4] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_logOut = nullptr;
    bool m_passwordStored = false;
    bool m_loggingOut = false;
};
