// Reading a settings or list file of growing size through TIniFile: every
// list name of a list file (the list pickers), and every key of one large
// section (the phrase list of a big palven.INI). Each reads the whole file
// once, so the time per byte stays flat as the file grows; the fitted
// complexity is printed after each series.
//
// Then the reads a start makes (a few dozen keys of small sections, one by
// one) from a settings file that a crafted or damaged copy made large: one
// line of nearly 4 MiB, or 300,000 keys in one section. The figures are set against
// one read of the same file: the verdict says whether the start reads the
// file about once or once per key. (Files larger than TIniFile::MaxFileBytes
// are not read at all; these stay just below it.)

#include "Gb18030.h"
#include "TIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "BenchSupport.h"
#include "PeakMemory.h"
#include "TimeCollector.h"

namespace {

// A list file of n lists of three items each.
QByteArray listFile(int lists) {
    QByteArray text;
    for (int i = 0; i < lists; ++i) {
        text += Gb18030::encode(QStringLiteral("[常用列表%1]\r\n").arg(i));
        for (int k = 0; k < 3; ++k)
            text += Gb18030::encode(QStringLiteral("施工单位名称%1=\r\n").arg(k));
    }
    return text;
}

// A settings file whose one section holds n phrases.
QByteArray phraseFile(int phrases) {
    QByteArray text = Gb18030::encode(QStringLiteral("[View]\r\nShowTips=0\r\n[常用短语]\r\n"));
    for (int i = 0; i < phrases; ++i)
        text += Gb18030::encode(QStringLiteral("符合设计要求及施工规范规定第%1条=\r\n").arg(i));
    return text;
}

// The file written anew (a new file in the name's place, changed an hour
// ago as a settings file left by an earlier run, its first line a comment
// that no file before had): nothing read before counts for it. Empty, with
// the reason in *failure, when it cannot be written or dated back.
QString written(const QTemporaryDir &dir, const QByteArray &bytes, std::string *failure) {
    static int files = 0;
    const QString path = dir.filePath(QStringLiteral("lists.ini"));
    QFile::remove(path);
    QFile f(path);
    const QByteArray comment = "; " + QByteArray::number(++files) + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(comment) != comment.size() || f.write(bytes) != bytes.size()) {
        *failure = "the settings file could not be written: " + f.errorString().toStdString();
        return QString();
    }
    f.close();
    const time_t then = ::time(nullptr) - 3600;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0) {
        *failure = std::string("the settings file could not be dated an hour back: ") + std::strerror(errno);
        return QString();
    }
    return path;
}

