/*
 * Builds the shared frame of the small edit dialogs in steps. The constructor makes only the outer
 * vertical layout; a subclass adds its fields and, if it wants, the title pair. AddButtons then
 * adds the button row, and BindFrame sets the translated texts. BindFrame needs AddButtons to have
 * run, since it writes the button texts without checking, but it skips the title labels when
 * AddTitleFields was never called. OK runs the virtual TryAccept, so a subclass can refuse and
 * keep the dialog open.
 */
#include "views/ui/edit_dialog.h"

#include "core/language.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QPushButton* Button(const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

void BindLabel(QLabel* label, QLineEdit* edit, const char* key, const char* hintKey) {
    // No label means the dialog has no title fields, so there is nothing to bind.
    if (label == nullptr)
        return;
    if (key != nullptr)
        label->setText(translate(key));
    if (hintKey != nullptr)
        edit->setToolTip(translate(hintKey));
}

} // namespace

// m_rows is made on this dialog as its top-level layout, so subclasses can fill it right away.
EditDialog::EditDialog(const char* objectName, QWidget* parent)
    : QDialog(parent, kDialogFlags), m_rows(new QVBoxLayout(this)) {
    setObjectName(QString::fromLatin1(objectName));
    setModal(true);
}

void EditDialog::AddTitleFields(QWidget* parent, QBoxLayout* into, const char* titleName,
                                const char* descriptionName) {
    m_titleLabel = new QLabel(parent);
    m_title = new QLineEdit(parent);
    m_title->setObjectName(QString::fromLatin1(titleName));
    m_descriptionLabel = new QLabel(parent);
    m_description = new QLineEdit(parent);
    m_description->setObjectName(QString::fromLatin1(descriptionName));
    // The buddy lets a mnemonic in the label's text move focus to its edit.
    m_titleLabel->setBuddy(m_title);
    m_descriptionLabel->setBuddy(m_description);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_titleLabel), static_cast<QWidget*>(m_title),
          static_cast<QWidget*>(m_descriptionLabel), static_cast<QWidget*>(m_description)})
        into->addWidget(widget);
}

void EditDialog::AddButtons(std::function<QString()> helpPage) {
    m_ok = Button("OkButton", this);
    m_cancel = Button("CancelButton", this);
    m_help = Button("HelpButton", this);
    m_ok->setDefault(true);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    row->addWidget(m_help);
    m_rows->addLayout(row);
    // OK goes through the virtual TryAccept and not accept, so a subclass can check first.
    connect(m_ok, &QPushButton::clicked, this, [this] { TryAccept(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this,
            [helpPage = std::move(helpPage)] { ShowHelpPage(helpPage()); });
}

void EditDialog::BindFrame(const char* captionKey, const char* titleKey, const char* titleHintKey,
                           const char* descriptionKey, const char* descriptionHintKey) {
    setWindowTitle(translate(captionKey));
    BindLabel(m_titleLabel, m_title, titleKey, titleHintKey);
    BindLabel(m_descriptionLabel, m_description, descriptionKey, descriptionHintKey);
    m_ok->setText(translate("LNG_OK"));
    m_cancel->setText(translate("LNG_Cancel"));
    m_help->setText(translate("LNG_Help"));
}

void EditDialog::ShowTitleFields(const QString& title, const QString& description) {
    m_title->setText(title);
    m_description->setText(description);
    // Resets the result, so a reused dialog does not report the previous OK.
    setResult(QDialog::Rejected);
    m_title->setFocus();
}

void EditDialog::Refuse(const char* textKey, const char* helpPage) {
    // The dialog stays open, so the user can correct the fields after the message.
    InfoUser(translate(textKey), QString::fromLatin1(helpPage), this);
}

void EditDialog::keyReleaseEvent(QKeyEvent* event) {
    // F1 on release clicks Help, taking the same path as the button; other keys go to QDialog.
    if (event->key() == Qt::Key_F1)
        m_help->click();
    else
        QDialog::keyReleaseEvent(event);
}
