/*
 * Drives the Search page. It builds its controls into the page's pane, runs a search on a
 * TSearchThread over the database file, streams the hits into the result list, and shows the
 * chosen result in the browser. Start reads the controls into a SearchRequest and may first start
 * a TSearchIndexThread to complete the search index. It then disables the controls and starts the
 * search thread. Two timers poll the running thread: m_refresh for hits and progress,
 * m_indexProgress for the index build. Each thread's finished signal leads to Finish or
 * FinishIndexBuild, which wait for the thread, collect its last results, release it and re-enable
 * the controls.
 */
#include "organise/ui/search_page_controller.h"

#include "core/language.h"
#include "organise/search.h"
#include "organise/search_index_thread.h"
#include "organise/search_thread.h"
#include "organise/ui/search_models.h"
#include "store/item_search_index.h"
#include "store/sqlite_database.h"
#include "views/html_pages.h"
#include "views/layout_parameters.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/main_pages.h"
#include "views/ui/plain_text.h"
#include "views/ui/split_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

SearchPageController::SearchPageController(const Parts& parts, QObject* parent)
    : ReadingPage(parts.pages, parts.browser, parent), m_parts(parts) {
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
    // The maximum is kept at least 1, so a build with nothing to index does not get the 0 to 0
    // range that QProgressBar shows as a busy bar.
    m_indexProgress.setInterval(100);
    connect(&m_indexProgress, &QTimer::timeout, this, [this] {
        // A tick may arrive when no build is running and is then ignored.
        if (!m_indexThread)
            return;
        const int total = m_indexThread->Total();
        const int indexed = m_indexThread->Indexed();
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(indexed);
        Report(translate("LNG_MainForm_SearchProcess_BuildingIndex")
                   .arg(QLocale().toString(indexed), QLocale().toString(total)));
    });
    BuildWidgets();
}

// Asks any running thread to stop before the members holding the threads are destroyed.
SearchPageController::~SearchPageController() {
    if (m_thread)
        m_thread->RequestStop();
    if (m_indexThread)
        m_indexThread->RequestStop();
}

QTreeView* SearchPageController::FeedView() const {
    return m_parts.pages->SearchFeedList();
}

QTreeView* SearchPageController::ResultView() const {
    return m_parts.pages->SearchResultList();
}

