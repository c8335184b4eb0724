/*
 * A modal dialog for adding or editing one subscription, laid out on five tab pages: general
 * settings, proxy, sound, keep rules and HTTP login. The constructor builds the widgets and
 * records each one with a text key in m_captions. PrepareNew or PrepareEdit must run before Ask,
 * because they bind the translated texts, fill the list boxes and load the fields. Ask runs the
 * dialog and, on acceptance, Result copies the fields into a FeedDialogResult. OK goes through
 * accept, which normalizes the address, looks up a typed new address on a worker thread, and
 * refuses an address another feed has.
 */
#include "subscriptions/ui/feed_edit_form.h"

#include "core/feed_address.h"
#include "core/language.h"
#include "core/text_helpers.h"
#include "retrieval/http_fetch.h"
#include "subscriptions/ui/subscription_form_helpers.h"
#include "views/feed_lists.h"
#include "views/ui/file_chooser.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSoundEffect>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <thread>

using namespace subscription_forms;

namespace {

// One text key per entry of kCheckIntervals, in the same order, so a combo box position is both a
// label and, through CheckIntervalSeconds, a number of seconds. Changing one list without the
// other shifts every saved interval.
const char* const kIntervalKeys[] = {
    "LNG_FeedEditForm_CheckEvery_5min",  "LNG_FeedEditForm_CheckEvery_10min",
    "LNG_FeedEditForm_CheckEvery_15min", "LNG_FeedEditForm_CheckEvery_30min",
    "LNG_FeedEditForm_CheckEvery_1hr",   "LNG_FeedEditForm_CheckEvery_2hrs",
    "LNG_FeedEditForm_CheckEvery_3hrs",  "LNG_FeedEditForm_CheckEvery_6hrs",
    "LNG_FeedEditForm_CheckEvery_12hrs", "LNG_FeedEditForm_CheckEvery_24hrs",
    "LNG_FeedEditForm_CheckEvery_2days", "LNG_FeedEditForm_CheckEvery_3days",
    "LNG_FeedEditForm_CheckEvery_7days", "LNG_FeedEditForm_CheckEvery_2weeks",
    "LNG_FeedEditForm_CheckEvery_4weeks"};

/// Ample for a year of daily items; the limits only keep the fields sane.
constexpr int kMaxKeepDays = 3650;
constexpr int kMaxKeepItems = 100000;

// Parents the page to the tab widget and names it. Each Build method adds it as a tab at its end,
// with an empty title that BindTexts fills.
QWidget* Page(QTabWidget* pages, const char* name) {
    auto* page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

} // namespace

// The dialog keeps a reference to the database, which must outlive it. The pages are built in the
// order BindTexts expects for its tab keys, and no text shows until a Prepare call binds the
// texts.
TFeedEditForm::TFeedEditForm(TSQLiteDatabase& db, QWidget* parent) : QDialog(parent), m_db(db) {
    SetUpDialog(this, "TFeedEditForm");
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("FeedEditPages"));
    BuildGeneralPage();
    BuildProxyPage();
    BuildSoundPage();
    BuildKeepPage();
    BuildLoginPage();

    // Shown only while RunDiscovery waits for a lookup.
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("LookingForFeedLabel"));
    m_busy->hide();
    auto* box = new QDialogButtonBox(this);
    const Buttons buttons = AddButtons(box);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_help = buttons.help;
    connect(m_ok, &QPushButton::clicked, this, &TFeedEditForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TFeedEditForm::reject);
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelp(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(m_busy);
    layout->addWidget(box);

    // The default way to pick among several discovered links. Each entry shows the link's title
    // and address, or the address alone. indexOf maps the chosen text back to a position, so when
    // two entries read the same, the first one's index is returned. Cancelling gives nothing.
    m_chooseLink = [this](const std::vector<FeedLink>& links) -> std::optional<std::size_t> {
        QStringList entries;
        for (const FeedLink& link : links)
            entries << (link.title.isEmpty() ? QString::fromStdString(link.url)
                                             : link.title + QStringLiteral(" — ") +
                                                   QString::fromStdString(link.url));
        bool chosen = false;
        const QString entry =
            QInputDialog::getItem(this, windowTitle(), translate("LNG_FeedEditForm_ChooseFeed"),
                                  entries, 0, false, &chosen);
        if (!chosen)
            return std::nullopt;
        return static_cast<std::size_t>(entries.indexOf(entry));
    };
}

