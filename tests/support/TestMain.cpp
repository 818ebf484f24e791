#include <QCoreApplication>

#include <gtest/gtest.h>

// Test programs keep their Qt application on the stack: a static one outlives
// parts of Qt at exit.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
