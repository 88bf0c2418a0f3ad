#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives one test process a home of its own: HOME, the XDG folders and the user defaults all
// point into a fresh temporary folder, so no test reads or writes the user's files, and tests
// running side by side do not see each other. Made before the application object.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString home() const;

private:
    QTemporaryDir m_dir;
};

// QTEST_MAIN with an isolated environment; the application class is QCoreApplication,
// QGuiApplication or QApplication.
#define WENDLOW_TEST_MAIN_WITH(TestObject, AppClass)                                                \
    int main(int argc, char **argv)                                                                 \
    {                                                                                               \
        TestEnvironment environment;                                                                \
        AppClass app(argc, argv);                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                    \
        TestObject test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                  \
        return QTest::qExec(&test, argc, argv);                                                     \
    }

#define WENDLOW_TEST_MAIN(TestObject) WENDLOW_TEST_MAIN_WITH(TestObject, QCoreApplication)
