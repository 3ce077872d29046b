#pragma once
// Helpers the benchmark programs share: running the registered benchmarks
// under a Qt application, and copying a folder tree.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

namespace BenchSupport {

// Runs the registered benchmarks under a Qt application of type App,
// offscreen unless a platform is chosen; the program's exit code.
template <class App>
int runUnderQt(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Copies the folder tree from into to; false when a file cannot be copied.
inline bool copyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace BenchSupport
