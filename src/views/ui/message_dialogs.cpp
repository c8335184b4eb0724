/*
 * Builds the program's two modal message dialogs from shared helpers. Each dialog gets the
 * program's name as caption, a plain-text message label that wraps past a set width, and a
 * fixed-size layout with the buttons centred under the message. TInfoUserForm offers OK and Help;
 * TAskUserForm offers Yes, No, Help and an optional picture, with Yes accepting and No rejecting.
 * Help, by button or by F1 release, opens the page through ShowHelpPage while the dialog stays
 * open. InfoUser and AskUser make a dialog on the stack, owned by the given parent or the visible
 * main window, and run it until it closes.
 */
#include "views/ui/message_dialogs.h"

#include "core/language.h"
#include "core/program_info.h"
#include "views/ui/online_help_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Beyond this the message wraps instead of widening the dialog.
constexpr int kMaxTextWidth = 480;

// The frame shows only a title and a close box. The fixed-size hint goes with the layout's
// SetFixedSize, so the user cannot resize the dialog.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Message dialogs are centred on the main window, also when a dialog of its own asks.
QWidget* OwnerOrMainWindow(QWidget* parent) {
    // An explicit parent wins. Otherwise the first visible QMainWindow among the top-level widgets
    // is used, or null when none is shown, which leaves the dialog without an owner.
    if (parent != nullptr)
        return parent;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible())
            return window;
    }
    return nullptr;
}

void SetUpDialog(QDialog* dialog, const char* name) {
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(QString::fromLatin1(program_info::kProgramName));
    dialog->setModal(true);
}

QLabel* NewMessageLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("MessageLabel"));
    // Messages quote feed titles and addresses, which must not be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    // A message that fits on one line keeps its natural width. A longer one is pinned to
    // kMaxTextWidth so word wrap breaks it; for example, text 700 pixels wide becomes lines of at
    // most 480.
    if (label->fontMetrics().horizontalAdvance(text) > kMaxTextWidth)
        label->setFixedWidth(kMaxTextWidth);
    return label;
}

QPushButton* NewButton(const char* key, const char* name, QWidget* parent) {
    auto* button = new QPushButton(translate(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Message row above a centred row of buttons; the dialog keeps the size of its contents.
void LayOut(QDialog* dialog, QWidget* icon, QLabel* message,
            std::initializer_list<QPushButton*> buttons) {
    auto* messageRow = new QHBoxLayout();
    if (icon != nullptr)
        messageRow->addWidget(icon, 0, Qt::AlignTop);
    messageRow->addWidget(message, 1);
    auto* buttonRow = new QHBoxLayout();
    // Stretches on both sides keep the buttons centred.
    buttonRow->addStretch();
    for (QPushButton* button : buttons)
        buttonRow->addWidget(button);
    buttonRow->addStretch();
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(messageRow);
    layout->addLayout(buttonRow);
    // SetFixedSize makes the dialog take its contents' size hint, so a row added later, as
    // AddChoice does, grows the dialog to fit.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* NewIconLabel(int iconKind, QWidget* parent) {
    QStyle::StandardPixmap picture;
    // Only kinds 1 to 3 get a picture. Any other value returns null, and LayOut then builds the
    // message row without an icon.
    switch (iconKind) {
    case kAskUserError:
        picture = QStyle::SP_MessageBoxCritical;
        break;
    case kAskUserWarning:
        picture = QStyle::SP_MessageBoxWarning;
        break;
    case kAskUserQuestion:
        picture = QStyle::SP_MessageBoxQuestion;
        break;
    default:
        return nullptr;
    }
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("IconLabel"));
    QStyle* style = parent->style();
    // The icon is drawn at the style's message-box icon size.
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, parent);
    label->setPixmap(style->standardIcon(picture, nullptr, parent).pixmap(size, size));
    return label;
}

bool IsF1Release(const QKeyEvent* event) {
    // Only a plain F1 counts as asking for help: not auto-repeated and without any modifier.
    return event->key() == Qt::Key_F1 && !event->isAutoRepeat() &&
           event->modifiers() == Qt::NoModifier;
}

} // namespace

TInfoUserForm::TInfoUserForm(const QString& text, const QString& helpPage, QWidget* parent)
    : QDialog(parent, kDialogFlags), m_helpPage(helpPage) {
    SetUpDialog(this, "TInfoUserForm");
    m_ok = NewButton("LNG_OK", "OkButton", this);
    m_ok->setDefault(true);
    m_help = NewButton("LNG_Help", "HelpButton", this);
    // Help cannot become the default when it takes the focus, so Enter keeps pressing OK.
    m_help->setAutoDefault(false);
    // With an empty helpPage the button is hidden, and keyReleaseEvent ignores F1 as well.
    m_help->setVisible(!helpPage.isEmpty());
    LayOut(this, nullptr, NewMessageLabel(text, this), {m_ok, m_help});
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelpPage(m_helpPage); });
    m_ok->setFocus();
}

void TInfoUserForm::keyReleaseEvent(QKeyEvent* event) {
    // Key releases the focused button does not use arrive here.
    if (IsF1Release(event) && !m_helpPage.isEmpty()) {
        // The event is accepted without calling accept or reject, so the dialog stays open behind
        // the help window.
        ShowHelpPage(m_helpPage);
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

TAskUserForm::TAskUserForm(const QString& text, int iconKind, const QString& helpPage,
                           QWidget* parent)
    : QDialog(parent, kDialogFlags), m_helpPage(helpPage) {
    SetUpDialog(this, "TAskUserForm");
    m_icon = NewIconLabel(iconKind, this);
    m_yes = NewButton("LNG_Yes", "YesButton", this);
    m_yes->setDefault(true);
    m_no = NewButton("LNG_No", "NoButton", this);
    m_help = NewButton("LNG_Help", "HelpButton", this);
    // As in the inform dialog, Enter keeps going to Yes even when Help has the focus.
    m_help->setAutoDefault(false);
    m_help->setVisible(!helpPage.isEmpty());
    LayOut(this, m_icon, NewMessageLabel(text, this), {m_yes, m_no, m_help});
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    // No is the cancel button: it, Escape and the close box all reject.
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelpPage(m_helpPage); });
    m_yes->setFocus();
}

QCheckBox* TAskUserForm::AddChoice(const QString& text, bool checked) {
    auto* box = new QCheckBox(text, this);
    box->setChecked(checked);
    // Under the message row, above the buttons.
    auto* rows = qobject_cast<QVBoxLayout*>(layout());
    // The top layout holds the message row and the button row, so inserting at count() - 1 puts
    // the box just above the buttons. Each later choice goes below the earlier ones.
    rows->insertWidget(rows->count() - 1, box);
    return box;
}

void TAskUserForm::keyReleaseEvent(QKeyEvent* event) {
    // Unlike the inform dialog, F1 helps here only while the Help button has the focus.
    if (IsF1Release(event) && focusWidget() == m_help) {
        ShowHelpPage(m_helpPage);
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void InfoUser(const QString& text, const QString& helpPage, QWidget* parent) {
    // The dialog lives on the stack, and exec blocks in its own event loop until it closes; the
    // result is not used.
    TInfoUserForm dialog(text, helpPage, OwnerOrMainWindow(parent));
    dialog.exec();
}

bool AskUser(const QString& text, int iconKind, const QString& helpPage, QWidget* parent) {
    TAskUserForm dialog(text, iconKind, helpPage, OwnerOrMainWindow(parent));
    // Only Yes calls accept, so every other way of closing returns false.
    return dialog.exec() == QDialog::Accepted;
}