void SearchPageController::BuildWidgets() {
    QWidget* pane = m_parts.pages->Search()->ControlsPane();
    // The pane must already have a QVBoxLayout, since static_cast does not check this.
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    m_textLabel = new QLabel(pane);
    m_text = new QLineEdit(pane);
    m_text->setObjectName(QStringLiteral("SearchText"));
    m_textLabel->setBuddy(m_text);
    // Enter in the text field starts the search, as the Start button does.
    connect(m_text, &QLineEdit::returnPressed, this, [this] {
        // Start is disabled while a search or an index build runs, so Enter then does nothing.
        if (m_start->isEnabled())
            Start();
    });

    m_regexpGroup = new QGroupBox(pane);
    auto* regexpLayout = new QVBoxLayout(m_regexpGroup);
    m_regexp = new QCheckBox(m_regexpGroup);
    m_regexp->setObjectName(QStringLiteral("SearchRegExp"));
    m_case = new QCheckBox(m_regexpGroup);
    m_case->setObjectName(QStringLiteral("SearchCase"));
    m_greedy = new QCheckBox(m_regexpGroup);
    m_greedy->setObjectName(QStringLiteral("SearchGreedy"));
    for (QCheckBox* box : {m_regexp, m_case, m_greedy})
        regexpLayout->addWidget(box);

    m_scopeGroup = new QGroupBox(pane);
    auto* scopeLayout = new QVBoxLayout(m_scopeGroup);
    m_scopeTitle = new QCheckBox(m_scopeGroup);
    m_scopeDescription = new QCheckBox(m_scopeGroup);
    m_scopeAuthor = new QCheckBox(m_scopeGroup);
    for (QCheckBox* box : {m_scopeTitle, m_scopeDescription, m_scopeAuthor}) {
        // All three scopes start ticked.
        box->setChecked(true);
        scopeLayout->addWidget(box);
    }

    m_feedsGroup = new QGroupBox(pane);
    auto* feedsLayout = new QVBoxLayout(m_feedsGroup);
    QTreeView* feeds = FeedView();
    // The feed view already sits in the pane's layout. It is moved into the group box, where
    // stretch 1 gives it the group's spare height.
    layout->removeWidget(feeds);
    feedsLayout->addWidget(feeds, 1);
    m_feedModel = new SearchFeedListModel(feeds);
    PutListModel(feeds, m_feedModel, QAbstractItemView::SingleSelection);
    auto* selectButtons = new QHBoxLayout;
    selectButtons->addStretch(1);
    m_selectAll = new QPushButton(m_feedsGroup);
    m_deselectAll = new QPushButton(m_feedsGroup);
    selectButtons->addWidget(m_selectAll);
    selectButtons->addWidget(m_deselectAll);
    feedsLayout->addLayout(selectButtons);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_feedModel->SetAllChecked(true); });
    connect(m_deselectAll, &QPushButton::clicked, this,
            [this] { m_feedModel->SetAllChecked(false); });

    auto* runButtons = new QHBoxLayout;
    runButtons->addStretch(1);
    m_start = new QPushButton(pane);
    m_start->setObjectName(QStringLiteral("SearchStart"));
    m_stop = new QPushButton(pane);
    m_stop->setObjectName(QStringLiteral("SearchStop"));
    // Stop starts disabled; SetControlsEnabled always sets it to the opposite of Start.
    m_stop->setEnabled(false);
    runButtons->addWidget(m_start);
    runButtons->addWidget(m_stop);
    connect(m_start, &QPushButton::clicked, this, [this] { Start(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });

    m_progress = new QProgressBar(pane);
    m_progress->setObjectName(QStringLiteral("SearchProgress"));
    m_progress->setTextVisible(false);
    // Hidden but keeping its place, so the controls above do not jump when a search starts.
    QSizePolicy keepPlace = m_progress->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepPlace);
    m_progress->hide();

    // The controls are inserted at the top of the pane, in order, ahead of whatever the layout
    // already held. The feed group takes the spare height.
    int at = 0;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_textLabel, m_text, m_regexpGroup, m_scopeGroup})
        layout->insertWidget(at++, widget);
    layout->insertWidget(at++, m_feedsGroup, 1);
    layout->insertLayout(at++, runButtons);
    layout->insertWidget(at++, m_progress);

    // Results.
    QTreeView* results = ResultView();
    m_resultModel = new SearchResultModel(results);
    PutListModel(results, m_resultModel, QAbstractItemView::SingleSelection);
    QHeaderView* header = results->header();
    // Result widths are not stored; these fit a feed title, a full date and a name.
    const int unit = results->fontMetrics().averageCharWidth();
    header->resizeSection(int(SearchResultColumn::FeedTitle), 18 * unit);
    header->resizeSection(int(SearchResultColumn::Date), 22 * unit);
    header->resizeSection(int(SearchResultColumn::Author), 16 * unit);
    header->setSectionsClickable(true);
    // SortByColumn sorts ascending only, so there is no direction to show.
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        // Sorting is refused while a search runs and rows are still being appended.
        // SetControlsEnabled also makes the header unclickable then.
        if (!Running())
            m_resultModel->SortByColumn(column);
    });
    connect(results->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index, as when the current row goes away, shows nothing.
                if (current.isValid())
                    Guarded([&] { ShowResult(current.row()); });
            });
}

void SearchPageController::BindTexts() {
    m_textLabel->setText(translate("LNG_MainForm_SearchTabSheet_SearchFor"));
    m_text->setToolTip(translate("LNG_MainForm_Search_SearchFor_Hint"));
    m_regexp->setText(translate("LNG_MainForm_SearchTabSheet_RegExp"));
    m_regexpGroup->setToolTip(translate("LNG_MainForm_Search_RegExpSettings_Hint"));
    m_case->setText(translate("LNG_MainForm_SearchTabSheet_CaseSensitive"));
    m_greedy->setText(translate("LNG_MainForm_SearchTabSheet_GreedyMode"));
    m_scopeGroup->setTitle(translate("LNG_MainForm_SearchTabSheet_Scope"));
    m_scopeGroup->setToolTip(translate("LNG_MainForm_Search_Scope_Hint"));
    m_scopeTitle->setText(translate("LNG_MainForm_SearchTabSheet_SearchTitle"));
    m_scopeDescription->setText(translate("LNG_MainForm_SearchTabSheet_SearchDescription"));
    m_scopeAuthor->setText(translate("LNG_MainForm_SearchTabSheet_SearchAuthor"));
    m_feedsGroup->setTitle(translate("LNG_MainForm_SearchTabSheet_SearchFeeds"));
    m_feedsGroup->setToolTip(translate("LNG_MainForm_Search_SearchFeeds_Hint"));
    m_selectAll->setText(translate("LNG_MainForm_SearchTabSheet_SearchSelectAll"));
    m_deselectAll->setText(translate("LNG_MainForm_SearchTabSheet_SearchDeselectAll"));
    m_start->setText(translate("LNG_MainForm_SearchTabSheet_SearchStart"));
    m_start->setToolTip(translate("LNG_MainForm_Search_SearchStart_Hint"));
    m_stop->setText(translate("LNG_MainForm_SearchTabSheet_SearchStop"));
    m_stop->setToolTip(translate("LNG_MainForm_Search_SearchStop_Hint"));
}

