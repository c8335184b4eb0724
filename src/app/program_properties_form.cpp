/*
 * Builds the program's settings dialog. Its five tabs hold general check boxes, language
 * selectors, proxy, new-item sound and date conversion, all created with empty captions. BindTexts
 * fills every caption and tooltip from translation keys each time the dialog is shown, so a
 * language change appears at the next opening. Load copies a ProgramSettings into the controls and
 * Store copies them back. m_confirmed records whether OK closed the last showing.
 */
#include "app/program_properties_form.h"

#include "core/interface_languages.h"
#include "core/language.h"
#include "core/program_files.h"
#include "views/ui/file_chooser.h"
#include "views/ui/online_help_form.h"

#include <QAudioOutput>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

constexpr int kPortMaximum = 32767;

// Each entry shows the language name and keeps its code as item data. A stored code is matched
// upper-cased; one that is not offered leaves the box with no selection.
void FillLanguages(QComboBox* selector, const std::vector<InterfaceLanguage>& rows,
                   const QString& code) {
    selector->clear();
    for (const InterfaceLanguage& row : rows)
        selector->addItem(row.name, row.code);
    selector->setCurrentIndex(selector->findData(code.toUpper()));
}

// No selection, as FillLanguages leaves for an unknown code, stores ENU rather than an empty code.
QString CodeOf(const QComboBox* selector) {
    const QString code = selector->currentData().toString();
    return code.isEmpty() ? QStringLiteral("ENU") : code;
}

// Every control gets its tooltip from the key with _Hint appended. The caption is set only on
// check boxes, push buttons and group boxes. For example, key LNG_X gives the caption LNG_X and
// the tooltip LNG_X_Hint.
void Bind(QWidget* control, const char* captionKey) {
    const QString hint = translate((std::string(captionKey) + "_Hint").c_str());
    control->setToolTip(hint);
    if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setText(translate(captionKey));
    else if (auto* button = qobject_cast<QPushButton*>(control))
        button->setText(translate(captionKey));
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(translate(captionKey));
}

} // namespace

