#pragma once

#include <QDialogButtonBox>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;
class QPushButton;
class QWidget;

/// What the subscription dialogs share: flags, caption-and-hint binding, the filter entries.
namespace subscription_forms {

/// Modal, on top, with a title and a close box.
void SetUpDialog(QDialog* dialog, const char* objectName);

/// Caption from `key`, hint from `key` + "_Hint".
void BindCaption(QWidget* widget, const char* key);

/// The eleven item-filter entries in index order.
[[nodiscard]] QStringList FilterEntries();

/// Fills a list with entries, keeping the chosen index when it is still valid.
void Refill(QComboBox* box, const QStringList& entries);

/// OK (default), Cancel and Help buttons in a row.
struct Buttons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;
};
[[nodiscard]] Buttons AddButtons(QDialogButtonBox* box);
void BindButtons(const Buttons& buttons);

} // namespace subscription_forms
