/*
 * Checks the links-to-open list kept in linkstoopen: the order it is read in, how titles and
 * addresses are cleaned for display and which rows show as checked. It also checks adding the same
 * item twice, deleting only the given keys, and saving every check box in one transaction that
 * rolls back whole on failure. Rows are added directly through SQL in the shared views fixture's
 * database, and ReadLinkList is the view the tests compare against.
 */
#include "views/html_pages.h"
#include "views/links_list.h"
#include "views_fixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

class LinksListTest : public ViewsTest {
protected:
    // Returns the new row's link_id, read through LastInsertId.
    int AddLink(const std::string& title, const std::string& url, int selected) {
        m_db->Execute(
            "INSERT INTO linkstoopen (link_title, link_url, link_selected) VALUES (?, ?, ?)",
            {title, url, selected});
        return static_cast<int>(m_db->LastInsertId());
    }
    // The keys in the order ReadLinkList returns them.
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (const LinkRow& row : ReadLinkList(*m_db))
            ids.push_back(row.linkId);
        return ids;
    }
};

TEST_F(LinksListTest, ListedByStoredTitleCleanedAndCheckedOnlyByOne) {
    // Rows come back ordered by stored title, A before B before C before D; only a link_selected
    // of 1 shows checked, so c's 2 and D's default do not.
    const int b = AddLink("B &amp; b", "http://x.org/?a=1&amp;b=2", 1);
    const int a = AddLink("A &#38; &#65;", "http://a.org/", 0);
    const int c = AddLink("C", "http://c.org/", 2);
    m_db->Execute("INSERT INTO linkstoopen (link_title, link_url) VALUES ('D', 'http://d.org/')");
    const std::vector<LinkRow> rows = ReadLinkList(*m_db);
    ASSERT_EQ(rows.size(), 4u);
    // The numeric entities in a's title are decoded, giving "A & A".
    EXPECT_EQ(rows[0], (LinkRow{a, "A & A", "http://a.org/", false}));
    // The address shown is the one opened: "&amp;" becomes "&".
    EXPECT_EQ(rows[1], (LinkRow{b, "B &amp; b", "http://x.org/?a=1&b=2", true}));
    EXPECT_EQ(rows[2].linkId, c);
    EXPECT_FALSE(rows[2].checked);
    EXPECT_FALSE(rows[3].checked);
}

TEST_F(LinksListTest, AddedTwiceGivesTwoCheckedRowsAndDeleteTakesOnlyTheGivenOnes) {
    const int feed = AddFeed("f");
    const int item = AddItem(feed, "2026-01-01 00:00:00", 0, "Same title");
    // Each call adds its own row, so the same item yields two keys, both checked.
    const std::optional<int> first = AddItemToLinks(*m_db, item);
    const std::optional<int> second = AddItemToLinks(*m_db, item);
    ASSERT_TRUE(first && second);
    const int other = AddLink("Other", "http://o.org/", 1);
    for (const LinkRow& row : ReadLinkList(*m_db))
        EXPECT_TRUE(row.checked);

    // The user unticks `second` on screen, then deletes the checked `first`: the untick was
    // never saved, so `second` shows checked again after the refill.
    DeleteLinks(*m_db, {*first});
    // Only first is removed; other and second stay in title order.
    EXPECT_THAT(Ids(), ElementsAre(other, *second));
    EXPECT_TRUE(ReadLinkList(*m_db)[1].checked);
}

TEST_F(LinksListTest, SaveChecksWritesEveryRowInOneGo) {
    const int a = AddLink("a", "http://a/", 1);
    const int b = AddLink("b", "http://b/", 0);
    // Takes link id and checked pairs and writes each as 1 or 0.
    SaveLinkChecks(*m_db, {{a, false}, {b, true}});
    EXPECT_EQ(Integer("SELECT link_selected FROM linkstoopen WHERE link_id=?", {a}), 0);
    EXPECT_EQ(Integer("SELECT link_selected FROM linkstoopen WHERE link_id=?", {b}), 1);
    // A failure part-way leaves every row as it was.
    m_db->Execute("CREATE TRIGGER refuse BEFORE UPDATE ON linkstoopen WHEN NEW.link_id=" +
                  std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(SaveLinkChecks(*m_db, {{a, true}, {b, false}}), ESQLiteException);
    EXPECT_EQ(Integer("SELECT link_selected FROM linkstoopen WHERE link_id=?", {a}), 0);
    EXPECT_FALSE(m_db->InTransaction());
}

} // namespace
