// Archive throughput against raw zlib at level 1 over the same bytes, the
// cost of appending a small entry to a large archive, and the memory an
// entry of any size takes. Prints the ratios at the end.

#include "KArchiver.h"
#include "TimeCollector.h"
#include "WorksheetText.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <random>

namespace {

constexpr qint64 BigSize = 50LL * 1024 * 1024;

struct Data {
    QTemporaryDir dir;
    QString setDir, bigDir;
    std::vector<QByteArray> setFiles; // in memory, for the raw zlib baseline
    std::vector<QByteArray> setDeflated;
    QByteArray big, bigDeflated;
    qint64 setBytes = 0;
    QString bigArchive;
    int appendCounter = 0;
};
Data *data = nullptr;

QByteArray randomBytes(qint64 n, std::mt19937 &gen) {
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        b[i] = static_cast<char>(gen() & 0xFF);
    return b;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray deflate1(const QByteArray &in) {
    uLongf len = compressBound(static_cast<uLong>(in.size()));
    QByteArray out(static_cast<qsizetype>(len), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(in.constData()),
              static_cast<uLong>(in.size()), 1);
    out.resize(static_cast<qsizetype>(len));
    return out;
}

void inflateInto(QByteArray &out, const QByteArray &deflated) {
    uLongf len = static_cast<uLongf>(out.size());
    uncompress(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(deflated.constData()),
               static_cast<uLong>(deflated.size()));
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QString makeArchive(const QString &name, const QString &baseDir) {
    const QString file = data->dir.filePath(name);
    QFile::remove(file);
    TKArchiver a;
    a.FileName = file;
    a.BaseDir = baseDir;
    a.OpenArchive(KAR::fmCreate);
    a.AddFiles("*.*", KAR::AllFilesAttr, QString());
    a.CloseArchive();
    return file;
}

void extractArchive(const QString &file, const QString &outDir) {
    TKArchiver a;
    a.FileName = file;
    a.BaseDir = outDir;
    a.OpenArchive(KAR::fmOpenRead);
    a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
    a.CloseArchive();
}

// Extracts the archive into an emptied folder, timing the extraction only.
void extractRepeatedly(benchmark::State &state, const QString &file, const QString &outDir) {
    for (auto _ : state) {
        state.PauseTiming();
        QDir(outDir).removeRecursively();
        state.ResumeTiming();
        extractArchive(file, outDir);
    }
}

// The big file is written and archived before anything large is held in
// memory, so that the peak-memory growth shows what the archive itself takes.
void measureMemory() {
    std::mt19937 gen(50);
    QFile f(data->bigDir + "/big.dat");
    f.open(QIODevice::WriteOnly);
    for (qint64 done = 0; done < BigSize; done += 1 << 20)
        f.write(done % (8 << 20) == 0 ? randomBytes(1 << 20, gen) : worksheetBytes(1 << 20, gen));
    f.close();
    const long before = peakRssKb();
    data->bigArchive = makeArchive("big.kpj", data->bigDir);
    extractArchive(data->bigArchive, data->dir.filePath("big-out"));
    const long after = peakRssKb();
    std::printf("Peak memory growth while adding and extracting a 50 MiB entry: %.1f MiB\n",
                (after - before) / 1024.0);
}

void prepare() {
    data = new Data;
    data->setDir = data->dir.filePath("set");
    data->bigDir = data->dir.filePath("bigsrc");
    QDir().mkpath(data->setDir);
    QDir().mkpath(data->bigDir);
    measureMemory();

    std::mt19937 gen(7);
    std::uniform_real_distribution<double> logSize(std::log(1024.0), std::log(2.0 * 1024 * 1024));
    for (int i = 0; i < 300; ++i) {
        const qint64 n = static_cast<qint64>(std::exp(logSize(gen)));
        const QByteArray bytes = i % 4 == 3 ? randomBytes(n, gen) : worksheetBytes(n, gen);
        writeFile(data->setDir + QString("/f%1.cll").arg(i, 3, 10, QChar('0')), bytes);
        data->setFiles.push_back(bytes);
        data->setDeflated.push_back(deflate1(bytes));
        data->setBytes += n;
    }
    QFile f(data->bigDir + "/big.dat");
    f.open(QIODevice::ReadOnly);
    data->big = f.readAll();
    data->bigDeflated = deflate1(data->big);
}

void BM_RawDeflate_Set(benchmark::State &state) {
    for (auto _ : state)
        for (const QByteArray &b : data->setFiles)
            benchmark::DoNotOptimize(deflate1(b));
    state.SetBytesProcessed(state.iterations() * data->setBytes);
}

void BM_ArchiveAdd_Set(benchmark::State &state) {
    for (auto _ : state)
        makeArchive("set.kpj", data->setDir);
    state.SetBytesProcessed(state.iterations() * data->setBytes);
}

void BM_RawInflate_Set(benchmark::State &state) {
    QByteArray out(2 * 1024 * 1024 + 16, Qt::Uninitialized);
    for (auto _ : state)
        for (const QByteArray &deflated : data->setDeflated)
            inflateInto(out, deflated);
    state.SetBytesProcessed(state.iterations() * data->setBytes);
}

void BM_ArchiveExtract_Set(benchmark::State &state) {
    extractRepeatedly(state, makeArchive("set-x.kpj", data->setDir), data->dir.filePath("set-out"));
    state.SetBytesProcessed(state.iterations() * data->setBytes);
}

void BM_RawDeflate_Big(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(deflate1(data->big));
    state.SetBytesProcessed(state.iterations() * BigSize);
}

void BM_ArchiveAdd_Big(benchmark::State &state) {
    for (auto _ : state)
        makeArchive("big-add.kpj", data->bigDir);
    state.SetBytesProcessed(state.iterations() * BigSize);
}

void BM_RawInflate_Big(benchmark::State &state) {
    QByteArray out(BigSize, Qt::Uninitialized);
    for (auto _ : state)
        inflateInto(out, data->bigDeflated);
    state.SetBytesProcessed(state.iterations() * BigSize);
}

void BM_ArchiveExtract_Big(benchmark::State &state) {
    extractRepeatedly(state, data->bigArchive, data->dir.filePath("big-out"));
    state.SetBytesProcessed(state.iterations() * BigSize);
}

// Appending one 10 KiB entry to the 50 MiB archive: one commit.
void BM_Append10KiB_To50MiB(benchmark::State &state) {
    std::mt19937 gen(11);
    const QByteArray entry = worksheetBytes(10 * 1024, gen);
    for (auto _ : state) {
        TKArchiver a;
        a.FileName = data->bigArchive;
        a.OpenArchive(KAR::fmOpenReadWrite);
        a.AddFromString(QString("appended%1.cll").arg(data->appendCounter++), entry, 0x20);
        a.CloseArchive();
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    prepare();
    auto reg = [](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    };
    reg("RawDeflate_Set", BM_RawDeflate_Set);
    reg("ArchiveAdd_Set", BM_ArchiveAdd_Set);
    reg("RawInflate_Set", BM_RawInflate_Set);
    reg("ArchiveExtract_Set", BM_ArchiveExtract_Set);
    reg("RawDeflate_Big", BM_RawDeflate_Big);
    reg("ArchiveAdd_Big", BM_ArchiveAdd_Big);
    reg("RawInflate_Big", BM_RawInflate_Big);
    reg("ArchiveExtract_Big", BM_ArchiveExtract_Big);
    reg("Append10KiB_To50MiB", BM_Append10KiB_To50MiB);
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names end with their settings ("RawDeflate_Set/min_time:2.000/real_time").
    auto t = [&](const char *n) { return reporter.seconds(std::string(n) + '/'); };
    auto ratio = [&](const char *raw, const char *ours) { return t(ours) > 0 ? t(raw) / t(ours) : 0.0; };
    std::printf("\nFile set (%zu files, %.1f MiB):\n", data->setFiles.size(), data->setBytes / 1048576.0);
    std::printf("  add throughput / raw zlib deflate level 1:     %.2f\n", ratio("RawDeflate_Set", "ArchiveAdd_Set"));
    std::printf("  extract throughput / raw zlib inflate:         %.2f\n", ratio("RawInflate_Set", "ArchiveExtract_Set"));
    std::printf("50 MiB file:\n");
    std::printf("  add throughput / raw zlib deflate level 1:     %.2f\n", ratio("RawDeflate_Big", "ArchiveAdd_Big"));
    std::printf("  extract throughput / raw zlib inflate:         %.2f\n", ratio("RawInflate_Big", "ArchiveExtract_Big"));
    std::printf("Appending one 10 KiB entry to the 50 MiB archive: %.1f ms = %.3f x adding the 50 MiB afresh\n",
                t("Append10KiB_To50MiB") * 1000, ratio("Append10KiB_To50MiB", "ArchiveAdd_Big"));
    benchmark::Shutdown();
    delete data;
    return 0;
}