void TFeedEditForm::BuildGeneralPage() {
    QWidget* page = Page(m_pages, "GeneralTabSheet");
    m_address = new QLineEdit(page);
    m_address->setObjectName(QStringLiteral("FeedAddressEdit"));
    // Wide enough for about 56 average characters of the dialog font.
    m_address->setMinimumWidth(fontMetrics().averageCharWidth() * 56);
    m_title = new QLineEdit(page);
    m_title->setObjectName(QStringLiteral("FeedTitleEdit"));
    m_style = new QComboBox(page);
    m_filter = new QComboBox(page);
    m_filter->setObjectName(QStringLiteral("NewspaperFilterList"));
    m_filter->setMaxVisibleItems(15);
    m_interval = new QComboBox(page);
    m_interval->setObjectName(QStringLiteral("CheckEveryList"));
    m_interval->setMaxVisibleItems(15);
    m_group = new QComboBox(page);
    m_group->setObjectName(QStringLiteral("FeedGroupList"));
    m_downloadPage = new QCheckBox(page);
    m_downloadPage->hide(); // the user cannot change it; its value passes through

    auto* form = new QFormLayout(page);
    // Each row records both its label and its field under one key. BindTexts gives the label the
    // caption, and gives the field a tooltip from the key plus "_Hint".
    const auto row = [&](QWidget* field, const char* key) {
        auto* label = new QLabel(page);
        label->setBuddy(field);
        form->addRow(label, field);
        m_captions.emplace_back(label, key);
        m_captions.emplace_back(field, key);
    };
    row(m_address, "LNG_FeedEditForm_FeedXMLURL");
    row(m_title, "LNG_FeedEditForm_FeedTitle");
    row(m_style, "LNG_FeedEditForm_NewspaperStyle");
    row(m_filter, "LNG_FeedEditForm_NewspaperFilter");
    row(m_interval, "LNG_FeedEditForm_CheckEvery");
    row(m_group, "LNG_FeedEditForm_FeedGroup");
    // The hidden box is in no layout, but it still gets its caption bound.
    m_captions.emplace_back(m_downloadPage, "LNG_FeedEditForm_DownloadPage");
    m_pages->addTab(page, QString());
}

void TFeedEditForm::BuildProxyPage() {
    QWidget* page = Page(m_pages, "ProxyTabSheet");
    m_ownProxy = new QCheckBox(page);
    m_ownProxy->setObjectName(QStringLiteral("DoNotUseDefaultProxyBox"));
    m_proxyServer = new QLineEdit(page);
    m_proxyServer->setObjectName(QStringLiteral("ProxyServerEdit"));
    m_proxyPort = new QSpinBox(page);
    m_proxyPort->setObjectName(QStringLiteral("ProxyPortBox"));
    // Port 0 stands for no port; PrepareNew starts there.
    m_proxyPort->setRange(0, 32767);
    // 0 shows as an empty field, as an unset port should.
    m_proxyPort->setSpecialValueText(QStringLiteral(" "));
    auto* form = new QFormLayout(page);
    form->addRow(m_ownProxy);
    auto* serverLabel = new QLabel(page);
    auto* portLabel = new QLabel(page);
    form->addRow(serverLabel, m_proxyServer);
    form->addRow(portLabel, m_proxyPort);
    m_captions.emplace_back(m_ownProxy, "LNG_FeedEditForm_DoNotUseDefaultProxy");
    m_captions.emplace_back(serverLabel, "LNG_FeedEditForm_ProxyServer");
    m_captions.emplace_back(m_proxyServer, "LNG_FeedEditForm_ProxyServer");
    m_captions.emplace_back(portLabel, "LNG_FeedEditForm_ProxyPort");
    m_captions.emplace_back(m_proxyPort, "LNG_FeedEditForm_ProxyPort");
    m_pages->addTab(page, QString());
}

