#pragma once

#include "app/main_form.h"
#include "core/settings.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

/// A profile of the desktop program in a folder of its own: the settings file, the database it
/// names and, where asked for, the log-in autostart entry. `Prepare` makes the database and
/// settings that start straight into the pages (no splash, no minimised start, no tip unless
/// asked for); `Start` starts the main window on it and waits until the window is on screen.
class DesktopProfile {
public:
    static constexpr const char* kDatabaseValue = "DF30C27C7F534D8B2C5D2DF7AC25D96E";
    static constexpr const char* kRunMinimisedValue = "70F39EF0B2A1047937FEA788F112399A";
    static constexpr const char* kShowSplashValue = "BC86E0C61414116028AAE4FC5056FCE8";
    static constexpr const char* kShowTipsValue = "7C1F6E506B845AFA8173F4BE6A65FB18";

    [[nodiscard]] bool IsValid() const { return m_dir.isValid(); }
    [[nodiscard]] QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    [[nodiscard]] QString SettingsPath() const { return FilePath(QStringLiteral("settings.ini")); }
    [[nodiscard]] QString DatabasePath() const { return FilePath(QStringLiteral("news.rdb")); }
    [[nodiscard]] std::unique_ptr<QSettings> Settings() const {
        return OpenSettingsFile(SettingsPath());
    }

    /// Makes the database (`fill` runs on it after the tables are made) and settings naming
    /// it. `tipAtStart` keeps the tip window's own default, which shows it.
    QString Prepare(const std::function<void(TSQLiteDatabase&)>& fill = {},
                    bool tipAtStart = false) const {
        {
            TSQLiteDatabase db(DatabasePath().toStdString());
            PrepareDatabase(db);
            if (fill)
                fill(db);
        }
        const auto store = Settings();
        store->setValue(kDatabaseValue, DatabasePath());
        store->setValue(kRunMinimisedValue, 0);
        store->setValue(kShowSplashValue, 0);
        if (!tipAtStart)
            store->setValue(kShowTipsValue, 0);
        store->sync();
        return DatabasePath();
    }

    /// Where the program keeps its files for this profile; with `autostart` the log-in entry
    /// lives in the profile too, else the session's is left alone.
    [[nodiscard]] MainFormEnvironment Environment(bool autostart = false) const {
        const QString settings = SettingsPath();
        std::optional<AutostartEntry> entry;
        if (autostart)
            entry = AutostartEntry{FilePath(QStringLiteral("autostart/nimbrel.desktop")),
                                   QStringLiteral("/usr/bin/nimbrel")};
        return {QStringLiteral(NIMBREL_BIN_DIR), [settings] { return OpenSettingsFile(settings); },
                entry};
    }

    /// Starts the main window on the profile at `size` and waits until it is mapped; null
    /// (with a failure recorded) when it does not start.
    [[nodiscard]] std::unique_ptr<TMainForm> Start(QSize size, bool autostart = false) const {
        auto form = std::make_unique<TMainForm>(Environment(autostart));
        if (!form->Start()) {
            ADD_FAILURE() << "the program did not start";
            return nullptr;
        }
        form->resize(size);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            ADD_FAILURE() << "the main window was never mapped";
        return form;
    }

private:
    QTemporaryDir m_dir;
};
