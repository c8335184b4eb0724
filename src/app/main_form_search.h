#pragma once

#include <QObject>

class EmbeddedBrowser;
class LinksPageController;
class MainWindowContext;
class SearchPageController;

/// The main window's Links and Search pages: made once the database is open, wired to the
/// Feeds page (links added from item pages, the shared read countdown), and saved at exit.
/// A child of the main window.
class MainFormSearch : public QObject {
    Q_OBJECT
public:
    explicit MainFormSearch(MainWindowContext& main);

    /// Makes both pages' controllers; the Search page shows its items in `browser`.
    void Build(EmbeddedBrowser* browser);
    /// Fills the links list and wires both pages to the Feeds page and the actions.
    void Connect();
    /// Stops a running search and stores the link marks.
    void SaveAtExit();

    /// Null until `Build`.
    [[nodiscard]] LinksPageController* LinksPage() const { return m_linksPage; }
    [[nodiscard]] SearchPageController* SearchPage() const { return m_searchPage; }

private:
    MainWindowContext& m_main;
    LinksPageController* m_linksPage = nullptr;
    SearchPageController* m_searchPage = nullptr;
};
