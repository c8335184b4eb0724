#pragma once

#include "views/ui/reading_page.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <functional>
#include <memory>

class EmbeddedBrowser;
class MainPages;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;
class SearchFeedListModel;
class SearchResultModel;
class TSearchIndexThread;
class TSearchThread;
class TSQLiteDatabase;

/// The Search page: the search controls and the feed list on the left, the results above the
/// item page on the right. A search runs on its own thread (`TSearchThread`); the page takes
/// its hits as they come, at the pace the window redraws, so the window stays responsive and
/// Stop takes effect at the next item. While a search runs, its controls and the result
/// headers are disabled; the feed list is refilled, every feed ticked, whenever the page comes
/// to the front while no search runs. Main thread only.
class SearchPageController : public ReadingPage {
    Q_OBJECT
public:
    struct Parts {
        TSQLiteDatabase* db = nullptr;
        MainPages* pages = nullptr;
        /// The page's item browser; may be null (tests).
        EmbeddedBrowser* browser = nullptr;
        /// Whether the search index is kept (the setting). When it is and the index is not
        /// complete, the first search builds it first, with progress and Stop; unset: never.
        std::function<bool()> keepSearchIndex;
    };
    /// How often a running search's hits, progress and status are brought to the screen.
    static constexpr int kRefreshMs = 40;
    /// A long result list takes its new hits one millisecond less often per this many rows
    /// it holds (every 200 ms at 100,000 rows); progress and status still move every refresh.
    static constexpr int kRowsPerAppendMs = 500;

    SearchPageController(const Parts& parts, QObject* parent);
    ~SearchPageController() override;

    /// Puts the interface texts on the controls.
    void BindTexts();
    /// The Search page came to the front: refills the feed list unless a search runs.
    void PageShown();
    void FillFeedList();
    /// Starts a search with what the controls show; does nothing while one runs.
    void Start();
    /// Asks the running search to end; its hits so far stay.
    void Stop();
    [[nodiscard]] bool Running() const { return m_thread != nullptr || m_indexThread != nullptr; }

    /// Where the running status text goes (the status bar's first panel).
    void SetStatusReporter(std::function<void(const QString&)> reporter) {
        m_status = std::move(reporter);
    }

    [[nodiscard]] QLineEdit* SearchText() const { return m_text; }
    [[nodiscard]] QCheckBox* RegexpBox() const { return m_regexp; }
    [[nodiscard]] QCheckBox* CaseBox() const { return m_case; }
    [[nodiscard]] QCheckBox* GreedyBox() const { return m_greedy; }
    [[nodiscard]] QCheckBox* TitleBox() const { return m_scopeTitle; }
    [[nodiscard]] QCheckBox* DescriptionBox() const { return m_scopeDescription; }
    [[nodiscard]] QCheckBox* AuthorBox() const { return m_scopeAuthor; }
    [[nodiscard]] QPushButton* StartButton() const { return m_start; }
    [[nodiscard]] QPushButton* StopButton() const { return m_stop; }
    [[nodiscard]] QPushButton* SelectAllButton() const { return m_selectAll; }
    [[nodiscard]] QPushButton* DeselectAllButton() const { return m_deselectAll; }
    [[nodiscard]] QProgressBar* Progress() const { return m_progress; }
    [[nodiscard]] SearchFeedListModel* FeedModel() const { return m_feedModel; }
    [[nodiscard]] SearchResultModel* ResultModel() const { return m_resultModel; }
    [[nodiscard]] QTreeView* FeedView() const;
    [[nodiscard]] QTreeView* ResultView() const;

Q_SIGNALS:
    /// A result's item page is shown: its read countdown starts.
    void resultShown(int itemId);
    /// A search ended, run to its end or stopped.
    void searchFinished();

private:
    void BuildWidgets();
    void SetControlsEnabled(bool enabled);
    void Refresh();
    void Finish();
    void ShowResult(int row);
    void Report(const QString& text);
    /// Starts building the search index when it is kept and not complete, unless a build was
    /// stopped or failed before; returns whether it did. `Start` runs again once it is built.
    bool BuildIndexFirst();
    void FinishIndexBuild();

    Parts m_parts;
    QLabel* m_textLabel = nullptr;
    QLineEdit* m_text = nullptr;
    QGroupBox* m_regexpGroup = nullptr;
    QCheckBox* m_regexp = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_greedy = nullptr;
    QGroupBox* m_scopeGroup = nullptr;
    QCheckBox* m_scopeTitle = nullptr;
    QCheckBox* m_scopeDescription = nullptr;
    QCheckBox* m_scopeAuthor = nullptr;
    QGroupBox* m_feedsGroup = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_deselectAll = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progress = nullptr;
    SearchFeedListModel* m_feedModel = nullptr;
    SearchResultModel* m_resultModel = nullptr;

    std::unique_ptr<TSearchThread> m_thread;
    std::unique_ptr<TSearchIndexThread> m_indexThread;
    QTimer m_indexProgress;
    /// A build was stopped or failed: searches go on without building (the index still serves
    /// what it covers) until the program starts again.
    bool m_indexBuildGivenUp = false;
    QString m_searchText;
    QHash<int, QString> m_feedTitles;
    QTimer m_refresh;
    QElapsedTimer m_sinceAppend;
    std::function<void(const QString&)> m_status;
};
