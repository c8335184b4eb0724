#pragma once

#include "core/main_page.h"
#include "views/layout_parameters.h"

#include <QTabWidget>

#include <array>

class QTreeView;
class DividedPage;
class SearchPage;
class SplitPage;

/// The Links page: the links list above an area for its four buttons.
class LinksPage : public QWidget {
    Q_OBJECT
public:
    explicit LinksPage(QWidget* parent = nullptr);

    [[nodiscard]] QTreeView* List() const { return m_list; }
    /// Empty container with a margin-free QHBoxLayout for the buttons bound to the links
    /// actions.
    [[nodiscard]] QWidget* ButtonsPane() const { return m_buttons; }

private:
    QTreeView* m_list = nullptr;
    QWidget* m_buttons = nullptr;
};

/// The main window's reading area: the five pages in tab order, their panes and dividers, and
/// the lists in those panes.
///
/// The lists are views over column-only QStandardItemModels until the reading views bring
/// their own models; whatever model a list has, `ListColumnWidths` reads the header, so the
/// widths saved at exit are the ones on screen.
///
/// Layout changes the user makes are announced by signal, never stored here: the owner passes
/// them to SaveSplitMode and SaveDivider. Restoring (ApplyLayout) announces nothing.
class MainPages : public QTabWidget {
    Q_OBJECT
public:
    explicit MainPages(QWidget* parent = nullptr);
    ~MainPages() override;

    /// The Feeds, Folders or News bins page; null for Search and Links.
    [[nodiscard]] SplitPage* Page(MainPage page) const;
    [[nodiscard]] SearchPage* Search() const { return m_search; }
    [[nodiscard]] LinksPage* Links() const { return m_links; }
    [[nodiscard]] QWidget* SearchBrowserPane() const;

    [[nodiscard]] MainPage CurrentPage() const;

    [[nodiscard]] QTreeView* FeedList() const { return m_lists[kFeedList]; }
    [[nodiscard]] QTreeView* FeedItemList() const { return m_lists[kFeedItemList]; }
    [[nodiscard]] QTreeView* FolderList() const { return m_lists[kFolderList]; }
    [[nodiscard]] QTreeView* FolderItemList() const { return m_lists[kFolderItemList]; }
    [[nodiscard]] QTreeView* NewsBinList() const { return m_lists[kNewsBinList]; }
    [[nodiscard]] QTreeView* NewsBinItemList() const { return m_lists[kNewsBinItemList]; }
    [[nodiscard]] QTreeView* SearchFeedList() const { return m_lists[kSearchFeedList]; }
    [[nodiscard]] QTreeView* SearchResultList() const { return m_lists[kSearchResultList]; }
    [[nodiscard]] QTreeView* LinksList() const { return m_lists[kLinksList]; }

    /// Puts the interface texts on the tabs, list headings and hints. Run once, after the
    /// language library is loaded; a list model replaced later brings its own headings.
    void BindTexts();

    /// Restores a stored layout in start-up order: column widths, then for each of the Feeds,
    /// Folders and News bins pages its mode, left pane width and items pane extent (a width in
    /// three-column mode, a height in classical mode), the Search page's panes in between.
    /// Each split page is brought to the front while it is restored, so the News bins page is
    /// in front afterwards. Emits none of this class's signals.
    void ApplyLayout(const LayoutParameters& layout);

    /// The View menu's split-mode actions: switches `page` (the page in front, as the caller
    /// passes it) to classical or three-column mode, resetting the items pane to half the right
    /// side, and emits splitModeChanged. Does nothing for Search and Links.
    void SetSplitMode(MainPage page, bool threeColumns);

    /// Widths of the container lists' columns 1 to n, as shown.
    [[nodiscard]] ::ListColumnWidths ListColumnWidths() const;

Q_SIGNALS:
    /// Another page came to the front (not emitted while ApplyLayout runs).
    void pageChanged(MainPage page);
    /// SetSplitMode switched `page` to the given mode.
    void splitModeChanged(MainPage page, bool threeColumns);
    /// The user dropped a divider of `page`. `pixels` is the left pane's width for the left
    /// divider; for the right one the items pane's width in three-column mode, else its height
    /// (on the Search page the results pane's height).
    void dividerMoved(MainPage page, DividerSide side, int pixels);

private:
    enum ListIndex {
        kFeedList,
        kFeedItemList,
        kFolderList,
        kFolderItemList,
        kNewsBinList,
        kNewsBinItemList,
        kSearchFeedList,
        kSearchResultList,
        kLinksList,
        kListCount
    };

    void ConnectDividers(DividedPage* page, MainPage which);

    std::array<SplitPage*, 3> m_splitPages{};
    SearchPage* m_search = nullptr;
    LinksPage* m_links = nullptr;
    std::array<QTreeView*, kListCount> m_lists{};
    bool m_restoring = false;
};
