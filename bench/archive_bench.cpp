// Archive throughput against raw zlib at level 1 over the same bytes, the
// cost of appending a small entry to a large archive, the memory an entry
// of any size takes, listing archives that lost their directory (the
// recovery scan) at 4 and 64 MiB, and adding 4,000 and 40,000 small files.
// The file set and 1,000 tiny files (added and extracted) are also timed
// beside Info-ZIP's zip and unzip on the same files, when they are
// installed. Prints the ratios at the end; a case that could not be
// measured says why.
//
// The comparisons with a peer are sampled in turns (ours, then the peer, in
// every round) and compared by their medians, so that a machine that is
// slower for a while weighs on both alike. Ours runs inside this process,
// the peer as a program of its own: in every round the peer also does the
// same job on one tiny file, and that time (its start, mostly) is taken off
// its time, so that both are compared without a process start.

#include "BenchSupport.h"
#include "ByteReader.h"
#include "KArchiver.h"
#include "PeakMemory.h"
#include "TimeCollector.h"
#include "WorksheetText.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using BenchSupport::median;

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
    QString tinyDir, tinyArchive; // 1,000 tiny files and their archive
    QString oneDir;               // one tiny file: the peers' start
    QString zip, unzip;           // Info-ZIP's programs, empty when absent
    QString setZip, tinyZip, oneZip; // the same files as zip -1 made them
    // Why a peer was not measured; empty while it was.
    QString zipMissing, unzipMissing;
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

// Makes archive (a path in the data folder) of every file in folder with zip
// at level 1; milliseconds, or -1 with the reason in data->zipMissing.
double timeZip(const QString &archive, const QString &folder) {
    QFile::remove(archive);
    return BenchSupport::timeProgram(data->zip, {"-q", "-1", "-r", archive, "."}, &data->zipMissing, folder);
}

// A zip archive of every file in folder, made by zip at level 1; empty when
// zip failed (the reason in data->zipMissing).
QString makeZip(const QString &name, const QString &folder) {
    const QString file = data->dir.filePath(name);
    return timeZip(file, folder) >= 0 ? file : QString();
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
    const long before = PeakMemory::statusKb("VmRSS");
    TKArchiver a;
    a.FileName = data->cut64;
    a.OpenArchive(KAR::fmOpenRead);
    const long after = PeakMemory::statusKb("VmRSS");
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

    // 1,000 tiny files of 20 to 200 bytes, and one more on its own.
    data->tinyDir = data->dir.filePath("tiny");
    QDir().mkpath(data->tinyDir);
    for (int i = 0; i < 1000; ++i)
        writeFile(data->tinyDir + QString("/t%1.cll").arg(i, 4, 10, QChar('0')), worksheetBytes(20 + gen() % 181, gen));
    data->tinyArchive = makeArchive("tiny.kpj", data->tinyDir);
    data->oneDir = data->dir.filePath("one");
    QDir().mkpath(data->oneDir);
    writeFile(data->oneDir + "/t.cll", worksheetBytes(100, gen));

    data->zip = QStandardPaths::findExecutable("zip");
    data->unzip = QStandardPaths::findExecutable("unzip");
    if (data->zip.isEmpty())
        data->zipMissing = "zip is not installed";
    if (data->unzip.isEmpty())
        data->unzipMissing = "unzip is not installed";
    if (!data->zip.isEmpty()) {
        data->setZip = makeZip("set.zip", data->setDir);
        data->tinyZip = makeZip("tiny.zip", data->tinyDir);
        data->oneZip = makeZip("one.zip", data->oneDir);
        if ((data->setZip.isEmpty() || data->tinyZip.isEmpty() || data->oneZip.isEmpty()) &&
            data->unzipMissing.isEmpty())
            data->unzipMissing = "no zip archive to extract: " + data->zipMissing;
    } else if (data->unzipMissing.isEmpty()) {
        data->unzipMissing = "no zip archive to extract: zip is not installed";
    }
}

// Paired samples, milliseconds per round; a peer's start (its time for
// the one tiny file) in the rounds it ran.
std::vector<double> setAdd, setDeflate, setZipAdd, setZipStart;
std::vector<double> setExtract, setInflate, setUnzip, setUnzipStart;
std::vector<double> tinyAdd, tinyZipAdd, tinyZipStart;
std::vector<double> tinyExtract, tinyUnzip, tinyUnzipStart;

// Unzips archive into an emptied folder; milliseconds, or -1 with the
// reason in data->unzipMissing.
double unzipInto(const QString &archive, const QString &outDir) {
    QDir(outDir).removeRecursively();
    return BenchSupport::timeProgram(data->unzip, {"-q", "-o", archive, "-d", outDir}, &data->unzipMissing);
}

// One round of a peer: its time for the job and, right after, for the same
// job on the one tiny file; both samples are kept only when both ran.
void peerRound(const std::function<double()> &job, const std::function<double()> &start, std::vector<double> &times,
               std::vector<double> &starts) {
    const double ms = job();
    const double startMs = ms >= 0 ? start() : -1;
    if (ms >= 0 && startMs >= 0) {
        times.push_back(ms);
        starts.push_back(startMs);
    }
}

