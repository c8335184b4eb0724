/*
 * Provides the dialogs for editing a folder and the table model behind its rule list.
 * FolderRuleListModel keeps the rules together with a parallel vector of problem texts from
 * RulePatternError, updated in step on every change, and shows an id, the keyword, one tick column
 * per flag and the problem. TFolderEditForm shows the title and description on one tab and that
 * model on another. Its New, Edit and Delete buttons run a single reused TFolderRuleEditForm and
 * write the result back only when that dialog is accepted. Each dialog needs Prepare before each
 * showing, which sets its texts and fields; Draft and Rule read the result back.
 */
#include "organise/ui/folder_edit_form.h"

#include "core/language.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/plain_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Draws a green tick for a set flag or a grey dash for a clear one. The model draws these once in
// its constructor and every cell shares them.
QIcon TickIcon(bool on) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (on) {
        painter.setPen(QPen(QColor(0x20, 0x80, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawPolyline(QPolygonF({{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}}));
    } else {
        painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5, 8), QPointF(11, 8));
    }
    return QIcon(pixmap);
}

// The icon shown beside rules with no problem; a rule with a problem gets the style's warning icon
// instead.
QIcon RuleIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x60, 0xA0), 1));
    painter.setBrush(QColor(0xDD, 0xE8, 0xFA));
    painter.drawRect(QRectF(2.5, 2.5, 11, 11));
    for (const qreal y : {5.5, 8.0, 10.5})
        painter.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    return QIcon(pixmap);
}

// Names the button; its text is set later by Bind on each Prepare.
QPushButton* Button(const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Sets the translated text according to the widget's kind; a widget of any other kind gets no
// text. A non-null hint key becomes the tooltip, and a null one leaves the tooltip as it was.
void Bind(QWidget* widget, const char* key, const char* hintKey) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(translate(key));
    else if (auto* box = qobject_cast<QCheckBox*>(widget))
        box->setText(translate(key));
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(translate(key));
    else if (auto* button = qobject_cast<QPushButton*>(widget))
        button->setText(translate(key));
    if (hintKey != nullptr)
        widget->setToolTip(translate(hintKey));
}

} // namespace

// ---- Rule list ------------------------------------------------------------------------------

FolderRuleListModel::FolderRuleListModel(QObject* parent)
    : QAbstractTableModel(parent), m_ruleIcon(RuleIcon()),
      m_warningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)),
      m_tick(TickIcon(true)), m_noTick(TickIcon(false)) {}

// Replaces every row under one model reset and rebuilds m_problems in step, so index i of both
// vectors always describes rule i, which data relies on.
void FolderRuleListModel::SetRules(std::vector<FolderRuleRow> rules) {
    beginResetModel();
    m_rules = std::move(rules);
    m_problems.clear();
    for (const FolderRuleRow& rule : m_rules)
        m_problems.push_back(RulePatternError(rule));
    endResetModel();
}

// Adds the rule at the end and computes its problem text once here, not on every paint.
void FolderRuleListModel::Append(const FolderRuleRow& rule) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_rules.push_back(rule);
    m_problems.push_back(RulePatternError(rule));
    endInsertRows();
}

// at throws for a row out of range before anything changes. dataChanged spans every column, since
// the ticks, the keyword and the problem may all differ.
void FolderRuleListModel::Replace(int row, const FolderRuleRow& rule) {
    m_rules.at(static_cast<size_t>(row)) = rule;
    m_problems.at(static_cast<size_t>(row)) = RulePatternError(rule);
    Q_EMIT dataChanged(index(row, 0), index(row, ProblemColumn));
}

// row must be valid; DeleteRule passes only the selected row.
void FolderRuleListModel::Remove(int row) {
    beginRemoveRows({}, row, row);
    m_rules.erase(m_rules.begin() + row);
    m_problems.erase(m_problems.begin() + row);
    endRemoveRows();
}

// headerDataChanged covers every column, because the keyword and flag columns share one heading
// text.
void FolderRuleListModel::SetHeadings(const QString& heading, const QString& problemHeading) {
    m_heading = heading;
    m_problemHeading = problemHeading;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ProblemColumn);
}

// A flat table: only the invisible root has rows.
int FolderRuleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rules.size());
}

int FolderRuleListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ProblemColumn + 1;
}

