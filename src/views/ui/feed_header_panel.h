#pragma once

#include "views/item_list_query.h"

#include <QIcon>
#include <QWidget>

class QComboBox;
class QLabel;

/// The four lines above the Feeds page's item list: the feed's title in bold, its link (blue,
/// underlined, a hand pointer; a click reports it), copyright and a wrapping description, with
/// the item filter selector beside them. Every line shows its text as plain text, whatever
/// markup a feed puts in it. The panel grows to fit the lines.
class FeedHeaderPanel : public QWidget {
    Q_OBJECT
public:
    explicit FeedHeaderPanel(QWidget* parent = nullptr);

    void ShowHeader(const FeedHeader& header);
    /// The feed's own icon before its texts; a null icon hides it.
    void ShowIcon(const QIcon& icon);
    [[nodiscard]] QLabel* IconLine() const { return m_icon; }
    [[nodiscard]] FeedHeader Shown() const;

    /// The item filter selector: the eleven filter entries, texts set by `BindTexts`.
    [[nodiscard]] QComboBox* FilterSelector() const { return m_filter; }
    [[nodiscard]] QLabel* LinkLine() const { return m_link; }

    /// Puts the filter texts and the hints of the current language on the panel.
    void BindTexts();

    /// Says under the filter that `count` unread items of the feed are not listed, with a way
    /// to list them and a way to mark the whole feed read; nothing when `count` is 0.
    void ShowHiddenUnread(int count);
    [[nodiscard]] QLabel* HiddenUnreadLine() const { return m_hiddenUnread; }

Q_SIGNALS:
    /// The user clicked the link line; `link` is its text as shown.
    void linkClicked(const QString& link);
    /// The hidden-unread line's "show them" was clicked.
    void showHiddenUnreadClicked();
    /// The hidden-unread line's "mark feed as read" was clicked.
    void markFeedReadClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_link = nullptr;
    QLabel* m_copyright = nullptr;
    QLabel* m_description = nullptr;
    QComboBox* m_filter = nullptr;
    QLabel* m_hiddenUnread = nullptr;
};
