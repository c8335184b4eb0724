#include "views/ui/embedded_browser.h"

#include "views/html_sanitizer.h"
#include "views/page_colours.h"
#include "views/ui/desktop_colour_scheme.h"

#include <QBuffer>
#include <QColor>
#include <QContextMenuEvent>
#include <QMenu>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QShowEvent>
#include <QUuid>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <map>

/// Applies the download rule to every request of one page. The engine calls it on the main
/// thread, as it does all page callbacks.
class PageRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    explicit PageRequestFilter(EmbeddedBrowser* browser)
        : QWebEngineUrlRequestInterceptor(browser), m_browser(browser) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const PageRequestKind kind = KindOf(info.resourceType());
        if (!IsPageRequestAllowed(kind, info.requestUrl(), m_options)) {
            info.block(true);
            Q_EMIT m_browser->requestRefused(info.requestUrl(), kind);
        }
    }

    PageDownloadOptions m_options;

private:
    static PageRequestKind KindOf(QWebEngineUrlRequestInfo::ResourceType type) {
        switch (type) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
            return PageRequestKind::Document;
        case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
            return PageRequestKind::Frame;
        case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
            return PageRequestKind::Stylesheet;
        case QWebEngineUrlRequestInfo::ResourceTypeImage:
        case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
            return PageRequestKind::Image;
        case QWebEngineUrlRequestInfo::ResourceTypeMedia:
            return PageRequestKind::Media;
        default:
            return PageRequestKind::Other;
        }
    }

    EmbeddedBrowser* m_browser;
};

