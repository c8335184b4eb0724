/*
 * Builds the account dialog's fields, labels and buttons once and binds their texts from language
 * keys. `Prepare` refills them before each use, and `Ask` then runs the dialog modally. `Ask`
 * returns `CurrentAnswer` only when the dialog was accepted. That happens either through
 * `accept`'s checks or through Log out, which sets `m_loggingOut` and calls `QDialog::accept`
 * directly, so it skips those checks. The status line shows the last sync's outcome, or why OK was
 * just refused.
 */
#include "sync/ui/sync_account_form.h"

#include "core/language.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Upper bound of the interval spin box: one day in minutes, with 1 as the lower bound.
constexpr int kMostIntervalMinutes = 24 * 60;

} // namespace

SyncAccountForm::SyncAccountForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SyncAccountForm"));
    setModal(true);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("SyncAddress"));
    m_address->setPlaceholderText(QStringLiteral("https://example.org/api/greader.php"));
    // Sized in average character widths (48), so a typical API address fits whatever the font.
    m_address->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("SyncUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("SyncPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("SyncInterval"));
    m_interval->setRange(1, kMostIntervalMinutes);
    m_interval->setValue(kDefaultSyncIntervalMinutes);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("SyncStatus"));
    m_status->setWordWrap(true);
    // Plain text, so a server's error message shown here is never read as markup.
    m_status->setTextFormat(Qt::PlainText);

    auto* form = new QFormLayout;
    // This order must match the order of the language keys in `BindTexts`, and the count of 4
    // matches `m_labels`.
    QWidget* const fields[] = {m_address, m_user, m_password, m_interval};
    for (int i = 0; i < 4; ++i) {
        m_labels[i] = new QLabel(this);
        // The buddy gives each field the focus when its label's mnemonic is used.
        m_labels[i]->setBuddy(fields[i]);
        form->addRow(m_labels[i], fields[i]);
    }
    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_cancel = box->addButton(QString(), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_logOut = box->addButton(QString(), QDialogButtonBox::DestructiveRole);
    m_logOut->setObjectName(QStringLiteral("LogOutButton"));
    connect(m_ok, &QPushButton::clicked, this, &SyncAccountForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &SyncAccountForm::reject);
    // Log out goes straight to `QDialog::accept`, so an empty address, user or password cannot
    // block it.
    connect(m_logOut, &QPushButton::clicked, this, [this] {
        m_loggingOut = true;
        QDialog::accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(box);
    BindTexts();
}

void SyncAccountForm::BindTexts() {
    // Also called from `Prepare`, so a language switched since construction shows the next time
    // the dialog opens.
    setWindowTitle(translate("LNG_SyncForm_Caption"));
    const char* const keys[] = {"LNG_SyncForm_Address", "LNG_SyncForm_User",
                                "LNG_SyncForm_Password", "LNG_SyncForm_Interval"};
    for (int i = 0; i < 4; ++i)
        m_labels[i]->setText(translate(keys[i]));
    m_ok->setText(translate("LNG_SyncForm_LogIn"));
    m_cancel->setText(translate("LNG_SyncForm_Cancel"));
    m_logOut->setText(translate("LNG_SyncForm_LogOut"));
}

// A failure is reported ahead of an earlier success. A last sync time of 0 means none has
// succeeded yet; any other time is shown in the locale's short date and time format.
QString SyncAccountForm::StatusOf(const std::optional<SyncAccountRow>& account) {
    if (!account)
        return translate("LNG_SyncForm_NoAccount");
    if (!account->lastError.empty())
        return translate("LNG_SyncForm_LastFailed").arg(QString::fromStdString(account->lastError));
    if (account->lastSyncSecs == 0)
        return translate("LNG_SyncForm_NeverSynchronised");
    return translate("LNG_SyncForm_LastSynchronised")
        .arg(QLocale().toString(QDateTime::fromSecsSinceEpoch(account->lastSyncSecs),
                                QLocale::ShortFormat));
}

void SyncAccountForm::Prepare(const std::optional<SyncAccountRow>& account, bool passwordStored) {
    BindTexts();
    // A stored password counts only together with an account, so a new account always needs a
    // password typed in.
    m_passwordStored = account && passwordStored;
    // Reset so that a Log out from an earlier showing does not turn a later OK into a log-out.
    m_loggingOut = false;
    m_address->setText(account ? QString::fromStdString(account->account.apiRoot) : QString());
    m_user->setText(account ? QString::fromStdString(account->account.user) : QString());
    // The password field always starts empty; the placeholder is the only sign that a password is
    // kept.
    m_password->clear();
    m_password->setPlaceholderText(m_passwordStored ? translate("LNG_SyncForm_PasswordKept")
                                                    : QString());
    m_interval->setValue(account ? account->intervalMinutes : kDefaultSyncIntervalMinutes);
    m_status->setText(StatusOf(account));
    // Log out is offered only when an account exists.
    m_logOut->setVisible(account.has_value());
    m_address->setFocus();
}

SyncAccountForm::Answer SyncAccountForm::CurrentAnswer() const {
    Answer answer;
    answer.action = m_loggingOut ? Answer::Action::LogOut : Answer::Action::Save;
    // Address and user are trimmed; the password is taken as typed, so surrounding spaces stay
    // part of it.
    answer.address = m_address->text().trimmed();
    answer.user = m_user->text().trimmed();
    answer.password = m_password->text();
    answer.intervalMinutes = m_interval->value();
    return answer;
}

std::optional<SyncAccountForm::Answer> SyncAccountForm::Ask() {
    if (exec() != Accepted)
        return std::nullopt;
    return CurrentAnswer();
}

void SyncAccountForm::accept() {
    const Answer answer = CurrentAnswer();
    // A refusal leaves the dialog open and explains itself in the status line.
    if (answer.address.isEmpty() || answer.user.isEmpty()) {
        m_status->setText(translate("LNG_SyncForm_AddressAndUserNeeded"));
        return;
    }
    // An empty password is accepted only when a stored one exists to be kept, which is what an
    // empty `Answer::password` means.
    if (answer.password.isEmpty() && !m_passwordStored) {
        m_status->setText(translate("LNG_SyncForm_PasswordNeeded"));
        m_password->setFocus();
        return;
    }
    QDialog::accept();
}
