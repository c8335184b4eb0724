#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class EmbeddedBrowser;

/// The on-line help window: a small always-on-top tool window with only a close box, filled by
/// one embedded browser. Its caption reads "On-line Help" while a page is on its way and the
/// page's title once it has loaded. Links between help pages are followed inside the window;
/// any other clicked link is handed on through `linkClicked`.
class TOnLineHelpForm : public QWidget {
    Q_OBJECT
public:
    /// Placed by `HelpWindowGeometry` on the screen of the active window (the primary screen
    /// when there is none), once, here.
    explicit TOnLineHelpForm(QWidget* parent = nullptr);

    /// Shows the window without making it modal or taking it to the front when it is already
    /// open, and navigates to `page`: the copy shipped beside the program when there is one,
    /// the on-line page otherwise, the help contents for an empty name.
    void ShowPage(const QString& page);

    [[nodiscard]] EmbeddedBrowser* Browser() const { return m_browser; }

    /// The folder whose "help" sub-folder holds the shipped help pages; the program's own
    /// folder unless set.
    void SetProgramDir(const QString& programDir) { m_programDir = programDir; }

    /// The fixed caption while a page loads; help texts come from the help pages, not from
    /// the language library.
    static constexpr const char* kCaption = "On-line Help";

Q_SIGNALS:
    /// The user clicked a link that leads outside the help pages.
    void linkClicked(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;

private:
    EmbeddedBrowser* m_browser = nullptr;
    bool m_loading = false;
    QString m_programDir;
};

/// Shows help page `page` ("description-dialogs-newfeed.html"; empty for the contents) in the
/// program's one help window. The window is created on first use and lives until
/// `DestroyHelpWindow` or the end of the event loop; every dialog and the main window share
/// it. Main thread only.
void ShowHelpPage(const QString& page);

/// The program's help window, created on first use.
[[nodiscard]] TOnLineHelpForm* HelpWindow();

/// Closes and destroys the help window, if there is one. Runs by itself when the application's
/// event loop ends, while the browser engine is still up; a later `ShowHelpPage` makes a new
/// window.
void DestroyHelpWindow();
