#pragma once

#include <QWidget>

class EmbeddedBrowser;
class QCheckBox;
class QPushButton;
class QTimer;

/// The tip-of-the-day window: one tip page in a browser, Previous, Next (the default), Close
/// (Escape), Help (also F1) and the show-at-start box. Not modal, on top, centred on the
/// screen, with only a close box.
///
/// The window works on the program's settings through the two references it is given: the
/// next-tip number, which every tip shown advances, and the show-at-start flag, which each
/// click of the box sets at once. Main thread only.
class TTipOfTheDayForm : public QWidget {
    Q_OBJECT
public:
    TTipOfTheDayForm(QString filesDir, QString helpLanguage, int& nextTip, bool& showAtStart,
                     QWidget* parent = nullptr);

    static constexpr const char* kHelpPage = "description-dialogs-tipoftheday.html";

    /// Shows tip number `nextTip` (with its fallbacks) and advances the number past it. The
    /// window's owner calls it right after showing the window: a browser asked to load while
    /// its window is still being shown may drop the load.
    void ShowNextTip();
    /// Shows the tip before the one on screen, wrapping to the last English tip.
    void ShowPreviousTip();
    /// The number of the tip on screen, 0 before the first.
    [[nodiscard]] int ShownTip() const { return m_shown; }
    [[nodiscard]] EmbeddedBrowser* Browser() const { return m_browser; }
    [[nodiscard]] QCheckBox* ShowAtStartBox() const { return m_showAtStartBox; }

    void SetHelpLanguage(const QString& code) { m_helpLanguage = code; }

Q_SIGNALS:
    /// The window was closed.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void ShowTip(int number);
    void BindTexts();

    QString m_filesDir;
    QString m_helpLanguage;
    int& m_nextTip;
    bool& m_showAtStart;
    int m_shown = 0;
    EmbeddedBrowser* m_browser = nullptr;
    QCheckBox* m_showAtStartBox = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    QTimer* m_focusTimer = nullptr;
};
