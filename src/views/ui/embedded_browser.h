#pragma once

#include "views/html_pages.h"
#include "views/page_downloads.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <deque>
#include <vector>

class QWebEngineProfile;
class PageRequestFilter;

/// The page inside every embedded browser. It decides every navigation:
/// - a load the owner asked for (`ExpectOwnLoad` before `load`) goes through, and so do the
///   server's http(s) redirects of such a load until its document arrives;
/// - a link the user clicked in the page, also one that targets a new window, is refused and
///   reported as `linkClicked`, so the owner decides where it goes (never inside this browser);
/// - anything else the page starts by itself (refresh, form, frame, history, reload, a new
///   window) is refused and opens nothing, also while a page is loading;
/// - the engine does not ask about "about:" addresses (a refresh or a click to "about:blank"):
///   when such a load replaces the page without the owner having asked for it, the page
///   reports `ownPageLeft` so that the owner shows its page again (`RestoreOwnPage`); a page
///   that keeps doing so is left alone after a few times rather than loop.
class EmbeddedBrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    EmbeddedBrowserPage(QWebEngineProfile* profile, QObject* parent);

    /// Lets the next main-frame navigation to `url` through. Several may be pending when the
    /// owner loads again before the engine has started the previous load; a later expected
    /// load that starts first makes the earlier ones void.
    void ExpectOwnLoad(const QUrl& url);

    /// The navigation rule itself, as `acceptNavigationRequest` applies it: true lets the
    /// navigation happen. Emits `linkClicked` for a refused click in the main frame.
    bool DecideNavigation(const QUrl& url, NavigationType type, bool isMainFrame);

    /// What the owner asked to show last.
    [[nodiscard]] const QUrl& OwnPage() const { return m_ownPage; }
    /// Shows the owner's page again, or its replacement `url`, without counting as a new
    /// page of the owner's.
    void RestoreOwnPage(const QUrl& url);

Q_SIGNALS:
    /// The user clicked a link to `url` (any scheme, "javascript:" and internal addresses
    /// included); the page stayed as it was.
    void linkClicked(const QUrl& url);
    /// The page replaced the owner's page with an "about:" page by itself.
    void ownPageLeft();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    /// No page opens a window of its own; a click on a link that targets a new window is
    /// reported as `linkClicked` instead (see the constructor).
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void RestoreIfNotOwn(const QUrl& url);

    std::deque<QUrl> m_expectedLoads;
    bool m_ownLoadInFlight = false;
    /// What the owner asked for last, and how often it was put back since.
    QUrl m_ownPage;
    int m_restores = 0;
    bool m_restorePending = false;
};

/// The safe HTML browser that shows every page of feed content and the help pages.
///
/// The engine's page, and with it a renderer process, is made on the first load: a browser
/// that is never used (a tab nobody opens, a page never visited) costs only its widget.
///
/// Scripts, plugins, local-file access and page-opened windows are off; pages given as text are
/// served under an internal non-file address; every navigation is decided by the page
/// (`EmbeddedBrowserPage`), and what a page may download by `SetDownloadOptions`
/// (`IsPageRequestAllowed`). All browsers share one off-the-record profile: nothing a page
/// stores survives the process, and the profile lives exactly as long as the last browser.
/// Main thread only.
class EmbeddedBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit EmbeddedBrowser(QWidget* parent = nullptr);
    ~EmbeddedBrowser() override;

    /// Shows `html` as the document, with a content security policy that follows the download
    /// options (`WithContentSecurityPolicy`) put first in its head. The text is handed to the
    /// engine as the document itself (never written to a file, no size limit); relative
    /// addresses in it lead nowhere. `itemIds` are the items the page was built from: the
    /// only ones its add-to-links links may name (`PageItemIds`); `media` the media files its
    /// play and save links count in (`PageMediaFiles`).
    void ShowHtml(const QString& html, std::vector<int> itemIds = {}, PageMedia media = {});
    /// Navigates to `url`, as the help window does with help pages.
    void ShowAddress(const QUrl& url);
    /// Shows the empty page "about:blank"; nothing to do while no page was ever shown.
    void NavigateBlank();

    /// What the pages shown from now on may download. Per browser; all off until set.
    void SetDownloadOptions(bool images, bool videos, bool sounds);
    [[nodiscard]] PageDownloadOptions DownloadOptions() const;

    /// The engine's page, made now when there is none yet.
    EmbeddedBrowserPage* Page();
    /// Whether the engine's page has been made.
    [[nodiscard]] bool HasPage() const { return m_page != nullptr; }
    /// The items the page shown last was built from; empty for an address or a page of none.
    [[nodiscard]] const std::vector<int>& PageItemIds() const { return m_pageItemIds; }
    /// The media files the page shown last offers; empty for an address.
    [[nodiscard]] const PageMedia& PageMediaFiles() const { return m_pageMedia; }

Q_SIGNALS:
    /// The user clicked a link; see `EmbeddedBrowserPage::linkClicked`.
    void linkClicked(const QUrl& url);
    /// The download rule refused a request of the page.
    void requestRefused(const QUrl& url, PageRequestKind kind);

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void RestorePage();
    void ApplyDownloadOptions();
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    EmbeddedBrowserPage* m_page = nullptr;
    PageRequestFilter* m_filter = nullptr;
    QUrl m_document;
    std::vector<int> m_pageItemIds;
    PageMedia m_pageMedia;
};