void TFeedEditForm::BuildSoundPage() {
    QWidget* page = Page(m_pages, "SoundTabSheet");
    m_playSound = new QCheckBox(page);
    m_playSound->setObjectName(QStringLiteral("PlaySoundBox"));
    m_specificSound = new QCheckBox(page);
    m_specificSound->setObjectName(QStringLiteral("PlaySpecificSoundBox"));
    m_soundFile = new QLineEdit(page);
    m_soundFile->setObjectName(QStringLiteral("SoundFileEdit"));
    m_openSound = new QPushButton(page);
    m_playSoundButton = new QPushButton(page);
    auto* fileLabel = new QLabel(page);
    // The row layout has no parent until addLayout below takes it.
    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(m_soundFile, 1);
    fileRow->addWidget(m_openSound);
    fileRow->addWidget(m_playSoundButton);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_playSound);
    layout->addWidget(m_specificSound);
    layout->addWidget(fileLabel);
    layout->addLayout(fileRow);
    layout->addStretch();
    m_captions.emplace_back(m_playSound, "LNG_FeedEditForm_PlaySound");
    m_captions.emplace_back(m_specificSound, "LNG_FeedEditForm_PlaySpecificSound");
    m_captions.emplace_back(fileLabel, "LNG_FeedEditForm_SoundFileName");
    m_captions.emplace_back(m_soundFile, "LNG_FeedEditForm_SoundFileName");
    m_captions.emplace_back(m_openSound, "LNG_FeedEditForm_OpenBtn");
    m_captions.emplace_back(m_playSoundButton, "LNG_FeedEditForm_PlayBtn");
    m_pages->addTab(page, QString());

    connect(m_openSound, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseFileToOpen(
            this, translate("LNG_FeedEditForm_OpenSoundDialog_Title"), m_soundFile->text(),
            translate("LNG_FeedEditForm_OpenSoundDialog_Filters"));
        if (!chosen.isEmpty())
            m_soundFile->setText(chosen);
    });
    connect(m_playSoundButton, &QPushButton::clicked, this, [this] {
        // A missing or unplayable file just plays nothing.
        auto* effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(m_soundFile->text()));
        connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying())
                effect->deleteLater();
        });
        effect->play();
    });
}

void TFeedEditForm::BuildKeepPage() {
    QWidget* page = Page(m_pages, "KeepTabSheet");
    m_keepAll = new QRadioButton(page);
    m_keepAll->setObjectName(QStringLiteral("KeepAllButton"));
    m_keepDays = new QRadioButton(page);
    m_keepDays->setObjectName(QStringLiteral("KeepLastDaysButton"));
    m_keepItems = new QRadioButton(page);
    m_keepItems->setObjectName(QStringLiteral("KeepLastItemsButton"));
    m_keepDaysCount = new QSpinBox(page);
    m_keepDaysCount->setObjectName(QStringLiteral("KeepLastDaysBox"));
    m_keepDaysCount->setRange(1, kMaxKeepDays);
    m_keepItemsCount = new QSpinBox(page);
    m_keepItemsCount->setObjectName(QStringLiteral("KeepLastItemsBox"));
    m_keepItemsCount->setRange(1, kMaxKeepItems);
    m_keepNote = new QLabel(page);
    m_keepNote->setWordWrap(true);

    auto* grid = new QFormLayout(page);
    grid->addRow(m_keepAll);
    grid->addRow(m_keepDays, m_keepDaysCount);
    grid->addRow(m_keepItems, m_keepItemsCount);
    grid->addRow(m_keepNote);
    // Only the count box of the chosen keep rule is editable. Radio buttons that share a parent
    // are exclusive, so checking one unchecks the other, and both toggled signals run this lambda.
    const auto follow = [this] {
        m_keepDaysCount->setEnabled(m_keepDays->isChecked());
        m_keepItemsCount->setEnabled(m_keepItems->isChecked());
    };
    for (QRadioButton* button : {m_keepAll, m_keepDays, m_keepItems})
        connect(button, &QRadioButton::toggled, this, follow);
    m_captions.emplace_back(m_keepAll, "LNG_FeedEditForm_KeepAll");
    m_captions.emplace_back(m_keepDays, "LNG_FeedEditForm_KeepLastDays");
    m_captions.emplace_back(m_keepDaysCount, "LNG_FeedEditForm_KeepLastDays");
    m_captions.emplace_back(m_keepItems, "LNG_FeedEditForm_KeepLastItems");
    m_captions.emplace_back(m_keepItemsCount, "LNG_FeedEditForm_KeepLastItems");
    m_captions.emplace_back(m_keepNote, "LNG_FeedEditForm_KeepNote");
    m_pages->addTab(page, QString());
}

