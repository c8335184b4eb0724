/*
 * Wires the Links page to the database. It puts a LinkListModel into the page's list and puts one
 * push button per Links action into the page's button pane. Each button runs its action, and each
 * action runs one of the four operations; with no actions, a button runs its operation directly.
 * Ticks the user sets change only the model until SelectAll or DeselectAll saves every row's
 * state, or until SaveLinkChecks is called. DeleteSelected writes to the database and then refills
 * the list from it.
 */
#include "views/ui/links_page_controller.h"

#include "core/language.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/links_list.h"
#include "views/ui/link_list_model.h"
#include "views/ui/main_pages.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/open_in_browser.h"
#include "views/ui/plain_text.h"
#include "views/ui/reading_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>

namespace {

/// The buttons' size for an 8-point font; scaled with the font the page uses.
constexpr int kButtonWidth = 97;
constexpr int kButtonHeight = 25;

} // namespace

LinksPageController::LinksPageController(TSQLiteDatabase* db, MainPages* pages,
                                         MainWindowActions* actions, QObject* parent)
    : QObject(parent), m_db(db), m_pages(pages) {
    QTreeView* view = View();
    // The model is parented to the view, so it is destroyed with the list.
    m_model = new LinkListModel(view);
    // The stored widths the pages applied to the placeholder stay with the header sections.
    PutListModel(view, m_model, QAbstractItemView::SingleSelection, true);

    // The question's dialog is parented to the view's window when it is asked, not when the
    // controller is built.
    m_ask = [view](int count) {
        return AskUser(translate("LNG_MainForm_LinksTabSheet_OpenManyLinks").arg(count),
                       kAskUserQuestion, QStringLiteral("description-mainwindow-links.html"),
                       view->window());
    };

    const struct {
        const char* action;
        void (LinksPageController::*operation)();
    } buttons[] = {
        {"A_Links_SelectAll", &LinksPageController::SelectAll},
        {"A_Links_DeselectAll", &LinksPageController::DeselectAll},
        {"A_Links_OpenSelected", &LinksPageController::OpenSelected},
        {"A_Links_DeleteSelected", &LinksPageController::DeleteSelected},
    };
    QWidget* pane = pages->Links()->ButtonsPane();
    auto* layout = static_cast<QHBoxLayout*>(pane->layout());
    layout->setContentsMargins(8, 2, 0, 2);
    layout->setSpacing(7);
    // The button width follows the font: an average character width of 7 gives a scale of 1.4 and
    // a width of qRound(97 * 1.4) = 136. Scales below 1 are raised to 1, so buttons never shrink,
    // and the height is never scaled.
    const qreal scale = pane->fontMetrics().averageCharWidth() / 5.0;
    for (const auto& button : buttons) {
        auto* push = new QPushButton(pane);
        // The first two characters of the action name are dropped, so "A_Links_SelectAll" names
        // the button "Links_SelectAllButton".
        push->setObjectName(QString::fromLatin1(button.action).mid(2) + QStringLiteral("Button"));
        push->setMinimumSize(qRound(kButtonWidth * std::max(scale, 1.0)), kButtonHeight);
        layout->addWidget(push);
        QAction* action = actions != nullptr ? actions->Action(button.action) : nullptr;
        if (action != nullptr) {
            // The button shows the action's caption and does what the action does.
            const auto copy = [push, action] {
                push->setText(action->text());
                push->setToolTip(action->toolTip());
                push->setEnabled(action->isEnabled());
            };
            copy();
            // copy runs again whenever the action changes, so the button follows the action's
            // text, tooltip and enabled state.
            connect(action, &QAction::changed, push, copy);
            // A click goes through the action, and the action's triggered signal runs the
            // operation. The button, menus and shortcuts therefore share one path, and a disabled
            // action cannot run it.
            connect(push, &QPushButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::triggered, this,
                    [this, op = button.operation] { Guarded([&] { (this->*op)(); }); });
        } else {
            // Without an action, the button shows the raw action name as its caption.
            push->setText(QString::fromLatin1(button.action));
            connect(push, &QPushButton::clicked, this,
                    [this, op = button.operation] { Guarded([&] { (this->*op)(); }); });
        }
    }
    layout->addStretch(1);
}

QTreeView* LinksPageController::View() const {
    return m_pages->LinksList();
}

// Only std::exception is caught and shown over the main window; anything else thrown leaves this
// function.
void LinksPageController::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& failure) {
        ShowFailure(m_pages->window(), QString::fromUtf8(failure.what()));
    }
}

void LinksPageController::FillLinkList() {
    m_model->SetRows(ReadLinkList(*m_db));
}

void LinksPageController::SaveLinkChecks() {
    ::SaveLinkChecks(*m_db, m_model->Checks());
}

void LinksPageController::SelectAll() {
    m_model->SetAllChecked(true);
    SaveLinkChecks();
}

void LinksPageController::DeselectAll() {
    m_model->SetAllChecked(false);
    SaveLinkChecks();
}

void LinksPageController::OpenSelected() {
    const QStringList addresses = m_model->CheckedAddresses();
    // The question comes only above kLinksOpenedWithoutAsking addresses. A refusal opens none of
    // them; otherwise all of them are opened in list order.
    if (addresses.size() > kLinksOpenedWithoutAsking && !m_ask(static_cast<int>(addresses.size())))
        return;
    for (const QString& address : addresses)
        OpenInBrowser(address);
}

void LinksPageController::DeleteSelected() {
    const std::vector<int> ids = m_model->CheckedIds();
    // The database is not touched when nothing is checked, but the list is refilled either way,
    // which drops any ticks that were not saved.
    if (!ids.empty())
        DeleteLinks(*m_db, ids);
    FillLinkList();
}
