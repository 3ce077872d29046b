// Reading a settings or list file of growing size through TIniFile: every
// list name of a list file (the list pickers), and every key of one large
// section (the phrase list of a big palven.INI). Each reads the whole file
// once, so the time per byte stays flat as the file grows; the fitted
// complexity is printed after each series.

#include "Gb18030.h"
#include "TIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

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

QString written(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("lists.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

void BM_ReadListNames(benchmark::State &state) {
    const QTemporaryDir dir;
    const QByteArray bytes = listFile(int(state.range(0)));
    const TIniFile ini(written(dir, bytes));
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
    ->Range(5000, 80000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)
    ->Complexity(benchmark::oN);

void BM_ReadLargeSection(benchmark::State &state) {
    const QTemporaryDir dir;
    const QByteArray bytes = phraseFile(int(state.range(0)));
    const TIniFile ini(written(dir, bytes));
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
    ->Range(25000, 400000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv) { return BenchSupport::runUnderQt<QCoreApplication>(argc, argv); }
