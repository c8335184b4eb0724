#include "core/language.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Worker tests need an event loop on the main thread, and status texts need the interface
// texts, as in the programs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // One check needs the state before start-up loads the texts; it runs with this set.
    if (!qEnvironmentVariableIsSet("NIMBREL_TEST_WITHOUT_LANGUAGE") &&
        !LoadLanguageLibrary(QStringLiteral(NIMBREL_BIN_DIR), QStringLiteral("ENU"))) {
        std::fprintf(stderr, "%s\n", kLanguageLibraryMissing);
        return 1;
    }
    return RUN_ALL_TESTS();
}
