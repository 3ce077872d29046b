#pragma once
// Helpers the benchmark programs share: running the registered benchmarks
// under a Qt application, copying a folder tree, starting another program
// quietly (and timing it), and the median of samples.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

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

// Starts command (the program, then its arguments) in folder (the current
// one when empty) with its output and errors thrown away; its pid, -1 when
// it could not be started.
inline pid_t spawnQuiet(const QStringList &command, const QString &folder = QString()) {
    if (command.isEmpty())
        return -1;
    QList<QByteArray> bytes;
    for (const QString &a : command)
        bytes << QFile::encodeName(a);
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const QByteArray dir = QFile::encodeName(folder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Milliseconds since clock started.
inline double msSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

// Runs program with arguments in folder (the current one when empty), its
// output thrown away; milliseconds from its start to its end, or -1 with the
// reason in *failure (not started, not waited for, failed or killed).
inline double timeProgram(const QString &program, const QStringList &arguments, QString *failure,
                          const QString &folder = QString()) {
    const QString name = QFileInfo(program).fileName();
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawnQuiet(QStringList{program} + arguments, folder);
    if (pid < 0) {
        *failure = QStringLiteral("%1 could not be started").arg(name);
        return -1;
    }
    int status = 0;
    pid_t done = -1;
    while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done != pid) {
        *failure = QStringLiteral("%1 could not be waited for: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    const double ms = msSince(clock);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *failure = WIFEXITED(status) ? QStringLiteral("%1 failed with exit code %2").arg(name).arg(WEXITSTATUS(status))
                                     : QStringLiteral("%1 was ended by signal %2").arg(name).arg(WTERMSIG(status));
        return -1;
    }
    return ms;
}

// The median of samples; 0 when there are none.
inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace BenchSupport