// The flags array follows the column order, and a flag column reads the entry at its offset from
// FirstFlagColumn, so reordering one means reordering the other.
QVariant FolderRuleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto at = static_cast<size_t>(index.row());
    const FolderRuleRow& rule = m_rules[at];
    const QString& problem = m_problems[at];
    const bool flags[6] = {rule.scopeTitle, rule.scopeAuthor, rule.scopeDescription,
                           rule.regexp,     rule.ignoreCase,  rule.greedy};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A rule that has not been saved yet has no id and shows a blank cell.
        if (column == IdColumn)
            return rule.ruleId ? QString::number(*rule.ruleId) : QString();
        if (column == KeywordColumn)
            return rule.keyword;
        if (column == ProblemColumn)
            return problem;
        return {};
    case Qt::DecorationRole:
        if (column == IdColumn)
            return problem.isEmpty() ? m_ruleIcon : m_warningIcon;
        if (column >= FirstFlagColumn && column < ProblemColumn)
            return flags[column - FirstFlagColumn] ? m_tick : m_noTick;
        return {};
    case Qt::ToolTipRole:
        if (!problem.isEmpty() &&
            (column == IdColumn || column == KeywordColumn || column == ProblemColumn))
            return PlainToolTip(problem);
        return {};
    case Qt::ForegroundRole:
        if (column == ProblemColumn)
            return QColor(0xB0, 0x20, 0x20);
        return {};
    default:
        return {};
    }
}

// The id column has a blank heading and the problem column has its own; every other column,
// keyword and flags alike, shows the shared heading.
QVariant FolderRuleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == IdColumn)
        return QString();
    return section == ProblemColumn ? m_problemHeading : m_heading;
}

// Cells are not editable, so rules change only through the rule dialog.
Qt::ItemFlags FolderRuleListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

// ---- Rule dialog ----------------------------------------------------------------------------

TFolderRuleEditForm::TFolderRuleEditForm(QWidget* parent)
    : EditDialog("TFolderRuleEditForm", parent) {
    // Making the field the label's buddy lets the label's mnemonic move focus to it.
    QVBoxLayout* layout = Rows();
    m_keywordLabel = new QLabel(this);
    m_keyword = new QLineEdit(this);
    m_keyword->setObjectName(QStringLiteral("KeywordEdit"));
    m_keywordLabel->setBuddy(m_keyword);
    layout->addWidget(m_keywordLabel);
    layout->addWidget(m_keyword);

    m_scope = new QGroupBox(this);
    auto* scope = new QVBoxLayout(m_scope);
    m_title = new QCheckBox(m_scope);
    m_author = new QCheckBox(m_scope);
    m_description = new QCheckBox(m_scope);
    m_title->setObjectName(QStringLiteral("SearchInTitle"));
    m_author->setObjectName(QStringLiteral("SearchInAuthor"));
    m_description->setObjectName(QStringLiteral("SearchInDescription"));
    for (QCheckBox* box : {m_title, m_author, m_description})
        scope->addWidget(box);
    layout->addWidget(m_scope);

    // The regular-expression box heads the option group; the options stay usable either way.
    m_options = new QGroupBox(this);
    auto* options = new QVBoxLayout(m_options);
    m_regexp = new QCheckBox(m_options);
    m_case = new QCheckBox(m_options);
    m_greedy = new QCheckBox(m_options);
    m_regexp->setObjectName(QStringLiteral("RegExp"));
    m_case->setObjectName(QStringLiteral("RegExpCaseSensitive"));
    m_greedy->setObjectName(QStringLiteral("RegExpGreedy"));
    options->addWidget(m_regexp);
    // The case and greediness boxes are indented under the expression box.
    auto* indented = new QVBoxLayout();
    indented->setContentsMargins(20, 0, 0, 0);
    indented->addWidget(m_case);
    indented->addWidget(m_greedy);
    options->addLayout(indented);
    layout->addWidget(m_options);

    // The help page is given as a function of m_newRule, which Prepare sets, so one built dialog
    // serves both new and edited rules.
    AddButtons([this] {
        return m_newRule ? QStringLiteral("description-dialogs-newfolderrule.html")
                         : QStringLiteral("description-dialogs-editfolderrule.html");
    });
    setMinimumWidth(320);
}

