#pragma once

#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

/// A prepared database in a temporary folder, and ways to make more of them.
class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = NewDatabase("a.rdb");
    }
    [[nodiscard]] std::unique_ptr<TSQLiteDatabase> NewDatabase(const char* name) const {
        auto db = std::make_unique<TSQLiteDatabase>(m_dir.filePath(name).toStdString());
        PrepareDatabase(*db);
        return db;
    }
    [[nodiscard]] QString Path(const char* name) const { return m_dir.filePath(name); }
    [[nodiscard]] static int Count(TSQLiteDatabase& db, const std::string& sql) {
        return db.Query(sql).IntegerField(0);
    }
    static std::string ReadAll(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll().toStdString();
    }
    static void WriteAll(const QString& path, const std::string& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    /// Starts from no feeds and no groups, so that what a test adds is all there is.
    static void Empty(TSQLiteDatabase& db) {
        db.Execute("DELETE FROM items");
        db.Execute("DELETE FROM feeds");
        db.Execute("DELETE FROM groups");
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};
