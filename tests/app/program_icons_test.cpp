#include "app/program_icons.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

// The tray icon carries the unread count; with nothing unread it is the plain icon.
TEST(ProgramIconsTest, TheUnreadBadgeMarksTheIconOnlyWhenSomethingIsUnread) {
    const QIcon plain = ProgramIcon();
    const QImage before = plain.pixmap(32, 32).toImage();
    EXPECT_EQ(WithUnreadBadge(plain, 0).pixmap(32, 32).toImage(), before);
    for (const int unread : {1, 42, 1000000}) {
        const QImage badged = WithUnreadBadge(plain, unread).pixmap(32, 32).toImage();
        EXPECT_EQ(badged.size(), before.size());
        EXPECT_NE(badged, before) << unread;
        // The badge sits at the lower right; the upper left stays the program's own picture.
        EXPECT_EQ(badged.pixel(2, 2), before.pixel(2, 2)) << unread;
        EXPECT_NE(badged.pixel(30, 28), before.pixel(30, 28)) << unread;
    }
}
