#pragma once

#include "exchange/rss_export.h"

#include <QDialog>

class QDateEdit;
class QPushButton;
class QRadioButton;

/// The feed-to-RSS export dialog: all items, a date range or the selected items. Created once
/// and reused: every show starts on all items, while the dates keep what the user last chose
/// (at first the last 31 days). Accepted means confirmed.
class TFeedExportToRSSForm : public QDialog {
    Q_OBJECT
public:
    explicit TFeedExportToRSSForm(QWidget* parent = nullptr);

    /// The choice made; the selected-items kind leaves the item ids to the caller.
    [[nodiscard]] RssExportChoice Choice() const;

    [[nodiscard]] QRadioButton* AllItemsChoice() const { return m_all; }
    [[nodiscard]] QRadioButton* DateRangeChoice() const { return m_range; }
    [[nodiscard]] QRadioButton* SelectedItemsChoice() const { return m_selected; }
    [[nodiscard]] QDateEdit* FromDate() const { return m_from; }
    [[nodiscard]] QDateEdit* ToDate() const { return m_to; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] QPushButton* CancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BindTexts();

    QRadioButton* m_all = nullptr;
    QRadioButton* m_range = nullptr;
    QRadioButton* m_selected = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    class QLabel* m_fromLabel = nullptr;
    class QLabel* m_toLabel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};