// Sets the texts and fields for one showing. A new rule starts from a default FolderRuleRow with
// no id. An edited rule keeps its id, so Rule returns it and Replace updates the same rule.
void TFolderRuleEditForm::Prepare(bool newRule, const FolderRuleRow& rule) {
    m_newRule = newRule;
    BindFrame(newRule ? "LNG_FolderRuleEditForm_NewRule" : "LNG_FolderRuleEditForm_EditRule");
    Bind(m_keywordLabel, "LNG_FolderRuleEditForm_Keyword", nullptr);
    m_keyword->setToolTip(translate("LNG_FolderRuleEditForm_Keyword_Hint"));
    Bind(m_scope, "LNG_FolderRuleEditForm_SearchInGroupBox",
         "LNG_FolderRuleEditForm_SearchInGroupBox_Hint");
    Bind(m_title, "LNG_FolderRuleEditForm_SearchInTitle", nullptr);
    Bind(m_author, "LNG_FolderRuleEditForm_SearchInAuthor", nullptr);
    Bind(m_description, "LNG_FolderRuleEditForm_SearchInDescription", nullptr);
    Bind(m_regexp, "LNG_FolderRuleEditForm_RegExp", "LNG_FolderRuleEditForm_RegExp_Hint");
    Bind(m_case, "LNG_FolderRuleEditForm_RegExpCaseSensitive",
         "LNG_FolderRuleEditForm_RegExpCaseSensitive_Hint");
    Bind(m_greedy, "LNG_FolderRuleEditForm_RegExpGreedy",
         "LNG_FolderRuleEditForm_RegExpGreedy_Hint");

    const FolderRuleRow shown = newRule ? FolderRuleRow{} : rule;
    m_ruleId = newRule ? std::nullopt : rule.ruleId;
    m_keyword->setText(shown.keyword);
    m_title->setChecked(shown.scopeTitle);
    m_author->setChecked(shown.scopeAuthor);
    m_description->setChecked(shown.scopeDescription);
    m_regexp->setChecked(shown.regexp);
    m_case->setChecked(shown.ignoreCase);
    m_greedy->setChecked(shown.greedy);
    m_keyword->setFocus();
}

// Brace initialisation follows FolderRuleRow's member order: the id, the keyword, three scope
// flags, then regexp, case and greedy.
FolderRuleRow TFolderRuleEditForm::Rule() const {
    return {m_ruleId,
            m_keyword->text(),
            m_title->isChecked(),
            m_author->isChecked(),
            m_description->isChecked(),
            m_regexp->isChecked(),
            m_case->isChecked(),
            m_greedy->isChecked()};
}

// ---- Folder dialog --------------------------------------------------------------------------

TFolderEditForm::TFolderEditForm(TitleTaken titleTaken, QWidget* parent)
    : EditDialog("TFolderEditForm", parent), m_titleTaken(std::move(titleTaken)) {
    // Tab 0 is the general page and tab 1 the rules page. Prepare sets their texts by these
    // indices, so the order of the addTab calls matters.
    m_pages = new QTabWidget(this);
    Rows()->addWidget(m_pages);

    auto* general = new QWidget(m_pages);
    general->setObjectName(QStringLiteral("GeneralTabSheet"));
    auto* form = new QVBoxLayout(general);
    AddTitleFields(general, form, "FolderTitleEdit", "FolderDescriptionEdit");
    form->addStretch();
    m_pages->addTab(general, QString());

    auto* rulesPage = new QWidget(m_pages);
    rulesPage->setObjectName(QStringLiteral("RulesTabSheet"));
    auto* rulesLayout = new QHBoxLayout(rulesPage);
    m_rules = new QTreeView(rulesPage);
    m_rules->setObjectName(QStringLiteral("RuleList"));
    // The model is parented to the view, so it is destroyed with the view.
    m_ruleModel = new FolderRuleListModel(m_rules);
    m_rules->setModel(m_ruleModel);
    m_rules->setRootIsDecorated(false);
    m_rules->setUniformRowHeights(true);
    m_rules->setAllColumnsShowFocus(true);
    m_rules->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rules->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = m_rules->header();
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(20);
    // The id and keyword columns get starting widths. The flag columns are fixed at 24 pixels, and
    // the last column, the problem, stretches.
    header->resizeSection(FolderRuleListModel::IdColumn, 40);
    header->resizeSection(FolderRuleListModel::KeywordColumn, 140);
    for (int column = FolderRuleListModel::FirstFlagColumn;
         column < FolderRuleListModel::ProblemColumn; ++column) {
        header->resizeSection(column, 24);
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    }
    rulesLayout->addWidget(m_rules, 1);
    auto* ruleButtons = new QVBoxLayout();
    m_newRule = Button("NewBtn", rulesPage);
    m_editRule = Button("EditBtn", rulesPage);
    m_deleteRule = Button("DeleteBtn", rulesPage);
    for (QPushButton* button : {m_newRule, m_editRule, m_deleteRule}) {
        // Not auto-default, so pressing Enter in the dialog never presses a focused rule button.
        button->setAutoDefault(false);
        ruleButtons->addWidget(button);
    }
    ruleButtons->addStretch();
    rulesLayout->addLayout(ruleButtons);
    m_pages->addTab(rulesPage, QString());
    connect(m_newRule, &QPushButton::clicked, this, [this] { NewRule(); });
    connect(m_editRule, &QPushButton::clicked, this, [this] { EditRule(); });
    connect(m_deleteRule, &QPushButton::clicked, this, [this] { DeleteRule(); });
    connect(m_rules, &QTreeView::doubleClicked, this, [this] { EditRule(); });

    AddButtons([this] {
        return m_newFolder ? QStringLiteral("description-dialogs-newfolder.html")
                           : QStringLiteral("description-dialogs-editfolder.html");
    });
    // One rule dialog is built here and prepared again for each new or edited rule.
    m_ruleForm = new TFolderRuleEditForm(this);
    resize(560, 360);
}

