#pragma once

#include "subscriptions/special_feeds.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSQLiteDatabase;

/// The small dialog of the two name shortcuts: a LiveJournal user or a Yahoo! Groups group
/// name, and whether to change the default settings in the feed dialog first. OK refuses an
/// empty name and an address that is already subscribed.
class TNewLJFeedForm : public QDialog {
    Q_OBJECT
public:
    TNewLJFeedForm(TSQLiteDatabase& db, QWidget* parent = nullptr);

    struct Answer {
        QString name;
        bool changeSettings = false;
    };
    /// Prepares the dialog for the service; Ask shows it.
    void Prepare(SpecialService service);
    std::optional<Answer> Ask();

    [[nodiscard]] QLineEdit* NameEdit() const { return m_name; }
    [[nodiscard]] QCheckBox* ChangeSettingsBox() const { return m_changeSettings; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] QLabel* NameLabel() const { return m_nameLabel; }

    void accept() override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void ShowHelp() const;

    TSQLiteDatabase& m_db;
    SpecialService m_service = SpecialService::LiveJournal;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_changeSettings = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};
