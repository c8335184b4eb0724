#pragma once

#include "exchange/opml_import.h"

#include <QDialog>

#include <functional>

class OpmlOutlineModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;
class TSQLiteDatabase;

/// The OPML import dialog: lists the outlines of a file, lets the user check feeds and choose a
/// group, and subscribes to the checked ones. Created once and reused; every show reloads the
/// file and the group choice. Main thread only.
class TNewFromOPMLForm : public QDialog {
    Q_OBJECT
public:
    /// `busy` is told true before feeds are added and false after, so the owner can hold the
    /// feed checks meanwhile; it may be empty.
    TNewFromOPMLForm(TSQLiteDatabase& db, std::function<void(bool)> busy,
                     QWidget* parent = nullptr);

    /// How to reach the synchronisation account's server; while an account exists, new feeds
    /// are subscribed there first. Empty (the default): feeds are added here only.
    void SetServer(ServerCall server) { m_server = std::move(server); }

    /// The file the next show reads.
    void SetFilePath(const QString& path) { m_filePath = path; }
    /// The group selector's entries (entry 0 all feeds) and the one to start on.
    void SetGroupEntries(const QStringList& entries, int selected);

    /// Reads the file into the list (done on every show). A file that cannot be used leaves the
    /// list empty; the message is shown and kept in `LoadError`.
    void LoadFile();
    /// Subscribes to the checked feeds (the OK button); the dialog stays open.
    void AddChecked();

    [[nodiscard]] OpmlOutlineModel* Model() const { return m_model; }
    [[nodiscard]] QTreeView* List() const { return m_list; }
    [[nodiscard]] QLabel* Heading() const { return m_heading; }
    [[nodiscard]] QLabel* ResultLabel() const { return m_result; }
    [[nodiscard]] QComboBox* GroupSelector() const { return m_groups; }
    [[nodiscard]] QCheckBox* FoldersAsGroupsBox() const { return m_foldersAsGroups; }
    [[nodiscard]] QProgressBar* Progress() const { return m_progress; }
    [[nodiscard]] QPushButton* CancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] const QString& LoadError() const { return m_loadError; }
    [[nodiscard]] const OpmlImportResult& LastResult() const { return m_lastResult; }
    /// True while checked feeds are being added.
    [[nodiscard]] bool Adding() const { return m_adding; }

    /// Close: while feeds are being added it only asks the import to stop at its next step.
    void reject() override;

    /// Tests cancel from the progress step; the Cancel button does the same.
    void RequestCancel() { m_cancelRequested = true; }
    /// Called after each step of an import, before the window processes its events.
    std::function<void(int done, int total)> onProgress;

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BindTexts();
    void SetAdding(bool adding);

    TSQLiteDatabase& m_db;
    std::function<void(bool)> m_busy;
    ServerCall m_server;
    QString m_filePath;
    QString m_loadError;
    OpmlImportResult m_lastResult;
    bool m_adding = false;
    bool m_cancelRequested = false;

    OpmlOutlineModel* m_model = nullptr;
    QLabel* m_heading = nullptr;
    QTreeView* m_list = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_clearAll = nullptr;
    QLabel* m_groupLabel = nullptr;
    QComboBox* m_groups = nullptr;
    QCheckBox* m_foldersAsGroups = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
};
