#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class MainWindowContext;
struct ProgramSettings;
class TAboutForm;
class TProgramPropertiesForm;
class TTipOfTheDayForm;

/// The main window's program properties, help, tip and about actions. A child of the main
/// window, wired to its actions once; its dialogs are made with it and reused.
class MainFormHelp : public QObject {
    Q_OBJECT
public:
    /// `settings` is the main window's copy, which the properties dialog changes; then
    /// `settingsChanged` applies what takes effect at once. `programDir` holds the tips.
    MainFormHelp(MainWindowContext& main, ProgramSettings& settings, QString programDir,
                 std::function<void()> settingsChanged);
    /// Closes the tip window, which has no parent.
    ~MainFormHelp() override;

    void ShowProgramProperties();
    void ShowTipOfTheDay();

    [[nodiscard]] TProgramPropertiesForm* PropertiesForm() const { return m_propertiesForm; }
    [[nodiscard]] TAboutForm* AboutForm() const { return m_aboutForm; }
    /// The tip window; null until a tip was first shown.
    [[nodiscard]] TTipOfTheDayForm* TipForm() const { return m_tipForm.data(); }

private:
    /// The help page of the page in front.
    [[nodiscard]] QString MainPageHelpName() const;

    MainWindowContext& m_main;
    ProgramSettings& m_settings;
    QString m_programDir;
    std::function<void()> m_settingsChanged;
    TProgramPropertiesForm* m_propertiesForm = nullptr;
    TAboutForm* m_aboutForm = nullptr;
    QPointer<TTipOfTheDayForm> m_tipForm;
};
