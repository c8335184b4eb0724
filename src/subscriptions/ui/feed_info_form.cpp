/*
 * Builds a read-only window with two tab pages: a two-column list of label and value rows, and an
 * unwrapped plain-text view of the feed source. The constructor creates and lays out the widgets
 * once. Fill then sets every caption through translate, replaces the rows and the source text, and
 * returns to the first page, so each Fill shows the current language and only the latest data. F1
 * and the Help button open the same help page.
 */
#include "subscriptions/ui/feed_info_form.h"

#include "core/language.h"
#include "subscriptions/feed_information.h"
#include "subscriptions/ui/subscription_form_helpers.h"
#include "views/ui/online_help_form.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace subscription_forms;

namespace {

// Label and value column widths, for an 8-point font at 96 dpi.
constexpr int kLabelWidth = 100;
constexpr int kValueWidth = 315;

} // namespace

TFeedInfoForm::TFeedInfoForm(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, "TFeedInfoForm");
    m_pages = new QTabWidget(this);
    m_list = new QTreeWidget(m_pages);
    m_list->setObjectName(QStringLiteral("InformationList"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scales the fixed widths by font height over 13: a 13-pixel font keeps 100 and 315, while a
    // 26-pixel font gives 200 and 630, with a minimum width of (100 + 315 + 24) × 2 = 878.
    const double scale = fontMetrics().height() / 13.0;
    m_list->setColumnWidth(0, static_cast<int>(kLabelWidth * scale));
    m_list->setColumnWidth(1, static_cast<int>(kValueWidth * scale));
    m_list->setMinimumWidth(static_cast<int>((kLabelWidth + kValueWidth + 24) * scale));
    m_source = new QPlainTextEdit(m_pages);
    m_source->setObjectName(QStringLiteral("XmlSourceText"));
    m_source->setReadOnly(true);
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_source->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pages->addTab(m_list, QString());
    m_pages->addTab(m_source, QString());

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_help = box->addButton(QDialogButtonBox::Help);
    m_help->setObjectName(QStringLiteral("HelpButton"));
    connect(m_ok, &QPushButton::clicked, this, &TFeedInfoForm::accept);
    connect(m_help, &QPushButton::clicked, this,
            [] { ShowHelpPage(QStringLiteral("description-dialogs-feedinformation.html")); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(box);
}

void TFeedInfoForm::Fill(const FeedInformation& information) {
    setWindowTitle(translate("LNG_FeedInfoForm_Caption"));
    m_ok->setText(translate("LNG_OK"));
    m_help->setText(translate("LNG_Help"));
    m_pages->setTabText(0, translate("LNG_FeedInfoForm_InformationTabSheet"));
    m_pages->setTabToolTip(0, translate("LNG_FeedInfoForm_InformationTabSheet_Hint"));
    m_pages->setTabText(1, translate("LNG_FeedInfoForm_XMLSourceTabSheet"));
    m_pages->setTabToolTip(1, translate("LNG_FeedInfoForm_XMLSourceTabSheet_Hint"));
    // Clearing first keeps a repeated Fill from appending to the rows of an earlier feed.
    m_list->clear();
    for (const FeedInformation::Row& row : information.rows)
        m_list->addTopLevelItem(new QTreeWidgetItem({translate(row.labelKey), row.value}));
    m_source->setPlainText(information.source);
    // Selects the Information page on every Fill, even if the Source page was left open last time.
    m_pages->setCurrentIndex(0);
}

void TFeedInfoForm::keyReleaseEvent(QKeyEvent* event) {
    // F1 is handled on key release and not passed on; every other key goes to the QDialog handler.
    if (event->key() == Qt::Key_F1) {
        ShowHelpPage(QStringLiteral("description-dialogs-feedinformation.html"));
        return;
    }
    QDialog::keyReleaseEvent(event);
}