void TFeedEditForm::BuildLoginPage() {
    QWidget* page = Page(m_pages, "LoginTabSheet");
    m_login = new QLineEdit(page);
    m_login->setObjectName(QStringLiteral("LoginUserEdit"));
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("LoginPasswordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_loginNote = new QLabel(page);
    m_loginNote->setWordWrap(true);
    auto* userLabel = new QLabel(page);
    auto* passwordLabel = new QLabel(page);
    auto* form = new QFormLayout(page);
    form->addRow(userLabel, m_login);
    form->addRow(passwordLabel, m_password);
    form->addRow(m_loginNote);
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    m_captions.emplace_back(userLabel, "LNG_FeedEditForm_LoginUser");
    m_captions.emplace_back(m_login, "LNG_FeedEditForm_LoginUser");
    m_captions.emplace_back(passwordLabel, "LNG_FeedEditForm_LoginPassword");
    m_captions.emplace_back(m_password, "LNG_FeedEditForm_LoginPassword");
    m_captions.emplace_back(m_loginNote, "LNG_FeedEditForm_LoginNote");
    m_pages->addTab(page, QString());
}

// Called from each Prepare method, so the texts follow the current interface language. Editable
// fields get a tooltip from their key plus "_Hint"; for example, m_title gets
// LNG_FeedEditForm_FeedTitle_Hint. Labels, check boxes and buttons get the caption itself. The
// list boxes are refilled here, which is why the Prepare methods set their selections afterwards.
void TFeedEditForm::BindTexts() {
    for (const auto& [widget, key] : m_captions) {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QSpinBox*>(widget))
            widget->setToolTip(translate((std::string(key) + "_Hint").c_str()));
        else
            BindCaption(widget, key);
    }
    // One key per page, in the order the constructor adds the pages. The loop indexes this array
    // by tab position, so a new page needs its key here.
    const char* const pageKeys[] = {
        "LNG_FeedEditForm_GeneralTabSheet", "LNG_FeedEditForm_ProxyTabSheet",
        "LNG_FeedEditForm_SoundTabSheet", "LNG_FeedEditForm_KeepTabSheet",
        "LNG_FeedEditForm_LoginTabSheet"};
    for (int i = 0; i < m_pages->count(); ++i) {
        m_pages->setTabText(i, translate(pageKeys[i]));
        m_pages->setTabToolTip(i, translate((std::string(pageKeys[i]) + "_Hint").c_str()));
    }
    // The style list holds one entry, so any stored style other than 0 falls back to that entry in
    // PrepareEdit.
    Refill(m_style, {translate("LNG_GroupEditForm_NewspaperStyle_Default")});
    Refill(m_filter, FilterEntries());
    QStringList intervals;
    for (const char* key : kIntervalKeys)
        intervals << translate(key);
    Refill(m_interval, intervals);
    m_busy->setText(translate("LNG_FeedEditForm_LookingForFeed"));
    BindButtons({m_ok, m_cancel, m_help});
}

// The entries must use the titles GroupTitleById produces, because PrepareEdit finds the feed's
// group by its text.
void TFeedEditForm::FillGroups(const QStringList& groupEntries) {
    m_group->clear();
    m_group->addItems(groupEntries);
}