void SearchPageController::Report(const QString& text) {
    // Without a status callback, reports are dropped.
    if (m_status)
        m_status(text);
}

void SearchPageController::PageShown() {
    // Outside a search, each showing of the page reloads the feeds and ticks them all again. While
    // a search or index build runs, the list and the user's ticks are left as they are.
    if (m_start->isEnabled())
        Guarded([this] { FillFeedList(); });
}

void SearchPageController::FillFeedList() {
    m_feedModel->SetFeeds(ReadSearchFeedList(*m_parts.db));
}

void SearchPageController::SetControlsEnabled(bool enabled) {
    // Every input the request is read from is locked while a thread runs.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_start, m_selectAll, m_deselectAll, m_text, m_regexp, m_case, m_greedy, m_scopeTitle,
             m_scopeDescription, m_scopeAuthor, FeedView()})
        control->setEnabled(enabled);
    m_stop->setEnabled(!enabled);
    ResultView()->header()->setSectionsClickable(enabled);
}

void SearchPageController::Start() {
    // Returns when a search is running, or when BuildIndexFirst has started an index build
    // instead. FinishIndexBuild calls Start again once the index is complete.
    if (Running() || BuildIndexFirst())
        return;
    SearchRequest request;
    request.text = m_text->text();
    request.regexp = m_regexp->isChecked();
    request.ignoreCase = m_case->isChecked();
    request.greedy = m_greedy->isChecked();
    request.scopeTitle = m_scopeTitle->isChecked();
    request.scopeDescription = m_scopeDescription->isChecked();
    request.scopeAuthor = m_scopeAuthor->isChecked();
    request.feeds = m_feedModel->CheckedFeeds();

    // The highest item id is read before any state changes. If the read does not complete, counted
    // stays false and the page is left as it was.
    int highest = 0;
    bool counted = false;
    Guarded([&] {
        highest = HighestItemId(*m_parts.db);
        counted = true;
    });
    if (!counted)
        return;
    SetControlsEnabled(false);
    m_resultModel->Clear();
    ShowNoMessagePage();
    Report(translate("LNG_MainForm_SearchProcess_StartingSearch"));
    // The text and titles are kept from the start: Refresh reports the text, and AppendHits fills
    // the feed column from the titles.
    m_searchText = request.text;
    m_feedTitles = m_feedModel->Titles();
    // Progress is measured in item ids, from 0 to the highest id (at least 1), which Refresh
    // compares with the thread's position.
    m_progress->setRange(0, std::max(highest, 1));
    m_progress->setValue(0);
    m_progress->show();

    // The thread is given the database file's path, not this connection.
    m_thread = std::make_unique<TSearchThread>(QString::fromStdString(m_parts.db->Path()),
                                               std::move(request), highest);
    // With this as the context object, the lambda runs in this object's thread, not in the search
    // thread.
    connect(m_thread.get(), &QThread::finished, this, [this] { Finish(); });
    m_thread->start();
    // An invalid timer makes the first Refresh append at once.
    m_sinceAppend.invalidate();
    m_refresh.start();
}

void SearchPageController::Stop() {
    // Stopping only requests it. Finish or FinishIndexBuild runs when the thread ends and restores
    // the controls.
    if (m_thread)
        m_thread->RequestStop();
    if (m_indexThread)
        m_indexThread->RequestStop();
}

