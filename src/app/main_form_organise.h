#pragma once

#include <QObject>

class ContainerPageController;
class EmbeddedBrowser;
class ItemEvents;
class MainWindowContext;
class SearchPageController;

/// The main window's organising side: the Folders and News bins pages, the item state actions
/// on every page, folder and news-bin management and the copy into a bin. Wired to the actions
/// when made; the pages come once the database is open. A child of the main window.
class MainFormOrganise : public QObject {
    Q_OBJECT
public:
    explicit MainFormOrganise(MainWindowContext& main);
    ~MainFormOrganise() override;

    /// Makes the two pages over the open database, showing their items in the browsers given;
    /// the search results follow read marks made elsewhere.
    void Start(EmbeddedBrowser* folderBrowser, EmbeddedBrowser* binBrowser,
               SearchPageController* search);
    /// Removes the pages before the lists and browsers they are connected to.
    void Stop();

    [[nodiscard]] ContainerPageController* FoldersPage() const { return m_foldersPage; }
    [[nodiscard]] ContainerPageController* NewsBinsPage() const { return m_newsBinsPage; }
    /// Where changes of items' read state, colour and existence are announced.
    [[nodiscard]] ItemEvents* Events() const { return m_itemEvents; }

private:
    void ConnectActions();
    [[nodiscard]] ContainerPageController* ContainerPageInFront() const;
    void EditFolder(bool newFolder);
    void EditNewsBin(bool newBin);
    void CopyToNewsBinAction();

    MainWindowContext& m_main;
    ItemEvents* m_itemEvents = nullptr;
    ContainerPageController* m_foldersPage = nullptr;
    ContainerPageController* m_newsBinsPage = nullptr;
};
