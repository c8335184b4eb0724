#pragma once

#include "subscriptions/group_operations.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSQLiteDatabase;

/// The group dialog: title and description of a new or an edited group. OK refuses a title
/// another group has, or the reserved all-feeds title, and stays open. The newspaper style and
/// filter lists are hidden: a new group gets 0 and 0, an edited one keeps its values.
class TGroupEditForm : public QDialog {
    Q_OBJECT
public:
    TGroupEditForm(TSQLiteDatabase& db, QWidget* parent = nullptr);

    /// Shows the dialog modally for a new group; the confirmed fields, or nothing.
    std::optional<GroupFields> AskNew();
    /// Shows the dialog modally for the stored group; the confirmed fields, or nothing.
    std::optional<GroupFields> AskEdit(int groupId, const GroupFields& stored);

    /// Prepares the dialog as AskNew / AskEdit do, without showing it (tests drive it then).
    void PrepareNew();
    void PrepareEdit(int groupId, const GroupFields& stored);
    [[nodiscard]] GroupFields Fields() const;

    [[nodiscard]] QLineEdit* TitleEdit() const { return m_title; }
    [[nodiscard]] QLineEdit* DescriptionEdit() const { return m_description; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }

    void accept() override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BindTexts();
    void ShowHelp() const;

    TSQLiteDatabase& m_db;
    bool m_editing = false;
    int m_groupId = 0;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_styleLabel = nullptr;
    QLabel* m_filterLabel = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_filter = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};
