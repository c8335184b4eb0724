/*
 * Runs an OPML import from a dialog. On each show the dialog binds its texts and, once the window
 * is up, LoadFile reads m_filePath into the OpmlOutlineModel behind the tree view. There the user
 * checks outlines, picks a group and chooses whether folders become groups. AddChecked runs
 * ImportOpml on the calling thread; its progress callback moves the bar, processes pending events
 * so that Cancel can set m_cancelRequested, and answers whether to go on. While m_adding is set,
 * the controls are disabled, m_busy has been told and reject only asks for a cancel.
 */
#include "exchange/ui/new_from_opml_form.h"

#include "core/language.h"
#include "exchange/opml_reader.h"
#include "exchange/ui/opml_outline_model.h"
#include "views/feed_lists.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/online_help_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Opened by the Help button, F1, and the message boxes after a failed read or an import.
const QString kHelpPage = QStringLiteral("description-dialogs-newfeedfromopml.html");

// Auto-default is off so that only OK, the default button, answers Enter.
QPushButton* NewButton(const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

/// The outlines an import left out, each with its address (and with the reason, when it is
/// the server's), under the heading text `heading`, as the box after the import says.
QString RefusedList(const char* heading, const std::vector<RefusedOutline>& refused,
                    bool withReasons) {
    // At most 20 outlines are listed. For example, 25 refused outlines give the heading with 25,
    // the first 20 lines and then an ellipsis line.
    constexpr std::size_t kShown = 20;
    QStringList lines{translate(heading).arg(refused.size())};
    for (std::size_t i = 0; i < refused.size() && i < kShown; ++i) {
        // Each line reads "title (address)", followed by ": reason" when reasons are wanted and
        // the outline has one.
        QString line = QStringLiteral("%1 (%2)").arg(QString::fromStdString(refused[i].title),
                                                     QString::fromStdString(refused[i].xmlUrl));
        if (withReasons && !refused[i].reason.isEmpty())
            line += QStringLiteral(": ") + refused[i].reason;
        lines << line;
    }
    if (refused.size() > kShown)
        lines << QStringLiteral("\u2026");
    return lines.join(u'\n');
}

} // namespace

