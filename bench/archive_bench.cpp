// Archive throughput against raw zlib at level 1 over the same bytes, the
// cost of appending a small entry to a large archive, the memory an entry
// of any size takes, listing archives that lost their directory (the
// recovery scan) at 4 and 64 MiB, and adding 4,000 and 40,000 small files.
// Prints the ratios at the end.

#include "ByteReader.h"
#include "KArchiver.h"
#include "TimeCollector.h"
#include "WorksheetText.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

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
    QString cut4, cut64;          // archives without directory and end record
    int cutEntries4 = 0, cutEntries64 = 0;
    qint64 cutDirBytes64 = 0;     // size of the directory the 64 MiB one lost
    QString small4k, small40k;    // folders of small files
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

// Resident memory now, in KiB.
long rssKb() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// An archive of small worksheet-like entries of about `mib` MiB, written
// without its directory and end record; returns the entry count.
int writeCutArchive(const QString &file, qint64 mib, qint64 *dirBytes) {
    std::mt19937 gen(static_cast<unsigned>(mib));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    int count = 0;
    {
        TKArchiver a;
        a.SetCompressionMode(0);
        a.OpenArchive(&buffer, true);
        a.BeginUpdate();
        qint64 estimate = 0;
        while (estimate < mib * 1024 * 1024) {
            const QByteArray bytes = worksheetBytes(40 + gen() % 80, gen);
            const QString name = QString("ws/%1.cll").arg(count++, 7, 10, QChar('0'));
            a.AddFromString(name, bytes, 0x20);
            estimate += 30 + name.size() + 50 + 4 + bytes.size();
        }
        a.EndUpdate();
        a.CloseArchive();
    }
    QByteArray bytes = buffer.data();
    const qint64 end = bytes.size() - 22;
    ByteReader endRecord(bytes);
    endRecord.seek(end + 16);
    const qint64 dirStart = endRecord.u32();
    if (dirBytes)
        *dirBytes = end - dirStart;
    bytes.truncate(dirStart);
    writeFile(file, bytes);
    return count;
}

void writeSmallFiles(const QString &dir, int count) {
    std::mt19937 gen(static_cast<unsigned>(count));
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i)
        writeFile(dir + QString("/s%1.cll").arg(i, 6, 10, QChar('0')), worksheetBytes(200 + gen() % 800, gen));
}

// Lists a cut archive once and prints the memory its directory takes
// against the directory it lost.
void measureRecoveryMemory() {
    malloc_trim(0);
    const long before = rssKb();
    TKArchiver a;
    a.FileName = data->cut64;
    a.OpenArchive(KAR::fmOpenRead);
    const long after = rssKb();
    const TKARDirArray &items = a.DirManager()->Items;
    std::printf("Listing the 64 MiB archive without its directory: %d entries, memory %.1f MiB "
                "(%.0f bytes an entry; the lost directory took %.1f MiB), capacity / count %.2f\n",
                items.GetCount(), (after - before) / 1024.0, (after - before) * 1024.0 / qMax(1, items.GetCount()),
                data->cutDirBytes64 / 1048576.0, double(items.Capacity()) / qMax(1, items.GetCount()));
}

void prepare() {
    data = new Data;
    data->cut4 = data->dir.filePath("cut4.kpj");
    data->cut64 = data->dir.filePath("cut64.kpj");
    data->cutEntries4 = writeCutArchive(data->cut4, 4, nullptr);
    data->cutEntries64 = writeCutArchive(data->cut64, 64, &data->cutDirBytes64);
    measureRecoveryMemory();
    data->small4k = data->dir.filePath("small4k");
    data->small40k = data->dir.filePath("small40k");
    writeSmallFiles(data->small4k, 4000);
    writeSmallFiles(data->small40k, 40000);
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

// Opening (and so listing) an archive without its end record. Both sizes
// run on memory the allocator keeps between runs: by default the 4 MiB
// directory would, while the 64 MiB one (beyond the allocator's mapping
// threshold) would take fresh pages from the system on every run, and the
// comparison would measure the system's page faults, not the scan.
void listCut(benchmark::State &state, const QString &file, int entries) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    struct Restore {
        ~Restore() {
            mallopt(M_MMAP_THRESHOLD, 128 * 1024);
            mallopt(M_TRIM_THRESHOLD, 128 * 1024);
            malloc_trim(0);
        }
    } restore;
    auto list = [&] {
        TKArchiver a;
        a.FileName = file;
        a.OpenArchive(KAR::fmOpenRead);
        const int count = a.DirManager()->Items.GetCount();
        a.CloseArchive();
        return count;
    };
    list(); // untimed: brings the memory in
    for (auto _ : state)
        if (list() != entries)
            state.SkipWithError("the scan missed entries");
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

void BM_RecoveryScan_4MiB(benchmark::State &state) {
    listCut(state, data->cut4, data->cutEntries4);
}

void BM_RecoveryScan_64MiB(benchmark::State &state) {
    listCut(state, data->cut64, data->cutEntries64);
}

void BM_AddSmallFiles_4000(benchmark::State &state) {
    for (auto _ : state)
        makeArchive("small4k.kpj", data->small4k);
}

void BM_AddSmallFiles_40000(benchmark::State &state) {
    for (auto _ : state)
        makeArchive("small40k.kpj", data->small40k);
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
    reg("RecoveryScan_4MiB", BM_RecoveryScan_4MiB);
    reg("RecoveryScan_64MiB", BM_RecoveryScan_64MiB);
    reg("AddSmallFiles_4000", BM_AddSmallFiles_4000);
    reg("AddSmallFiles_40000", BM_AddSmallFiles_40000);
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
    const double mib4 = QFileInfo(data->cut4).size() / 1048576.0, mib64 = QFileInfo(data->cut64).size() / 1048576.0;
    const double perMib4 = t("RecoveryScan_4MiB") / mib4, perMib64 = t("RecoveryScan_64MiB") / mib64;
    std::printf("Listing without the end record (recovery scan), per MiB: %.2f ms at 4 MiB, %.2f ms at 64 MiB "
                "= %.2f x (target: at most 1.5)\n",
                perMib4 * 1000, perMib64 * 1000, perMib4 > 0 ? perMib64 / perMib4 : 0.0);
    std::printf("Adding small files: %.2f s for 4,000, %.2f s for 40,000 = %.1f x (target: at most 12)\n",
                t("AddSmallFiles_4000"), t("AddSmallFiles_40000"), ratio("AddSmallFiles_40000", "AddSmallFiles_4000"));
    benchmark::Shutdown();
    delete data;
    return 0;
}
