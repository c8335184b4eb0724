#pragma once

#include <QString>

#include <optional>
#include <set>

class MainWindowContext;
class QLabel;

/// What the main window shows of checks: a failed check marks the feed's row with its reason
/// (until a later check succeeds), and the message panel tells the reason of a check the user
/// asked for by hand, or that a feed moved to another address. Owned by the main window.
class CheckFeedback {
public:
    /// Messages go to `messagePanel`, the status bar's first panel.
    CheckFeedback(MainWindowContext& main, QLabel* messagePanel);

    /// The user asked to check `feedId`, or every feed when none.
    void NoteManualCheck(std::optional<int> feedId);
    /// The download queue ran dry: a check of everything has ended.
    void DownloadsEnded() { m_manualCheckAll = false; }
    void CheckFailed(int feedId, const QString& reason);
    /// A check ended; `usable` tells whether the document was a feed.
    void FeedChecked(int feedId, bool usable);
    void FeedAddressChanged(int feedId, const QString& to);

private:
    void ShowMessage(const QString& text);
    /// The feed's title for a message, its number when it has none to read.
    [[nodiscard]] QString TitleOf(int feedId) const;

    MainWindowContext& m_main;
    QLabel* m_messagePanel;
    // Feeds whose failure the status bar reports: those the user asked to check by hand.
    std::set<int> m_manualChecks;
    bool m_manualCheckAll = false;
};
