#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

/// The small progress window of long list and page builds: a tool window without border
/// buttons, always on top, centred on its owner window, 277 x 91 pixels with a wrapping status
/// text and a progress bar. It is not modal; whoever shows it lets events through while it is
/// up. Main thread only.
class TLongProcessForm : public QWidget {
    Q_OBJECT
public:
    /// `owner` is the window it is centred on; it does not become the parent, so the form
    /// floats above it.
    explicit TLongProcessForm(QWidget* owner);

    /// Shows the window with `status`, range 0 to `maximum`, position 0, captioned with the
    /// program's title.
    void Begin(const QString& status, int maximum);
    void SetPosition(int position);
    /// Hides the window; harmless when it is not shown.
    void End();

    [[nodiscard]] QString Status() const;
    [[nodiscard]] int Position() const;

private:
    QWidget* m_owner = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
};
