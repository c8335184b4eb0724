// File ▸ Synchronisation…: what it shows of the account and what it lets through.
#include "core/language.h"
#include "support/gui/modal_helpers.h"
#include "sync/ui/sync_account_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Screenshot saves a PNG only when NIMBREL_SCREENSHOT_DIR is set, so ordinary runs write no files;
// the file is named after the given name inside that folder.
void Screenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

TEST(SyncAccountForm, ANewAccountNeedsAddressUserAndPassword) {
    SyncAccountForm form;
    // With no stored row and false, the form starts empty; the test expects the default interval
    // of 15 and the no-account status before the dialog opens.
    form.Prepare(std::nullopt, false);
    EXPECT_TRUE(form.AddressEdit()->text().isEmpty());
    EXPECT_EQ(form.IntervalBox()->value(), 15);
    EXPECT_EQ(form.StatusLabel()->text(), translate("LNG_SyncForm_NoAccount"));
    std::optional<SyncAccountForm::Answer> answer;
    // The callback drives the open dialog while Ask below shows it, and Ask returns only after the
    // last OK is accepted.
    WhenOpen("SyncAccountForm", [&form](QDialog*) {
        EXPECT_FALSE(form.LogOutButton()->isVisible());
        form.OkButton()->click();
        // The first OK with nothing typed leaves the form open and names the missing address and
        // user; the password is checked only after both are given, as the next refusal shows.
        EXPECT_TRUE(form.isVisible()); // refused, said in the status line
        EXPECT_EQ(form.StatusLabel()->text(), translate("LNG_SyncForm_AddressAndUserNeeded"));
        form.AddressEdit()->setText(QStringLiteral(" http://127.0.0.1:8080 "));
        form.UserEdit()->setText(QStringLiteral("alice"));
        form.OkButton()->click();
        EXPECT_EQ(form.StatusLabel()->text(), translate("LNG_SyncForm_PasswordNeeded"));
        form.PasswordEdit()->setText(QStringLiteral("secret"));
        form.IntervalBox()->setValue(30);
        Screenshot(&form, QStringLiteral("sync_account_form_new"));
        form.OkButton()->click();
    });
    answer = form.Ask();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->action, SyncAccountForm::Answer::Action::Save);
    // The address comes back without the spaces typed around it.
    EXPECT_EQ(answer->address, QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(answer->user, QStringLiteral("alice"));
    EXPECT_EQ(answer->password, QStringLiteral("secret"));
    EXPECT_EQ(answer->intervalMinutes, 30);
    // The password never shows.
    EXPECT_EQ(form.PasswordEdit()->echoMode(), QLineEdit::Password);
}

TEST(SyncAccountForm, AStoredAccountShowsItsLastFailureAndOffersLogOut) {
    SyncAccountRow row;
    row.account = {"http://127.0.0.1:8080/api/greader.php", "alice"};
    row.intervalMinutes = 45;
    row.lastSyncSecs = 1700000000;
    row.lastError = "wrong user or API password";
    SyncAccountForm form;
    // A stored row with true leaves the password field empty, yet OK is expected to succeed and
    // the log-out button to be visible.
    form.Prepare(row, true);
    EXPECT_EQ(form.AddressEdit()->text(), QStringLiteral("http://127.0.0.1:8080/api/greader.php"));
    EXPECT_EQ(form.IntervalBox()->value(), 45);
    EXPECT_EQ(
        form.StatusLabel()->text(),
        translate("LNG_SyncForm_LastFailed").arg(QStringLiteral("wrong user or API password")));

    // With a stored password, OK needs none typed.
    WhenOpen("SyncAccountForm", [&form](QDialog*) {
        EXPECT_TRUE(form.LogOutButton()->isVisible());
        Screenshot(&form, QStringLiteral("sync_account_form_failed"));
        form.OkButton()->click();
    });
    std::optional<SyncAccountForm::Answer> answer = form.Ask();
    ASSERT_TRUE(answer);
    // Nothing was typed into the password field, so the answer carries an empty password.
    EXPECT_TRUE(answer->password.isEmpty());

    // Prepare is called again before the second Ask so the same form can be reused; this time the
    // log-out button ends the dialog with the LogOut action.
    form.Prepare(row, true);
    WhenOpen("SyncAccountForm", [&form](QDialog*) { form.LogOutButton()->click(); });
    answer = form.Ask();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->action, SyncAccountForm::Answer::Action::LogOut);
}

} // namespace