TNewFromOPMLForm::TNewFromOPMLForm(TSQLiteDatabase& db, std::function<void(bool)> busy,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_db(db), m_busy(std::move(busy)) {
    setObjectName(QStringLiteral("TNewFromOPMLForm"));
    setModal(true);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("HeadingLabel"));
    // Plain text, so a title from the file that holds markup is shown as written.
    m_heading->setTextFormat(Qt::PlainText);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    m_model = new OpmlOutlineModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("ItemsTntListView"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The check column keeps a fixed width of 24 pixels; the other columns can be resized by the
    // user.
    m_list->header()->setSectionResizeMode(OpmlOutlineModel::CheckColumn, QHeaderView::Fixed);
    m_list->header()->resizeSection(OpmlOutlineModel::CheckColumn, 24);

    m_checkAll = NewButton("CheckAllBtn", this);
    m_clearAll = NewButton("ClearAllBtn", this);
    m_groupLabel = new QLabel(this);
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("GroupComboBox"));
    m_groups->setEditable(false);
    m_groupLabel->setBuddy(m_groups);
    m_foldersAsGroups = new QCheckBox(this);
    m_foldersAsGroups->setObjectName(QStringLiteral("FoldersAsGroupsCheckBox"));
    // Checked at the start, as in the defaults of OpmlImportOptions.
    m_foldersAsGroups->setChecked(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // The progress bar and Cancel show only while an import runs.
    m_progress->hide();
    m_result = new QLabel(this);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setObjectName(QStringLiteral("ResultLabel"));
    m_cancel = NewButton("CancelBtn", this);
    m_cancel->hide();
    m_ok = NewButton("OKBtn", this);
    m_ok->setDefault(true);
    m_close = NewButton("CloseBtn", this);
    m_help = NewButton("HelpBtn", this);

    auto* checkRow = new QHBoxLayout();
    checkRow->addWidget(m_checkAll);
    checkRow->addWidget(m_clearAll);
    checkRow->addSpacing(16);
    checkRow->addWidget(m_groupLabel);
    checkRow->addWidget(m_groups, 1);
    checkRow->addWidget(m_foldersAsGroups);
    auto* progressRow = new QHBoxLayout();
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancel);
    progressRow->addWidget(m_result, 1);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch();
    buttonRow->addWidget(m_ok);
    buttonRow->addWidget(m_close);
    buttonRow->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_list, 1);
    layout->addLayout(checkRow);
    layout->addLayout(progressRow);
    layout->addLayout(buttonRow);
    resize(860, 480);

    connect(m_checkAll, &QPushButton::clicked, this, [this] { m_model->SetAllChecked(true); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { m_model->SetAllChecked(false); });
    connect(m_ok, &QPushButton::clicked, this, [this] { AddChecked(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    // Cancel only sets a flag, which the progress callback reads at its next report.
    connect(m_cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpPage(kHelpPage); });
    BindTexts();
}

void TNewFromOPMLForm::BindTexts() {
    setWindowTitle(translate("LNG_NewFromOPMLForm_Caption"));
    m_list->setToolTip(translate("LNG_ItemsTntListView_Hint"));
    m_checkAll->setText(translate("LNG_NewFromOPMLForm_CheckAllBtn"));
    m_checkAll->setToolTip(translate("LNG_NewFromOPMLForm_CheckAllBtn_Hint"));
    m_clearAll->setText(translate("LNG_NewFromOPMLForm_ClearAllBtn"));
    m_clearAll->setToolTip(translate("LNG_NewFromOPMLForm_ClearAllBtn_Hint"));
    m_groupLabel->setText(translate("LNG_NewFromOPMLForm_AddCheckedToGroup"));
    m_groups->setToolTip(translate("LNG_NewFromOPMLForm_AddCheckedToGroup_Hint"));
    m_foldersAsGroups->setText(translate("LNG_NewFromOPMLForm_FoldersAsGroups"));
    m_foldersAsGroups->setToolTip(translate("LNG_NewFromOPMLForm_FoldersAsGroups_Hint"));
    m_ok->setText(translate("LNG_OK"));
    m_ok->setToolTip(translate("LNG_NewFromOPMLForm_OKBtn_Hint"));
    m_close->setText(translate("LNG_NewFromOPMLForm_CloseBtn"));
    m_close->setToolTip(translate("LNG_NewFromOPMLForm_CloseBtn_Hint"));
    m_cancel->setText(translate("LNG_Cancel"));
    m_help->setText(translate("LNG_Help"));
    m_model->SetHeaders({translate("LNG_NewFromOPMLForm_ListTitle"),
                         translate("LNG_NewFromOPMLForm_ListLanguage"),
                         translate("LNG_NewFromOPMLForm_ListDescription"),
                         translate("LNG_NewFromOPMLForm_ListXMLURL"),
                         translate("LNG_NewFromOPMLForm_ListHTTPURL")});
}

void TNewFromOPMLForm::SetGroupEntries(const QStringList& entries, int selected) {
    m_groups->clear();
    m_groups->addItems(entries);
    // An index outside the entries, such as -1, selects the first entry.
    m_groups->setCurrentIndex(selected >= 0 && selected < entries.size() ? selected : 0);
}

void TNewFromOPMLForm::LoadFile() {
    // Everything is cleared first, so a failed read leaves an empty list and no earlier heading or
    // result.
    m_model->SetOutlines({});
    m_heading->clear();
    m_result->clear();
    m_loadError.clear();
    OpmlReadResult read = ReadOpmlFile(m_filePath);
    if (!read.document) {
        m_loadError = read.error;
        m_result->setText(read.error);
        // The message box appears only when the window is visible; the error is kept in
        // m_loadError and in the result line either way.
        if (isVisible())
            InfoUser(read.error, kHelpPage, this);
        return;
    }
    m_heading->setText(OpmlHeading(*read.document));
    m_model->SetOutlines(std::move(read.document->outlines));
    // The description and web address columns keep their width, since their texts can be long.
    for (const int column : {OpmlOutlineModel::TitleColumn, OpmlOutlineModel::LanguageColumn,
                             OpmlOutlineModel::XmlUrlColumn})
        m_list->resizeColumnToContents(column);
}

void TNewFromOPMLForm::showEvent(QShowEvent* event) {
    BindTexts();
    QDialog::showEvent(event);
    // After the window is up, so that a message about the file appears above it.
    QMetaObject::invokeMethod(
        this, [this] { LoadFile(); }, Qt::QueuedConnection);
}

void TNewFromOPMLForm::SetAdding(bool adding) {
    m_adding = adding;
    m_progress->setVisible(adding);
    m_cancel->setVisible(adding);
    // The result line is hidden while the bar shows. The list is disabled as well, so checks
    // cannot change during an import.
    m_result->setVisible(!adding);
    for (QWidget* control : std::initializer_list<QWidget*>{m_ok, m_close, m_checkAll, m_clearAll,
                                                            m_groups, m_foldersAsGroups, m_list})
        control->setEnabled(!adding);
}

void TNewFromOPMLForm::AddChecked() {
    // Events are processed during an import, so this guards against starting a second import
    // inside the first.
    if (m_adding)
        return;
    const std::vector<OpmlOutline> checked = m_model->CheckedOutlines();
    OpmlImportOptions options;
    // The group id comes from the selected entry's index and text.
    options.groupId = GroupIdOfEntry(m_db, m_groups->currentIndex(), m_groups->currentText());
    options.foldersAsGroups = m_foldersAsGroups->isChecked();

    m_cancelRequested = false;
    // The range starts at the number of checked outlines; the callback replaces the maximum with
    // the total it is given.
    m_progress->setRange(0, static_cast<int>(checked.size()));
    m_progress->setValue(0);
    SetAdding(true);
    if (m_busy)
        m_busy(true);
    QString failure;
    try {
        m_lastResult = ImportOpml(m_db, checked, options, m_server, [this](int done, int total) {
            // Through the server the steps are the feeds it is sent, not the checked outlines.
            m_progress->setMaximum(total);
            m_progress->setValue(done);
            if (onProgress)
                onProgress(done, total);
            // Keeps the window painted and delivers clicks on Cancel while the import holds this
            // thread.
            QCoreApplication::processEvents();
            // False stops the import at its next step; what was already committed stays.
            return !m_cancelRequested;
        });
    } catch (const std::exception& error) {
        // The feeds committed before the failure stay; the dialog reports it and goes on.
        failure = QString::fromUtf8(error.what());
        // The result is reset, so no counts from an earlier run are reported with the failure.
        m_lastResult = {};
    }
    // Reached on both paths because the exception is caught, so the busy state is always ended and
    // the controls enabled again.
    if (m_busy)
        m_busy(false);
    SetAdding(false);
    if (!failure.isEmpty()) {
        m_result->setText(failure);
        InfoUser(failure, kHelpPage, this);
        return;
    }
    // The cancelled and the finished text both take the added, already subscribed and created
    // group counts.
    m_result->setText(translate(m_lastResult.cancelled ? "LNG_NewFromOPMLForm_Cancelled"
                                                       : "LNG_NewFromOPMLForm_Added")
                          .arg(QString::number(m_lastResult.added),
                               QString::number(m_lastResult.alreadySubscribed),
                               QString::number(m_lastResult.groupsCreated)));
    QStringList refused;
    // Local refusals are listed without reasons and the server's with them; both lists go into one
    // box, separated by a blank line.
    if (!m_lastResult.refused.empty())
        refused << RefusedList("LNG_NewFromOPMLForm_Refused", m_lastResult.refused, false);
    if (!m_lastResult.refusedByServer.empty())
        refused << RefusedList("LNG_NewFromOPMLForm_RefusedByServer", m_lastResult.refusedByServer,
                               true);
    if (!refused.isEmpty())
        InfoUser(refused.join(QStringLiteral("\n\n")), kHelpPage, this);
}

void TNewFromOPMLForm::reject() {
    // Closing waits for the import to stop at a consistent point.
    if (m_adding) {
        // The dialog stays open; once the import has stopped, a second close goes to
        // QDialog::reject.
        RequestCancel();
        return;
    }
    QDialog::reject();
}

void TNewFromOPMLForm::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, so holding F1 opens help only once.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        ShowHelpPage(kHelpPage);
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
