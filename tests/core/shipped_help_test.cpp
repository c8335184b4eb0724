// The help pages and tips that ship with the program: every page the program asks for exists,
// every link between them leads somewhere, and none carries a script.
#include "core/help_pages.h"
#include "core/program_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Folder the shipped help pages and tips are read from, with the help pages under help/.
const QString kProgramDir = QStringLiteral(NIMBREL_BIN_DIR);

// Gives an empty string when the file cannot be opened, so a missing page fails the non-empty
// check of the walk below.
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every help page name the program's windows and actions open.
const char* const kPagesAskedFor[] = {
    "description-dialogs-about.html",
    "description-dialogs-copytonewsbin.html",
    "description-dialogs-createdatabase.html",
    "description-dialogs-creategroup.html",
    "description-dialogs-createonerule.html",
    "description-dialogs-deletefeed.html",
    "description-dialogs-deletefolder.html",
    "description-dialogs-deletefolderrule.html",
    "description-dialogs-deletegroup.html",
    "description-dialogs-deletemessage.html",
    "description-dialogs-deletenewsbin.html",
    "description-dialogs-editfeed.html",
    "description-dialogs-editfolder.html",
    "description-dialogs-editfolderrule.html",
    "description-dialogs-editgroup.html",
    "description-dialogs-editnewsbin.html",
    "description-dialogs-emptynewsbintitle.html",
    "description-dialogs-exportfeedtorssfile.html",
    "description-dialogs-feedexists.html",
    "description-dialogs-feedinformation.html",
    "description-dialogs-groupcannotbedeleted.html",
    "description-dialogs-groupcannotbeedited.html",
    "description-dialogs-groupexists.html",
    "description-dialogs-newfeed.html",
    "description-dialogs-newfeedfromopml.html",
    "description-dialogs-newfolder.html",
    "description-dialogs-newfolderrule.html",
    "description-dialogs-newlivejournalfeed.html",
    "description-dialogs-newnewsbin.html",
    "description-dialogs-newsbinexists.html",
    "description-dialogs-newyahoofeed.html",
    "description-dialogs-programproperties.html",
    "description-dialogs-selectnewsbinfirst.html",
    "description-dialogs-selectrulefirst.html",
    "description-dialogs-tipoftheday.html",
    "description-dialogs-wrongljusername.html",
    "description-mainwindow-feeds.html",
    "description-mainwindow-folders.html",
    "description-mainwindow-links.html",
    "description-mainwindow-newsbins.html",
    "description-mainwindow-search.html",
    "description-trayicon.html",
};

} // namespace

TEST(ShippedHelp, EveryPageTheProgramAsksForIsShippedAndShownWithoutANetwork) {
    for (const char* page : kPagesAskedFor) {
        const QUrl address = HelpPageAddress(kProgramDir, QString::fromLatin1(page));
        // A local file address means the page opens from disk, with no network.
        EXPECT_TRUE(address.isLocalFile()) << page;
    }
    // An empty page name gives the local contents page.
    EXPECT_EQ(HelpPageAddress(kProgramDir, {}),
              QUrl::fromLocalFile(kProgramDir + "/help/" + kLocalHelpIndex));
}

