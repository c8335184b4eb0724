/*
 * Gives each test a fresh SQLite database file in a temporary directory, prepared by
 * PrepareDatabase and then emptied of feeds and groups. The helpers insert groups, feeds and items
 * with parameterised statements and return each new row's id, which tests pass on to link items to
 * feeds and feeds to groups. Integer reads integer field 0 from a query's result.
 */
#pragma once

#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

/// A prepared database without the seeded groups and feeds, so each test lists only what it
/// adds itself.
class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("views.rdb").toStdString());
        PrepareDatabase(*m_db);
        // Runs after PrepareDatabase, so any feeds and groups it seeded are removed before the
        // test adds its own.
        m_db->Execute("DELETE FROM feeds");
        m_db->Execute("DELETE FROM groups");
    }

    int AddGroup(const std::string& title) {
        m_db->Execute("INSERT INTO groups (group_title) VALUES (?)", {title});
        return static_cast<int>(m_db->LastInsertId());
    }

    int AddFeed(const std::string& title, int groupId = 0, int total = 0, int read = 0,
                const std::string& xmlUrl = "http://example.org/feed") {
        // Only group, URL, title and counts vary; the remaining columns get fixed values.
        m_db->Execute("INSERT INTO feeds (group_id, xml_url, title, link, copyright, "
                      "description, items_total, items_read, items_pos, items_sort, items_filter, "
                      "column_1_width, column_2_width, column_3_width) VALUES (?, ?, ?, '', '', "
                      "'', ?, ?, 0, 2, 0, 55, 55, 175)",
                      {groupId, xmlUrl, title, total, read});
        return static_cast<int>(m_db->LastInsertId());
    }

    int AddItem(int feedId, const std::string& timestamp, int read = 0,
                const std::string& title = "t", const std::string& author = "a") {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, author, item_color, read) "
                      "VALUES (?, ?, ?, ?, 0, ?)",
                      {feedId, timestamp, title, author, read});
        return static_cast<int>(m_db->LastInsertId());
    }

    int Integer(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).IntegerField(0);
    }

    // Declared before m_db, so members destroy in reverse order and the database closes before the
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};
