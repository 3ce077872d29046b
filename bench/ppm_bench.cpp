// The PPM method at every mode against zlib at level 6: 64 MiB of
// worksheet-like text, compressed and decompressed block by block through
// the archive's block codec. Prints throughput in MB/s, compressed sizes and
// the ratios PPM / zlib.
//
// Then the same block coding against 7-Zip's PPMd at the same order and
// memory (when 7z is installed, package p7zip-full) on text and binary
// inputs gathered from this machine (headers under /usr/include, shared
// libraries under /usr/lib): CPU time (user + system) of compression and
// decompression, medians of rounds that alternate the two coders, and the
// memory each takes. PALVEN_PPM_MODES (default "4 6") and PALVEN_PPM_ROUNDS
// (default 3) choose the modes and rounds.

#include "BenchSupport.h"
#include "KARCodec.h"
#include "KARTypes.h"
#include "PPMCodec.h"
#include "TimeCollector.h"
#include "WorksheetText.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using BenchSupport::median;

constexpr qint64 TextSize = 64LL * 1024 * 1024;

struct Run {
    int algorithm, mode;
    std::vector<QByteArray> blocks; // compressed, filled by the compression benchmark
    qint64 compressedBytes = 0;
};

QByteArray *text = nullptr;
std::vector<Run> *runs = nullptr;

void compressAll(benchmark::State &state, Run &run) {
    const qint64 block = run.algorithm == caPPM ? BlockSizeForMode(run.mode) : BlockSizeForMode(6);
    for (auto _ : state) {
        run.blocks.clear();
        run.compressedBytes = 0;
        for (qint64 at = 0; at < text->size(); at += block) {
            QByteArray out;
            if (!CompressBuf(run.algorithm, run.mode, text->constData() + at, qMin(block, text->size() - at), out)) {
                state.SkipWithError("compression failed");
                return;
            }
            run.compressedBytes += out.size();
            run.blocks.push_back(std::move(out));
        }
    }
    state.SetBytesProcessed(state.iterations() * text->size());
}

void decompressAll(benchmark::State &state, Run &run) {
    const qint64 block = run.algorithm == caPPM ? BlockSizeForMode(run.mode) : BlockSizeForMode(6);
    for (auto _ : state) {
        qint64 at = 0;
        for (const QByteArray &b : run.blocks) {
            QByteArray out;
            const qint64 expected = qMin(block, text->size() - at);
            if (!DecompressBuf(run.algorithm, b.constData(), b.size(), expected, out) ||
                out != QByteArray::fromRawData(text->constData() + at, expected)) {
                state.SkipWithError("decompression failed");
                return;
            }
            at += expected;
        }
    }
    state.SetBytesProcessed(state.iterations() * text->size());
}

std::string name(const Run &run, const char *what) {
    return std::string(what) + (run.algorithm == caPPM ? "_PPM_mode" + std::to_string(run.mode) : "_zlib_level6");
}

// ---- against 7-Zip's PPMd ----

struct Input {
    QString name;
    QString file; // the bytes on disk, for 7z
    QByteArray bytes;
};

