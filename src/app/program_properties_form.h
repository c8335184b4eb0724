#pragma once

#include "core/settings.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMediaPlayer;
class QAudioOutput;
class QPushButton;
class QSpinBox;
class QTabWidget;

/// The program properties dialog: five pages (General, Language, Proxy, Sound, Date/time),
/// every control mirroring one program setting, and OK, Cancel and Help below them.
///
/// It never touches the settings itself: `Load` fills the controls from a copy, and after an
/// accepted `exec` the caller takes the edited values with `Store`. Texts are bound on every
/// show; the General page and the OK button have the focus when it opens. Main thread only.
class TProgramPropertiesForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgramPropertiesForm(QWidget* parent = nullptr);
    ~TProgramPropertiesForm() override;

    /// Sets every control from `settings`. The language selectors list the language libraries
    /// beside the program by their own names (the help selector those with tips of their own);
    /// a code without a library leaves its selector without a selection.
    void Load(const ProgramSettings& settings);
    /// Copies every control into `settings`. A language code becomes "ENU" unless the
    /// selector shows one of the libraries; the port is the spinner's value.
    void Store(ProgramSettings& settings) const;

    /// Whether OK closed the dialog the last time it was shown.
    [[nodiscard]] bool Confirmed() const { return m_confirmed; }

    [[nodiscard]] QTabWidget* Pages() const { return m_pages; }

    /// The help page of this dialog.
    static constexpr const char* kHelpPage = "description-dialogs-programproperties.html";

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BindTexts();
    void ChooseSoundFile();
    void PlaySoundFile();

    QTabWidget* m_pages = nullptr;
    QCheckBox* m_rememberWindow = nullptr;
    QCheckBox* m_showSplash = nullptr;
    QCheckBox* m_runMinimised = nullptr;
    QCheckBox* m_runAtStart = nullptr;
    QCheckBox* m_showTips = nullptr;
    QCheckBox* m_images = nullptr;
    QCheckBox* m_sounds = nullptr;
    QCheckBox* m_videos = nullptr;
    QCheckBox* m_feedIcons = nullptr;
    QCheckBox* m_keepSearchIndex = nullptr;
    QCheckBox* m_notifications = nullptr;
    QComboBox* m_interfaceLanguage = nullptr;
    QComboBox* m_helpLanguage = nullptr;
    QGroupBox* m_useProxy = nullptr;
    QLineEdit* m_proxyHost = nullptr;
    QSpinBox* m_proxyPort = nullptr;
    QGroupBox* m_playSound = nullptr;
    QLineEdit* m_soundFile = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_play = nullptr;
    QGroupBox* m_dateTime = nullptr;
    QButtonGroup* m_dateChoice = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    bool m_confirmed = false;
};