bool SearchPageController::BuildIndexFirst() {
    // Returns false, so the search runs straight away, when a build was given up before, when no
    // index is kept, or when the index is unsupported.
    if (m_indexBuildGivenUp || !m_parts.keepSearchIndex || !m_parts.keepSearchIndex() ||
        !SearchIndexSupported())
        return false;
    bool complete = true;
    // If reading the index state does not complete, complete stays true and the search runs
    // without a build.
    Guarded([&] { complete = ReadSearchIndexState(*m_parts.db).Complete(); });
    if (complete)
        return false;
    SetControlsEnabled(false);
    // The range is 0 to 1 until the first progress tick sets the real total.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->show();
    m_indexThread =
        std::make_unique<TSearchIndexThread>(QString::fromStdString(m_parts.db->Path()));
    connect(m_indexThread.get(), &QThread::finished, this, [this] { FinishIndexBuild(); });
    m_indexThread->start();
    m_indexProgress.start();
    return true;
}

void SearchPageController::FinishIndexBuild() {
    if (!m_indexThread)
        return;
    m_indexProgress.stop();
    // finished is emitted before the thread has fully ended. wait makes sure run has returned
    // before the results are read and the object is destroyed.
    m_indexThread->wait();
    const bool complete = m_indexThread->Complete();
    const QString failure = m_indexThread->Failure();
    m_indexThread.reset();
    m_progress->hide();
    Report(QString());
    SetControlsEnabled(true);
    if (complete) {
        // The controls are unchanged since the build began, so Start builds the same request and
        // now finds the index complete.
        Start();
        return;
    }
    // Any build that did not complete, whether stopped or failed, is not tried again by this
    // controller. Later searches run without it.
    m_indexBuildGivenUp = true;
    if (!failure.isEmpty())
        ShowFailure(m_parts.pages->window(), failure);
    // searchFinished is emitted here as well, since no search follows.
    Q_EMIT searchFinished();
}

void SearchPageController::Refresh() {
    if (!m_thread)
        return;
    // Every append lays the whole list out again, so a long list takes its new rows less
    // often: the layouts then cost time in proportion to the hits, not to their square, and
    // the scan keeps the processor. The first screens fill at the full pace.
    const qint64 appendEveryMs =
        std::max<qint64>(kRefreshMs, m_resultModel->rowCount() / kRowsPerAppendMs);
    // The wait grows with the list once it passes kRefreshMs. For example, 20 000 rows wait twice
    // as long between appends as 10 000 rows.
    if (!m_sinceAppend.isValid() || m_sinceAppend.elapsed() >= appendEveryMs) {
        m_resultModel->AppendHits(m_thread->TakeHits(), m_feedTitles);
        m_sinceAppend.start();
    }
    const int highest = m_thread->HighestItemId();
    const int position = m_thread->Position();
    // The position is clamped to the bar's maximum. The percent is computed in 64 bits because
    // position × 100 would overflow an int at, for example, position 30 000 000. A highest id of 0
    // gives 0%.
    m_progress->setValue(std::min(position, m_progress->maximum()));
    const qint64 percent = highest > 0 ? qint64{position} * 100 / highest : 0;
    Report(translate("LNG_MainForm_SearchProcess_SearchingForProgress")
               .arg(m_searchText, QString::number(percent), QString::number(m_thread->HitCount())));
}

void SearchPageController::Finish() {
    if (!m_thread)
        return;
    // The timer stops first, so no Refresh runs in between.
    m_refresh.stop();
    m_thread->wait();
    // The final take collects the hits the last Refresh left behind, including those held back by
    // the slower append pace.
    m_resultModel->AppendHits(m_thread->TakeHits(), m_feedTitles);
    const QString failure = m_thread->Failure();
    m_thread.reset();
    m_progress->hide();
    Report(QString());
    SetControlsEnabled(true);
    if (!failure.isEmpty())
        ShowFailure(m_parts.pages->window(), failure);
    Q_EMIT searchFinished();
}

void SearchPageController::ShowResult(int row) {
    const int itemId = m_resultModel->ItemIdAt(row);
    if (m_parts.browser != nullptr) {
        // The page is rendered relative to the current moment. Without a browser, only resultShown
        // is emitted.
        const std::optional<QString> page =
            RenderItemPage(*m_parts.db, itemId, QDateTime::currentDateTime());
        // An item deleted since the search has no page to show.
        m_parts.browser->ShowHtml(page.value_or(QString::fromLatin1(kNoMessagePage)));
    }
    // The item id is sent even when the item no longer exists.
    Q_EMIT resultShown(itemId);
}
