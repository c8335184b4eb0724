#pragma once

#include <QDialog>

#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

/// The frame of the small edit dialogs (folder, folder rule, news bin, copy to a bin): a
/// modal window on top, an optional title and description pair, OK, Cancel and Help on a row of
/// their own at the bottom, F1 for Help, and the refusal message OK shows when a check fails
/// (the dialog then stays open). A dialog adds only its own fields and checks.
class EditDialog : public QDialog {
    Q_OBJECT
public:
    /// OK's check; the frame's own accepts.
    virtual void TryAccept() { accept(); }

    [[nodiscard]] QLineEdit* TitleEdit() const { return m_title; }
    [[nodiscard]] QLineEdit* DescriptionEdit() const { return m_description; }

protected:
    EditDialog(const char* objectName, QWidget* parent);

    /// The dialog's own layout, top to bottom; the buttons go last.
    [[nodiscard]] QVBoxLayout* Rows() const { return m_rows; }
    /// Puts a title and a description field, each under its label, into `into`; the edits get
    /// the object names given.
    void AddTitleFields(QWidget* parent, QBoxLayout* into, const char* titleName,
                        const char* descriptionName);
    /// Puts the OK, Cancel and Help row under everything added so far; call it last, so the
    /// buttons come last in the tab order too. `helpPage` names the page Help shows.
    void AddButtons(std::function<QString()> helpPage);

    /// Binds the caption and the texts of the buttons and, when there are title fields, of
    /// their labels and hints.
    void BindFrame(const char* captionKey, const char* titleKey = nullptr,
                   const char* titleHintKey = nullptr, const char* descriptionKey = nullptr,
                   const char* descriptionHintKey = nullptr);
    /// Shows `title` and `description`, forgets an earlier result and puts the focus in the
    /// title.
    void ShowTitleFields(const QString& title, const QString& description);

    /// Tells the user why OK refused: `textKey`, with Help on `helpPage`.
    void Refuse(const char* textKey, const char* helpPage);

    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_description = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};
