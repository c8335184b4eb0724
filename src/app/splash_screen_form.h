#pragma once

#include <QWidget>

class QProgressBar;

/// The window shown while the program starts: title, version, copyright and how far start-up
/// has come.
class TSplashScreenForm : public QWidget {
    Q_OBJECT
public:
    /// Start-up has 18 steps; the bar is full when the tray icon appears.
    static constexpr int kSteps = 18;

    explicit TSplashScreenForm(QWidget* parent = nullptr);
    /// Fills the texts; needs the language library.
    void BindTexts();
    /// One step further, painted at once.
    void Advance();
    [[nodiscard]] int Position() const;

private:
    QProgressBar* m_progress;
    class QLabel* m_copyright;
    class QLabel* m_starting;
};