bool zipRuns() { return !data->zip.isEmpty() && data->zipMissing.isEmpty(); }
bool unzipRuns() { return !data->unzip.isEmpty() && data->unzipMissing.isEmpty(); }

double zipOne() { return timeZip(data->dir.filePath("one-zip.zip"), data->oneDir); }
double unzipOne() { return unzipInto(data->oneZip, data->dir.filePath("one-unzip")); }

// Extracts our archive into an emptied folder; milliseconds.
double extractInto(const QString &archive, const QString &outDir) {
    QDir(outDir).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    extractArchive(archive, outDir);
    return BenchSupport::msSince(clock);
}

// Adding the file set, in turns with deflating its files at level 1 in
// memory (and with zip -1 making a zip archive of it).
void BM_Set_Add(benchmark::State &state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const QByteArray &b : data->setFiles)
            benchmark::DoNotOptimize(deflate1(b));
        setDeflate.push_back(BenchSupport::msSince(clock));
        clock.restart();
        makeArchive("set.kpj", data->setDir);
        const double ms = BenchSupport::msSince(clock);
        setAdd.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (zipRuns())
            peerRound([] { return timeZip(data->dir.filePath("set-zip.zip"), data->setDir); }, zipOne, setZipAdd,
                      setZipStart);
    }
    state.SetBytesProcessed(state.iterations() * data->setBytes);
}

// Extracting the file set into an emptied folder, in turns with inflating
// its files in memory (and with unzip extracting the zip archive of it).
void BM_Set_Extract(benchmark::State &state) {
    const QString archive = makeArchive("set-x.kpj", data->setDir);
    QByteArray out(2 * 1024 * 1024 + 16, Qt::Uninitialized);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const QByteArray &deflated : data->setDeflated)
            inflateInto(out, deflated);
        setInflate.push_back(BenchSupport::msSince(clock));
        const double ms = extractInto(archive, data->dir.filePath("set-out"));
        setExtract.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (unzipRuns())
            peerRound([] { return unzipInto(data->setZip, data->dir.filePath("set-unzip")); }, unzipOne, setUnzip,
                      setUnzipStart);
    }
    state.SetBytesProcessed(state.iterations() * data->setBytes);
}

// Adding 1,000 tiny files, in turns with zip -1 making a zip archive of
// them.
void BM_Tiny_Add(benchmark::State &state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        makeArchive("tiny-add.kpj", data->tinyDir);
        const double ms = BenchSupport::msSince(clock);
        tinyAdd.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (zipRuns())
            peerRound([] { return timeZip(data->dir.filePath("tiny-zip.zip"), data->tinyDir); }, zipOne, tinyZipAdd,
                      tinyZipStart);
    }
}

