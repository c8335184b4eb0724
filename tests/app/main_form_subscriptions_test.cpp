// Subscribing, editing and removing from the main window, from an empty database.
#include "app/main_form.h"
#include "core/language.h"
#include "core/settings.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/ui/feed_edit_form.h"
#include "subscriptions/ui/group_edit_form.h"
#include "support/local_http_server.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

void WhenModal(const char* name, std::function<void(QDialog*)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->objectName() == QLatin1String(name)) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

class MainFormSubscriptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const QString database = m_dir.filePath("news.rdb");
        {
            TSQLiteDatabase db(database.toStdString());
            PrepareDatabase(db);
            db.Execute("DELETE FROM feeds");
            db.Execute("DELETE FROM groups");
        }
        const auto store = OpenSettingsFile(m_dir.filePath("settings.ini"));
        store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
        store->setValue("70F39EF0B2A1047937FEA788F112399A", 0);
        store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0);
    }
    MainFormEnvironment Environment() const {
        const QString settings = m_dir.filePath("settings.ini");
        return {QStringLiteral(NIMBREL_BIN_DIR), [settings] { return OpenSettingsFile(settings); },
                std::nullopt};
    }
    QTemporaryDir m_dir;
};

TEST_F(MainFormSubscriptionsTest, TheAllFeedsEntryIsNeitherEditedNorRemoved) {
    TMainForm form(Environment());
    ASSERT_TRUE(form.Start());
    form.show();
    for (const char* action : {"A_Feed_EditGroup", "A_Feed_DeleteGroup"}) {
        bool told = false;
        WhenModal("TInfoUserForm", [&told](QDialog* message) {
            told = true;
            message->accept();
        });
        form.findChild<QAction*>(QString::fromLatin1(action))->trigger();
        EXPECT_TRUE(told) << action;
    }
    form.RequestExit();
}

} // namespace