// The flags keep the dialog above other windows with only a title and a close button.
TProgramPropertiesForm::TProgramPropertiesForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TProgramPropertiesForm"));
    setModal(true);
    m_pages = new QTabWidget(this);
    // Every page's tab stays in view: a longer translation widens the dialog instead.
    m_pages->setUsesScrollButtons(false);
    m_pages->setObjectName(QStringLiteral("PropertiesPages"));

    // General.
    auto* general = new QWidget(m_pages);
    auto* generalLayout = new QVBoxLayout(general);
    // The order of this list is the order of the boxes on the page. Each pointer member is filled
    // through its address.
    for (QCheckBox** box :
         {&m_rememberWindow, &m_showSplash, &m_runMinimised, &m_runAtStart, &m_showTips,
          &m_notifications, &m_images, &m_sounds, &m_videos, &m_feedIcons, &m_keepSearchIndex}) {
        *box = new QCheckBox(general);
        generalLayout->addWidget(*box);
    }
    m_rememberWindow->setObjectName(QStringLiteral("RememberWindowSizeAndPos"));
    m_showSplash->setObjectName(QStringLiteral("ShowSplashScreen"));
    m_runMinimised->setObjectName(QStringLiteral("RunMinimized"));
    m_runAtStart->setObjectName(QStringLiteral("RunWhenSessionStarts"));
    m_showTips->setObjectName(QStringLiteral("ShowTipOfTheDay"));
    m_notifications->setObjectName(QStringLiteral("DesktopNotifications"));
    m_images->setObjectName(QStringLiteral("DownloadImages"));
    m_sounds->setObjectName(QStringLiteral("DownloadSounds"));
    m_videos->setObjectName(QStringLiteral("DownloadVideos"));
    m_feedIcons->setObjectName(QStringLiteral("FetchFeedIcons"));
    m_keepSearchIndex->setObjectName(QStringLiteral("KeepSearchIndex"));
    generalLayout->addStretch(1);
    m_pages->addTab(general, QString());

    // Language.
    auto* language = new QWidget(m_pages);
    auto* languageLayout = new QFormLayout(language);
    m_interfaceLanguage = new QComboBox(language);
    m_interfaceLanguage->setObjectName(QStringLiteral("InterfaceLanguage"));
    m_helpLanguage = new QComboBox(language);
    m_helpLanguage->setObjectName(QStringLiteral("HelpLanguage"));
    // The labels start empty. BindTexts finds them through the form layout's labelForField and
    // sets their text and buddy.
    languageLayout->addRow(new QLabel(language), m_interfaceLanguage);
    languageLayout->addRow(new QLabel(language), m_helpLanguage);
    m_pages->addTab(language, QString());

    // Proxy: the use-proxy box is the frame's own caption.
    auto* proxy = new QWidget(m_pages);
    auto* proxyLayout = new QVBoxLayout(proxy);
    m_useProxy = new QGroupBox(proxy);
    m_useProxy->setObjectName(QStringLiteral("UseProxy"));
    // The checkable group box is the use-proxy switch: unchecking it disables the host and port
    // inside.
    m_useProxy->setCheckable(true);
    auto* proxyForm = new QFormLayout(m_useProxy);
    m_proxyHost = new QLineEdit(m_useProxy);
    m_proxyHost->setObjectName(QStringLiteral("ProxyServer"));
    m_proxyPort = new QSpinBox(m_useProxy);
    m_proxyPort->setObjectName(QStringLiteral("ProxyPort"));
    // Load's setValue clamps a stored port outside 0 to kPortMaximum into that range.
    m_proxyPort->setRange(0, kPortMaximum);
    proxyForm->addRow(new QLabel(m_useProxy), m_proxyHost);
    proxyForm->addRow(new QLabel(m_useProxy), m_proxyPort);
    proxyLayout->addWidget(m_useProxy);
    proxyLayout->addStretch(1);
    m_pages->addTab(proxy, QString());

    // Sound: the play-sound box is the frame's own caption.
    auto* sound = new QWidget(m_pages);
    auto* soundLayout = new QVBoxLayout(sound);
    m_playSound = new QGroupBox(sound);
    m_playSound->setObjectName(QStringLiteral("PlaySound"));
    m_playSound->setCheckable(true);
    auto* soundFrame = new QVBoxLayout(m_playSound);
    // This is the frame's only label, which is how BindTexts finds it with findChild.
    soundFrame->addWidget(new QLabel(m_playSound));
    auto* fileRow = new QHBoxLayout;
    m_soundFile = new QLineEdit(m_playSound);
    m_soundFile->setObjectName(QStringLiteral("SoundFile"));
    m_open = new QPushButton(m_playSound);
    m_open->setObjectName(QStringLiteral("OpenSound"));
    m_play = new QPushButton(m_playSound);
    m_play->setObjectName(QStringLiteral("PlaySoundFile"));
    fileRow->addWidget(m_soundFile, 1);
    fileRow->addWidget(m_open);
    fileRow->addWidget(m_play);
    soundFrame->addLayout(fileRow);
    soundLayout->addWidget(m_playSound);
    soundLayout->addStretch(1);
    m_pages->addTab(sound, QString());
    connect(m_open, &QPushButton::clicked, this, [this] { ChooseSoundFile(); });
    connect(m_play, &QPushButton::clicked, this, [this] { PlaySoundFile(); });

    // Date/time.
    auto* dateTime = new QWidget(m_pages);
    auto* dateLayout = new QVBoxLayout(dateTime);
    m_dateTime = new QGroupBox(dateTime);
    m_dateTime->setObjectName(QStringLiteral("DateTimeConversion"));
    auto* choices = new QVBoxLayout(m_dateTime);
    // The button ids 0, 1 and 2 are the stored dateConversion values. Load selects
    // button(dateConversion), and Store writes checkedId back.
    m_dateChoice = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* choice = new QRadioButton(m_dateTime);
        choice->setObjectName(QStringLiteral("DateTimeChoice%1").arg(i));
        m_dateChoice->addButton(choice, i);
        choices->addWidget(choice);
    }
    dateLayout->addWidget(m_dateTime);
    dateLayout->addStretch(1);
    m_pages->addTab(dateTime, QString());

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_help = buttons->addButton(QString(), QDialogButtonBox::HelpRole);
    m_help->setObjectName(QStringLiteral("HelpButton"));
    m_ok->setDefault(true);
    // OK and Cancel set m_confirmed before closing, and showEvent resets it. Closing through the
    // title bar leaves it false.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_confirmed = true;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_confirmed = false;
        reject();
    });
    // Help opens kHelpPage; F1 reaches the same page through keyReleaseEvent.
    connect(m_help, &QPushButton::clicked, this,
            [] { ShowHelpPage(QString::fromLatin1(kHelpPage)); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
}

TProgramPropertiesForm::~TProgramPropertiesForm() = default;

void TProgramPropertiesForm::Load(const ProgramSettings& settings) {
    m_rememberWindow->setChecked(settings.rememberWindow);
    m_showSplash->setChecked(settings.showSplash);
    m_runMinimised->setChecked(settings.runMinimised);
    m_runAtStart->setChecked(settings.runAtStart);
    m_showTips->setChecked(settings.showTips);
    m_notifications->setChecked(settings.desktopNotifications);
    m_images->setChecked(settings.browserImages);
    m_sounds->setChecked(settings.browserSounds);
    m_videos->setChecked(settings.browserVideos);
    m_feedIcons->setChecked(settings.fetchFeedIcons);
    m_keepSearchIndex->setChecked(settings.keepSearchIndex);
    // The libraries beside the program are the choices, each by its own name.
    const QString filesDir = ProgramFilesDir(QCoreApplication::applicationDirPath());
    const std::vector<InterfaceLanguage> languages = AvailableInterfaceLanguages(filesDir);
    // The help choices depend on the interface languages found, so those are read first.
    FillLanguages(m_interfaceLanguage, languages, settings.interfaceLanguage);
    FillLanguages(m_helpLanguage, AvailableHelpLanguages(filesDir, languages),
                  settings.helpLanguage);
    m_useProxy->setChecked(settings.useProgramProxy);
    m_proxyHost->setText(settings.proxyHost);
    m_proxyPort->setValue(settings.proxyPort);
    m_playSound->setChecked(settings.playNewItemSound);
    m_soundFile->setText(settings.newItemSoundPath);
    // A stored index outside the three choices selects none; storing then keeps it as it was.
    if (QAbstractButton* choice = m_dateChoice->button(settings.dateConversion)) {
        choice->setChecked(true);
    } else {
        // An exclusive group will not uncheck its checked button. Exclusivity is lifted while all
        // are cleared and restored afterwards.
        m_dateChoice->setExclusive(false);
        for (QAbstractButton* button : m_dateChoice->buttons())
            button->setChecked(false);
        m_dateChoice->setExclusive(true);
    }
}

void TProgramPropertiesForm::Store(ProgramSettings& settings) const {
    settings.rememberWindow = m_rememberWindow->isChecked();
    settings.showSplash = m_showSplash->isChecked();
    settings.runMinimised = m_runMinimised->isChecked();
    settings.runAtStart = m_runAtStart->isChecked();
    settings.showTips = m_showTips->isChecked();
    settings.desktopNotifications = m_notifications->isChecked();
    settings.browserImages = m_images->isChecked();
    settings.browserSounds = m_sounds->isChecked();
    settings.browserVideos = m_videos->isChecked();
    settings.fetchFeedIcons = m_feedIcons->isChecked();
    settings.keepSearchIndex = m_keepSearchIndex->isChecked();
    settings.interfaceLanguage = CodeOf(m_interfaceLanguage);
    settings.helpLanguage = CodeOf(m_helpLanguage);
    settings.useProgramProxy = m_useProxy->isChecked();
    settings.proxyHost = m_proxyHost->text();
    settings.proxyPort = m_proxyPort->value();
    settings.playNewItemSound = m_playSound->isChecked();
    settings.newItemSoundPath = m_soundFile->text();
    // checkedId is -1 when Load found no valid choice and none was picked since. The stored value
    // then stays, so a stored 5 survives an OK.
    if (m_dateChoice->checkedId() >= 0)
        settings.dateConversion = m_dateChoice->checkedId();
}

// Runs at every showing. kTabs is indexed by tab position, so it must follow the constructor's
// five tabs in order.
void TProgramPropertiesForm::BindTexts() {
    setWindowTitle(translate("LNG_ProgramProperties_Caption"));
    m_ok->setText(translate("LNG_OK"));
    m_cancel->setText(translate("LNG_Cancel"));
    m_help->setText(translate("LNG_Help"));
    constexpr const char* kTabs[] = {"LNG_ProgramProperties_General",
                                     "LNG_ProgramProperties_Language",
                                     "LNG_ProgramProperties_Proxy", "LNG_ProgramProperties_Sound",
                                     "LNG_ProgramProperties_DateTime"};
    for (int i = 0; i < m_pages->count(); ++i) {
        m_pages->setTabText(i, translate(kTabs[i]));
        m_pages->setTabToolTip(i, translate((std::string(kTabs[i]) + "_Hint").c_str()));
    }
    Bind(m_rememberWindow, "LNG_ProgramProperties_RememberWindowSizeAndPos");
    Bind(m_showSplash, "LNG_ProgramProperties_ShowSplashScreen");
    Bind(m_runMinimised, "LNG_ProgramProperties_RunMinimized");
    Bind(m_runAtStart, "LNG_ProgramProperties_RunWhenWindowsStarts");
    Bind(m_showTips, "LNG_ProgramProperties_ShowTipOfTheDay");
    Bind(m_notifications, "LNG_ProgramProperties_DesktopNotifications");
    Bind(m_images, "LNG_ProgramProperties_DownloadImages");
    Bind(m_sounds, "LNG_ProgramProperties_DownloadSounds");
    Bind(m_videos, "LNG_ProgramProperties_DownloadVideos");
    Bind(m_feedIcons, "LNG_ProgramProperties_FetchFeedIcons");
    Bind(m_keepSearchIndex, "LNG_ProgramProperties_KeepSearchIndex");

    // Finds a field's form-layout label. One exists for the two language boxes in the language
    // page's layout, and for host and port in the proxy frame's layout; other fields give null.
    const auto label = [](QWidget* field) {
        auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
        return form != nullptr ? qobject_cast<QLabel*>(form->labelForField(field)) : nullptr;
    };
    const auto bindField = [&label](QWidget* field, const char* key) {
        if (QLabel* text = label(field)) {
            text->setText(translate(key));
            text->setBuddy(field);
        }
        // The tooltip is set even when no label was found.
        field->setToolTip(translate((std::string(key) + "_Hint").c_str()));
    };
    bindField(m_interfaceLanguage, "LNG_ProgramProperties_InterfaceLanguage");
    bindField(m_helpLanguage, "LNG_ProgramProperties_HelpLanguage");
    Bind(m_useProxy, "LNG_ProgramProperties_UseProxy");
    bindField(m_proxyHost, "LNG_ProgramProperties_ProxyServer");
    bindField(m_proxyPort, "LNG_ProgramProperties_ProxyPort");
    // The port label shares the port box's tooltip, so hovering over either shows the same hint.
    if (QLabel* port = label(m_proxyPort))
        port->setToolTip(m_proxyPort->toolTip());
    Bind(m_playSound, "LNG_ProgramProperties_PlaySound");
    if (auto* soundLabel = m_playSound->findChild<QLabel*>())
        soundLabel->setText(translate("LNG_ProgramProperties_SoundFile"));
    m_soundFile->setToolTip(translate("LNG_ProgramProperties_SoundFile_Hint"));
    Bind(m_open, "LNG_ProgramProperties_openBtn");
    Bind(m_play, "LNG_ProgramProperties_playBtn");
    Bind(m_dateTime, "LNG_ProgramProperties_DateTimeConversion");
    constexpr const char* kChoices[] = {"LNG_ProgramProperties_DateTimeConversion_NoConversion",
                                        "LNG_ProgramProperties_DateTimeConversion_ToGMT",
                                        "LNG_ProgramProperties_DateTimeConversion_ToLocal"};
    // The three date choices, in id order 0 to 2.
    for (int i = 0; i < 3; ++i)
        m_dateChoice->button(i)->setText(translate(kChoices[i]));
}

// On every opening the texts are rebound, the first tab is shown and OK takes the focus.
void TProgramPropertiesForm::showEvent(QShowEvent* event) {
    m_confirmed = false;
    BindTexts();
    m_pages->setCurrentIndex(0);
    QDialog::showEvent(event);
    m_ok->setFocus();
}

// F1 is handled on release by clicking Help, so it opens the same page as the button. Other keys
// go on to QDialog.
void TProgramPropertiesForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        m_help->click();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TProgramPropertiesForm::ChooseSoundFile() {
    // The chooser starts in the folder of the current sound file, takes only an existing file and
    // has wav as its default suffix.
    const QString start = QFileInfo(m_soundFile->text()).absolutePath();
    const auto chooser =
        MakeFileChooser(this, translate("LNG_ProgramProperties_OpenSoundDialog_Title"), start,
                        translate("LNG_ProgramProperties_OpenSoundDialog_Filters"));
    chooser->setObjectName(QStringLiteral("OpenSoundDialog"));
    chooser->setDefaultSuffix(QStringLiteral("wav"));
    chooser->setFileMode(QFileDialog::ExistingFile);
    // Cancelling, or choosing nothing, leaves the path as it was.
    if (chooser->exec() == QDialog::Accepted && !chooser->selectedFiles().isEmpty())
        m_soundFile->setText(chooser->selectedFiles().constFirst());
}

void TProgramPropertiesForm::PlaySoundFile() {
    // Every error of the player is ignored: a missing or unplayable file just stays silent.
    if (m_player == nullptr) {
        // The player and audio output are made on the first play and reused; the dialog owns both.
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    // The path is played as it stands in the field rather than as stored, so a choice not yet
    // saved can be tried.
    m_player->setSource(QUrl::fromLocalFile(m_soundFile->text()));
    m_player->play();
}