// Positive stored counts fill the boxes; otherwise they show 30 days and 100 items. Keep all wins
// when it is set or when neither count is positive. Otherwise a positive item count wins over
// days. For keepAll false, 7 days and 50 items, the items rule is checked and the days box shows
// 7, disabled.
void TFeedEditForm::SetKeep(const Retention& retention) {
    m_keepDaysCount->setValue(retention.lastDays > 0 ? retention.lastDays : 30);
    m_keepItemsCount->setValue(retention.lastMessages > 0 ? retention.lastMessages : 100);
    if (retention.keepAll || (retention.lastDays <= 0 && retention.lastMessages <= 0))
        m_keepAll->setChecked(true);
    else if (retention.lastMessages > 0)
        m_keepItems->setChecked(true);
    else
        m_keepDays->setChecked(true);
    // Set directly because setChecked on a button that is already checked emits no toggled signal,
    // so the lambda from BuildKeepPage may not run.
    m_keepDaysCount->setEnabled(m_keepDays->isChecked());
    m_keepItemsCount->setEnabled(m_keepItems->isChecked());
}

void TFeedEditForm::PrepareNew(
    const QStringList& groupEntries, int selectedEntry,
    const std::optional<std::pair<std::string, std::string>>& prefilled) {
    m_editing = false;
    m_prefilled = prefilled.has_value();
    m_feedId = 0;
    // Reset so that no settings from an earlier edit stay in the dialog.
    m_loaded = FeedSettings{};
    BindTexts();
    FillGroups(groupEntries);
    // A prefilled address and title arrive as UTF-8 and are shown decoded. Such an address later
    // skips discovery in accept.
    if (prefilled) {
        m_address->setText(DecodeUtf8(prefilled->first));
        m_title->setText(DecodeUtf8(prefilled->second));
    } else {
        m_address->clear();
        m_title->clear();
    }
    m_style->setCurrentIndex(0);
    // Filter entry 1 and interval entry 2 (900 seconds) match the defaults of NewFeed.
    m_filter->setCurrentIndex(1);
    m_interval->setCurrentIndex(2);
    // A preselected entry out of range falls back to the first.
    m_group->setCurrentIndex(selectedEntry >= 0 && selectedEntry < m_group->count() ? selectedEntry
                                                                                    : 0);
    m_downloadPage->setChecked(false);
    m_ownProxy->setChecked(false);
    m_proxyServer->clear();
    m_proxyPort->setValue(0);
    m_playSound->setChecked(true);
    m_specificSound->setChecked(false);
    m_soundFile->clear();
    SetKeep(Retention{});
    m_login->clear();
    m_password->clear();
    m_password->setPlaceholderText(QString());
    m_passwordEdited = false;
    setWindowTitle(translate("LNG_FeedEditForm_NewFeed"));
    m_pages->setCurrentIndex(0);
    m_address->setFocus();
}

// Loads a stored feed. The group is looked up by the title text that GroupTitleById gives for its
// id, and an id with no matching entry selects the first entry.
void TFeedEditForm::PrepareEdit(int feedId, const FeedSettings& stored,
                                const QStringList& groupEntries) {
    m_editing = true;
    m_prefilled = false;
    m_feedId = feedId;
    m_loaded = stored;
    BindTexts();
    FillGroups(groupEntries);
    m_address->setText(DecodeUtf8(stored.xmlUrl));
    m_title->setText(DecodeUtf8(stored.title));
    // A stored index outside a list falls back to entry 0.
    m_style->setCurrentIndex(stored.newspaperStyle >= 0 && stored.newspaperStyle < m_style->count()
                                 ? stored.newspaperStyle
                                 : 0);
    m_filter->setCurrentIndex(stored.newspaperFilter >= 0 &&
                                      stored.newspaperFilter < m_filter->count()
                                  ? stored.newspaperFilter
                                  : 0);
    // A stored interval that no entry has shows as entry 0, so saving without touching the list
    // writes 300 seconds.
    m_interval->setCurrentIndex(CheckIntervalIndex(stored.checkEvery));
    const int entry = m_group->findText(GroupTitleById(m_db, stored.groupId), Qt::MatchExactly);
    m_group->setCurrentIndex(entry >= 0 ? entry : 0);
    m_downloadPage->setChecked(stored.downloadPage);
    // The box reads as "do not use the default proxy", hence the negation both here and in Result.
    m_ownProxy->setChecked(!stored.useDefaultProxy);
    m_proxyServer->setText(DecodeUtf8(stored.proxyServer));
    m_proxyPort->setValue(stored.proxyPort);
    m_playSound->setChecked(stored.playSound);
    m_specificSound->setChecked(!stored.defaultSound);
    m_soundFile->setText(DecodeUtf8(stored.soundFile));
    SetKeep(stored.retention);
    m_login->setText(DecodeUtf8(stored.wwwLogin));
    m_password->clear();
    // The stored password is never loaded. When a login is present, the placeholder says the
    // password stays unchanged unless one is typed.
    m_password->setPlaceholderText(
        stored.wwwLogin.empty() ? QString() : translate("LNG_FeedEditForm_PasswordUnchanged"));
    m_passwordEdited = false;
    setWindowTitle(translate("LNG_FeedEditForm_EditFeed"));
    m_pages->setCurrentIndex(0);
    m_address->setFocus();
}

