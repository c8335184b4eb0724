/*
 * Collects the title and description of a new or an edited group. PrepareNew and PrepareEdit set
 * the mode, the group id, the translated texts and the starting field values. AskNew and AskEdit
 * call them, run the dialog modally, and read Fields only when it is accepted. accept asks the
 * database through GroupTitleRefused and, on refusal, shows a message and keeps the dialog open.
 * The style and filter lists exist but their rows are hidden, and in edit mode the stored numbers
 * travel as widget properties.
 */
#include "subscriptions/ui/group_edit_form.h"

#include "core/language.h"
#include "core/text_helpers.h"
#include "subscriptions/ui/subscription_form_helpers.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace subscription_forms;

TGroupEditForm::TGroupEditForm(TSQLiteDatabase& db, QWidget* parent) : QDialog(parent), m_db(db) {
    SetUpDialog(this, "TGroupEditForm");
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("GroupTitleEdit"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("GroupDescriptionEdit"));
    m_style = new QComboBox(this);
    m_filter = new QComboBox(this);
    m_titleLabel = new QLabel(this);
    m_descriptionLabel = new QLabel(this);
    m_styleLabel = new QLabel(this);
    m_filterLabel = new QLabel(this);
    m_titleLabel->setBuddy(m_title);
    m_descriptionLabel->setBuddy(m_description);

    auto* form = new QFormLayout();
    form->addRow(m_titleLabel, m_title);
    form->addRow(m_descriptionLabel, m_description);
    form->addRow(m_styleLabel, m_style);
    form->addRow(m_filterLabel, m_filter);
    // Present but never shown: the stored values pass through unchanged.
    form->setRowVisible(2, false);
    form->setRowVisible(3, false);

    auto* box = new QDialogButtonBox(this);
    const Buttons buttons = AddButtons(box);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_help = buttons.help;
    connect(m_ok, &QPushButton::clicked, this, &TGroupEditForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TGroupEditForm::reject);
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelp(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
    // Gives the title field room for about 40 average characters in the current font.
    m_title->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
}

// Runs from both Prepare methods, so captions, tooltips and list entries follow the language in
// use each time the dialog is prepared.
void TGroupEditForm::BindTexts() {
    BindCaption(m_titleLabel, "LNG_GroupEditForm_GroupTitle");
    // The tooltip is copied after BindCaption has set it on the label, so the field and its label
    // show the same hint.
    m_title->setToolTip(m_titleLabel->toolTip());
    BindCaption(m_descriptionLabel, "LNG_GroupEditForm_GroupDescription");
    m_description->setToolTip(m_descriptionLabel->toolTip());
    BindCaption(m_styleLabel, "LNG_GroupEditForm_NewspaperStyle");
    BindCaption(m_filterLabel, "LNG_GroupEditForm_NewspaperFilter");
    Refill(m_style, {translate("LNG_GroupEditForm_NewspaperStyle_Default")});
    Refill(m_filter, FilterEntries());
    BindButtons({m_ok, m_cancel, m_help});
}

void TGroupEditForm::PrepareNew() {
    m_editing = false;
    m_groupId = 0;
    BindTexts();
    m_title->clear();
    m_description->clear();
    m_style->setCurrentIndex(0);
    m_filter->setCurrentIndex(0);
    setWindowTitle(translate("LNG_GroupEditForm_NewGroup"));
    m_title->setFocus();
}

void TGroupEditForm::PrepareEdit(int groupId, const GroupFields& stored) {
    m_editing = true;
    m_groupId = groupId;
    BindTexts();
    m_title->setText(DecodeUtf8(stored.title));
    m_description->setText(DecodeUtf8(stored.description));
    // Values outside the lists still go back as they were stored.
    m_style->setCurrentIndex(stored.newspaperStyle);
    m_filter->setCurrentIndex(stored.newspaperFilter);
    // Fields returns these properties, not the list positions. For example, a stored style of 5
    // goes back as 5 although the style list has one entry.
    m_style->setProperty("stored", stored.newspaperStyle);
    m_filter->setProperty("stored", stored.newspaperFilter);
    setWindowTitle(translate("LNG_GroupEditForm_EditGroup"));
    m_title->setFocus();
}

GroupFields TGroupEditForm::Fields() const {
    GroupFields fields{m_title->text().toStdString(), m_description->text().toStdString(), 0, 0};
    // Properties left by an earlier PrepareEdit stay on the widgets, but this check makes a new
    // group still get 0 and 0.
    if (m_editing) {
        fields.newspaperStyle = m_style->property("stored").toInt();
        fields.newspaperFilter = m_filter->property("stored").toInt();
    }
    return fields;
}

std::optional<GroupFields> TGroupEditForm::AskNew() {
    PrepareNew();
    // exec returns Accepted only after accept below has passed the title check, so a refused title
    // never reaches Fields.
    if (exec() != Accepted)
        return std::nullopt;
    return Fields();
}

std::optional<GroupFields> TGroupEditForm::AskEdit(int groupId, const GroupFields& stored) {
    PrepareEdit(groupId, stored);
    if (exec() != Accepted)
        return std::nullopt;
    return Fields();
}

void TGroupEditForm::accept() {
    // The title goes to the check untrimmed. The edited group's id is passed only in edit mode, so
    // the check can tell that group from the others; new mode passes 0.
    if (GroupTitleRefused(m_db, m_title->text().toStdString(), m_editing ? m_groupId : 0)) {
        InfoUser(translate("LNG_GroupEditForm_GroupExists"),
                 QStringLiteral("description-dialogs-groupexists.html"), this);
        // Returning without QDialog::accept keeps the dialog open with the typed text, so the user
        // can change the title.
        return;
    }
    QDialog::accept();
}

void TGroupEditForm::ShowHelp() const {
    // The help page follows the mode set by the last Prepare call.
    ShowHelpPage(m_editing ? QStringLiteral("description-dialogs-editgroup.html")
                           : QStringLiteral("description-dialogs-creategroup.html"));
}

void TGroupEditForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
