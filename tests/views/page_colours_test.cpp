/*
 * Checks that the dark palette's text and link colours reach the WCAG contrast of 4.5 against its
 * background. It also checks that WithDarkColours adds one style sheet after the template's own
 * sheet inside the head and leaves the rest of the page unchanged.
 */
#include "views/html_pages.h"
#include "views/page_colours.h"

#include <QDateTime>
#include <gtest/gtest.h>

TEST(PageColours, EveryDarkTextColourIsReadableOnTheDarkBackground) {
    const DarkPageColours& c = kDarkPageColours;
    for (const auto& [name, colour] :
         {std::pair{"text", c.text}, std::pair{"link", c.link},
          std::pair{"visited link", c.visitedLink}, std::pair{"hovered link", c.hoveredLink}})
        EXPECT_GE(ContrastRatio(colour, c.background), 4.5) << name;
    // The measure itself: its two ends and its symmetry.
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({10, 20, 30}, {10, 20, 30}), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(ContrastRatio(c.text, c.background), ContrastRatio(c.background, c.text));
}

TEST(PageColours, TheDarkSheetFollowsTheTemplatesOwnAndLeavesTheRestAsItWas) {
    ItemPageSource item;
    item.title = "Title";
    item.description = R"(<p style="color: #000000; background: #ffffff">dark text</p>)";
    const QString page = BuildItemPage(item, 7, QDateTime::currentDateTime());
    const QString dark = WithDarkColours(page);

    const qsizetype ownSheet = dark.indexOf("</style>");
    const qsizetype darkSheet = dark.indexOf("color-scheme: dark");
    const qsizetype headEnd = dark.indexOf("</head>");
    ASSERT_GE(ownSheet, 0);
    EXPECT_GT(darkSheet, ownSheet);
    EXPECT_LT(darkSheet, headEnd);
    // Nothing but the sheet was added.
    QString without = dark;
    // Cuts from the first "<style" after the template's sheet to the end of the dark one; 8 is the
    // length of "</style>".
    without.remove(dark.indexOf("<style", ownSheet),
                   dark.indexOf("</style>", darkSheet) + 8 - dark.indexOf("<style", ownSheet));
    EXPECT_EQ(without, page);
    EXPECT_TRUE(dark.contains("background-color: #1e1f22"));

    // A page without a head gets the sheet first.
    EXPECT_TRUE(WithDarkColours("<p>bare</p>").startsWith("<style"));
    EXPECT_TRUE(WithDarkColours("<p>bare</p>").endsWith("<p>bare</p>"));
}