namespace {

// Documents given as text are served under this scheme instead of as "data:" addresses: a
// data address is capped at 2 MiB, which a newspaper of 256 long items can pass, and the
// engine lets data documents load local files. A document served here has an opaque origin
// of its own and no file access.
constexpr char kDocumentScheme[] = "nimbrel-page";

// The pages are drawn by the processor whatever the machine has: a text page gains nothing
// from a graphics card, while drawing them through OpenGL loads a software or hardware GL
// driver into the program, some 30 to 70 MiB more per process. It has to be chosen before the
// first window exists, so it is done while the program loads too; a choice made through Qt's
// own environment variables is left alone.
[[maybe_unused]] const bool g_pagesDrawnInSoftware = [] {
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") &&
        !qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}();

// The engine only accepts schemes made known before the application object exists, so the
// registration runs while the program is being loaded.
[[maybe_unused]] const bool g_documentSchemeRegistered = [] {
    QWebEngineUrlScheme scheme(kDocumentScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

/// Holds the document each browser currently shows from text, under an address nobody can
/// guess, and serves it to the engine.
class DocumentHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    [[nodiscard]] QUrl Add(QByteArray utf8) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_documents[id] = std::move(utf8);
        return QUrl(QString::fromLatin1(kDocumentScheme) + u':' + id);
    }
    void Remove(const QUrl& address) { m_documents.erase(address.path()); }
    [[nodiscard]] QString Text(const QUrl& address) const {
        const auto found = m_documents.find(address.path());
        return found == m_documents.end() ? QString() : QString::fromUtf8(found->second);
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto found = m_documents.find(job->requestUrl().path());
        if (found == m_documents.end()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(found->second);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }

private:
    std::map<QString, QByteArray> m_documents;
};

QWebEngineProfile* g_profile = nullptr;
DocumentHandler* g_documents = nullptr; // owned by g_profile
int g_profileUsers = 0;

/// Chromium gives every page a renderer process of its own. All pages the program builds are
/// served under one scheme and so count as one site; with one process per site they share a
/// single renderer, while the help pages (local files or the web site) still get one apart
/// from them. The engine reads its switches once, when its first profile is made.
void ShareRenderersPerSite() {
    constexpr char kVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    constexpr char kSwitch[] = "--process-per-site";
    QByteArray flags = qgetenv(kVariable);
    if (flags.contains(kSwitch))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += kSwitch;
    qputenv(kVariable, flags);
}

// Every browser shows feed content, so the safe settings are the profile's defaults; a page
// only changes what follows its download options.
QWebEngineProfile* AcquireProfile() {
    if (g_profile == nullptr) {
        ShareRenderersPerSite();
        g_profile = new QWebEngineProfile(); // no storage name: off the record
        g_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        g_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        g_profile->setSpellCheckEnabled(false);
        g_documents = new DocumentHandler(g_profile);
        g_profile->installUrlSchemeHandler(kDocumentScheme, g_documents);

        QWebEngineSettings* settings = g_profile->settings();
        for (const auto attribute : {
                 QWebEngineSettings::JavascriptEnabled,
                 QWebEngineSettings::JavascriptCanOpenWindows,
                 QWebEngineSettings::JavascriptCanAccessClipboard,
                 QWebEngineSettings::JavascriptCanPaste,
                 QWebEngineSettings::AllowWindowActivationFromJavaScript,
                 QWebEngineSettings::PluginsEnabled,
                 QWebEngineSettings::PdfViewerEnabled,
                 QWebEngineSettings::LocalContentCanAccessFileUrls,
                 QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                 QWebEngineSettings::LocalStorageEnabled,
                 QWebEngineSettings::HyperlinkAuditingEnabled,
                 QWebEngineSettings::DnsPrefetchEnabled,
                 QWebEngineSettings::FullScreenSupportEnabled,
                 QWebEngineSettings::ScreenCaptureEnabled,
                 QWebEngineSettings::WebGLEnabled,
                 QWebEngineSettings::AllowRunningInsecureContent,
                 QWebEngineSettings::AllowGeolocationOnInsecureOrigins,
                 QWebEngineSettings::NavigateOnDropEnabled,
                 QWebEngineSettings::AutoLoadIconsForPage,
                 QWebEngineSettings::TouchIconsEnabled,
                 QWebEngineSettings::FocusOnNavigationEnabled,
             })
            settings->setAttribute(attribute, false);
        settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        // An unreachable help page shows why instead of an empty window.
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    }
    ++g_profileUsers;
    return g_profile;
}

void ReleaseProfile() {
    if (--g_profileUsers == 0) {
        delete g_profile;
        g_profile = nullptr;
        g_documents = nullptr;
    }
}

bool IsWebAddress(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Loads that never reach the engine (it refuses some addresses before asking) would otherwise
// pile up as expectations.
constexpr std::size_t kMaxExpectedLoads = 8;

// A page that keeps blanking itself is put back this often per load of the owner's; after
// that it stays blank rather than loop.
constexpr int kMaxRestores = 3;

bool IsAboutAddress(const QUrl& url) {
    return url.scheme() == QLatin1String("about");
}

} // namespace

EmbeddedBrowserPage::EmbeddedBrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    // A click on a link that targets a new window never reaches acceptNavigationRequest: the
    // engine asks for a window instead. Left unhandled here, the request falls through to
    // createWindow, which refuses it; only the user's own click is passed on.
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                if (request.isUserInitiated())
                    Q_EMIT linkClicked(request.requestedUrl());
            });
    // Once the document of our own load is committed or the load has ended, a redirect can
    // only come from the page (a refresh), no longer from the server we asked.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        m_ownLoadInFlight = false;
        RestoreIfNotOwn(url);
    });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            m_ownLoadInFlight = false;
    });
}

void EmbeddedBrowserPage::RestoreIfNotOwn(const QUrl& url) {
    if (!IsAboutAddress(url) || m_ownPage.isEmpty() || IsAboutAddress(m_ownPage))
        return;
    if (m_restorePending || m_restores >= kMaxRestores)
        return;
    ++m_restores;
    m_restorePending = true;
    // Not from inside the engine's own notification: the owner loads again once it has
    // returned, unless it has shown something else meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, page = m_ownPage] {
            m_restorePending = false;
            if (page == m_ownPage)
                Q_EMIT ownPageLeft();
        },
        Qt::QueuedConnection);
}