// exec returns Accepted only after accept passes its checks, so Result is built from checked
// fields.
std::optional<FeedDialogResult> TFeedEditForm::Ask() {
    if (exec() != Accepted)
        return std::nullopt;
    return Result();
}

int TFeedEditForm::ChosenGroupEntry() const {
    return m_group->currentIndex();
}

// An empty combo box reports index -1, which the max calls and the group test turn into 0. The day
// and item counts are kept only for the chosen rule, so keep all gives 0 and 0. The password is
// set only when the user typed in its field, so otherwise a caller can leave the stored one alone.
FeedDialogResult TFeedEditForm::Result() const {
    FeedDialogResult result;
    FeedSettings& feed = result.settings;
    feed.xmlUrl = m_address->text().toStdString();
    feed.title = m_title->text().toStdString();
    feed.newspaperStyle = std::max(0, m_style->currentIndex());
    feed.newspaperFilter = std::max(0, m_filter->currentIndex());
    feed.checkEvery = CheckIntervalSeconds(m_interval->currentIndex());
    feed.groupId = m_group->currentIndex() < 0
                       ? 0
                       : GroupIdOfEntry(m_db, m_group->currentIndex(), m_group->currentText());
    feed.downloadPage = m_downloadPage->isChecked();
    feed.useDefaultProxy = !m_ownProxy->isChecked();
    feed.proxyServer = m_proxyServer->text().toStdString();
    feed.proxyPort = m_proxyPort->value();
    feed.playSound = m_playSound->isChecked();
    feed.defaultSound = !m_specificSound->isChecked();
    feed.soundFile = m_soundFile->text().toStdString();
    feed.retention.keepAll = m_keepAll->isChecked();
    feed.retention.lastDays = m_keepDays->isChecked() ? m_keepDaysCount->value() : 0;
    feed.retention.lastMessages = m_keepItems->isChecked() ? m_keepItemsCount->value() : 0;
    // The login is trimmed; the address is taken as accept left it.
    feed.wwwLogin = m_login->text().trimmed().toStdString();
    if (m_passwordEdited)
        result.password = m_password->text();
    return result;
}

