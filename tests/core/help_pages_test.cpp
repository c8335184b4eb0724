/*
 * Checks how help pages are addressed. OnlineHelpUrl puts the page name as the single help_page
 * value on the online help script. LocalHelpPagePath maps a plain page name into the help folder.
 * HelpPageAddress prefers the shipped file and falls back to the online address. IsHelpPageAddress
 * decides which links clicked in the help window stay in it, and HelpWindowGeometry places that
 * window on a given screen.
 */
#include "core/help_pages.h"
#include "core/program_info.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The expected script address is the home page constant followed by the script name constant.
const QString kScript =
    QString::fromLatin1(program_info::kHomePage) + QString::fromLatin1(kOnlineHelpScript);

// The expected strings are built from kScript, so a change of host or script name does not break
// these checks.
TEST(OnlineHelpUrlTest, PageNameBecomesTheOnlyQueryValue) {
    EXPECT_EQ(OnlineHelpUrl("description-dialogs-newfeed.html").toString(QUrl::FullyEncoded),
              kScript + "?help_page=description-dialogs-newfeed.html");
    // Without a page the script address alone opens the contents.
    EXPECT_EQ(OnlineHelpUrl({}).toString(QUrl::FullyEncoded), kScript);
    EXPECT_FALSE(OnlineHelpUrl({}).hasQuery());
}

// The page name holds &, =, #, a space, a slash and a non-ASCII letter. All of them must stay
// inside one encoded value: no fragment, one query item, and the address without its query
// unchanged.
TEST(OnlineHelpUrlTest, DelimitersInThePageNameStayInsideTheValue) {
    const QUrl url = OnlineHelpUrl("a&b=c#top d/é.html");
    ASSERT_TRUE(url.isValid());
    EXPECT_FALSE(url.hasFragment());
    EXPECT_EQ(url.toString(QUrl::RemoveQuery | QUrl::FullyEncoded), kScript);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue("help_page", QUrl::FullyDecoded), "a&b=c#top d/é.html");
}

// A trailing slash on the program folder is not doubled. A name is mapped only if it is plain,
// uses a limited set of characters and ends in .html; anything else gives an empty path, and so
// does an empty program folder.
TEST(LocalHelpPagePathTest, PlainHtmlNamesMapIntoTheHelpFolderOnly) {
    EXPECT_EQ(LocalHelpPagePath("/opt/nimbrel/", "description-trayicon.html"),
              "/opt/nimbrel/help/description-trayicon.html");
    EXPECT_EQ(LocalHelpPagePath("/opt/nimbrel", "description-dialogs-new_feed.2.html"),
              "/opt/nimbrel/help/description-dialogs-new_feed.2.html");

    const char* const hostile[] = {
        "",                   // the contents have no local page
        "../secret.html",     // climbs out of the folder
        "..",                 //
        "sub/page.html",      // a path, not a name
        "sub\\page.html",     //
        "/etc/passwd.html",   //
        ".hidden.html",       //
        "page.htm",           // not an HTML page of ours
        "page.html.exe",      //
        "page.html\n",        //
        "page.html%00",       //
        "file:///tmp/x.html", //
        "p\xc3\xa4ge.html",   // letters outside the plain set
    };
    for (const char* page : hostile)
        EXPECT_TRUE(LocalHelpPagePath("/opt/nimbrel", QString::fromUtf8(page)).isEmpty()) << page;
    EXPECT_TRUE(LocalHelpPagePath({}, "description-trayicon.html").isEmpty());
}

// The temporary program folder holds one empty shipped page and a directory named folder.html.
// This shows that the local branch needs a real file, not just an existing path.
TEST(HelpPageAddressTest, ShippedPageWhenItExistsOnlineOtherwise) {
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(QDir(program.path()).mkpath("help/folder.html"));
    QFile shipped(program.filePath("help/description-trayicon.html"));
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.close();

    EXPECT_EQ(HelpPageAddress(program.path(), "description-trayicon.html"),
              QUrl::fromLocalFile(program.filePath("help/description-trayicon.html")));
    EXPECT_EQ(HelpPageAddress(program.path(), "description-mainwindow-feeds.html"),
              OnlineHelpUrl("description-mainwindow-feeds.html"));
    // A folder of that name is no page.
    EXPECT_EQ(HelpPageAddress(program.path(), "folder.html"), OnlineHelpUrl("folder.html"));
    EXPECT_EQ(HelpPageAddress(program.path(), {}), OnlineHelpUrl({}));

    // Links clicked in the help window: help pages stay, everything else leaves.
    EXPECT_TRUE(IsHelpPageAddress(HelpPageAddress(program.path(), "description-trayicon.html"),
                                  program.path()));
    EXPECT_TRUE(IsHelpPageAddress(OnlineHelpUrl("anything.html"), program.path()));
    EXPECT_TRUE(IsHelpPageAddress(OnlineHelpUrl({}), program.path()));
    // Each of these must be refused: a missing local page, a file outside help, the home page
    // itself or another script on it, the script name on another host, the same host and path over
    // http, and a non-web scheme.
    const QUrl elsewhere[] = {
        QUrl::fromLocalFile(program.filePath("help/missing.html")),
        QUrl::fromLocalFile(program.filePath("secret.html")),
        QUrl("file:///etc/passwd"),
        QUrl(QString::fromLatin1(program_info::kHomePage)),
        QUrl(QString::fromLatin1(program_info::kHomePage) + "other.php"),
        QUrl("https://evil.example/" + QString::fromLatin1(kOnlineHelpScript)),
        QUrl("http://" + OnlineHelpUrl({}).host() + OnlineHelpUrl({}).path()), // scheme changed
        QUrl("javascript:alert(1)"),
    };
    for (const QUrl& url : elsewhere)
        EXPECT_FALSE(IsHelpPageAddress(url, program.path())) << url.toString().toStdString();
}

// Width is a third of the screen width, truncated but at least 500. Height is 85 percent of the
// screen height, truncated. The right edges meet and the window is centred vertically, so 1200x800
// gives x = 1200 - 500 = 700 and y = (800 - 680) / 2 = 60.
TEST(HelpWindowGeometryTest, ThirdOfTheWidthAtLeast500TouchingTheRightEdge) {
    struct Case {
        QRect screen;
        QRect expected;
    };
    const Case cases[] = {
        // one third is 400: raised to the minimum
        {{0, 0, 1200, 800}, {700, 60, 500, 680}},
        {{0, 0, 1920, 1080}, {1280, 81, 640, 918}},
        // truncation: 1366 / 3 = 455.33 -> 500; 767 * 0.85 = 651.95 -> 651, (767 - 651) / 2 = 58
        {{0, 0, 1366, 767}, {866, 58, 500, 651}},
        // 2561 / 3 = 853.67 -> 853; 1001 * 0.85 = 850.85 -> 850, 151 / 2 = 75
        {{0, 0, 2561, 1001}, {1708, 75, 853, 850}},
        // a second screen: placement relative to its own origin
        {{1920, 100, 1920, 1080}, {3200, 181, 640, 918}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpWindowGeometry(c.screen), c.expected)
            << c.screen.x() << "," << c.screen.y() << " " << c.screen.width() << "x"
            << c.screen.height();
}

} // namespace
