#pragma once

#include "organise/folder_operations.h"
#include "views/ui/edit_dialog.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

/// The rule list of the folder dialog over the dialog's in-memory rules: the rule's id (empty
/// for a new one) with the row icon, the keyword, six ticks (title, author, description,
/// regular expression, case, greedy) and, last, why the rule can never match. A rule whose
/// pattern does not compile gets a warning icon in place of the row icon and the engine's
/// message, so the user learns it matches nothing; it is kept all the same.
class FolderRuleListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn = 0, KeywordColumn = 1, FirstFlagColumn = 2, ProblemColumn = 8 };

    explicit FolderRuleListModel(QObject* parent = nullptr);

    void SetRules(std::vector<FolderRuleRow> rules);
    [[nodiscard]] const std::vector<FolderRuleRow>& Rules() const { return m_rules; }
    void Append(const FolderRuleRow& rule);
    void Replace(int row, const FolderRuleRow& rule);
    void Remove(int row);
    /// Column headings: the one caption of columns 1 to 7, and the problem column's.
    void SetHeadings(const QString& heading, const QString& problemHeading);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<FolderRuleRow> m_rules;
    std::vector<QString> m_problems;
    QString m_heading;
    QString m_problemHeading;
    QIcon m_ruleIcon;
    QIcon m_warningIcon;
    QIcon m_tick;
    QIcon m_noTick;
};

/// The rule dialog: keyword, the three scopes, the regular-expression box and its two options.
/// It validates nothing: an empty keyword or no scope are accepted (such a rule never matches).
class TFolderRuleEditForm : public EditDialog {
    Q_OBJECT
public:
    explicit TFolderRuleEditForm(QWidget* parent = nullptr);

    /// Prepares the dialog for a new rule (the defaults) or for editing `rule`, binds the
    /// texts and puts the focus in the keyword.
    void Prepare(bool newRule, const FolderRuleRow& rule = {});
    /// The rule as the controls hold it; the id of the rule given to `Prepare` is kept.
    [[nodiscard]] FolderRuleRow Rule() const;

    [[nodiscard]] QLineEdit* KeywordEdit() const { return m_keyword; }
    [[nodiscard]] QCheckBox* RegExpBox() const { return m_regexp; }

private:
    bool m_newRule = true;
    std::optional<int> m_ruleId;
    QLabel* m_keywordLabel = nullptr;
    QLineEdit* m_keyword = nullptr;
    QGroupBox* m_scope = nullptr;
    QCheckBox* m_title = nullptr;
    QCheckBox* m_author = nullptr;
    QCheckBox* m_description = nullptr;
    QGroupBox* m_options = nullptr;
    QCheckBox* m_regexp = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_greedy = nullptr;
};

/// The folder dialog: title and description on the General page, the rule list with New, Edit
/// and Delete on the Rules page. The rules are edited in memory; the caller writes the draft
/// in one transaction once the dialog is confirmed.
class TFolderEditForm : public EditDialog {
    Q_OBJECT
public:
    /// Whether another folder bears a title: the OK check, asked of the caller's database.
    using TitleTaken = std::function<bool(const QString& title)>;

    TFolderEditForm(TitleTaken titleTaken, QWidget* parent = nullptr);

    /// Prepares a new folder (empty) or the edit of `draft`, binds the texts, shows the General
    /// page and puts the focus in the title.
    void Prepare(bool newFolder, const FolderDraft& draft = {});
    [[nodiscard]] FolderDraft Draft() const;

    /// The OK button's check: no rule, or a title another folder bears, is refused with a
    /// message and the dialog stays open.
    void TryAccept() override;
    void NewRule();
    void EditRule();
    void DeleteRule();

    [[nodiscard]] QTreeView* RuleList() const { return m_rules; }
    [[nodiscard]] FolderRuleListModel* RuleModel() const { return m_ruleModel; }
    [[nodiscard]] QTabWidget* Pages() const { return m_pages; }
    [[nodiscard]] TFolderRuleEditForm* RuleForm() const { return m_ruleForm; }

private:
    [[nodiscard]] int SelectedRule() const;

    TitleTaken m_titleTaken;
    bool m_newFolder = true;
    QTabWidget* m_pages = nullptr;
    QTreeView* m_rules = nullptr;
    FolderRuleListModel* m_ruleModel = nullptr;
    QPushButton* m_newRule = nullptr;
    QPushButton* m_editRule = nullptr;
    QPushButton* m_deleteRule = nullptr;
    TFolderRuleEditForm* m_ruleForm = nullptr;
};
