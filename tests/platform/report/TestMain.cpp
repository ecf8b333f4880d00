#include <QApplication>

#include <gtest/gtest.h>

// Fonts, painting and widgets need an application object. Test discovery runs this binary
// without the test environment, so it defaults to the offscreen platform itself.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
