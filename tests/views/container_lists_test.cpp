// The folder and news-bin lists: orders, sort codes, remembered settings, copy pages.
#include "views/container_lists.h"
#include "views_fixture.h"

#include <QDateTime>

#include <vector>

namespace {

class ContainerListsTest : public ViewsTest {
protected:
    int AddFolder(const std::string& title, int total, int read) {
        m_db->Execute("INSERT INTO folders (title, description, items_total, items_read, "
                      "column_1_width, column_2_width, column_3_width, column_4_width) VALUES "
                      "(?, 'd', ?, ?, 11, 22, 33, 44)",
                      {title, total, read});
        return static_cast<int>(m_db->LastInsertId());
    }
    int AddBin(const std::string& title, int sort) {
        m_db->Execute("INSERT INTO newsbins (title, description, items_total, items_read, "
                      "items_pos, items_sort, items_filter, column_1_width, column_2_width, "
                      "column_3_width, column_4_width) VALUES (?, '', 0, 0, 0, ?, 0, 50, 50, 50, "
                      "150)",
                      {title, sort});
        return static_cast<int>(m_db->LastInsertId());
    }
    int AddCopy(const char* table, const char* owner, int container, const std::string& feed,
                const std::string& timestamp, const std::string& title) {
        m_db->Execute(std::string("INSERT INTO ") + table + " (" + owner +
                          ", feed_id, feed_title, timestamp, title, author, link, description, "
                          "item_color, read) VALUES (?, 1, ?, ?, ?, 'Ann', 'http://x/', "
                          "'<p>Body of " +
                          title + "</p>', 0, 0)",
                      {container, feed, timestamp, title});
        return static_cast<int>(m_db->LastInsertId());
    }
    static std::vector<QString> Titles(const std::vector<CopyRow>& rows) {
        std::vector<QString> titles;
        for (const CopyRow& row : rows)
            titles.push_back(row.title);
        return titles;
    }
};

TEST_F(ContainerListsTest, FoldersListByTitleAndTheirCopiesNewestFirst) {
    // Stored total 3 and read 1 come back as {pies, "Pies", 2, 3}, that is 3 − 1 = 2 and then the
    // total. "Apples" was added later, with id pies + 1, and still lists first by title.
    const int pies = AddFolder("Pies", 3, 1);
    AddFolder("Apples", 0, 0);
    EXPECT_EQ(ReadFolderList(*m_db),
              (std::vector<ContainerRow>{{pies + 1, "Apples", 0, 0}, {pies, "Pies", 2, 3}}));

    // Newest copy first whatever its date.
    AddCopy("foldersitems", "folder_id", pies, "F", "2024-05-01 00:00:00", "first");
    AddCopy("foldersitems", "folder_id", pies, "F", "2020-01-01 00:00:00", "second");
    // "second" was added last with the older date and still comes first, so the order follows
    // insertion, not the timestamp.
    const std::vector<CopyRow> rows = ReadFolderItems(*m_db, pies);
    EXPECT_EQ(Titles(rows), (std::vector<QString>{"second", "first"}));
    // Folder copies keep their stored read flag of 0, unlike the bin copies at the end of the next
    // test.
    EXPECT_EQ(rows[0].read, 0);

    const auto view = ReadFolderView(*m_db, pies);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->title, "Pies");
    EXPECT_EQ(view->columnWidths, (CopyColumnWidths{11, 22, 33, 44}));
    // Reading the view again proves that the four new widths reached the database.
    SaveFolderColumnWidths(*m_db, pies, {1, 2, 3, 4});
    EXPECT_EQ(ReadFolderView(*m_db, pies)->columnWidths, (CopyColumnWidths{1, 2, 3, 4}));
}

