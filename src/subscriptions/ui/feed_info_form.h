#pragma once

#include <QDialog>

struct FeedInformation;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

/// The read-only feed information window: the feed's channel data and counters, and the feed
/// document as last downloaded, shown as plain text (never rendered as a page).
class TFeedInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TFeedInfoForm(QWidget* parent = nullptr);

    /// Fills both pages and binds the texts; the Information page is shown first.
    void Fill(const FeedInformation& information);

    [[nodiscard]] QTabWidget* Pages() const { return m_pages; }
    [[nodiscard]] QTreeWidget* InformationList() const { return m_list; }
    [[nodiscard]] QPlainTextEdit* SourceText() const { return m_source; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QTabWidget* m_pages = nullptr;
    QTreeWidget* m_list = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
};