// Extracting 1,000 tiny entries into an emptied folder, in turns with unzip
// extracting the same files from a zip archive.
void BM_Tiny_Extract(benchmark::State &state) {
    for (auto _ : state) {
        const double ms = extractInto(data->tinyArchive, data->dir.filePath("tiny-out"));
        tinyExtract.push_back(ms);
        state.SetIterationTime(ms / 1000);
        if (unzipRuns())
            peerRound([] { return unzipInto(data->tinyZip, data->dir.filePath("tiny-unzip")); }, unzipOne, tinyUnzip,
                      tinyUnzipStart);
    }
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
    auto paired = [](const char *name, void (*fn)(benchmark::State &), int rounds) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(rounds);
    };
    paired("Set_Add", BM_Set_Add, 9);
    paired("Set_Extract", BM_Set_Extract, 21);
    paired("Tiny_Add", BM_Tiny_Add, 51);
    paired("Tiny_Extract", BM_Tiny_Extract, 101);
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

    // Every line gives its figure or says why there is none.
    const char *notRun = "not measured: the case did not run (left out by --benchmark_filter, or failed above)";
    // Names end with their settings ("RawDeflate_Set/min_time:2.000/real_time").
    auto t = [&](const char *n) { return reporter.seconds(std::string(n) + '/'); };
    auto ran = [&](std::initializer_list<const char *> names) {
        return std::all_of(names.begin(), names.end(), [&](const char *n) { return t(n) > 0; });
    };
    auto ratio = [&](const char *raw, const char *ours) { return t(raw) / t(ours); };
    // A target and whether the figure meets it.
    auto atLeast = [](double figure, double bound) {
        return QStringLiteral("target: at least %1): %2").arg(bound).arg(figure >= bound ? "met" : "MISSED").toStdString();
    };
    auto atMost = [](double figure, double bound) {
        return QStringLiteral("target: at most %1): %2").arg(bound).arg(figure <= bound ? "met" : "MISSED").toStdString();
    };
    // Ours against a peer without its start: the medians of the peer's
    // times less the median of its times for one tiny file.
    auto peerLine = [&](const char *what, const std::vector<double> &ours, const char *peer,
                        const std::vector<double> &peerTimes, const std::vector<double> &peerStarts,
                        const QString &missing, double atMostBound) {
        if (ours.empty()) {
            std::printf("  %s: %s\n", what, notRun);
            return;
        }
        if (peerTimes.empty()) {
            std::printf("  %s: ours %.1f ms; %s not measured: %s\n", what, median(ours), peer,
                        missing.isEmpty() ? "no round ran it" : qPrintable(missing));
            return;
        }
        const double net = median(peerTimes) - median(peerStarts);
        std::printf("  %s: ours %.1f ms; %s %.1f ms as a command, of which %.1f ms its start (one file)", what,
                    median(ours), peer, median(peerTimes), median(peerStarts));
        if (net <= 0)
            std::printf("; ours / %s without the start not measured: its start took all its time\n", peer);
        else if (atMostBound <= 0)
            std::printf("; ours / %s without the start: %.2f\n", peer, median(ours) / net);
        else
            std::printf("; ours / %s without the start: %.2f (%s\n", peer, median(ours) / net,
                        atMost(median(ours) / net, atMostBound).c_str());
    };
    std::printf("\nFile set (%zu files, %.1f MiB), medians of rounds in turns:\n", data->setFiles.size(),
                data->setBytes / 1048576.0);
    if (setAdd.empty())
        std::printf("  add: %s\n", notRun);
    else
        std::printf("  add throughput / raw zlib deflate level 1:     %.2f (%.0f ms against %.0f ms; %s\n",
                    median(setDeflate) / median(setAdd), median(setAdd), median(setDeflate),
                    atLeast(median(setDeflate) / median(setAdd), 0.9).c_str());
    peerLine("added", setAdd, "zip -1", setZipAdd, setZipStart, data->zipMissing, 0);
    if (setExtract.empty())
        std::printf("  extract: %s\n", notRun);
    else
        std::printf("  extract throughput / raw zlib inflate:         %.2f (%.0f ms against %.0f ms; %s\n",
                    median(setInflate) / median(setExtract), median(setExtract), median(setInflate),
                    atLeast(median(setInflate) / median(setExtract), 0.8).c_str());
    peerLine("extracted", setExtract, "unzip", setUnzip, setUnzipStart, data->unzipMissing, 0);
    std::printf("1,000 tiny files (20-200 bytes), medians of rounds in turns:\n");
    peerLine("added", tinyAdd, "zip -1", tinyZipAdd, tinyZipStart, data->zipMissing, 1.1);
    peerLine("extracted", tinyExtract, "unzip", tinyUnzip, tinyUnzipStart, data->unzipMissing, 0);
    std::printf("50 MiB file:\n");
    if (ran({"RawDeflate_Big", "ArchiveAdd_Big"}))
        std::printf("  add throughput / raw zlib deflate level 1:     %.2f\n", ratio("RawDeflate_Big", "ArchiveAdd_Big"));
    else
        std::printf("  add throughput: %s\n", notRun);
    if (ran({"RawInflate_Big", "ArchiveExtract_Big"}))
        std::printf("  extract throughput / raw zlib inflate:         %.2f\n", ratio("RawInflate_Big", "ArchiveExtract_Big"));
    else
        std::printf("  extract throughput: %s\n", notRun);
    if (ran({"Append10KiB_To50MiB", "ArchiveAdd_Big"}))
        std::printf("Appending one 10 KiB entry to the 50 MiB archive: %.1f ms = %.3f x adding the 50 MiB afresh\n",
                    t("Append10KiB_To50MiB") * 1000, ratio("Append10KiB_To50MiB", "ArchiveAdd_Big"));
    else
        std::printf("Appending one 10 KiB entry to the 50 MiB archive: %s\n", notRun);
    if (ran({"RecoveryScan_4MiB", "RecoveryScan_64MiB"})) {
        const double mib4 = QFileInfo(data->cut4).size() / 1048576.0, mib64 = QFileInfo(data->cut64).size() / 1048576.0;
        const double perMib4 = t("RecoveryScan_4MiB") / mib4, perMib64 = t("RecoveryScan_64MiB") / mib64;
        std::printf("Listing without the end record (recovery scan), per MiB: %.2f ms at 4 MiB, %.2f ms at 64 MiB "
                    "= %.2f x (%s\n",
                    perMib4 * 1000, perMib64 * 1000, perMib64 / perMib4, atMost(perMib64 / perMib4, 1.5).c_str());
    } else {
        std::printf("Listing without the end record (recovery scan): %s\n", notRun);
    }
    if (ran({"AddSmallFiles_4000", "AddSmallFiles_40000"}))
        std::printf("Adding small files: %.2f s for 4,000, %.2f s for 40,000 = %.1f x (%s\n",
                    t("AddSmallFiles_4000"), t("AddSmallFiles_40000"), ratio("AddSmallFiles_40000", "AddSmallFiles_4000"),
                    atMost(ratio("AddSmallFiles_40000", "AddSmallFiles_4000"), 12).c_str());
    else
        std::printf("Adding small files: %s\n", notRun);
    benchmark::Shutdown();
    delete data;
    return 0;
}
