#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // item models and their tester expect one
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
