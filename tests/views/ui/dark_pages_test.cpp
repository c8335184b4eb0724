// On a dark desktop the reading pages turn dark with the program's own colours; the switch shows
// at the next page. Read back from the engine: the colours the page's body is drawn in.
#include "views/html_pages.h"
#include "views/page_colours.h"
#include "views/ui/desktop_colour_scheme.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/row_colours.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QPalette>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Upper bound in milliseconds for each page load and each script answer. Show and Computed both
// wait on it.
constexpr int kLoadTimeoutMs = 10000;

// Dark backgrounds with near-white text. Only these six roles are set. The test asserts
// DesktopIsDark once this palette is applied.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return dark;
}

PageColour Parse(const QString& cssColour) {
    // Reads the first three numbers of a CSS rgb() or rgba() string in the engine's
    // comma-and-space form. For "rgba(0, 0, 0, 0)" it gives {0, 0, 0}. Any other form gives {-1,
    // -1, -1}.
    static const QRegularExpression rgb(QStringLiteral("rgba?\\((\\d+), (\\d+), (\\d+)"));
    const auto match = rgb.match(cssColour);
    return match.hasMatch() ? PageColour{match.captured(1).toInt(), match.captured(2).toInt(),
                                         match.captured(3).toInt()}
                            : PageColour{-1, -1, -1};
}

// Each test starts from the application palette as it was, and TearDown puts it back, so a dark
// palette cannot leak into the next test.
class DarkPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_light = QApplication::palette();
        m_browser = std::make_unique<EmbeddedBrowser>();
        m_browser->resize(600, 400);
        m_browser->show();
    }
    void TearDown() override { QApplication::setPalette(m_light); }

    // Loads the markup and waits for the next loadFinished. The result is true only when that
    // signal came within the timeout and reported success.
    bool Show(const QString& html) {
        QSignalSpy finished(m_browser.get(), &QWebEngineView::loadFinished);
        m_browser->ShowHtml(html);
        return finished.wait(kLoadTimeoutMs) && finished.last().at(0).toBool();
    }

    /// The computed colour of `property` on the first element `selector` finds.
    PageColour Computed(const char* selector, const char* property) {
        std::optional<QString> answer;
        // The script's result arrives later through the callback, which fills answer while
        // qWaitFor spins the event loop.
        m_browser->page()->runJavaScript(
            QStringLiteral("getComputedStyle(document.querySelector('%1')).%2")
                .arg(QLatin1String(selector), QLatin1String(property)),
            QWebEngineScript::ApplicationWorld,
            [&](const QVariant& result) { answer = result.toString(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kLoadTimeoutMs));
        // A missing answer becomes an empty string, which Parse turns into {-1, -1, -1}, so the
        // contrast checks fail instead of reading garbage.
        return Parse(answer.value_or(QString()));
    }

    QString ItemPage() {
        ItemPageSource item;
        item.title = "A story";
        item.author = "Ann";
        // Item text with its own dark inline colour, which the feedText check below expects the
        // dark page to override.
        item.description = R"(<p class="x" style="color: #111111">Written for a light page</p>)";
        item.link = "http://example.com/story";
        // A fixed date keeps the built page independent of the clock.
        return BuildItemPage(item, 1, QDateTime(QDate(2026, 12, 12), QTime(12, 0)));
    }

    QPalette m_light;
    std::unique_ptr<EmbeddedBrowser> m_browser;
};

} // namespace

TEST_F(DarkPagesTest, ADarkPaletteGivesDarkPagesAndTheNextPageFollowsASwitch) {
    ASSERT_FALSE(IsDarkPalette(m_light)) << "the test needs a light palette to start from";
    QApplication::setPalette(DarkPalette());
    ASSERT_TRUE(DesktopIsDark());
    if (!Show(ItemPage()))
        GTEST_SKIP() << "the browser engine did not load a page within 10 s";

    const PageColour background = Computed("body", "backgroundColor");
    const PageColour text = Computed("body", "color");
    const PageColour feedText = Computed(".feed_markup p", "color");
    const PageColour link = Computed("a", "color");
    // A sum below 192 means the channels average under 64. The palette's own 0x20 grey, for
    // instance, sums to 96.
    EXPECT_LT(background.red + background.green + background.blue, 3 * 64);
    EXPECT_GE(ContrastRatio(text, background), 4.5);
    EXPECT_GE(ContrastRatio(feedText, background), 4.5) << "the feed's dark text gives way";
    EXPECT_GE(ContrastRatio(link, background), 4.5);
    // For a look by eye: NIMBREL_SCREENSHOT_DIR=<folder> saves the dark page there.
    if (const QString dir = qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        // The short wait lets the engine paint before the widget is grabbed.
        QTest::qWait(200);
        m_browser->grab().save(dir + QStringLiteral("/dark-item-page.png"));
    }

    // Back to light: the page already shown stays, the next one is light again.
    QApplication::setPalette(m_light);
    ASSERT_TRUE(Show(ItemPage()));
    // The check below accepts either the engine's transparent black, which Parse reads as {0, 0,
    // 0}, or a colour whose channels average above 200.
    const PageColour light = Computed("body", "backgroundColor");
    // A page without a colour of its own is drawn on white; the engine reports it transparent.
    EXPECT_TRUE((light.red == 0 && light.green == 0 && light.blue == 0) ||
                light.red + light.green + light.blue > 3 * 200);
}

TEST_F(DarkPagesTest, ListStripesAndColourMarksStayReadable) {
    // On the light palette the odd-row stripe is a fixed pale blue. Under the dark palette it must
    // change and stay readable.
    EXPECT_EQ(OddRowBackground(), QColor(240, 240, 255));
    QApplication::setPalette(DarkPalette());
    const QColor stripe = OddRowBackground();
    const QColor text = QApplication::palette().color(QPalette::Text);
    EXPECT_GE(ContrastRatio({text.red(), text.green(), text.blue()},
                            {stripe.red(), stripe.green(), stripe.blue()}),
              4.5);
    // The stripe must still differ from the plain Base rows, or odd rows would not stand out.
    EXPECT_NE(stripe, QApplication::palette().color(QPalette::Base));
    // The seven marks of the item menus, and a few between them.
    for (const QColor mark :
         {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255), QColor(255, 255, 0),
          QColor(255, 0, 255), QColor(0, 255, 255), QColor(118, 118, 118), QColor(128, 64, 200)}) {
        // Each mark gets the text colour TextOnMark picks for it, and the pair must reach a
        // contrast ratio of 4.5. The mark's name is printed on failure.
        const QColor on = TextOnMark(mark);
        EXPECT_GE(ContrastRatio({on.red(), on.green(), on.blue()},
                                {mark.red(), mark.green(), mark.blue()}),
                  4.5)
            << mark.name().toStdString();
    }
}
