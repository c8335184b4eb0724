/*
 * Shared set-up for the subscription dialogs. SetUpDialog gives a dialog its object name and
 * modal, always-on-top window flags. AddButtons creates the OK, Cancel and Help buttons once and
 * returns pointers to them. BindCaption, FilterEntries and BindButtons only fetch text through
 * translate, apart from widget creation. Refill repopulates a combo box silently, so swapping in
 * new entries does not look like a user's choice.
 */
#include "subscriptions/ui/subscription_form_helpers.h"

#include "core/language.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace subscription_forms {

void SetUpDialog(QDialog* dialog, const char* objectName) {
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setModal(true);
    // These flags replace the defaults outright; CustomizeWindowHint switches off the standard
    // decorations, so only a title bar and a close box remain.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void BindCaption(QWidget* widget, const char* key) {
    const QString caption = translate(key);
    // qobject_cast picks the setter that fits the widget's type; a widget of none of these types
    // still gets its tooltip.
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(caption);
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        box->setTitle(caption);
    // The hint key is the caption key plus "_Hint", e.g. "LNG_OK" looks up "LNG_OK_Hint".
    widget->setToolTip(translate((std::string(key) + "_Hint").c_str()));
}

QStringList FilterEntries() {
    // The order is the meaning: a combo box index taken from this list is the item-filter index,
    // so entries must not be reordered.
    static const char* const keys[] = {
        "LNG_MainForm_ItemFilter_All",       "LNG_MainForm_ItemFilter_Unread",
        "LNG_MainForm_ItemFilter_Today",     "LNG_MainForm_ItemFilter_Yesterday",
        "LNG_MainForm_ItemFilter_Last24hrs", "LNG_MainForm_ItemFilter_ThisWeek",
        "LNG_MainForm_ItemFilter_LastWeek",  "LNG_MainForm_ItemFilter_ThisMonth",
        "LNG_MainForm_ItemFilter_LastMonth", "LNG_MainForm_ItemFilter_ThisYear",
        "LNG_MainForm_ItemFilter_LastYear"};
    QStringList entries;
    for (const char* key : keys)
        entries << translate(key);
    return entries;
}

void Refill(QComboBox* box, const QStringList& entries) {
    const int chosen = box->currentIndex();
    // Until the end of the scope the box sends no signals, so clear, addItems and setCurrentIndex
    // do not fire index-change handlers.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(entries);
    // An index that no longer fits falls back to the first entry: with 11 entries, an old index of
    // 11, or -1 from an empty box, becomes 0.
    box->setCurrentIndex(chosen >= 0 && chosen < entries.size() ? chosen : 0);
}

Buttons AddButtons(QDialogButtonBox* box) {
    Buttons buttons;
    buttons.ok = box->addButton(QDialogButtonBox::Ok);
    buttons.cancel = box->addButton(QDialogButtonBox::Cancel);
    buttons.help = box->addButton(QDialogButtonBox::Help);
    buttons.ok->setObjectName(QStringLiteral("OkButton"));
    buttons.cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons.help->setObjectName(QStringLiteral("HelpButton"));
    // The default button is the one Enter triggers.
    buttons.ok->setDefault(true);
    return buttons;
}

void BindButtons(const Buttons& buttons) {
    buttons.ok->setText(translate("LNG_OK"));
    buttons.cancel->setText(translate("LNG_Cancel"));
    buttons.help->setText(translate("LNG_Help"));
}

} // namespace subscription_forms
