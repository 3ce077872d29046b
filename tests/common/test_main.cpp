#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <cstdlib>
#include <string>

// Every test executable runs with an offscreen QApplication, so widget and
// painting code can be exercised without a display, and with a temporary
// folder of its own: CTest runs many test processes at once, and a test that
// checks what the program's temporary folder holds must not see another
// process's files.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const char *system = std::getenv("TMPDIR");
    std::string pattern = std::string(system && *system ? system : "/tmp") + "/palven-test-XXXXXX";
    const char *own = ::mkdtemp(pattern.data());
    if (own)
        ::setenv("TMPDIR", own, 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (own)
        QDir(QString::fromLocal8Bit(own)).removeRecursively();
    return result;
}
