#include "views/ui/feed_header_panel.h"

#include "core/language.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The lines offer no selection or links of their own; clicks on the link line are handled by the
// panel's event filter.
QLabel* NewLine(QWidget* parent, const char* name) {
    auto* line = new QLabel(parent);
    line->setObjectName(QString::fromLatin1(name));
    // Feed texts are hostile: never let a label read them as rich text.
    line->setTextFormat(Qt::PlainText);
    line->setTextInteractionFlags(Qt::NoTextInteraction);
    return line;
}

} // namespace

FeedHeaderPanel::FeedHeaderPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FeedHeader"));
    m_title = NewLine(this, "FeedTitleLine");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_link = NewLine(this, "FeedLinkLine");
    QPalette blue = m_link->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    m_link->setPalette(blue);
    // The link line is a plain label, not a rich-text link, so its clicks are caught here and read
    // in eventFilter.
    m_link->installEventFilter(this);
    m_copyright = NewLine(this, "FeedCopyrightLine");
    m_description = NewLine(this, "FeedDescriptionLine");
    m_description->setWordWrap(true);
    // Long feed texts must not widen the pane: the lines are cut at its edge instead.
    for (QLabel* line : {m_title, m_link, m_copyright})
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With word wrap on, the ignored width makes the description wrap at the pane's edge instead
    // of widening it.
    m_description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("ItemFilter"));
    m_filter->setEditable(false);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    for (QLabel* line : {m_title, m_link, m_copyright, m_description})
        lines->addWidget(line);
    // Only a number and the program's own texts go in here, so its links may be rich text.
    m_hiddenUnread = new QLabel(this);
    m_hiddenUnread->setObjectName(QStringLiteral("HiddenUnreadLine"));
    m_hiddenUnread->setTextFormat(Qt::RichText);
    m_hiddenUnread->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                            Qt::LinksAccessibleByKeyboard);
    m_hiddenUnread->hide();
    connect(m_hiddenUnread, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == u"show")
            Q_EMIT showHiddenUnreadClicked();
        else if (link == u"mark")
            Q_EMIT markFeedReadClicked();
    });
    auto* filterColumn = new QVBoxLayout;
    filterColumn->addWidget(m_filter, 0, Qt::AlignRight);
    filterColumn->addWidget(m_hiddenUnread, 0, Qt::AlignRight);
    filterColumn->addStretch();
    // The feed's own icon, when it has one, stands before its texts.
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("FeedIcon"));
    m_icon->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addLayout(lines, 1);
    layout->addLayout(filterColumn);
    // Showing the no-feed header at once gives the link line its font and cursor before any feed
    // is chosen.
    ShowHeader(NoFeedSelectedHeader());
}

void FeedHeaderPanel::BindTexts() {
    // Clearing the list resets the choice, so it is read first and put back; on the first call
    // there are no entries yet, the index is -1, and the first filter is chosen.
    const int selected = m_filter->currentIndex();
    m_filter->clear();
    for (int i = 0; i < kItemFilterCount; ++i)
        m_filter->addItem(translate(ItemFilterTextKey(i)));
    m_filter->setCurrentIndex(selected < 0 ? 0 : selected);
    m_filter->setToolTip(translate("LNG_MainForm_FeedsTabSheet_ItemFilter_Hint"));
    m_link->setToolTip(translate("LNG_MainForm_FeedsTabSheet_FeedLink_Hint"));
}

void FeedHeaderPanel::ShowIcon(const QIcon& icon) {
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize);
    m_icon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(side, side));
    // The icon may come after ShowHeader, so it takes its accessible name from the title shown
    // now.
    m_icon->setAccessibleName(m_title->text());
    m_icon->setVisible(!icon.isNull());
}

void FeedHeaderPanel::ShowHeader(const FeedHeader& header) {
    m_title->setText(header.title);
    m_icon->setAccessibleName(header.title);
    m_link->setText(header.link);
    // A blank link line (no feed, or a feed without a site) is no link to point at.
    const bool isLink = !header.link.trimmed().isEmpty();
    QFont font = m_link->font();
    font.setUnderline(isLink);
    m_link->setFont(font);
    m_link->setCursor(isLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_copyright->setText(header.copyright);
    m_description->setText(header.description);
}

void FeedHeaderPanel::ShowHiddenUnread(int count) {
    m_hiddenUnread->setVisible(count > 0);
    // A count of zero or less hides the line and leaves its old text as it was.
    if (count <= 0)
        return;
    // The count goes into the translated text before escaping, and each text is escaped before it
    // enters the markup, so only the two links are read as markup.
    m_hiddenUnread->setText(
        QStringLiteral("%1<br><a href=\"show\">%2</a> &middot; <a href=\"mark\">%3</a>")
            .arg(translate("LNG_MainForm_FeedsTabSheet_HiddenUnread").arg(count).toHtmlEscaped(),
                 translate("LNG_MainForm_FeedsTabSheet_ShowHiddenUnread").toHtmlEscaped(),
                 translate("LNG_A_Item_MarkFeedAsRead").toHtmlEscaped()));
}

FeedHeader FeedHeaderPanel::Shown() const {
    return {m_title->text(), m_link->text(), m_copyright->text(), m_description->text()};
}

bool FeedHeaderPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release inside the label counts, so a press dragged off the line sends
    // nothing; the release is consumed.
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_link->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Q_EMIT linkClicked(m_link->text());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
