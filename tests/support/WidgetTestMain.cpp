#include <QApplication>

#include <gtest/gtest.h>

// Widget test programs keep their QApplication on the stack: a static one
// outlives parts of Qt at exit. They run on the offscreen platform unless told
// otherwise, so that listing and running them needs no display and a test that
// moves the pointer never moves a real one.
int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
