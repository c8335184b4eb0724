#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

/// Picture kinds of `AskUser`.
enum AskUserIcon {
    kAskUserNoIcon = 0,
    kAskUserError = 1,
    kAskUserWarning = 2,
    kAskUserQuestion = 3
};

/// The inform-user dialog: a message, OK, and Help when a help page is given. Caption is the
/// program's name; it stays on top and has a fixed size. F1 released anywhere in it acts as
/// Help when there is a page.
class TInfoUserForm : public QDialog {
    Q_OBJECT
public:
    TInfoUserForm(const QString& text, const QString& helpPage, QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] QPushButton* HelpButton() const { return m_help; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString m_helpPage;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
};

/// The ask-user dialog: a message with an optional picture, Yes (the default), No (also
/// Escape and the close box), and Help when a help page is given; F1 acts as Help while the
/// Help button has the focus. Accepted means yes.
class TAskUserForm : public QDialog {
    Q_OBJECT
public:
    TAskUserForm(const QString& text, int iconKind, const QString& helpPage,
                 QWidget* parent = nullptr);

    /// Adds a tick box under the message, for a choice that goes with the answer.
    QCheckBox* AddChoice(const QString& text, bool checked);

    [[nodiscard]] QPushButton* YesButton() const { return m_yes; }
    [[nodiscard]] QPushButton* NoButton() const { return m_no; }
    [[nodiscard]] QPushButton* HelpButton() const { return m_help; }
    /// The picture, or null for an icon kind other than 1 to 3.
    [[nodiscard]] QLabel* IconLabel() const { return m_icon; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString m_helpPage;
    QLabel* m_icon = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_help = nullptr;
};

/// Shows `text` modally and returns when the dialog is closed. The dialog is centred on
/// `parent`, or on the main window when no parent is given. Help shows `helpPage` in the
/// help window and keeps the dialog open.
void InfoUser(const QString& text, const QString& helpPage = {}, QWidget* parent = nullptr);

/// Asks `text` modally; true only when Yes was pressed (No, Escape and the close box give
/// false). `iconKind`: 1 error, 2 exclamation, 3 question, anything else no picture.
[[nodiscard]] bool AskUser(const QString& text, int iconKind, const QString& helpPage = {},
                           QWidget* parent = nullptr);
