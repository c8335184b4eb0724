#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TFeedExportToRSSForm;
class MainFormSync;
class MainWindowContext;
class TNewFromOPMLForm;

/// The main window's OPML and RSS file actions: subscribing from an OPML file (chosen, or the
/// list shipped beside the program), the feed list to OPML, a feed to RSS and an RSS file into
/// a feed. A child of the main window, wired to its actions once. While a synchronisation
/// account exists, the import subscribes on its server first (through `sync`).
class MainFormExchange : public QObject {
    Q_OBJECT
public:
    explicit MainFormExchange(MainWindowContext& main, MainFormSync* sync = nullptr);
    ~MainFormExchange() override;

    /// The file choosers; tests answer them themselves. An empty path means cancelled.
    std::function<QString(const QString& filter)> chooseOpenFile;
    std::function<QString(const QString& filter, const QString& suffix)> chooseSaveFile;

    /// Shows the import dialog for `path` modally; when it closes the group selector and the
    /// feed list are filled again.
    void ShowImport(const QString& path);
    void ExportFeedList();
    void ExportFeedToRss();
    void ImportFromRss();

    /// The path of the OPML list shipped beside the program.
    [[nodiscard]] static QString ShippedListPath();
    /// Created on first use, then reused.
    [[nodiscard]] TNewFromOPMLForm* ImportForm();
    [[nodiscard]] TFeedExportToRSSForm* ExportForm();

private:
    /// The chosen file, or an empty text (and a message) when it is the database itself.
    [[nodiscard]] QString RefuseTheDatabase(const QString& chosen) const;

    MainWindowContext& m_main;
    MainFormSync* m_sync;
    /// The import dialog asked the server since it was shown.
    bool m_serverAsked = false;
    TNewFromOPMLForm* m_importForm = nullptr;
    TFeedExportToRSSForm* m_exportForm = nullptr;
};