void EmbeddedBrowserPage::RestoreOwnPage(const QUrl& url) {
    m_ownPage = url;
    m_expectedLoads.push_back(url);
    if (m_expectedLoads.size() > kMaxExpectedLoads)
        m_expectedLoads.pop_front();
    load(url);
}

void EmbeddedBrowserPage::ExpectOwnLoad(const QUrl& url) {
    m_ownPage = url;
    m_restores = 0;
    m_expectedLoads.push_back(url);
    if (m_expectedLoads.size() > kMaxExpectedLoads)
        m_expectedLoads.pop_front();
}

bool EmbeddedBrowserPage::DecideNavigation(const QUrl& url, NavigationType type, bool isMainFrame) {
    // Frames never navigate: their documents are blocked too (see the download rule).
    if (!isMainFrame)
        return false;
    switch (type) {
    case NavigationTypeLinkClicked:
        Q_EMIT linkClicked(url);
        return false;
    case NavigationTypeTyped:
        // Only our own load calls produce typed navigations; match them by address so that a
        // stale expectation cannot let anything else through.
        for (auto it = m_expectedLoads.begin(); it != m_expectedLoads.end(); ++it) {
            if (*it == url) {
                m_expectedLoads.erase(m_expectedLoads.begin(), it + 1);
                m_ownLoadInFlight = IsWebAddress(url);
                return true;
            }
        }
        return false;
    case NavigationTypeRedirect:
        // A server redirect of an address we loaded ourselves (the help pages) is part of
        // fetching what we asked for. A refresh the page asks for comes after its document is
        // committed, when the flag is already clear.
        return m_ownLoadInFlight && IsWebAddress(url);
    default:
        // Forms, reloads, history steps and anything the engine does not classify.
        return false;
    }
}

bool EmbeddedBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                                  bool isMainFrame) {
    return DecideNavigation(url, type, isMainFrame);
}

QWebEnginePage* EmbeddedBrowserPage::createWindow(WebWindowType) {
    return nullptr;
}

EmbeddedBrowser::EmbeddedBrowser(QWidget* parent) : QWebEngineView(parent) {
    m_filter = new PageRequestFilter(this);
    setAcceptDrops(false);
    // In the Tab order from the start: the engine's own widget, which takes the focus once a
    // page is shown, comes only with the first page.
    setFocusPolicy(Qt::StrongFocus);
}

EmbeddedBrowserPage* EmbeddedBrowser::Page() {
    if (m_page == nullptr) {
        m_page = new EmbeddedBrowserPage(AcquireProfile(), this);
        m_page->setUrlRequestInterceptor(m_filter);
        setPage(m_page);
        ApplyDownloadOptions();
        connect(m_page, &EmbeddedBrowserPage::linkClicked, this, &EmbeddedBrowser::linkClicked);
        connect(m_page, &EmbeddedBrowserPage::ownPageLeft, this, &EmbeddedBrowser::RestorePage);
        // The view's own handling of these was skipped while it had no page.
        if (isVisible()) {
            QShowEvent shown;
            QWebEngineView::showEvent(&shown);
        }
    }
    return m_page;
}

void EmbeddedBrowser::RestorePage() {
    const QUrl shown = m_page->OwnPage();
    if (shown != m_document) {
        m_page->RestoreOwnPage(shown);
        return;
    }
    // The document itself asked to be replaced (a refresh, a link to "about:blank"): shown
    // again as it stood it would only ask again, so it comes back sanitized as a whole, its
    // head included.
    const QString html = g_documents->Text(m_document);
    g_documents->Remove(m_document);
    m_document = g_documents->Add(
        WithContentSecurityPolicy(SanitizeHtml(html), m_filter->m_options).toUtf8());
    m_page->RestoreOwnPage(m_document);
}

