/*
 * Asks for one name for one of two special services, and whether to change the default settings in
 * the feed dialog first. Prepare must run before Ask: it stores the service, chooses the caption,
 * label and help texts for it, and clears the name and the checkbox. accept refuses an empty name
 * and a name whose built service address is already in the database. Each refusal shows a message
 * and leaves the dialog open. Ask returns the name and the checkbox state only after acceptance.
 */
#include "subscriptions/ui/new_lj_feed_form.h"

#include "core/language.h"
#include "subscriptions/ui/subscription_form_helpers.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace subscription_forms;

TNewLJFeedForm::TNewLJFeedForm(TSQLiteDatabase& db, QWidget* parent) : QDialog(parent), m_db(db) {
    SetUpDialog(this, "TNewLJFeedForm");
    m_nameLabel = new QLabel(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("NameEdit"));
    m_name->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    // The buddy makes the label's mnemonic move focus to the name field.
    m_nameLabel->setBuddy(m_name);
    m_changeSettings = new QCheckBox(this);
    m_changeSettings->setObjectName(QStringLiteral("ChangeDefaultSettingsBox"));
    auto* box = new QDialogButtonBox(this);
    const Buttons buttons = AddButtons(box);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_help = buttons.help;
    connect(m_ok, &QPushButton::clicked, this, &TNewLJFeedForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TNewLJFeedForm::reject);
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_name);
    layout->addWidget(m_changeSettings);
    layout->addWidget(box);
}

void TNewLJFeedForm::Prepare(SpecialService service) {
    m_service = service;
    // Any service other than LiveJournal gets the Yahoo! Groups caption, label and help page.
    const bool lj = service == SpecialService::LiveJournal;
    setWindowTitle(
        translate(lj ? "LNG_NewLJFeedForm_LJ_Caption" : "LNG_NewLJFeedForm_YahooGroups_Caption"));
    const char* const nameKey =
        lj ? "LNG_NewLJFeedForm_LJ_LJUserName" : "LNG_NewLJFeedForm_YahooGroups_YahooGroupsTitle";
    BindCaption(m_nameLabel, nameKey);
    m_name->setToolTip(m_nameLabel->toolTip());
    BindCaption(m_changeSettings, "LNG_NewLJFeedForm_ChangeDefaultSettings");
    BindButtons({m_ok, m_cancel, m_help});
    // Resetting on each Prepare means a reused dialog never shows the previous name or check
    // state.
    m_name->clear();
    m_changeSettings->setChecked(false);
    m_name->setFocus();
}

std::optional<TNewLJFeedForm::Answer> TNewLJFeedForm::Ask() {
    if (exec() != Accepted)
        return std::nullopt;
    // The name is returned exactly as the edit holds it, the same text that accept checked.
    return Answer{m_name->text(), m_changeSettings->isChecked()};
}

void TNewLJFeedForm::accept() {
    // The name is used as typed: no trimming, no change of letter case.
    if (m_name->text().isEmpty()) {
        InfoUser(translate("LNG_NewLJFeedForm_WrongUsername"),
                 QStringLiteral("description-dialogs-wrongljusername.html"), this);
        return;
    }
    // Uses the service stored by the last Prepare call, so Prepare must come before showing the
    // dialog or the address is built for the default LiveJournal service.
    if (FeedAddressTaken(m_db, SpecialFeedAddress(m_service, m_name->text()))) {
        InfoUser(translate("LNG_FeedEditForm_FeedAlreadyInDatabase"),
                 QStringLiteral("description-dialogs-feedexists.html"), this);
        return;
    }
    QDialog::accept();
}

void TNewLJFeedForm::ShowHelp() const {
    // The help page follows the same service choice as the caption.
    ShowHelpPage(m_service == SpecialService::LiveJournal
                     ? QStringLiteral("description-dialogs-newlivejournalfeed.html")
                     : QStringLiteral("description-dialogs-newyahoofeed.html"));
}

// F1 opens help and is not passed on; every other key goes to the QDialog handler.
void TNewLJFeedForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
