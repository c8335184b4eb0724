/*
 * Implements the two news-bin dialogs on EditDialog: one edits a bin's title and description, the
 * other picks one bin from a list of titles. Each dialog is built once in its constructor and can
 * be shown again: the caller calls Prepare before each showing to bind the texts and reset the
 * contents, then reads Draft or ChosenTitle once the dialog is accepted. TryAccept is the OK
 * check. It either calls Refuse with a message key and a help page and returns, or calls accept.
 */
#include "organise/ui/news_bin_forms.h"

#include "core/language.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

TNewsBinEditForm::TNewsBinEditForm(TitleTaken titleTaken, QWidget* parent)
    : EditDialog("TNewsBinEditForm", parent), m_titleTaken(std::move(titleTaken)) {
    AddTitleFields(this, Rows(), "TitleEdit", "DescriptionEdit");
    AddButtons([this] {
        // The lambda reads m_newBin each time it runs, so the help page follows the mode the
        // latest Prepare set, not the mode at construction.
        return m_newBin ? QStringLiteral("description-dialogs-newnewsbin.html")
                        : QStringLiteral("description-dialogs-editnewsbin.html");
    });
    setMinimumWidth(340);
}

void TNewsBinEditForm::Prepare(bool newBin, const NewsBinDraft& draft) {
    m_newBin = newBin;
    BindFrame(newBin ? "LNG_NewsBinEditForm_Caption_New" : "LNG_NewsBinEditForm_Caption_Edit",
              "LNG_NewsBinEditForm_Title", "LNG_NewsBinEditForm_Title_Hint",
              "LNG_NewsBinEditForm_Description", "LNG_NewsBinEditForm_Description_Hint");
    // A new bin ignores any draft passed in, so its fields start empty even if the caller hands
    // over an old draft.
    const NewsBinDraft shown = newBin ? NewsBinDraft{} : draft;
    ShowTitleFields(shown.title, shown.description);
}

NewsBinDraft TNewsBinEditForm::Draft() const {
    return {TitleEdit()->text(), DescriptionEdit()->text()};
}

void TNewsBinEditForm::TryAccept() {
    // The empty check comes first, so the title lookup is never asked about an empty title.
    if (TitleEdit()->text().isEmpty()) {
        Refuse("LNG_NewsBinEditForm_EmptyTitle", "description-dialogs-emptynewsbintitle.html");
        return;
    }
    // With no lookup given (an empty std::function), any non-empty title passes.
    if (m_titleTaken && m_titleTaken(TitleEdit()->text())) {
        Refuse("LNG_NewsBinEditForm_NewsbinExists", "description-dialogs-newsbinexists.html");
        return;
    }
    accept();
}

TCopyToNewsBinForm::TCopyToNewsBinForm(QWidget* parent) : EditDialog("TCopyToNewsBinForm", parent) {
    m_label = new QLabel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("NewsBinList"));
    m_titles = new QStringListModel(m_list);
    m_list->setModel(m_titles);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_label->setBuddy(m_list);
    Rows()->addWidget(m_label);
    Rows()->addWidget(m_list);
    AddButtons([] { return QStringLiteral("description-dialogs-copytonewsbin.html"); });
    // Double-clicking a bin goes through the same check as OK rather than accepting directly.
    connect(m_list, &QListView::doubleClicked, this, [this] { TryAccept(); });
    resize(320, 300);
}

void TCopyToNewsBinForm::Prepare(const QStringList& titles) {
    BindFrame("LNG_CopyToNewsBinForm_Caption");
    m_label->setText(translate("LNG_CopyToNewsBinForm_SelectTheNewsBinLabel"));
    m_list->setToolTip(translate("LNG_CopyToNewsBinForm_NewsBinList_Hint"));
    m_titles->setStringList(titles);
    // Both the selection and the current index are cleared, so ChosenTitle stays empty until the
    // user picks a bin.
    m_list->clearSelection();
    m_list->setCurrentIndex({});
    // Resets the result a previous showing left behind to Rejected.
    setResult(QDialog::Rejected);
}

QString TCopyToNewsBinForm::ChosenTitle() const {
    const QModelIndexList chosen = m_list->selectionModel()->selectedRows();
    // The list allows single selection only, so at most one row is selected and the first is the
    // choice.
    return chosen.isEmpty() ? QString() : chosen.constFirst().data().toString();
}

void TCopyToNewsBinForm::TryAccept() {
    if (m_list->selectionModel()->selectedRows().isEmpty()) {
        Refuse("LNG_CopyToNewsBinForm_SelectNewsBinFirst",
               "description-dialogs-selectnewsbinfirst.html");
        return;
    }
    accept();
}
