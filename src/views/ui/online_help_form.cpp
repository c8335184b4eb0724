#include "views/ui/online_help_form.h"

#include "core/help_pages.h"
#include "core/program_files.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/open_in_browser.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

TOnLineHelpForm::TOnLineHelpForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_programDir(ProgramFilesDir(QCoreApplication::applicationDirPath())) {
    setObjectName(QStringLiteral("TOnLineHelpForm"));
    setWindowTitle(QString::fromLatin1(kCaption));

    m_browser = new EmbeddedBrowser(this);
    // Help pages show their pictures whatever the feed pages may download.
    m_browser->SetDownloadOptions(true, false, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    connect(m_browser, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        setWindowTitle(QString::fromLatin1(kCaption));
    });
    connect(m_browser, &QWebEngineView::loadFinished, this, [this] {
        m_loading = false;
        setWindowTitle(m_browser->title());
    });
    // On a busy machine the engine may tell the new page's title after its load has finished,
    // when the caption would still name the page before.
    connect(m_browser, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (!m_loading)
            setWindowTitle(title);
    });
    connect(m_browser, &EmbeddedBrowser::linkClicked, this, [this](const QUrl& url) {
        if (IsHelpPageAddress(url, m_programDir))
            m_browser->ShowAddress(url);
        else
            Q_EMIT linkClicked(url);
    });

    // Escape closes it like every dialog of the program.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    const QWidget* active = QApplication::activeWindow();
    QScreen* screen = active != nullptr ? active->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        setGeometry(HelpWindowGeometry(screen->availableGeometry()));
}

void TOnLineHelpForm::ShowPage(const QString& page) {
    show();
    m_browser->ShowAddress(HelpPageAddress(m_programDir, page));
}

void TOnLineHelpForm::showEvent(QShowEvent* event) {
    setWindowTitle(QString::fromLatin1(kCaption));
    QWidget::showEvent(event);
}

namespace {

QPointer<TOnLineHelpForm> g_helpWindow;

} // namespace

TOnLineHelpForm* HelpWindow() {
    if (g_helpWindow.isNull()) {
        g_helpWindow = new TOnLineHelpForm();
        // Addresses outside the help pages leave through the one gate every link uses.
        QObject::connect(g_helpWindow.data(), &TOnLineHelpForm::linkClicked, g_helpWindow.data(),
                         [](const QUrl& url) { OpenInBrowser(url); });
        // Browser pages have to be gone before the engine shuts down with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_helpWindow.data(),
                         &DestroyHelpWindow);
    }
    return g_helpWindow.data();
}

void ShowHelpPage(const QString& page) {
    HelpWindow()->ShowPage(page);
}

void DestroyHelpWindow() {
    delete g_helpWindow.data();
}