EmbeddedBrowser::~EmbeddedBrowser() {
    if (m_page == nullptr)
        return;
    // The page has to go before the profile it was made with.
    delete m_page;
    m_page = nullptr;
    g_documents->Remove(m_document);
    ReleaseProfile();
}

void EmbeddedBrowser::ShowHtml(const QString& html, std::vector<int> itemIds, PageMedia media) {
    Page(); // the profile and its document store exist from here on
    g_documents->Remove(m_document);
    // The desktop's scheme is read per page, so a switch while running shows at the next one.
    const bool dark = DesktopIsDark();
    const PageColour behind = dark ? kDarkPageColours.background : PageColour{255, 255, 255};
    m_page->setBackgroundColor(QColor(behind.red, behind.green, behind.blue));
    m_document = g_documents->Add(
        WithContentSecurityPolicy(dark ? WithDarkColours(html) : html, m_filter->m_options)
            .toUtf8());
    ShowAddress(m_document);
    m_pageItemIds = std::move(itemIds);
    m_pageMedia = std::move(media);
}

void EmbeddedBrowser::ShowAddress(const QUrl& url) {
    m_pageItemIds.clear();
    m_pageMedia.clear();
    Page()->ExpectOwnLoad(url);
    m_page->load(url);
}

void EmbeddedBrowser::NavigateBlank() {
    // A browser without a page already shows nothing; making one only to blank it would
    // cost a renderer.
    if (m_page == nullptr)
        return;
    ShowAddress(QUrl(QStringLiteral("about:blank")));
}

void EmbeddedBrowser::SetDownloadOptions(bool images, bool videos, bool sounds) {
    m_filter->m_options = {images, videos, sounds};
    if (m_page != nullptr)
        ApplyDownloadOptions();
}

void EmbeddedBrowser::ApplyDownloadOptions() {
    const PageDownloadOptions& options = m_filter->m_options;
    const bool images = options.images;
    const bool sounds = options.sounds;
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, images);
    // Background sounds play by themselves only where they may be downloaded at all;
    // otherwise media starts only on the reader's click.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, !sounds);
}

PageDownloadOptions EmbeddedBrowser::DownloadOptions() const {
    return m_filter->m_options;
}

QWebEngineView* EmbeddedBrowser::createWindow(QWebEnginePage::WebWindowType) {
    return nullptr;
}

bool EmbeddedBrowser::event(QEvent* event) {
    // Without a page of ours the view would make a default one (another profile, scripts on)
    // as soon as it handles an event that needs one.
    return m_page == nullptr ? QWidget::event(event) : QWebEngineView::event(event);
}

void EmbeddedBrowser::showEvent(QShowEvent* event) {
    if (m_page == nullptr)
        QWidget::showEvent(event);
    else
        QWebEngineView::showEvent(event);
}

void EmbeddedBrowser::hideEvent(QHideEvent* event) {
    if (m_page == nullptr)
        QWidget::hideEvent(event);
    else
        QWebEngineView::hideEvent(event);
}

void EmbeddedBrowser::closeEvent(QCloseEvent* event) {
    if (m_page == nullptr)
        QWidget::closeEvent(event);
    else
        QWebEngineView::closeEvent(event);
}

void EmbeddedBrowser::contextMenuEvent(QContextMenuEvent* event) {
    if (m_page == nullptr)
        return;
    // Only entries that leave the page as it is: back, reload, "open in new window" and
    // "view source" would all navigate.
    QMenu menu(this);
    menu.addAction(pageAction(QWebEnginePage::Copy));
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (request != nullptr && !request->linkUrl().isEmpty())
        menu.addAction(pageAction(QWebEnginePage::CopyLinkToClipboard));
    menu.addSeparator();
    menu.addAction(pageAction(QWebEnginePage::SelectAll));
    menu.exec(event->globalPos());
}
