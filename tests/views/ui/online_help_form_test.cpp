#include "core/help_pages.h"
#include "support/qt_printers.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/online_help_form.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kLoadTimeoutMs = 10000;

/// The caption follows the page's title, which the engine may tell a moment after the load.
bool CaptionBecomes(const QWidget* window, const QString& caption) {
    return QTest::qWaitFor([&] { return window->windowTitle() == caption; }, kLoadTimeoutMs);
}

class OnLineHelpFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("help"));
        Write("description-dialogs-newfeed.html",
              "<title>New feed</title>"
              "<a href='description-dialogs-editfeed.html' style='display:block;height:40px'>"
              "edit</a>");
        Write("description-dialogs-editfeed.html", "<title>Edit feed</title>");
        HelpWindow()->SetProgramDir(m_dir.path());
    }
    void TearDown() override { DestroyHelpWindow(); }

    void Write(const QString& name, const QByteArray& html) {
        QFile file(m_dir.filePath("help/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html);
    }
    QUrl Local(const QString& name) const {
        return QUrl::fromLocalFile(m_dir.filePath("help/" + name));
    }

    QTemporaryDir m_dir;
};

TEST_F(OnLineHelpFormTest, OneWindowShowsShippedPagesWithTheirTitles) {
    TOnLineHelpForm* window = HelpWindow();
    EXPECT_EQ(HelpWindow(), window);
    const QRect placed = window->geometry();
    QSignalSpy captions(window, &QWidget::windowTitleChanged);
    QSignalSpy loaded(window->Browser(), &QWebEngineView::loadFinished);

    ShowHelpPage("description-dialogs-newfeed.html");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), TOnLineHelpForm::kCaption);
    if (!loaded.wait(kLoadTimeoutMs))
        GTEST_SKIP() << "the browser engine did not load a page within 10 s";
    EXPECT_TRUE(CaptionBecomes(window, "New feed")) << window->windowTitle().toStdString();
    EXPECT_EQ(window->Browser()->url(), Local("description-dialogs-newfeed.html"));
    EXPECT_EQ(placed, HelpWindowGeometry(window->screen()->availableGeometry()));

    // A second page while the window is open: the caption falls back while it loads.
    captions.clear();
    ShowHelpPage("description-dialogs-editfeed.html");
    ASSERT_TRUE(loaded.wait(kLoadTimeoutMs));
    ASSERT_GE(captions.size(), 2);
    EXPECT_EQ(captions.first().at(0).toString(), TOnLineHelpForm::kCaption);
    EXPECT_TRUE(CaptionBecomes(window, "Edit feed")) << window->windowTitle().toStdString();
    EXPECT_EQ(HelpWindow(), window);
}

TEST_F(OnLineHelpFormTest, LinksBetweenHelpPagesStayInsideOthersLeave) {
    TOnLineHelpForm* window = HelpWindow();
    QSignalSpy loaded(window->Browser(), &QWebEngineView::loadFinished);
    QSignalSpy leaving(window, &TOnLineHelpForm::linkClicked);
    ShowHelpPage("description-dialogs-newfeed.html");
    if (!loaded.wait(kLoadTimeoutMs))
        GTEST_SKIP() << "the browser engine did not load a page within 10 s";

    // The page is laid out and drawn some time after it reports loaded, and a click before that
    // lands on nothing: click until the link is followed. A load may also finish for the page
    // already shown, so what is waited for is the page clicked to.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QElapsedTimer clock;
    clock.start();
    const QUrl target = Local("description-dialogs-editfeed.html");
    while (window->Browser()->url() != target && clock.elapsed() < kLoadTimeoutMs) {
        QTest::mouseClick(window->Browser()->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
        (void)loaded.wait(500);
    }
    ASSERT_EQ(window->Browser()->url(), target);
    EXPECT_TRUE(CaptionBecomes(window, "Edit feed")) << window->windowTitle().toStdString();
    EXPECT_TRUE(leaving.isEmpty());

    // A page the help folder does not have, and an address elsewhere, go to the owner.
    EmbeddedBrowserPage* page = window->Browser()->Page();
    for (const QUrl& url : {Local("missing.html"), QUrl("https://example.org/")})
        page->DecideNavigation(url, QWebEnginePage::NavigationTypeLinkClicked, true);
    ASSERT_EQ(leaving.size(), 2);
    EXPECT_EQ(leaving.at(1).at(0).toUrl(), QUrl("https://example.org/"));
}

} // namespace
