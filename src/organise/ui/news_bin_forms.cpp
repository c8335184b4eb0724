#include "organise/ui/news_bin_forms.h"

#include "core/language.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QHBoxLayout* ButtonRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel,
                       QPushButton*& help) {
    ok = new QPushButton(dialog);
    cancel = new QPushButton(dialog);
    help = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("OkButton"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    help->setObjectName(QStringLiteral("HelpButton"));
    ok->setDefault(true);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

void BindButtons(QPushButton* ok, QPushButton* cancel, QPushButton* help) {
    ok->setText(translate("LNG_OK"));
    cancel->setText(translate("LNG_Cancel"));
    help->setText(translate("LNG_Help"));
}

} // namespace

TNewsBinEditForm::TNewsBinEditForm(TitleTaken titleTaken, QWidget* parent)
    : QDialog(parent, kDialogFlags), m_titleTaken(std::move(titleTaken)) {
    setObjectName(QStringLiteral("TNewsBinEditForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_titleLabel = new QLabel(this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("TitleEdit"));
    m_descriptionLabel = new QLabel(this);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("DescriptionEdit"));
    m_titleLabel->setBuddy(m_title);
    m_descriptionLabel->setBuddy(m_description);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_titleLabel), static_cast<QWidget*>(m_title),
          static_cast<QWidget*>(m_descriptionLabel), static_cast<QWidget*>(m_description)})
        layout->addWidget(widget);
    layout->addLayout(ButtonRow(this, m_ok, m_cancel, m_help));
    connect(m_ok, &QPushButton::clicked, this, [this] { TryAccept(); });
    connect(m_help, &QPushButton::clicked, this, [this] {
        ShowHelpPage(m_newBin ? QStringLiteral("description-dialogs-newnewsbin.html")
                              : QStringLiteral("description-dialogs-editnewsbin.html"));
    });
    setMinimumWidth(340);
}

void TNewsBinEditForm::Prepare(bool newBin, const NewsBinDraft& draft) {
    m_newBin = newBin;
    setWindowTitle(
        translate(newBin ? "LNG_NewsBinEditForm_Caption_New" : "LNG_NewsBinEditForm_Caption_Edit"));
    m_titleLabel->setText(translate("LNG_NewsBinEditForm_Title"));
    m_title->setToolTip(translate("LNG_NewsBinEditForm_Title_Hint"));
    m_descriptionLabel->setText(translate("LNG_NewsBinEditForm_Description"));
    m_description->setToolTip(translate("LNG_NewsBinEditForm_Description_Hint"));
    BindButtons(m_ok, m_cancel, m_help);
    const NewsBinDraft shown = newBin ? NewsBinDraft{} : draft;
    m_title->setText(shown.title);
    m_description->setText(shown.description);
    setResult(QDialog::Rejected);
    m_title->setFocus();
}

NewsBinDraft TNewsBinEditForm::Draft() const {
    return {m_title->text(), m_description->text()};
}

void TNewsBinEditForm::TryAccept() {
    if (m_title->text().isEmpty()) {
        InfoUser(translate("LNG_NewsBinEditForm_EmptyTitle"),
                 QStringLiteral("description-dialogs-emptynewsbintitle.html"), this);
        return;
    }
    if (m_titleTaken && m_titleTaken(m_title->text())) {
        InfoUser(translate("LNG_NewsBinEditForm_NewsbinExists"),
                 QStringLiteral("description-dialogs-newsbinexists.html"), this);
        return;
    }
    accept();
}

void TNewsBinEditForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1)
        m_help->click();
    else
        QDialog::keyReleaseEvent(event);
}

TCopyToNewsBinForm::TCopyToNewsBinForm(QWidget* parent) : QDialog(parent, kDialogFlags) {
    setObjectName(QStringLiteral("TCopyToNewsBinForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("NewsBinList"));
    m_titles = new QStringListModel(m_list);
    m_list->setModel(m_titles);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_label->setBuddy(m_list);
    layout->addWidget(m_label);
    layout->addWidget(m_list);
    layout->addLayout(ButtonRow(this, m_ok, m_cancel, m_help));
    connect(m_ok, &QPushButton::clicked, this, [this] { TryAccept(); });
    connect(m_list, &QListView::doubleClicked, this, [this] { TryAccept(); });
    connect(m_help, &QPushButton::clicked, this,
            [] { ShowHelpPage(QStringLiteral("description-dialogs-copytonewsbin.html")); });
    resize(320, 300);
}

void TCopyToNewsBinForm::Prepare(const QStringList& titles) {
    setWindowTitle(translate("LNG_CopyToNewsBinForm_Caption"));
    m_label->setText(translate("LNG_CopyToNewsBinForm_SelectTheNewsBinLabel"));
    m_list->setToolTip(translate("LNG_CopyToNewsBinForm_NewsBinList_Hint"));
    BindButtons(m_ok, m_cancel, m_help);
    m_titles->setStringList(titles);
    m_list->clearSelection();
    m_list->setCurrentIndex({});
    setResult(QDialog::Rejected);
}

QString TCopyToNewsBinForm::ChosenTitle() const {
    const QModelIndexList chosen = m_list->selectionModel()->selectedRows();
    return chosen.isEmpty() ? QString() : chosen.constFirst().data().toString();
}

void TCopyToNewsBinForm::TryAccept() {
    if (m_list->selectionModel()->selectedRows().isEmpty()) {
        InfoUser(translate("LNG_CopyToNewsBinForm_SelectNewsBinFirst"),
                 QStringLiteral("description-dialogs-selectnewsbinfirst.html"), this);
        return;
    }
    accept();
}

void TCopyToNewsBinForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1)
        m_help->click();
    else
        QDialog::keyReleaseEvent(event);
}