// Walks the pages from the contents page: each link to a page must name a shipped page, every
// shipped page must be reachable, and nothing may run a script or pull in outside resources.
TEST(ShippedHelp, EveryLinkLeadsToAShippedPageAndNothingRunsScripts) {
    const QDir help(kProgramDir + "/help");
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    // The leading whitespace keeps attribute names that merely end in src, such as data-src, from
    // matching.
    static const QRegularExpression source(QStringLiteral("\\ssrc=\"([^\"]*)\""));
    // Flags script elements, inline event handlers such as onclick= and javascript: links, in any
    // letter case.
    static const QRegularExpression script(QStringLiteral("<script|\\son[a-z]+=|javascript:"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The contents page is marked reached before the walk, so links back to it are never queued
    // again; taking from the front makes the walk breadth first.
    QSet<QString> reached{QString::fromLatin1(kLocalHelpIndex)};
    QStringList queue{QString::fromLatin1(kLocalHelpIndex)};
    int links = 0;
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        const QString text = Read(help.filePath(page));
        ASSERT_FALSE(text.isEmpty()) << page.toStdString();
        EXPECT_FALSE(script.match(text).hasMatch()) << page.toStdString();
        EXPECT_FALSE(source.match(text).hasMatch()) << page.toStdString(); // no outside pictures
        EXPECT_TRUE(text.contains("<title>")) << page.toStdString();
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QUrl target(it.next().captured(1));
            // Absolute links may only be https or mailto and are not followed.
            if (!target.isRelative()) {
                EXPECT_TRUE(target.scheme() == "https" || target.scheme() == "mailto")
                    << page.toStdString() << " -> " << target.toString().toStdString();
                continue;
            }
            // Counts every relative link, repeats included.
            ++links;
            // path() drops any #fragment, so page.html#part is checked as page.html.
            const QString name = target.path();
            EXPECT_FALSE(LocalHelpPagePath(kProgramDir, name).isEmpty())
                << page.toStdString() << " -> " << name.toStdString();
            EXPECT_TRUE(help.exists(name)) << page.toStdString() << " -> " << name.toStdString();
            // Only existing pages not seen before are queued, which ends the walk once every
            // reachable page has been read.
            if (help.exists(name) && !reached.contains(name)) {
                reached.insert(name);
                queue << name;
            }
        }
    }
    // A lower bound, so a pattern that stopped matching cannot pass with no links checked.
    EXPECT_GT(links, 100);
    for (const QString& shipped : help.entryList({"*.html"}, QDir::Files))
        EXPECT_TRUE(reached.contains(shipped)) << "not linked: " << shipped.toStdString();
    // Together with the loop above, this ties the shipped pages to the 42 names asked for plus the
    // contents page.
    EXPECT_EQ(reached.size(), static_cast<qsizetype>(std::size(kPagesAskedFor)) + 1);
}

TEST(ShippedHelp, TipsAreNumberedWithoutGapsAndFollowTheLanguageRules) {
    const int count = EnglishTipCount(kProgramDir);
    EXPECT_GE(count, 10);
    EXPECT_LE(count, 20);

    // Three English tips and one in another language: numbers past a language's set fall back
    // to English, past the English set to tip 1.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Empty files are enough: the cases only check which path and number are chosen.
    for (const char* tip : {"lang/enu/tips/tip_1.html", "lang/enu/tips/tip_2.html",
                            "lang/enu/tips/tip_3.html", "lang/deu/tips/tip_1.html"}) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(tip)).path());
        QFile file(dir.filePath(tip));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Traced: ENU 4 is past the three English tips and wraps to tip 1; DEU 2 has no German file
    // and takes English tip 2; 0 is taken as tip 1; a language such as ../x falls back to English
    // instead of leaving lang/.
    const struct {
        const char* language;
        int asked;
        const char* path;
        int shown;
    } cases[] = {
        {"ENU", 3, "lang/enu/tips/tip_3.html", 3}, {"ENU", 4, "lang/enu/tips/tip_1.html", 1},
        {"DEU", 1, "lang/deu/tips/tip_1.html", 1}, {"DEU", 2, "lang/enu/tips/tip_2.html", 2},
        {"ENU", 0, "lang/enu/tips/tip_1.html", 1}, {"../x", 2, "lang/enu/tips/tip_2.html", 2},
    };
    for (const auto& c : cases) {
        const TipChoice tip = ChooseTip(dir.path(), c.language, c.asked);
        // The expected path is cleaned so both sides compare in the same form.
        EXPECT_EQ(tip.path, QDir::cleanPath(dir.filePath(c.path))) << c.language << c.asked;
        EXPECT_EQ(tip.number, c.shown) << c.language << c.asked;
    }
    EXPECT_EQ(EnglishTipCount(dir.path()), 3);
    // A folder without tips gives no path.
    EXPECT_TRUE(ChooseTip(dir.filePath("nowhere"), "ENU", 1).path.isEmpty());
}

// Installed into a prefix, the programs are in bin/ and their files in share/nimbrel/.
TEST(ShippedHelp, ProgramFilesAreFoundBesideTheProgramOrUnderShare) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QDir(prefix.path()).mkpath("bin");
    // With only bin/ present, files are looked for beside the program.
    EXPECT_EQ(ProgramFilesDir(prefix.filePath("bin")), prefix.filePath("bin"));
    QDir(prefix.path()).mkpath("share/nimbrel/lang");
    // Once share/nimbrel/lang exists, share/nimbrel becomes the files folder.
    EXPECT_EQ(ProgramFilesDir(prefix.filePath("bin")), prefix.filePath("share/nimbrel"));
    QDir(prefix.path()).mkpath("bin/lang");
    // A lang folder beside the program wins over share/.
    EXPECT_EQ(ProgramFilesDir(prefix.filePath("bin")), prefix.filePath("bin"));
}
