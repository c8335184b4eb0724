// The folder, rule, news-bin and copy dialogs: what OK refuses and what they hand back.
#include "organise/ui/folder_edit_form.h"
#include "organise/ui/news_bin_forms.h"
#include "support/gui/modal_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTreeView>

namespace {

/// Closes the message named `name` once it is open and counts it.
void CloseMessageWhenOpen(const char* name, int* shown) {
    // The callback runs once a dialog with that object name opens. done(0) closes it as rejected,
    // so the modal call that opened it returns.
    WhenOpen(name, [shown](QDialog* dialog) {
        ++*shown;
        dialog->done(0);
    });
}

TEST(FolderEditFormTest, OkNeedsARuleAndAFreeTitle) {
    QStringList asked;
    // The callback tells the form whether a title is already taken, and the test records each
    // title it is asked about.
    TFolderEditForm form([&asked](const QString& title) {
        asked << title;
        return title == "Taken";
    });
    form.Prepare(true);
    form.TitleEdit()->setText("Taken");

    int messages = 0;
    CloseMessageWhenOpen("TInfoUserForm", &messages); // no rule yet
    form.TryAccept();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The title was never asked about, so the missing rule is refused before the title check.
    EXPECT_TRUE(asked.isEmpty());

    // std::nullopt gives the rule no stored id.
    form.RuleModel()->Append({std::nullopt, "apple pie"});
    CloseMessageWhenOpen("FolderAlreadyExistsBox", &messages);
    form.TryAccept();
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(form.result(), QDialog::Rejected);

    form.TitleEdit()->setText(""); // an empty title is accepted
    form.TryAccept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The draft holds title, description and the rules; here that is the one added rule without an
    // id.
    EXPECT_EQ(form.Draft(), (FolderDraft{"", "", {{std::nullopt, "apple pie"}}}));
}

TEST(FolderEditFormTest, RulesAreEditedInMemoryAndABrokenPatternIsMarked) {
    TFolderEditForm form({});
    FolderRuleRow stored{7, "pie"};
    stored.scopeAuthor = false;
    // Prepare with false and a draft loads a stored folder, whose single rule has id 7.
    form.Prepare(false, {"Pies", "d", {stored}});
    EXPECT_EQ(form.TitleEdit()->text(), "Pies");
    EXPECT_EQ(form.RuleModel()->index(0, FolderRuleListModel::IdColumn).data().toString(), "7");

    // Edit without a selection says so; with one it keeps the rule's id.
    int messages = 0;
    CloseMessageWhenOpen("TInfoUserForm", &messages);
    form.EditRule();
    EXPECT_EQ(messages, 1);
    form.RuleList()->setCurrentIndex(form.RuleModel()->index(0, 0));
    // The handler is set up before EditRule because the rule dialog is modal and EditRule blocks
    // until it closes.
    WhenOpen("TFolderRuleEditForm", [](QDialog* dialog) {
        auto* rule = static_cast<TFolderRuleEditForm*>(dialog);
        EXPECT_EQ(rule->KeywordEdit()->text(), "pie");
        rule->KeywordEdit()->setText("f(x");
        rule->RegExpBox()->setChecked(true);
        dialog->accept();
    });
    form.EditRule();
    const FolderRuleRow edited = form.Draft().rules.at(0);
    EXPECT_EQ(edited.ruleId, 7);
    EXPECT_EQ(edited.keyword, "f(x");
    EXPECT_TRUE(edited.regexp);
    // The author scope stays off after the edit, since fields the dialog did not change are kept.
    EXPECT_FALSE(edited.scopeAuthor);
    // Kept, but marked with the engine's reason.
    EXPECT_FALSE(
        form.RuleModel()->index(0, FolderRuleListModel::ProblemColumn).data().toString().isEmpty());

    // A new rule starts with the three scopes on; deleting asks first.
    WhenOpen("TFolderRuleEditForm", [](QDialog* dialog) { dialog->accept(); });
    form.NewRule();
    ASSERT_EQ(form.Draft().rules.size(), 2U);
    // Accepting an untouched new-rule dialog must add a rule equal to the default FolderRuleRow.
    EXPECT_EQ(form.Draft().rules[1], (FolderRuleRow{}));
    form.RuleList()->setCurrentIndex(form.RuleModel()->index(0, 0));
    // Yes is clicked in the confirmation, so the selected row 0, which is rule 7, is deleted.
    ClickWhenOpen("TAskUserForm", "YesButton");
    form.DeleteRule();
    ASSERT_EQ(form.Draft().rules.size(), 1U);
    // Only the new rule, which has no stored id, remains.
    EXPECT_FALSE(form.Draft().rules[0].ruleId);

    // Showing it new again starts empty.
    form.Prepare(true);
    EXPECT_EQ(form.Draft(), FolderDraft{});
}

TEST(NewsBinFormsTest, TheBinDialogRefusesEmptyAndTakenTitles) {
    TNewsBinEditForm form([](const QString& title) { return title == "Taken"; });
    form.Prepare(true);
    int messages = 0;
    // An empty title is refused here; the second message below is for "Taken".
    CloseMessageWhenOpen("TInfoUserForm", &messages);
    form.TryAccept();
    form.TitleEdit()->setText("Taken");
    CloseMessageWhenOpen("TInfoUserForm", &messages);
    form.TryAccept();
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The taken check compares titles exactly, so "taken" is free.
    form.TitleEdit()->setText("taken"); // letter case counts
    form.TryAccept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Draft(), (NewsBinDraft{"taken", ""}));

    // Preparing as an existing bin fills both edit fields from the draft.
    form.Prepare(false, {"Kept", "desc"});
    EXPECT_EQ(form.TitleEdit()->text(), "Kept");
    EXPECT_EQ(form.DescriptionEdit()->text(), "desc");
}

TEST(NewsBinFormsTest, TheCopyDialogNeedsAChosenBin) {
    TCopyToNewsBinForm form;
    form.Prepare({"Archive", "Saved"});
    int messages = 0;
    CloseMessageWhenOpen("TInfoUserForm", &messages);
    form.TryAccept();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Row 1 is "Saved"; without a selection, OK was refused with a message.
    form.BinList()->selectionModel()->select(form.BinList()->model()->index(1, 0),
                                             QItemSelectionModel::Select);
    form.TryAccept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ChosenTitle(), "Saved");
    // Preparing again drops the earlier choice.
    form.Prepare({"Archive"});
    EXPECT_TRUE(form.ChosenTitle().isEmpty());
}

} // namespace
