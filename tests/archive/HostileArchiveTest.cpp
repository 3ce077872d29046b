// Archives from other programs and hostile ones: names kept byte for byte,
// equal names carried by position, overlapping entries refused, extraction
// bounded by the free space, temporary files never left behind, and the
// directory growing and searching in linear time.

#include "ArchiveTestSupport.h"

#include "ReplaceFile.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace ArchiveTest;

namespace {

// Offset of central record i, walking from the end record (no comment).
qsizetype centralAt(const QByteArray &bytes, int i) {
    qsizetype at = u32(bytes, bytes.size() - 22 + 16);
    for (int k = 0; k < i; ++k)
        at += 46 + u16(bytes, at + 28) + u16(bytes, at + 30) + u16(bytes, at + 32);
    return at;
}

void setU16(QByteArray &b, qsizetype at, quint16 v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void setU32(QByteArray &b, qsizetype at, quint32 v) {
    setU16(b, at, static_cast<quint16>(v & 0xFFFF));
    setU16(b, at + 2, static_cast<quint16>(v >> 16));
}

// Appends one entry to the archive file through a commit.
void appendEntry(const QString &file, const QString &name, const QByteArray &data) {
    TKArchiver a;
    a.FileName = file;
    a.OpenArchive(KAR::fmOpenReadWrite);
    a.AddFromString(name, data, 0x20);
    a.CloseArchive();
}

} // namespace

// Info-ZIP writes UTF-8 names without flag bit 11 ("录/" and "录/a.txt").
// A commit that does not touch them keeps their bytes in the local and the
// central records alike, and they read as the names they are.
TEST(HostileArchives, UntouchedNamesKeepTheirBytes) {
    Folder f;
    const QString file = f.path("infozip.zip");
    writeFile(file, fixture("infozip-utf8.zip"));
    appendEntry(file, "new.txt", "new");
    const QByteArray after = readFile(file);
    EXPECT_EQ(after.count("\xe5\xbd\x95/a.txt"), 2);
    EXPECT_EQ(after.count("\xe5\xbd\x95/"), 4);
    // Bytes that are no GB18030 but valid UTF-8 read as UTF-8.
    TKArchiver r;
    r.FileName = file;
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(entryNames(r), QStringList({"录/", "录/a.txt", "new.txt"}));
    EXPECT_EQ(extract(r, "录/a.txt"), QByteArray("hi\n"));
    r.CloseArchive();
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (!unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {"-t", file});
        ASSERT_TRUE(p.waitForFinished(20000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        // 81: the new entry's own compression method is not one unzip knows.
        EXPECT_TRUE(p.exitCode() == 0 || p.exitCode() == 81) << out.constData();
        EXPECT_FALSE(out.contains("mismatching")) << out.constData();
        EXPECT_TRUE(out.contains("No errors detected")) << out.constData();
    }
}

// Flag bit 11 marks UTF-8 names: read as such, and written back with the flag.
TEST(HostileArchives, NamesFlaggedUtf8ReadAsUtf8) {
    QByteArray bytes = fixture("infozip-utf8.zip");
    for (int i = 0; i < 2; ++i) {
        const qsizetype central = centralAt(bytes, i);
        const qsizetype local = u32(bytes, central + 42);
        setU16(bytes, central + 8, u16(bytes, central + 8) | 0x0800);
        setU16(bytes, local + 6, u16(bytes, local + 6) | 0x0800);
    }
    Folder f;
    const QString file = f.path("flagged.zip");
    writeFile(file, bytes);
    appendEntry(file, "检验批.txt", "new");
    TKArchiver r;
    r.FileName = file;
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(entryNames(r), QStringList({"录/", "录/a.txt", "检验批.txt"}));
    EXPECT_EQ(extract(r, "录/a.txt"), QByteArray("hi\n"));
    EXPECT_EQ(extract(r, "检验批.txt"), QByteArray("new"));
    EXPECT_TRUE(r.DirManager()->Items.GetItemPtr(1)->CentralDir.Flags & 0x0800);
}

// Names without the flag are GB18030; only bytes that are not GB18030 but
// valid UTF-8 read as UTF-8.
TEST(HostileArchives, NameBytesReadByFlagThenByValidity) {
    const struct {
        QByteArray bytes;
        quint16 flags;
        QString name;
    } cases[] = {
        {"\xb2\xe2\xca\xd4.cll", 0, "测试.cll"},
        {"\xe5\xbd\x95/a.txt", 0, "录/a.txt"},                      // not GB18030: UTF-8
        {"\xe6\xb5\x8b\xe8\xaf\x95", 0x0800, "测试"},
        {"\x84\x31\xa4\x37", 0, QString(QChar(0xFFFD))},            // GB18030 for U+FFFD itself
        {QByteArray("a\\b\0junk", 8), 0, "a/b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KAR::DecodeEntryName(c.bytes, c.flags), c.name) << c.bytes.toHex().constData();
    // Neither GB18030 nor UTF-8: GB18030 with replacement characters.
    EXPECT_TRUE(KAR::DecodeEntryName("\x95\x2f\xff", 0).contains(QChar(0xFFFD)));
}

// Two entries of one name: a commit that copies them (here because an
// entry before them goes) gives each its own data.
TEST(HostileArchives, EqualNamesAreCarriedByPosition) {
    QByteArray bytes = archiveOf({{"gone", "first entry"}, {"dup.cll", textBytes(3000, 1)},
                                  {"QQQ.cll", textBytes(5000, 2)}, {"last", "last"}});
    bytes.replace("QQQ.cll", "dup.cll");
    Folder f;
    const QString file = f.path("dups.kpj");
    writeFile(file, bytes);
    {
        TKArchiver a;
        a.FileName = file;
        a.OpenArchive(KAR::fmOpenReadWrite);
        ASSERT_EQ(entryNames(a), QStringList({"gone", "dup.cll", "dup.cll", "last"}));
        a.DeleteFiles("gone", KAR::AllFilesAttr, QString());
        a.CloseArchive();
    }
    TKArchiver r;
    r.FileName = file;
    r.OpenArchive(KAR::fmOpenRead);
    ASSERT_EQ(entryNames(r), QStringList({"dup.cll", "dup.cll", "last"}));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_TRUE(r.ExtractItem(0, &out));
    EXPECT_EQ(out.data(), textBytes(3000, 1));
    out.buffer().clear();
    out.seek(0);
    EXPECT_TRUE(r.ExtractItem(1, &out));
    EXPECT_EQ(out.data(), textBytes(5000, 2));
    EXPECT_NO_THROW(r.TestFiles("*.*", KAR::AllFilesAttr, QString()));
}

// Directory entries that share a local record or run into the next one
// (or into the directory) make the archive damaged: native 48.
TEST(HostileArchives, OverlappingEntriesAreRefused) {
    const QByteArray sound = archiveOf({{"a", textBytes(2000, 1)}, {"b", textBytes(2000, 2)}});
    EXPECT_EQ(nativeOfOpening(sound), 0);
    const qsizetype first = centralAt(sound, 0), second = centralAt(sound, 1);
    const struct {
        const char *what;
        std::function<void(QByteArray &)> patch;
    } cases[] = {
        {"shared local record", [&](QByteArray &b) { setU32(b, second + 42, u32(b, first + 42)); }},
        {"data into the next entry", [&](QByteArray &b) { setU32(b, first + 20, u32(b, first + 20) + 40); }},
        {"data into the directory", [&](QByteArray &b) { setU32(b, second + 20, u32(b, second + 20) + 40); }},
    };
    for (const auto &c : cases) {
        QByteArray bytes = sound;
        c.patch(bytes);
        EXPECT_EQ(nativeOfOpening(bytes), 48) << c.what;
    }
}

// Twenty directory entries over one small local record: refused before a
// byte is written.
TEST(HostileArchives, ManyEntriesOverOneRecordWriteNothing) {
    QList<QPair<QString, QByteArray>> entries;
    for (int i = 0; i < 20; ++i)
        entries.append({QString("e%1").arg(i, 2, 10, QChar('0')), QByteArray(100, 'z')});
    QByteArray bytes = archiveOf(entries);
    const quint32 shared = u32(bytes, centralAt(bytes, 0) + 42);
    for (int i = 1; i < 20; ++i)
        setU32(bytes, centralAt(bytes, i) + 42, shared);
    Folder f;
    writeFile(f.path("bomb.kwt"), bytes);
    TKArchiver a;
    a.FileName = f.path("bomb.kwt");
    a.BaseDir = f.path("out");
    try {
        a.OpenArchive(KAR::fmOpenRead);
        a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
        ADD_FAILURE() << "overlapping entries were extracted";
    } catch (const EKARException &e) {
        EXPECT_EQ(e.NativeError(), 48);
    }
    EXPECT_FALSE(QFileInfo::exists(f.path("out")));
}

// Declared sizes beyond the free space: refused with a clear message
// before anything is written.
TEST(HostileArchives, ExtractionBeyondTheFreeSpaceIsRefused) {
    QList<QPair<QString, QByteArray>> entries;
    for (int i = 0; i < 300; ++i)
        entries.append({QString("f%1.bin").arg(i), QByteArray("x")});
    Opened o(archiveOf(entries));
    for (int i = 0; i < 300; ++i)
        o.a.DirManager()->Items.GetItemPtr(i)->setUncompressedSize(0xFFFFFFF0u); // 300 x 4 GiB
    Folder f;
    o.a.BaseDir = f.path("out/inner");
    try {
        o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
        ADD_FAILURE() << "an extraction beyond the free space went ahead";
    } catch (const EKARException &e) {
        EXPECT_TRUE(e.Message().contains("not enough free space")) << e.Message().toStdString();
        // The clerk is told the folder and what it takes, in Chinese.
        EXPECT_TRUE(e.Cause().startsWith(QStringLiteral("磁盘空间不足，不能解压到“%1”：需要 1.2 TB，只有 ")
                                             .arg(QDir::toNativeSeparators(QDir::cleanPath(f.dir.path())))))
            << e.Cause().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(f.path("out")));
}

// The next commit removes the archive's own temporary files that killed
// writers left, but never one a live writer holds, nor anything else.
TEST(HostileArchives, StaleTemporaryFilesOfTheArchiveGo) {
    Folder f;
    const QString file = f.path("p.kpj");
    writeFile(file, archiveOf({{"a", "a"}}));
    const QStringList stale = {"p.kpj.~0123abcd", "p.kpj.~deadbeef"};
    const QStringList kept = {"p.kpj.~89abcdef", "p.kpj.backup", "p.kpj.~0123abc", "p.kpj.~0123ABCD",
                              "q.kpj.~0123abcd", "p.kpj.~0123abcde"};
    for (const QString &name : stale + kept)
        writeFile(f.path(name), "left");
    // A live writer's file: locked through its own open file.
    const int held = ::open(QFile::encodeName(f.path("p.kpj.~89abcdef")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    appendEntry(file, "b", "b");
    ::close(held);
    for (const QString &name : stale)
        EXPECT_FALSE(QFileInfo::exists(f.path(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(f.path(name))) << name.toStdString();
    TKArchiver r;
    r.FileName = file;
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(entryNames(r), QStringList({"a", "b"}));
}

// Extraction writes into a file without a name where the file system
// allows it: while an entry is being written no file of it is seen.
TEST(HostileArchives, ExtractionFilesHaveNoNameUntilComplete) {
    Folder f;
    {
        ReplaceFile probe(f.path("probe"), ReplaceFile::Unsynced);
        ASSERT_TRUE(probe.open());
        if (!probe.isUnnamed())
            GTEST_SKIP() << "the file system has no unnamed files";
    }
    Opened o(archiveOf({{"big.dat", textBytes(4 * 1024 * 1024, 3)}}));
    o.a.BaseDir = f.path("out");
    QStringList seen;
    int calls = 0;
    o.a.OnFileProgress = [&](const QString &, int, TKARProcessOperation, TKARProgressPhase phase, bool &) {
        if (phase == ppProcess) {
            ++calls;
            seen += QDir(f.path("out")).entryList(QDir::Files | QDir::Hidden);
        }
    };
    o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(seen.isEmpty()) << seen.join(' ').toStdString();
    EXPECT_EQ(readFile(f.path("out/big.dat")), textBytes(4 * 1024 * 1024, 3));
    EXPECT_EQ(QDir(f.path("out")).entryList(QDir::Files | QDir::Hidden), QStringList({"big.dat"}));
}

// A commit keeps the archive's permissions.
TEST(HostileArchives, CommitKeepsThePermissions) {
    Folder f;
    const QString file = f.path("p.kpj");
    writeFile(file, archiveOf({{"a", "a"}}));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    appendEntry(file, "b", "b");
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner); // owner, group, others
}

// An archive without its end record: the recovery scan finds every entry,
// skips signatures inside entry data, and the directory grows
// geometrically (capacity within twice the count).
TEST(HostileArchives, RecoveryScanListsEveryEntry) {
    QList<QPair<QString, QByteArray>> entries;
    for (int i = 0; i < 3000; ++i)
        entries.append({QString("d/%1.cll").arg(i), textBytes(40 + i % 50, unsigned(i))});
    // Stored data holding a local signature of the own set.
    QByteArray inner;
    KAR::putU32(inner, KAR::OwnLocalSignature);
    inner += QByteArray(60, 'q');
    entries.append({"inner.bin", inner});
    QByteArray bytes = archiveOf(entries, 0);
    bytes.truncate(centralAt(bytes, 0));
    Opened o(bytes);
    const TKARDirArray &items = o.a.DirManager()->Items;
    EXPECT_TRUE(o.a.DirManager()->Recovered);
    ASSERT_EQ(items.GetCount(), entries.size());
    EXPECT_LE(items.Capacity(), 2 * items.GetCount());
    EXPECT_EQ(extract(o.a, "d/2999.cll"), entries.at(2999).second);
    EXPECT_EQ(extract(o.a, "inner.bin"), inner);
}

// Growth one item at a time: every new capacity at least 1.5 times the one
// before, so filling an array is linear in its size.
TEST(HostileArchives, DirectoryGrowsGeometrically) {
    TKARDirArray a;
    int last = 0, changes = 0;
    for (int n = 1; n <= 60000; ++n) {
        a.SetCount(n);
        if (a.Capacity() != last) {
            if (last > 0) {
                EXPECT_GE(a.Capacity(), last + last / 2) << "at " << n;
            }
            last = a.Capacity();
            ++changes;
        }
    }
    EXPECT_LE(changes, 20);
}

// The name index answers like a search of every name: case ignored, the
// first of equal names, renamed and deleted entries seen at once.
TEST(HostileArchives, NameIndexFollowsTheDirectory) {
    Opened o(archiveOf({{"a.txt", "1"}, {"B.txt", "2"}, {"c.txt", "3"}}));
    TKARDirArray &items = o.a.DirManager()->Items;
    int i = -1;
    EXPECT_TRUE(items.FileExists("b.TXT", i));
    EXPECT_EQ(i, 1);
    o.a.RenameFile("B.txt", "renamed.txt");
    EXPECT_FALSE(items.FileExists("b.txt", i));
    EXPECT_TRUE(items.FileExists("RENAMED.txt", i));
    EXPECT_EQ(i, 1);
    o.a.DeleteFiles("a.txt", KAR::AllFilesAttr, QString());
    EXPECT_TRUE(items.FileExists("c.txt", i));
    EXPECT_EQ(i, 1);
    // Adding an existing name replaces that entry.
    o.a.AddFromString("Renamed.TXT", "new", 0x20);
    EXPECT_EQ(entryNames(o.a), QStringList({"Renamed.TXT", "c.txt"}));
    EXPECT_EQ(extract(o.a, "renamed.txt"), QByteArray("new"));
}

// An entry without a name is refused as such.
TEST(HostileArchives, EmptyNameIsNamedInTheRefusal) {
    Opened o(archiveOf({{"x", "nameless"}, {"ok.txt", "fine"}}));
    Folder f;
    o.a.BaseDir = f.path("out");
    ScriptedPrompter prompter(fxaIgnore);
    o.a.Prompter = &prompter;
    o.a.OnExtractFile = [](QString &name, quint32 &, const QString &) {
        if (name == QLatin1String("x"))
            name.clear();
    };
    EXPECT_THROW(o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString()), EKARException);
    ASSERT_EQ(prompter.texts.size(), 1);
    EXPECT_TRUE(prompter.texts.first().contains("empty name")) << prompter.texts.first().toStdString();
    EXPECT_FALSE(prompter.texts.first().contains("outside")) << prompter.texts.first().toStdString();
    EXPECT_EQ(readFile(f.path("out/ok.txt")), QByteArray("fine"));
}

// The failure question gets the entry's name, and knows a commit from a read.
TEST(HostileArchives, FailureQuestionNamesTheEntryAndTheCommit) {
    struct Recorder : TKARPrompter {
        QStringList names;
        QList<bool> commits;
        TKARAction FileFailure(const QString &name, TKARProcessOperation, const QString &, bool committing) override {
            names << name;
            commits << committing;
            return fxaAbort;
        }
    } recorder;
    QByteArray bytes = archiveOf({{"dir/doc.cll", textBytes(5000, 6)}});
    bytes[200] = static_cast<char>(bytes[200] ^ 0x55);
    Folder f;
    {
        Opened o(bytes);
        o.a.Prompter = &recorder;
        o.a.BaseDir = f.path("out");
        EXPECT_THROW(o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString()), EKARException);
    }
    writeFile(f.path("src/gone.txt"), "soon gone");
    TKArchiver a;
    a.FileName = f.path("c.kpj");
    a.BaseDir = f.path("src");
    a.Prompter = &recorder;
    a.OpenArchive(KAR::fmCreate);
    a.BeginUpdate();
    a.AddFiles("*.*", KAR::AllFilesAttr, QString());
    QFile::remove(f.path("src/gone.txt"));
    EXPECT_THROW(a.EndUpdate(), EKARException);
    EXPECT_EQ(recorder.names, QStringList({"dir\\doc.cll", QDir::toNativeSeparators(f.path("src/gone.txt")).replace('/', '\\')}));
    EXPECT_EQ(recorder.commits, QList<bool>({false, true}));
}
