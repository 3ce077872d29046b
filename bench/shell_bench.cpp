// Start-up time of the program: from starting the process to its main
// window on the screen (the program prints "shown" then), for palven and for
// an empty QMainWindow program built the same way (the floor Qt itself
// sets). Both run offscreen, palven in a fresh home with the shipped
// library and no settings (first start: the user-sample table is made, the
// start-up tip shown). Prints both medians and their ratio; the target is
// under 1.5 x the floor and under 300 ms.

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString binDir;

// Milliseconds from start to the "shown" line; -1 on failure.
double TimeToShown(const QString &program, const QString &home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PALVEN_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    if (!home.isEmpty()) {
        QDir(home).removeRecursively();
        BenchSupport::copyTree(binDir + QStringLiteral("/lib"), home + QStringLiteral("/lib"));
        BenchSupport::copyTree(binDir + QStringLiteral("/img"), home + QStringLiteral("/img"));
        env.insert(QStringLiteral("PALVEN_HOME"), home);
        env.insert(QStringLiteral("PALVEN_REGISTRY"), home + QStringLiteral("/registry.ini"));
        env.insert(QStringLiteral("TMPDIR"), home);
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    double ms = -1;
    while (process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("shown")) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.waitForFinished(30000);
    return ms;
}

std::vector<double> floorTimes, palvenTimes;

void BM_FloorStartToShown(benchmark::State &state) {
    const QString program = binDir + QStringLiteral("/shell_bench_floor");
    for (auto _ : state) {
        const double ms = TimeToShown(program, QString());
        if (ms < 0) {
            state.SkipWithError("the floor program did not show its window");
            return;
        }
        floorTimes.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

void BM_PalvenStartToShown(benchmark::State &state) {
    const QString program = binDir + QStringLiteral("/palven");
    QTemporaryDir base;
    const QString home = base.filePath(QStringLiteral("home"));
    for (auto _ : state) {
        const double ms = TimeToShown(program, home);
        if (ms < 0) {
            state.SkipWithError("palven did not show its main window");
            return;
        }
        palvenTimes.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

BENCHMARK(BM_FloorStartToShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_PalvenStartToShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    binDir = QCoreApplication::applicationDirPath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double floor = Median(floorTimes), palven = Median(palvenTimes);
    if (floor > 0 && palven > 0)
        std::printf("start to shown window (median): empty QMainWindow %.1f ms, palven %.1f ms, ratio %.2f "
                    "(target: under 1.5 and under 300 ms)\n",
                    floor, palven, palven / floor);
    return 0;
}