void BM_ReadListNames(benchmark::State &state) {
    const QTemporaryDir dir;
    const QByteArray bytes = listFile(int(state.range(0)));
    std::string failure;
    const QString path = written(dir, bytes, &failure);
    if (path.isEmpty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const TIniFile ini(path);
    QStringList names;
    for (auto _ : state)
        ini.ReadSections(names);
    if (names.size() != state.range(0))
        state.SkipWithError("the lists did not read back");
    state.SetComplexityN(bytes.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadListNames)
    ->RangeMultiplier(2)
    ->Range(5000, 40000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)
    ->Complexity(benchmark::oN);

void BM_ReadLargeSection(benchmark::State &state) {
    const QTemporaryDir dir;
    const QByteArray bytes = phraseFile(int(state.range(0)));
    std::string failure;
    const QString path = written(dir, bytes, &failure);
    if (path.isEmpty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const TIniFile ini(path);
    QStringList keys;
    for (auto _ : state)
        ini.ReadSection(QStringLiteral("常用短语"), keys);
    if (keys.size() != state.range(0))
        state.SkipWithError("the phrases did not read back");
    state.SetComplexityN(bytes.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadLargeSection)
    ->RangeMultiplier(2)
    ->Range(25000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)
    ->Complexity(benchmark::oN);

// The shapes of a settings file a start reads from.
enum Shape { Ordinary, LongLine, ManyKeys };

QByteArray settingsFile(Shape shape) {
    QByteArray text = Gb18030::encode(QStringLiteral("[View]\r\nShowTips=0\r\n启动时显示提示=0\r\n[SysProperty]\r\n"
                                                     "地区=江苏\r\nDefaultProjectPath=/home/x\r\n"));
    if (shape == LongLine)
        text += "[Junk]\r\nx=" + QByteArray(TIniFile::MaxFileBytes - 256, 'a') + "\r\n";
    if (shape == ManyKeys) {
        text += "[Junk]\r\n";
        for (int i = 0; i < 300'000; ++i)
            text += "k" + QByteArray::number(i) + "=v\r\n";
    }
    return text;
}

// What a start reads: keys of small sections one by one, most of them
// missing (their defaults count), and one of the large section; the number
// of keys read.
int StartupReads(const TIniFile &ini) {
    const QString view = QStringLiteral("View"), sys = QStringLiteral("SysProperty");
    int found = 0, reads = 0;
    for (int i = 0; i < 10; ++i, reads += 3) {
        found += ini.ReadBool(view, QStringLiteral("ShowTips"), true) ? 0 : 1;
        found += ini.ReadString(sys, QStringLiteral("地区"), QString()).isEmpty() ? 0 : 1;
        found += ini.ReadInteger(view, QStringLiteral("Missing%1").arg(i), -1) == -1 ? 0 : 1;
    }
    found += ini.ReadString(QStringLiteral("Junk"), QStringLiteral("k299999"), QString()).isEmpty() ? 0 : 1;
    ++reads;
    benchmark::DoNotOptimize(found);
    return reads;
}

// The keys the start's reads took, once they have run.
int startupKeys = 0;

// One read of a key, the file read afresh for each iteration; and the
// start's reads, likewise.
void FreshReads(benchmark::State &state, bool startup) {
    const QTemporaryDir dir;
    const QByteArray bytes = settingsFile(Shape(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::string failure;
        const QString path = written(dir, bytes, &failure);
        state.ResumeTiming();
        if (path.isEmpty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        const TIniFile ini(path);
        if (startup)
            startupKeys = StartupReads(ini);
        else
            benchmark::DoNotOptimize(ini.ReadBool(QStringLiteral("View"), QStringLiteral("ShowTips"), true));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_OneRead(benchmark::State &state) { FreshReads(state, false); }
void BM_StartupReads(benchmark::State &state) { FreshReads(state, true); }

// The memory the start's reads of a shape take at their peak, in MiB, the
// file's own size left out; none when it cannot be measured.
std::optional<double> StartupPeakMiB(Shape shape) {
    const QTemporaryDir dir;
    const QByteArray bytes = settingsFile(shape);
    std::string failure;
    const QString path = written(dir, bytes, &failure);
    if (path.isEmpty())
        return std::nullopt;
    const long before = PeakMemory::restart();
    StartupReads(TIniFile(path));
    const long peak = PeakMemory::statusKb("VmHWM");
    if (before < 0 || peak < 0)
        return std::nullopt;
    return (peak - before) / 1024.0;
}

// The most reads of the whole ordinary file the start's reads may cost: a
// quarter of its keys, well below one read for every key.
double OrdinaryBound(int keys) { return keys / 4.0; }

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using Bench = void (*)(benchmark::State &);
    const std::pair<const char *, Bench> timed[] = {{"BM_OneRead", BM_OneRead}, {"BM_StartupReads", BM_StartupReads}};
    for (const auto &[name, fn] : timed)
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(Ordinary)
            ->Arg(LongLine)
            ->Arg(ManyKeys)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    if (startupKeys > 0)
        std::printf("\nThe reads of a start (%d keys), against one read of the same file:\n", startupKeys);
    else
        std::printf("\nThe reads of a start, against one read of the same file:\n");
    const char *names[] = {"ordinary settings", "one line of nearly 4 MiB", "300,000 keys in one section"};
    const auto figure = [&](const char *bench, Shape shape) {
        return reporter.seconds(std::string(bench) + "/" + std::to_string(int(shape)) + "/") * 1000;
    };
    const double ordinary = figure("BM_StartupReads", Ordinary);
    for (const Shape shape : {Ordinary, LongLine, ManyKeys}) {
        const double one = figure("BM_OneRead", shape), start = figure("BM_StartupReads", shape);
        if (one <= 0 || start <= 0 || ordinary <= 0) {
            std::printf("  %-30s not measured: a case did not run (--benchmark_filter, or its error above)\n", names[shape]);
            continue;
        }
        const std::optional<double> peak = StartupPeakMiB(shape);
        char memory[32] = "not measured";
        if (peak)
            std::snprintf(memory, sizeof memory, "%+.0f MiB", *peak);
        std::printf("  %-30s one read %8.2f ms, the start's reads %9.2f ms, peak memory %s", names[shape], one,
                    start, memory);
        if (shape == Ordinary) {
            // A small file: what the start costs against one read, where
            // one read for every key would cost about as many reads as keys.
            const double reads = start / one, bound = OrdinaryBound(startupKeys);
            std::printf(" = %.1f reads of the file (target: at most %.1f for %d keys): %s\n", reads, bound,
                        startupKeys, reads <= bound ? "met" : "MISSED");
            continue;
        }
        // What the start costs beyond an ordinary file's, in reads of the
        // whole file: about one when it is read once, one per key when
        // every read parses it again.
        const double reads = (start - ordinary) / one;
        std::printf(" = %.1f reads of the whole file: %s\n", reads,
                    reads <= 2 ? "the file is read about once" : "the file is read again for every key");
    }
    benchmark::Shutdown();
    return 0;
}
