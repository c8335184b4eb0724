// Folders and news bins from the command line, filled by a real check.
#include "cli/cli_fixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Each test starts from a freshly initialised database, so add-folder and add-feed have the tables
// they write to.
class CliOrganiseTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        InitDatabase();
    }
};

TEST_F(CliOrganiseTest, AFolderFromTheCommandLineReceivesCopiesOnTheNextCheck) {
    const CliResult added =
        Run({"add-folder", "Pies", "--description", "baking", "--rule", "apple pie", "--rule",
             "^Tart", "--regexp", "--ignore-case", "--scope", "title"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The first line of standard output is the new folder's id, which later lines of list-folders
    // and list-folder-items start with.
    const std::string folderId = added.out.substr(0, added.out.find('\n'));
    // A second folder titled Pies is refused with exit code 1, which is a failure rather than a
    // usage error.
    EXPECT_EQ(Run({"add-folder", "Pies", "--rule", "x"}).exitCode, 1);

    m_server.Serve("/f.xml", "<rss><channel><title>Bakery</title>"
                             "<item><title>Apple and cherry PIE</title></item>"
                             "<item><title>tart of the day</title></item>"
                             "<item><title>pie with apple</title></item></channel></rss>");
    const CliResult feed = Run({"add-feed", QString::fromStdString(m_server.Url("/f.xml"))});
    ASSERT_EQ(feed.exitCode, 0) << feed.err;
    ASSERT_EQ(Run({"check", QString::fromStdString(feed.out).trimmed()}).exitCode, 0);

    // After one check, both counts for the folder are 2, one for each copied item.
    EXPECT_EQ(Run({"list-folders"}).out, folderId + "\t2\t2\tPies\n");
    const std::string copies = Run({"list-folder-items", QString::fromStdString(folderId)}).out;
    EXPECT_THAT(copies, HasSubstr("\t0\tApple and cherry PIE\n"));
    EXPECT_THAT(copies, HasSubstr("\t0\ttart of the day\n"));
    // This title holds both words of the first rule but is still not copied, so matching depends
    // on more than the words being present.
    EXPECT_THAT(copies, ::testing::Not(HasSubstr("pie with apple")));
    // Adding a folder creates no news bin.
    EXPECT_EQ(Run({"list-bins"}).out, "");
}

TEST_F(CliOrganiseTest, BadArgumentsAreUsageErrorsAndUnknownIdsFailures) {
    // Each of these lists is malformed, so each must give exit code 2 with the usage text on
    // standard error.
    for (const QStringList& arguments :
         {QStringList{"add-folder"}, QStringList{"add-folder", "NoRules"},
          QStringList{"add-folder", "T", "--regexp", "--rule", "x"},
          QStringList{"add-folder", "T", "--rule", "x", "--scope", "body"},
          QStringList{"list-folder-items"}, QStringList{"list-bin-items", "x"},
          QStringList{"list-bins", "3"}}) {
        const CliResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_THAT(result.err, HasSubstr("Usage:"));
    }
    // Ids that parse but name nothing are failures (exit code 1), not usage errors.
    EXPECT_EQ(Run({"list-folder-items", "42"}).exitCode, 1);
    EXPECT_EQ(Run({"list-bin-items", "42"}).exitCode, 1);
    // A rule that cannot match is stored, with a warning.
    const CliResult broken = Run({"add-folder", "Broken", "--rule", "f(x"});
    EXPECT_EQ(broken.exitCode, 0);
    EXPECT_THAT(broken.err, HasSubstr("never match"));
}

} // namespace