TEST_F(ContainerListsTest, BinSortCodesIncludeTheFeedTitle) {
    // One click on a column: the stored code before it, the column clicked, and the code expected
    // after it, which is empty when the column cannot sort.
    struct Click {
        int current;
        int column;
        std::optional<int> next;
    };
    // The codes act as a column number with a sign: 1 icon, 2 date, 3 author, 4 title, 5 feed,
    // negative for descending. Clicking the column already sorted flips the sign, for example −2
    // to 2 or 3 to −3. Clicking another column starts it ascending, so code 5 then a title click
    // gives 4.
    const Click clicks[] = {
        {-2, CopyFeedColumn, 5},   {5, CopyFeedColumn, -5},   {-5, CopyFeedColumn, 5},
        {-2, CopyDateColumn, 2},   {5, CopyTitleColumn, 4},   {0, CopyIconColumn, 1},
        {3, CopyAuthorColumn, -3}, {2, CopyHiddenColumn, {}},
    };
    for (const Click& click : clicks)
        EXPECT_EQ(NewsBinSortCodeAfterClick(click.current, click.column), click.next)
            << click.current << " " << click.column;
    // The marker splits a code into its column and direction. Code 6 names no column, so it has no
    // marker.
    EXPECT_EQ(NewsBinSortMarkerOf(-2), (SortMarker{CopyDateColumn, ItemIcon::SortDescending}));
    EXPECT_EQ(NewsBinSortMarkerOf(5), (SortMarker{CopyFeedColumn, ItemIcon::SortAscending}));
    EXPECT_FALSE(NewsBinSortMarkerOf(6));

    // The bin starts at −2, the code the first click below reads and replaces.
    const int bin = AddBin("Keep", -2);
    AddCopy("newsbinsitems", "newsbin_id", bin, "Beta", "2024-01-02 00:00:00", "b-new");
    AddCopy("newsbinsitems", "newsbin_id", bin, "Alpha", "2024-01-01 00:00:00", "a-old");
    AddCopy("newsbinsitems", "newsbin_id", bin, "Alpha", "2024-01-03 00:00:00", "a-new");
    const QDateTime now = QDateTime::currentDateTime();
    // Under −2, date descending, the copies come 01-03, 01-02, 01-01, whichever feed they are
    // from.
    EXPECT_EQ(Titles(ReadNewsBinItems(*m_db, bin, 0, -2, now)),
              (std::vector<QString>{"a-new", "b-new", "a-old"}));

    // Two clicks on the feed title: 5, then -5, each stored with the widths.
    EXPECT_EQ(ApplyNewsBinColumnClick(*m_db, bin, CopyFeedColumn, {7, 8, 9, 10}), 5);
    // Feed order puts Alpha before Beta. Within Alpha, a-new stays ahead of a-old here and under
    // −5 below, so the order among equal feeds does not turn with the direction.
    EXPECT_EQ(Titles(ReadNewsBinItems(*m_db, bin, 0, 5, now)),
              (std::vector<QString>{"a-new", "a-old", "b-new"}));
    EXPECT_EQ(ApplyNewsBinColumnClick(*m_db, bin, CopyFeedColumn, {7, 8, 9, 10}), -5);
    EXPECT_EQ(Titles(ReadNewsBinItems(*m_db, bin, 0, -5, now)),
              (std::vector<QString>{"b-new", "a-new", "a-old"}));
    const auto view = ReadNewsBinView(*m_db, bin);
    EXPECT_EQ(view->itemsSort, -5);
    EXPECT_EQ(view->columnWidths, (CopyColumnWidths{7, 8, 9, 10}));
    // A column that cannot sort returns no code, and the stored −5 stays as it was.
    EXPECT_FALSE(ApplyNewsBinColumnClick(*m_db, bin, CopyHiddenColumn, {1, 1, 1, 1}));
    EXPECT_EQ(ReadNewsBinView(*m_db, bin)->itemsSort, -5);
    // Bin copies always show as read.
    EXPECT_EQ(ReadNewsBinItems(*m_db, bin, 0, 0, now).front().read, 1);
}

// A folder copy's page carries the description written by AddCopy. A news-bin copy id with no row
// gives no page.
TEST_F(ContainerListsTest, CopyPagesAreBuiltWithoutTheLinksTarget) {
    const int folder = AddFolder("Pies", 1, 0);
    const int copy =
        AddCopy("foldersitems", "folder_id", folder, "F", "2024-01-01 00:00:00", "Apple pie");
    const auto page = RenderFolderItemPage(*m_db, copy, QDateTime::currentDateTime());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->contains("Body of Apple pie"));
    // Copies are not items: the add-to-links target stays unfilled and adds nothing.
    EXPECT_TRUE(page->contains("%%%ITEM_ID%%%"));
    EXPECT_FALSE(RenderNewsBinItemPage(*m_db, 999, QDateTime::currentDateTime()));
}

} // namespace
