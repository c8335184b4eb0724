/*
 * Builds the dialog that chooses which items of a feed go into an RSS export. The constructor lays
 * out three radio buttons, a framed pair of date edits and the OK, Cancel and Help buttons.
 * BindTexts fills in the translated texts, at construction and again on each show. showEvent
 * resets the choice to all items while the dates keep their values, and Choice turns the checked
 * button and the dates into an RssExportChoice for the caller once the dialog is accepted.
 */
#include "exchange/ui/feed_export_to_rss_form.h"

#include "core/language.h"
#include "views/ui/online_help_form.h"

#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Opened by both the Help button and F1.
const QString kHelpPage = QStringLiteral("description-dialogs-exportfeedtorssfile.html");

// A calendar popup and a fixed year-month-day display, whatever the locale.
QDateEdit* NewDateEdit(const QDate& date, const char* name, QWidget* parent) {
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

TFeedExportToRSSForm::TFeedExportToRSSForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFeedExportToRSSForm"));
    setModal(true);
    // All three buttons share this dialog as parent, so Qt keeps at most one of them checked; none
    // is checked until the first show.
    m_all = new QRadioButton(this);
    m_all->setObjectName(QStringLiteral("AllItemsRadioButton"));
    m_range = new QRadioButton(this);
    m_range->setObjectName(QStringLiteral("DateFilterRadioButton"));
    m_selected = new QRadioButton(this);
    m_selected->setObjectName(QStringLiteral("SelectedItemsRadioButton"));

    const QDate today = QDate::currentDate();
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    m_fromLabel = new QLabel(frame);
    m_toLabel = new QLabel(frame);
    // The starting range runs from 31 days ago to today. It is set only here, so later shows keep
    // the dates the user last chose.
    m_from = NewDateEdit(today.addDays(-31), "FromDateTimePicker", frame);
    m_to = NewDateEdit(today, "ToDateTimePicker", frame);
    auto* dates = new QGridLayout(frame);
    dates->addWidget(m_fromLabel, 0, 0);
    dates->addWidget(m_from, 0, 1);
    dates->addWidget(m_toLabel, 1, 0);
    dates->addWidget(m_to, 1, 1);

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    // The default button, so Enter confirms the dialog.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_help = new QPushButton(this);
    m_help->setObjectName(QStringLiteral("HelpBtn"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_all);
    layout->addWidget(m_range);
    layout->addWidget(frame);
    layout->addWidget(m_selected);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpPage(kHelpPage); });
    // Also called on every show, so a language changed in between appears the next time the dialog
    // opens.
    BindTexts();
}

void TFeedExportToRSSForm::BindTexts() {
    setWindowTitle(translate("LNG_FeedExportToRSSForm_Caption"));
    m_ok->setText(translate("LNG_OK"));
    m_cancel->setText(translate("LNG_Cancel"));
    m_help->setText(translate("LNG_Help"));
    m_all->setText(translate("LNG_FeedExportToRSSForm_AllItems"));
    m_all->setToolTip(translate("LNG_FeedExportToRSSForm_AllItems_Hint"));
    m_range->setText(translate("LNG_FeedExportToRSSForm_DateFilter"));
    m_range->setToolTip(translate("LNG_FeedExportToRSSForm_DateFilter_Hint"));
    m_selected->setText(translate("LNG_FeedExportToRSSForm_SelectedItems"));
    m_selected->setToolTip(translate("LNG_FeedExportToRSSForm_SelectedItems_Hint"));
    m_fromLabel->setText(translate("LNG_FeedExportToRSSForm_FromDate"));
    m_from->setToolTip(translate("LNG_FeedExportToRSSForm_FromDate_Hint"));
    m_toLabel->setText(translate("LNG_FeedExportToRSSForm_ToDate"));
    m_to->setToolTip(translate("LNG_FeedExportToRSSForm_ToDate_Hint"));
}

// All items unless the range or selected button is checked. For selected items the id list stays
// empty; the caller fills it.
RssExportChoice TFeedExportToRSSForm::Choice() const {
    RssExportChoice choice;
    if (m_range->isChecked()) {
        choice.kind = RssExportChoice::Kind::DateRange;
        choice.from = m_from->date();
        choice.to = m_to->date();
    } else if (m_selected->isChecked()) {
        choice.kind = RssExportChoice::Kind::SelectedItems;
    }
    return choice;
}

// Texts are bound first, then the choice is reset to all items and OK takes the focus before the
// base class shows the window.
void TFeedExportToRSSForm::showEvent(QShowEvent* event) {
    BindTexts();
    m_all->setChecked(true);
    m_ok->setFocus();
    QDialog::showEvent(event);
}

void TFeedExportToRSSForm::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, so holding F1 opens help only once.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        ShowHelpPage(kHelpPage);
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
