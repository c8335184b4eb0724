#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

/// The program's own settings, read once at start-up and written back in full at exit.
/// Defaults are those a clean user profile starts with.
struct ProgramSettings {
    QString databasePath;              // 1
    QString interfaceLanguage = "ENU"; // 2
    QString helpLanguage = "ENU";      // 3
    bool firstRun = false;             // 4: true only on the first start in a profile
    bool rememberWindow = true;        // 5
    int windowTop = 10;                // 6
    int windowLeft = 10;               // 7
    int windowWidth = 700;             // 8
    int windowHeight = 470;            // 9
    bool windowMaximised = true;       // 10
    bool showSplash = true;            // 11
    bool runMinimised = true;          // 12
    bool runAtStart = true;            // 13
    bool showTips = true;              // 14
    bool useProgramProxy = false;      // 15
    QString proxyHost;                 // 16
    int proxyPort = 3128;              // 17
    bool playNewItemSound = true;      // 18
    QString newItemSoundPath;          // 19
    int dateConversion = 1;            // 20: stored and edited only; no date reads it
    int nextTip = 1;                   // 21
    bool browserImages = true;         // 22
    bool browserSounds = true;         // 23
    bool browserVideos = true;         // 24
    int transferTimeLimitSeconds = 60; // 25: longest feed transfer; 0 or less means 60

    // Settings of later versions, kept under readable names after the fixed ones. A missing
    // value takes its default without being written; the exit writes it like the others.
    bool fetchFeedIcons = true;       // each feed's icon fetched after a successful check
    bool desktopNotifications = true; // a notification when a check brings new items
    int parallelTransfers = 24;       // feed downloads at once; 0 or less means 24
    int transfersPerHost = 4;         // of those, to one HTTP/1.1 host; 0 or less means 4
    int streamsPerHost = 8;           // to one HTTP/2 host, on one connection; 0 or less: 8
    int quietTransferSeconds = 3;     // silent this long, a download frees its slot; 0: 3
    bool keepSearchIndex = true;      // the trigram index searches use; off removes it

    friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;
};

/// The desktop's "start with the session" entry and the program it starts.
struct AutostartEntry {
    QString entryPath;   // the .desktop file
    QString programPath; // absolute path of the program file
};

/// Whether reading may write defaults and the first-run marker back. The command line reads
/// without writing, so a headless run never consumes the desktop program's first start.
enum class SettingsAccess { ReadWrite, ReadOnly };

/// The user's settings file: "~/.config/Quorvane/Nimbrel 3.ini" on a usual desktop.
[[nodiscard]] std::unique_ptr<QSettings> OpenUserSettings();
/// Another settings file in the same format (tests, `--settings`).
[[nodiscard]] std::unique_ptr<QSettings> OpenSettingsFile(const QString& path);

/// Where the desktop looks for autostart entries: "~/.config/autostart/nimbrel.desktop".
[[nodiscard]] QString DefaultAutostartEntryPath();

/// Reads every value in the fixed order. A missing or malformed boolean or integer takes its
/// default, which is written back at once; a missing first-run marker makes this the first run
/// and records that it happened. With `autostart`, the entry is then written or removed as
/// `runAtStart` says. Never throws: an unreadable store gives the defaults.
[[nodiscard]] ProgramSettings ReadSettings(QSettings& store,
                                           const std::optional<AutostartEntry>& autostart,
                                           SettingsAccess access = SettingsAccess::ReadWrite);
// (The autostart entry is kept in step at each read but on a first run, whose first-start
// question decides it.)

/// Writes every value but the first-run marker in the fixed order and maintains the autostart
/// entry. Returns false when the store could not be written; the caller goes on regardless.
bool SaveSettings(QSettings& store, const ProgramSettings& settings,
                  const std::optional<AutostartEntry>& autostart);

/// Writes the entry that starts `programPath` with the desktop session, or removes it.
/// Failures are ignored, as a missing autostart folder must not stop the program.
void UpdateAutostartEntry(const AutostartEntry& autostart, bool enabled);

/// The argument the autostart entry passes, by which the program knows the session started it.
inline constexpr const char* kAutostartArgument = "--autostart";

/// The text of the autostart entry: the program path quoted and escaped as the desktop-entry
/// format requires, so spaces, quotes, "$" or "%" in the path cannot split or alter the command;
/// then `kAutostartArgument`.
[[nodiscard]] QString AutostartEntryText(const QString& programPath);
