/*
 * Runs the tip window, where ChooseTip picks a page from the files directory and help language,
 * and Previous and Next step through the tips. Each tip shown writes the owner's next-tip counter
 * through a reference. The show-at-start box writes the owner's flag the same way, so the settings
 * change while the window is open. Texts and the box state are refreshed on every show. After a
 * show the program asked for, a single-shot timer raises the window and focuses Next; closing
 * emits closed.
 */
#include "app/tip_of_the_day_form.h"

#include "core/language.h"
#include "core/program_files.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/online_help_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Wait in milliseconds after a show before the window is raised and Next gets the focus.
constexpr int kFocusDelayMs = 250;

} // namespace

TTipOfTheDayForm::TTipOfTheDayForm(QString filesDir, QString helpLanguage, int& nextTip,
                                   bool& showAtStart, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_filesDir(std::move(filesDir)), m_helpLanguage(std::move(helpLanguage)), m_nextTip(nextTip),
      m_showAtStart(showAtStart) {
    setObjectName(QStringLiteral("TTipOfTheDayForm"));
    m_browser = new EmbeddedBrowser(this);
    // Tips are our own pages; their pictures may always show.
    m_browser->SetDownloadOptions(true, false, false);
    m_showAtStartBox = new QCheckBox(this);
    m_showAtStartBox->setObjectName(QStringLiteral("ShowTips"));
    m_previous = new QPushButton(this);
    m_previous->setObjectName(QStringLiteral("PreviousTip"));
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("NextTip"));
    // As the default button, Next takes Enter.
    m_next->setDefault(true);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("CloseTips"));
    m_help = new QPushButton(this);
    m_help->setObjectName(QStringLiteral("TipHelp"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showAtStartBox);
    buttons->addStretch(1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(buttons);

    connect(m_next, &QPushButton::clicked, this, [this] { ShowNextTip(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { ShowPreviousTip(); });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_help, &QPushButton::clicked, this,
            [] { ShowHelpPage(QString::fromLatin1(kHelpPage)); });
    connect(m_showAtStartBox, &QCheckBox::clicked, this,
            [this](bool checked) { m_showAtStart = checked; });

    // Raising and focusing wait kFocusDelayMs after the show, so they happen once the show itself
    // has been handled.
    m_focusTimer = new QTimer(this);
    m_focusTimer->setSingleShot(true);
    m_focusTimer->setInterval(kFocusDelayMs);
    connect(m_focusTimer, &QTimer::timeout, this, [this] {
        raise();
        activateWindow();
        m_next->setFocus();
    });

    // The size scales with the font: with 7-pixel average characters the window is 490 by 315
    // pixels.
    const int unit = fontMetrics().averageCharWidth();
    resize(unit * 70, unit * 45);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = geometry();
        placed.moveCenter(screen->availableGeometry().center());
        setGeometry(placed);
    }
}

void TTipOfTheDayForm::BindTexts() {
    setWindowTitle(translate("LNG_TipOfTheDay_Title"));
    m_previous->setText(translate("LNG_TipOfTheDay_Previous"));
    m_next->setText(translate("LNG_TipOfTheDay_Next"));
    m_close->setText(translate("LNG_TipOfTheDay_Close"));
    m_help->setText(translate("LNG_Help"));
    m_showAtStartBox->setText(translate("LNG_TipOfTheDay_ShowTips"));
    m_showAtStartBox->setToolTip(translate("LNG_TipOfTheDay_ShowTips_Hint"));
}

void TTipOfTheDayForm::ShowTip(int number) {
    // ChooseTip may settle on another number than the one asked for. m_shown and m_nextTip follow
    // the tip it chose, so if it chose tip 1 the next one is 2.
    const TipChoice tip = ChooseTip(m_filesDir, m_helpLanguage, number);
    m_shown = tip.number;
    m_nextTip = tip.number + 1;
    // A missing tip set leaves the browser's own error page, as a missing file would.
    m_browser->ShowAddress(tip.path.isEmpty() ? QUrl(QStringLiteral("about:blank"))
                                              : QUrl::fromLocalFile(tip.path));
}

void TTipOfTheDayForm::ShowNextTip() {
    ShowTip(m_nextTip);
}

void TTipOfTheDayForm::ShowPreviousTip() {
    int previous = m_shown - 1;
    // Wraps from the first tip to the last English tip. For example, with 30 tips, Previous on tip
    // 1 shows tip 30. The max keeps the number at 1 or more when no tips are counted.
    if (previous < 1)
        previous = std::max(EnglishTipCount(m_filesDir), 1);
    ShowTip(previous);
}

void TTipOfTheDayForm::showEvent(QShowEvent* event) {
    BindTexts();
    // Reloaded from the reference because the flag may have changed since the last show.
    m_showAtStartBox->setChecked(m_showAtStart);
    QWidget::showEvent(event);
    // Shows caused by the window system, such as restoring from minimised, do not raise the window
    // or move the focus.
    if (!event->spontaneous())
        m_focusTimer->start();
}

void TTipOfTheDayForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Emitted after the base class has handled the close.
    Q_EMIT closed();
}

void TTipOfTheDayForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // F1 goes through the Help button so it opens the same page as a click.
        m_help->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
