#include <QCoreApplication>

#include <gtest/gtest.h>

// Worker tests need an event loop on the main thread, as in the programs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