Discovery TFeedEditForm::RunDiscovery(const std::string& address) {
    // The lookup runs beside the event loop so the window keeps painting; the dialog takes no
    // input meanwhile, so nothing can start a second one.
    Discovery found;
    // Runs until the worker posts quit. The call is queued to the loop's thread, and a quit posted
    // before exec starts waits in the event queue, so a fast lookup cannot leave the loop hanging.
    QEventLoop wait;
    m_pages->setEnabled(false);
    m_ok->setEnabled(false);
    m_busy->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The worker refers to found, address and the form's fetcher. These stay valid because join
    // below runs before the function returns.
    std::thread lookup([&] {
        found = DiscoverFeed(address, m_fetcher);
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    lookup.join();
    QApplication::restoreOverrideCursor();
    m_busy->hide();
    m_pages->setEnabled(true);
    m_ok->setEnabled(true);
    return found;
}

// Returns true to let accept go on, or false to keep the dialog open. Nothing is looked up for an
// empty address or when no fetcher is set, and the field is left as typed.
bool TFeedEditForm::ResolveAddress() {
    const std::string typed = m_address->text().trimmed().toStdString();
    if (typed.empty() || !m_fetcher)
        return true;
    const Discovery found = RunDiscovery(typed);
    // Starts from the address the discovery reports; each case below keeps it, replaces it or
    // refuses it.
    std::string address = found.address;
    switch (found.kind) {
    case Discovery::Kind::Feed:
        break;
    case Discovery::Kind::Links: {
        // Starts at 0, so a single link is taken without asking. An empty list fails the bound
        // test below and keeps the dialog open.
        std::optional<std::size_t> chosen = 0;
        if (found.links.size() > 1)
            chosen = m_chooseLink(found.links);
        if (!chosen || *chosen >= found.links.size())
            return false;
        address = found.links[*chosen].url;
        // A link's title fills the title field only when the user left it empty.
        if (m_title->text().isEmpty() && !found.links[*chosen].title.isEmpty())
            m_title->setText(found.links[*chosen].title);
        break;
    }
    case Discovery::Kind::NoFeed:
        // When no feed is found, the user may still keep the reported address.
        if (!AskUser(translate("LNG_FeedEditForm_NoFeedFound"), kAskUserQuestion,
                     QStringLiteral("description-dialogs-newfeed.html"), this))
            return false;
        break;
    case Discovery::Kind::Failed:
        if (!AskUser(
                translate("LNG_FeedEditForm_NotReachable").arg(QString::fromStdString(found.error)),
                kAskUserQuestion, QStringLiteral("description-dialogs-newfeed.html"), this))
            return false;
        // After a failed lookup, the user may go on with the first address that AddressesToTry
        // derives from the typed text.
        address = AddressesToTry(typed).front();
        break;
    }
    // The chosen address replaces the typed one, so the duplicate test in accept checks what will
    // be saved.
    m_address->setText(QString::fromStdString(address));
    return true;
}

// When the address is refused, returns false with the first page shown and the address field
// focused; otherwise it may rewrite the field.
bool TFeedEditForm::ApplyAddressRule() {
    // An edited feed keeps the address it has (one made from an imported file included); a
    // new or changed address follows the rule every way of subscribing follows.
    if (m_editing && m_address->text().toStdString() == m_loaded.xmlUrl)
        return true;
    // Accepts a bare host name, which the later steps complete.
    const FeedAddress checked = CheckFeedAddress(m_address->text(), BareHosts::Allowed);
    if (!checked.Accepted()) {
        InfoUser(translate("LNG_FeedEditForm_AddressNotWeb"),
                 QStringLiteral("description-dialogs-newfeed.html"), this);
        m_pages->setCurrentIndex(0);
        m_address->setFocus();
        return false;
    }
    // Only a new feed's address goes through the discovery, which completes a bare host name.
    m_address->setText(QString::fromStdString(m_editing ? AddressesToTry(checked.address).front()
                                                        : checked.address));
    return true;
}

// The steps run in order, and any failure leaves the dialog open. The address rule normalizes the
// text, discovery runs only for a new address the user typed, and the duplicate test then checks
// the final text, excluding the edited feed's own row.
void TFeedEditForm::accept() {
    if (!ApplyAddressRule())
        return;
    if (!m_editing && !m_prefilled && !ResolveAddress())
        return;
    if (FeedAddressTaken(m_db, m_address->text().toStdString(), m_editing ? m_feedId : 0)) {
        InfoUser(translate("LNG_FeedEditForm_FeedAlreadyInDatabase"),
                 QStringLiteral("description-dialogs-feedexists.html"), this);
        return;
    }
    QDialog::accept();
}

// The help page depends on whether a feed is being added or edited.
void TFeedEditForm::ShowHelp() const {
    ShowHelpPage(m_editing ? QStringLiteral("description-dialogs-editfeed.html")
                           : QStringLiteral("description-dialogs-newfeed.html"));
}

// F1 opens the help on key release and is not passed on; other keys go to QDialog.
void TFeedEditForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
