#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

/// The about window: logo, program name, version, copyright, the web and e-mail addresses as
/// links, the libraries this build runs on with their versions, the licence and the thanks
/// list. OK closes it (also Escape); Help and F1 open its help page. Texts are bound on every
/// show. Main thread only.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    static constexpr const char* kHelpPage = "description-dialogs-about.html";

    [[nodiscard]] QLabel* VersionLabel() const { return m_version; }
    [[nodiscard]] QLabel* LibrariesLabel() const { return m_libraries; }
    [[nodiscard]] QLabel* WebLink() const { return m_web; }
    [[nodiscard]] QLabel* MailLink() const { return m_mail; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BindTexts();

    QLabel* m_version = nullptr;
    QLabel* m_copyright = nullptr;
    QLabel* m_webTitle = nullptr;
    QLabel* m_web = nullptr;
    QLabel* m_mailTitle = nullptr;
    QLabel* m_mail = nullptr;
    QLabel* m_libraries = nullptr;
    QLabel* m_licence = nullptr;
    QLabel* m_thanksTitle = nullptr;
    QPlainTextEdit* m_thanks = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
};