// Sets the texts and contents for one showing. A new folder starts from an empty FolderDraft, and
// the dialog always reopens on the general tab.
void TFolderEditForm::Prepare(bool newFolder, const FolderDraft& draft) {
    m_newFolder = newFolder;
    BindFrame(newFolder ? "LNG_FolderEditForm_NewFolder" : "LNG_FolderEditForm_EditFolder",
              "LNG_FolderEditForm_FolderTitle", "LNG_FolderEditForm_FolderTitle_Hint",
              "LNG_FolderEditForm_FolderDescription", "LNG_FolderEditForm_FolderDescription_Hint");
    m_pages->setTabText(0, translate("LNG_FolderEditForm_GeneralTabSheet"));
    m_pages->setTabToolTip(0, translate("LNG_FolderEditForm_GeneralTabSheet_Hint"));
    m_pages->setTabText(1, translate("LNG_FolderEditForm_RulesTabSheet"));
    m_pages->setTabToolTip(1, translate("LNG_FolderEditForm_RulesTabSheet_Hint"));
    Bind(m_newRule, "LNG_FolderEditForm_NewBtn", "LNG_FolderEditForm_NewBtn_Hint");
    Bind(m_editRule, "LNG_FolderEditForm_EditBtn", "LNG_FolderEditForm_EditBtn_Hint");
    Bind(m_deleteRule, "LNG_FolderEditForm_DeleteBtn", "LNG_FolderEditForm_DeleteBtn_Hint");
    m_ruleModel->SetHeadings(translate("LNG_FolderEditForm_"),
                             translate("LNG_FolderEditForm_RuleNeverMatches"));

    const FolderDraft shown = newFolder ? FolderDraft{} : draft;
    m_ruleModel->SetRules(shown.rules);
    m_pages->setCurrentIndex(0);
    ShowTitleFields(shown.title, shown.description);
}

FolderDraft TFolderEditForm::Draft() const {
    return {TitleEdit()->text(), DescriptionEdit()->text(), m_ruleModel->Rules()};
}

// Returns the selected row, or -1 when none is selected; the view allows at most one selection.
int TFolderEditForm::SelectedRule() const {
    const QModelIndexList rows = m_rules->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

// Keeps the dialog open with a message while the folder has no rule or its title is taken. The
// rule count is checked first, and the title is checked only when a titleTaken function was given.
void TFolderEditForm::TryAccept() {
    if (m_ruleModel->rowCount() == 0) {
        Refuse("LNG_FolderEditForm_YouMustCreate1Rule", "description-dialogs-createonerule.html");
        return;
    }
    if (m_titleTaken && m_titleTaken(TitleEdit()->text())) {
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        translate("LNG_FolderEditForm_FolderAlreadyExists"), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("FolderAlreadyExistsBox"));
        box.exec();
        return;
    }
    accept();
}

// The rule joins the model only when its dialog is accepted; cancelling leaves the list unchanged.
void TFolderEditForm::NewRule() {
    m_ruleForm->Prepare(true);
    if (m_ruleForm->exec() == QDialog::Accepted)
        m_ruleModel->Append(m_ruleForm->Rule());
}

void TFolderEditForm::EditRule() {
    const int row = SelectedRule();
    if (row < 0) {
        Refuse("LNG_FolderEditForm_PleaseSelectRuleFirst",
               "description-dialogs-selectrulefirst.html");
        return;
    }
    // The selected rule is copied into the dialog, and Replace writes the result back to the same
    // row with the id kept.
    m_ruleForm->Prepare(false, m_ruleModel->Rules()[static_cast<size_t>(row)]);
    if (m_ruleForm->exec() == QDialog::Accepted)
        m_ruleModel->Replace(row, m_ruleForm->Rule());
}

void TFolderEditForm::DeleteRule() {
    const int row = SelectedRule();
    if (row < 0) {
        Refuse("LNG_FolderEditForm_PleaseSelectRuleFirst",
               "description-dialogs-selectrulefirst.html");
        return;
    }
    // The row is removed only after the user confirms.
    if (AskUser(translate("LNG_FolderEditForm_DoYouReallyWantToRemoveSelectedRule"),
                kAskUserWarning, QStringLiteral("description-dialogs-deletefolderrule.html"), this))
        m_ruleModel->Remove(row);
}