// The first `size` bytes of the regular files under `root` whose names
// match `filters`, taken in path order.
QByteArray gather(const QString &root, const QStringList &filters, qint64 size) {
    QStringList paths;
    QDirIterator it(root, filters, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    QByteArray out;
    out.reserve(size);
    for (const QString &path : paths) {
        if (out.size() >= size)
            break;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out += f.read(size - out.size());
    }
    return out;
}

double cpuSeconds(const rusage &u) {
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double selfCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

// Compresses the input block by block at `mode`; the CPU seconds, 0 when a
// block fails. With `blocks` the streams are kept; without, each is dropped
// once written, as the archive does, and `workMiB` gets the peak memory
// beyond the input and the block's output (-1 when unknown).
double oursCompress(const Input &in, int mode, std::vector<QByteArray> *blocks, double *workMiB = nullptr) {
    const qint64 block = BlockSizeForMode(mode);
    if (blocks)
        blocks->clear();
    const long before = workMiB ? PeakMemory::restart() : -1;
    const double t0 = selfCpuSeconds();
    qint64 largest = 0;
    for (qint64 at = 0; at < in.bytes.size(); at += block) {
        QByteArray out;
        if (!CompressBuf(caPPM, mode, in.bytes.constData() + at, qMin(block, in.bytes.size() - at), out))
            return 0;
        largest = qMax(largest, out.size());
        if (blocks)
            blocks->push_back(std::move(out));
    }
    const double seconds = selfCpuSeconds() - t0;
    if (workMiB)
        *workMiB = before < 0 ? -1 : (PeakMemory::statusKb("VmHWM") - before - largest / 1024) / 1024.0;
    return seconds;
}

// Decompresses the blocks one after the other into one block buffer and
// checks them; the CPU seconds, 0 on a mismatch. `workMiB` as above.
double oursDecompress(const Input &in, int mode, const std::vector<QByteArray> &blocks,
                      double *workMiB = nullptr) {
    const qint64 block = BlockSizeForMode(mode);
    const long before = workMiB ? PeakMemory::restart() : -1;
    const double t0 = selfCpuSeconds();
    qint64 at = 0;
    QByteArray out;
    for (const QByteArray &b : blocks) {
        const qint64 expected = qMin(block, in.bytes.size() - at);
        if (!DecompressBuf(caPPM, b.constData(), b.size(), expected, out) ||
            std::memcmp(out.constData(), in.bytes.constData() + at, static_cast<size_t>(expected)) != 0)
            return 0;
        at += expected;
    }
    const double seconds = selfCpuSeconds() - t0;
    if (workMiB)
        *workMiB = before < 0 ? -1 : (PeakMemory::statusKb("VmHWM") - before - block / 1024) / 1024.0;
    return seconds;
}

struct ToolRun {
    double seconds = 0; // CPU time, 0 when the run failed
    double peakMiB = 0;
};

// Runs a program with its output discarded. Its peak memory is read from
// /proc while it runs: the peak the kernel reports at its end would start
// from this process's own.
ToolRun runTool(const QStringList &command) {
    const pid_t pid = BenchSupport::spawnQuiet(command);
    if (pid < 0)
        return {};
    const QString pidText = QString::number(pid);
    int status = 0;
    rusage u{};
    long peakKb = 0;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &u);
        if (done == pid)
            break;
        if (done < 0)
            return {};
        peakKb = std::max(peakKb, PeakMemory::statusKb("VmHWM", pidText));
        usleep(10000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {cpuSeconds(u), peakKb / 1024.0};
}

void compareWith7z() {
    const QString sevenZip = QStandardPaths::findExecutable("7z");
    if (sevenZip.isEmpty()) {
        std::printf("\n7z not found (package p7zip-full): the comparison with 7-Zip's PPMd is skipped.\n");
        return;
    }
    std::vector<int> modes;
    for (const QByteArray &m : qgetenv("PALVEN_PPM_MODES").simplified().split(' '))
        if (m.toInt() >= 1 && m.toInt() <= 9)
            modes.push_back(m.toInt());
    if (modes.empty())
        modes = {4, 6};
    const int rounds = qEnvironmentVariableIsSet("PALVEN_PPM_ROUNDS")
                           ? qMax(1, qEnvironmentVariableIntValue("PALVEN_PPM_ROUNDS"))
                           : 3;

    QTemporaryDir dir;
    std::vector<Input> inputs;
    const struct {
        const char *name, *root;
        QStringList filters;
        qint64 size;
    } wanted[] = {
        {"text 8 MiB", "/usr/include", {"*.h"}, 8LL << 20},
        {"text 32 MiB", "/usr/include", {"*.h"}, 32LL << 20},
        {"binary 8 MiB", "/usr/lib", {"*.so*"}, 8LL << 20},
        {"binary 32 MiB", "/usr/lib", {"*.so*"}, 32LL << 20},
    };
    for (const auto &w : wanted) {
        Input in{w.name, dir.filePath(QString(w.name).replace(' ', '_')), gather(w.root, w.filters, w.size)};
        QFile f(in.file);
        if (in.bytes.size() < w.size || !f.open(QIODevice::WriteOnly) || f.write(in.bytes) != in.bytes.size()) {
            std::printf("\n%s: fewer bytes found under %s, input left out.\n", w.name, w.root);
            continue;
        }
        inputs.push_back(std::move(in));
    }

    std::printf("\nAgainst 7-Zip's PPMd (7z a -mmt=1 -m0=PPMd:o=<order>:mem=<MiB>m, then 7z t); ours codes the\n"
                "archive's blocks, a fresh model each. CPU time (user + system), median of %d rounds that\n"
                "alternate the two; memory: ours beyond the input and one block's output, 7z its peak.\n",
                rounds);
    std::printf("%-14s %4s %9s %9s %9s %6s %9s %9s %6s %11s %11s %13s %7s\n", "input", "mode", "order/MiB",
                "comp ours", "comp 7z", "ratio", "dec ours", "dec 7z", "ratio", "size ours", "size 7z",
                "ours MiB c/d", "7z MiB");
    double worst = 0;
    for (const Input &in : inputs)
        for (int mode : modes) {
            const int order = PPM_MO[mode - 1], mib = PPM_SA[mode - 1];
            const QString archive = dir.filePath("x.7z");
            const QStringList pack = {sevenZip, "a", "-bd", "-mmt=1",
                                      QString("-m0=PPMd:o=%1:mem=%2m").arg(order).arg(mib), archive, in.file};
            const QStringList test = {sevenZip, "t", "-bd", archive};
            std::vector<QByteArray> blocks;
            double workC = -1, workD = -1;
            bool ok = oursCompress(in, mode, nullptr, &workC) > 0 && oursCompress(in, mode, &blocks) > 0 &&
                      oursDecompress(in, mode, blocks, &workD) > 0;
            std::vector<double> oc, zc, od, zd;
            double zPeak = 0;
            for (int r = 0; r < rounds && ok; ++r) {
                QFile::remove(archive);
                oc.push_back(oursCompress(in, mode, &blocks));
                const ToolRun a = runTool(pack);
                od.push_back(oursDecompress(in, mode, blocks));
                const ToolRun b = runTool(test);
                zc.push_back(a.seconds);
                zd.push_back(b.seconds);
                zPeak = std::max({zPeak, a.peakMiB, b.peakMiB});
                ok = oc.back() > 0 && a.seconds > 0 && od.back() > 0 && b.seconds > 0;
            }
            if (!ok) {
                std::printf("%-14s %4d  a coder failed\n", qPrintable(in.name), mode);
                continue;
            }
            qint64 oursSize = 0;
            for (const QByteArray &b : blocks)
                oursSize += b.size();
            const double c1 = median(oc), c2 = median(zc), d1 = median(od), d2 = median(zd);
            worst = std::max({worst, c1 / c2, d1 / d2});
            std::printf("%-14s %4d %9s %8.2fs %8.2fs %6.2f %8.2fs %8.2fs %6.2f %11lld %11lld %6.1f/%-6.1f %7.1f\n",
                        qPrintable(in.name), mode, qPrintable(QString("%1/%2").arg(order).arg(mib)), c1, c2, c1 / c2,
                        d1, d2, d1 / d2, static_cast<long long>(oursSize),
                        static_cast<long long>(QFileInfo(archive).size()), workC, workD, zPeak);
        }
    if (worst > 0)
        std::printf("Largest ratio ours / 7z: %.2f\n", worst);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    std::mt19937 gen(42);
    text = new QByteArray(worksheetBytes(TextSize, gen));
    runs = new std::vector<Run>;
    runs->push_back({caZLIB, 6, {}, 0});
    for (int mode = 1; mode <= 9; ++mode)
        runs->push_back({caPPM, mode, {}, 0});
    // Each compression runs before its decompression, which needs its blocks.
    for (Run &run : *runs) {
        benchmark::RegisterBenchmark(name(run, "Compress").c_str(),
                                     [&run](benchmark::State &s) { compressAll(s, run); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark(name(run, "Decompress").c_str(),
                                     [&run](benchmark::State &s) { decompressAll(s, run); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto mbps = [&](const std::string &n) {
        const double s = reporter.seconds(n + '/');
        return s > 0 ? TextSize / 1e6 / s : 0.0;
    };
    const Run &zlib = runs->front();
    const double zc = mbps(name(zlib, "Compress")), zd = mbps(name(zlib, "Decompress"));
    std::printf("\n64 MiB of worksheet-like text, block by block:\n");
    std::printf("%-14s %12s %12s %14s %10s %10s %10s\n", "method", "comp MB/s", "decomp MB/s", "size (bytes)",
                "comp/zlib", "dec/zlib", "size/zlib");
    for (const Run &run : *runs) {
        const double c = mbps(name(run, "Compress")), d = mbps(name(run, "Decompress"));
        std::printf("%-14s %12.1f %12.1f %14lld %10.2f %10.2f %10.3f\n",
                    run.algorithm == caPPM ? ("PPM mode " + std::to_string(run.mode)).c_str() : "zlib level 6", c,
                    d, static_cast<long long>(run.compressedBytes), zc > 0 ? c / zc : 0.0, zd > 0 ? d / zd : 0.0,
                    zlib.compressedBytes > 0 ? double(run.compressedBytes) / zlib.compressedBytes : 0.0);
    }
    benchmark::Shutdown();
    delete runs;
    delete text;
    compareWith7z();
    return 0;
}
