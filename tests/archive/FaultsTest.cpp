// The mended faults: extraction stays inside its folder, recovered archives
// keep their entries, commits are all or nothing, failures are reported, an
// existing file is replaced only by a checked one, hostile archives are read
// within bounds.

#include "ArchiveTestSupport.h"
#include "KARCodec.h"
#include "ReplaceFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace ArchiveTest;

namespace {

// Local-record offset, compressed size and data start of entry i.
struct EntryPlace {
    qsizetype local, data, compressed;
};
EntryPlace placeOf(const QByteArray &bytes, int i) {
    Opened o(bytes);
    const TDirItem item = o.a.DirManager()->Items.GetItem(i);
    const qsizetype local = static_cast<qsizetype>(item.localHeaderOffset());
    return {local, local + 30 + u16(bytes, local + 26) + u16(bytes, local + 28),
            static_cast<qsizetype>(item.compressedSize())};
}

} // namespace

TEST(ArchiveFaults, ExtractionNeverLeavesTheBaseFolder) {
    // Names of the same length as placeholders are patched in afterwards.
    QByteArray bytes = archiveOf({{"AAAAA", "escape"}, {"BBBBBBBBBBB", "absolute"}, {"CCCCC", "drive"},
                                  {"ok.txt", "fine"}});
    bytes.replace("AAAAA", "../xx");
    bytes.replace("BBBBBBBBBBB", "/tmp/abs.xy");
    bytes.replace("CCCCC", "C:/xx");
    Folder f;
    ScriptedPrompter prompter(fxaIgnore);
    Opened o(bytes);
    o.a.Prompter = &prompter;
    o.a.BaseDir = f.path("base/inner");
    try {
        o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
        ADD_FAILURE() << "refused entries were reported as success";
    } catch (const EKARException &e) {
        EXPECT_EQ(e.NativeError(), 19);
        EXPECT_TRUE(e.Message().contains("outside the base folder")) << e.Message().toStdString();
    }
    EXPECT_EQ(prompter.texts.size(), 3);
    EXPECT_EQ(readFile(f.path("base/inner/ok.txt")), QByteArray("fine"));
    EXPECT_FALSE(QFileInfo::exists(f.path("base/xx")));
    EXPECT_FALSE(QFileInfo::exists(f.path("base/inner/C:/xx")));
    QDir inner(f.path("base/inner"));
    EXPECT_EQ(inner.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"ok.txt"}));
}

TEST(ArchiveFaults, RecoveredArchiveKeepsItsEntriesWhenWritten) {
    const QByteArray whole = archiveOf({{"one", textBytes(3000, 1)}, {"two", textBytes(4000, 2)}});
    const EntryPlace second = placeOf(whole, 1);
    Folder f;
    const QString file = f.path("cut.kpj");
    writeFile(file, whole.left(second.data + second.compressed)); // directory and end record lost
    TKArchiver a;
    a.FileName = file;
    a.OpenArchive(KAR::fmOpenReadWrite);
    EXPECT_TRUE(a.DirManager()->Recovered);
    a.AddFromString("three", "3", 0x20);
    a.CloseArchive();
    TKArchiver r;
    r.FileName = file;
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_FALSE(r.DirManager()->Recovered);
    EXPECT_EQ(entryNames(r), QStringList({"one", "two", "three"}));
    EXPECT_EQ(extract(r, "one"), textBytes(3000, 1));
    EXPECT_EQ(extract(r, "two"), textBytes(4000, 2));
    r.CloseArchive();

    // An entry whose data was cut off cannot be kept whole and is left out;
    // the others stay.
    writeFile(file, whole.left(second.data + second.compressed / 2));
    a.OpenArchive(KAR::fmOpenReadWrite);
    EXPECT_EQ(entryNames(a), QStringList({"one"}));
    a.DeleteFiles("nothing", KAR::AllFilesAttr, QString());
    a.CloseArchive();
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(extract(r, "one"), textBytes(3000, 1));
}

TEST(ArchiveFaults, CommitKilledHalfWayLeavesTheOldArchive) {
    Folder f;
    const QString file = f.path("killed.kpj");
    {
        TKArchiver a;
        a.FileName = file;
        a.OpenArchive(KAR::fmCreate);
        a.AddFromString("old.txt", textBytes(10000, 4), 0x20);
    }
    const QByteArray before = readFile(file);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child starts a commit of a large entry and stops in the middle
        // of it, once its first block has been written.
        close(ready[0]);
        TKArchiver a;
        a.FileName = file;
        a.SetCompressionMode(0);
        a.OpenArchive(KAR::fmOpenReadWrite);
        a.OnFileProgress = [&](const QString &, int progress, TKARProcessOperation, TKARProgressPhase phase, bool &) {
            if (phase == ppProcess && progress > 0) {
                const char c = 1;
                if (write(ready[1], &c, 1) == 1)
                    for (;;)
                        pause();
            }
        };
        a.AddFromString("big.bin", randomBytes(3 * 1024 * 1024, 5), 0x20);
        _exit(1);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(file), before);
    TKArchiver r;
    r.FileName = file;
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(entryNames(r), QStringList({"old.txt"}));
    EXPECT_EQ(extract(r, "old.txt"), textBytes(10000, 4));
    r.CloseArchive();
    // Whatever the killed commit left beside the archive is gone after the
    // next one.
    TKArchiver next;
    next.FileName = file;
    next.OpenArchive(KAR::fmOpenReadWrite);
    next.AddFromString("next.txt", "next", 0x20);
    next.CloseArchive();
    EXPECT_EQ(QDir(f.path("")).entryList(QDir::Files | QDir::Hidden), QStringList({"killed.kpj"}));
}

TEST(ArchiveFaults, FailuresAreNeverReportedAsSuccess) {
    Folder f;
    const QString file = f.path("p.kpj");
    TKArchiver a;
    a.FileName = file;
    a.OpenArchive(KAR::fmCreate);
    a.AddFromString("kept", "kept", 0x20);
    const QByteArray before = readFile(file);

    // A block that cannot be compressed (the installed coder fails).
    a.CompressionAlgorithm = caPPM;
    SetPPMCoder([](int, const char *, qsizetype, QByteArray &) { return false; }, PPMDecompressBlock);
    try {
        a.AddFromString("ppm", "data", 0x20);
        ADD_FAILURE() << "a failed compression was reported as success";
    } catch (const EKARException &e) {
        EXPECT_EQ(e.NativeError(), 34);
    }
    SetPPMCoder(PPMCompressBlock, PPMDecompressBlock);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(entryNames(a), QStringList({"kept"}));
    a.CompressionAlgorithm = caZLIB;

    // A commit that fails at close is raised after the object is closed.
    a.BeginUpdate();
    a.AddFromString("pending", "p", 0x20);
    QDir(f.path("")).removeRecursively();
    try {
        a.CloseArchive();
        ADD_FAILURE() << "a failed close was reported as success";
    } catch (const EKARException &) {
    }
    EXPECT_FALSE(a.Active());
}

TEST(ArchiveFaults, FailedExtractionLeavesTheExistingFile) {
    QByteArray bytes = archiveOf({{"doc.cll", textBytes(50000, 6)}, {"next.cll", "next"}});
    const EntryPlace first = placeOf(bytes, 0);
    bytes[first.data + first.compressed - 10] = static_cast<char>(bytes[first.data + first.compressed - 10] ^ 0x55);
    Folder f;
    writeFile(f.path("out/doc.cll"), "the user's good file");
    ScriptedPrompter prompter(fxaIgnore);
    Opened o(bytes);
    o.a.Prompter = &prompter;
    o.a.BaseDir = f.path("out");
    EXPECT_THROW(o.a.ExtractFiles("*.cll", KAR::AllFilesAttr, QString()), EKARException);
    EXPECT_EQ(prompter.texts.size(), 1);
    EXPECT_EQ(readFile(f.path("out/doc.cll")), QByteArray("the user's good file"));
    EXPECT_EQ(readFile(f.path("out/next.cll")), QByteArray("next"));
    EXPECT_EQ(QDir(f.path("out")).entryList(QDir::Files).size(), 2); // no temporary file left
    EXPECT_EQ(extractNative(bytes, "doc.cll"), 8);
    // Accepting corrupted files keeps what could be decoded.
    o.a.ExtractCorruptedFiles = true;
    QByteArray text;
    o.a.ExtractToString("next.cll", text);
    EXPECT_EQ(text, QByteArray("next"));
}

TEST(ArchiveFaults, HostileEntryDataIsReadWithinBounds) {
    const QByteArray good = archiveOf({{"e", textBytes(300000, 7)}});
    const EntryPlace e = placeOf(good, 0);
    auto patched = [&](qsizetype at, const QByteArray &value) {
        QByteArray b = good;
        b.replace(at, value.size(), value);
        return b;
    };
    QByteArray u32max("\xFF\xFF\xFF\x7F", 4);
    // Block size far beyond any writer's; block count beyond the data;
    // block length beyond the entry; declared size smaller than the data.
    EXPECT_EQ(extractNative(patched(e.data, u32max), "e"), 8);
    EXPECT_EQ(extractNative(patched(e.data + 16, u32max), "e"), 8);
    EXPECT_EQ(extractNative(patched(e.data + 50, u32max), "e"), 8);
    const qsizetype end = good.size() - 22;
    const qsizetype dir = end - u32(good, end + 12);
    EXPECT_EQ(extractNative(patched(dir + 24, QByteArray("\x10\x00\x00\x00", 4)), "e"), 8);
    // A local header offset beyond the file.
    EXPECT_EQ(extractNative(patched(dir + 42, QByteArray("\x00\x00\x00\x70", 4)), "e"), 8);

    // A deflate bomb that claims a small size stops at that size.
    QByteArray zero(8 * 1024 * 1024, '\0');
    QByteArray deflated;
    ASSERT_TRUE(ZLIBCompressBuf(zero.constData(), zero.size(), deflated, 9));
    const QByteArray raw = deflated.mid(2, deflated.size() - 6);
    QByteArray zip = archiveOf({{"bomb", QByteArray(raw.size(), 'x')}});
    const EntryPlace b = placeOf(zip, 0);
    QByteArray header = zip.mid(b.local, 30);
    QByteArray method;
    KAR::putU16(method, 8);
    zip.replace(b.data, b.compressed, raw);
    const qsizetype zend = zip.size() - 22;
    const qsizetype zdir = zend - u32(zip, zend + 12);
    QByteArray sizes;
    KAR::putU32(sizes, static_cast<quint32>(raw.size()));
    KAR::putU32(sizes, 1000);
    zip.replace(zdir + 10, 2, method);
    zip.replace(zdir + 20, 8, sizes);
    QByteArray dirOffset;
    KAR::putU32(dirOffset, u32(zip, zend + 16) - static_cast<quint32>(b.compressed - raw.size()));
    zip.replace(zend + 16, 4, dirOffset);
    EXPECT_EQ(extractNative(zip, "bomb"), 8);
}

TEST(ArchiveFaults, EncipheredAndPpmEntriesAreRefusedClearly) {
    QByteArray bytes = archiveOf({{"secret", textBytes(1000, 8)}, {"ppm", textBytes(1000, 9)}});
    const qsizetype end = bytes.size() - 22;
    const qsizetype dir = end - u32(bytes, end + 12);
    bytes[dir + 8] = 1; // flag bit 0 on the first central entry
    const EntryPlace ppm = placeOf(bytes, 1);
    bytes[ppm.data + 20] = 2; // algorithm 2 in the block header: zlib data labelled PPM
    for (bool coderInstalled : {true, false}) {
        if (!coderInstalled)
            SetPPMCoder(nullptr, nullptr);
        for (const char *name : {"secret", "ppm"}) {
            Opened o(bytes);
            try {
                extract(o.a, name);
                ADD_FAILURE() << name << " was extracted";
            } catch (const EKARException &e) {
                EXPECT_EQ(e.NativeError(), 8);
                if (name == QString("secret")) {
                    EXPECT_TRUE(e.Message().contains("enciphered")) << e.Message().toStdString();
                } else if (!coderInstalled) {
                    EXPECT_TRUE(e.Message().contains("PPM compression method is not supported"))
                        << e.Message().toStdString();
                }
            }
        }
    }
    SetPPMCoder(PPMCompressBlock, PPMDecompressBlock);
    Opened o(bytes);
    EXPECT_TRUE(o.a.GetEncrypted());
    EXPECT_FALSE(o.a.IsFilePasswordValid("secret", "any"));
}

// A new archive whose first commit finds the disk full (none at all, or
// room for part of it): the failure names the reason, and neither an empty
// file nor an empty archive is left where there was none or over the file
// that was there.
TEST(ArchiveFaults, AFailedCreateLeavesNoFileAndTheOldFileWhole) {
    for (const qint64 space : {qint64(0), qint64(300)})
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::to_string(space) + (existing ? " over a file" : " new"));
            Folder f;
            const QString path = f.path("a.kwt");
            if (existing)
                writeFile(path, "the old file");
            ReplaceFile::SetSpaceForTests(space, f.path(""));
            {
                TKArchiver a;
                a.FileName = path;
                a.OpenArchive(KAR::fmCreate);
                a.BeginUpdate();
                a.AddFromString(QStringLiteral("1.cll"), textBytes(4000, 1), 0x20);
                try {
                    a.EndUpdate();
                    ADD_FAILURE() << "a failed commit was reported as success";
                } catch (const EKARException &e) {
                    EXPECT_EQ(e.Cause(), QStringLiteral("磁盘空间不足，不能写入“%1”。").arg(path));
                }
                a.CloseArchive();
            }
            ReplaceFile::SetSpaceForTests(-1);
            if (existing)
                EXPECT_EQ(readFile(path), QByteArray("the old file"));
            else
                EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_EQ(QDir(f.path("")).entryList(QDir::Files | QDir::Hidden).size(), existing ? 1 : 0);
        }
}

// Many small entries are written out together; the disk fills up while
// earlier ones still wait to be written. Once room is made, a retry writes
// them all, and skipping the entry that met the failure loses no other.
TEST(ArchiveFaults, AFullDiskAmidSmallEntriesLosesNoneWrittenBefore) {
    constexpr int Count = 300;
    for (const TKARAction answer : {fxaRetry, fxaIgnore}) {
        SCOPED_TRACE(answer == fxaRetry ? "retry" : "ignore");
        Folder f;
        const QString path = f.path("many.kpj");
        struct Room : TKARPrompter {
            TKARAction answer;
            int asked = 0;
            TKARAction ProcessFileFailure(const QString &) override {
                ++asked;
                ReplaceFile::SetSpaceForTests(-1);
                return answer;
            }
        } prompter;
        prompter.answer = answer;
        ReplaceFile::SetSpaceForTests(100000, f.path(""));
        TKArchiver a;
        a.Prompter = &prompter;
        a.FileName = path;
        a.OpenArchive(KAR::fmCreate);
        a.BeginUpdate();
        for (int i = 0; i < Count; ++i)
            a.AddFromString(QString("e%1").arg(i), randomBytes(1500, i), 0x20);
        // The entry left out is reported once the rest is written.
        try {
            a.EndUpdate();
            EXPECT_EQ(answer, fxaRetry) << "a left-out entry was reported as success";
        } catch (const EKARException &e) {
            EXPECT_EQ(answer, fxaIgnore);
            EXPECT_EQ(e.Cause(), QStringLiteral("磁盘空间不足，不能写入“%1”。").arg(path));
        }
        ReplaceFile::SetSpaceForTests(-1);
        a.CloseArchive();
        EXPECT_EQ(prompter.asked, 1);

        TKArchiver r;
        r.FileName = path;
        r.OpenArchive(KAR::fmOpenRead);
        const QStringList names = entryNames(r);
        EXPECT_EQ(names.size(), answer == fxaRetry ? Count : Count - 1);
        for (const QString &name : names)
            EXPECT_EQ(extract(r, name), randomBytes(1500, name.mid(1).toUInt())) << name.toStdString();
        r.CloseArchive();
    }
}

// An entry whose place holds a link, to a file outside the base folder or
// to nothing at all, replaces the link and never writes through it.
TEST(ArchiveFaults, ExtractionReplacesLinksAtEntryPlaces) {
    Folder f;
    writeFile(f.path("outside/kept.txt"), "outside");
    QDir().mkpath(f.path("base"));
    ASSERT_TRUE(QFile::link(f.path("outside/kept.txt"), f.path("base/a.txt")));
    ASSERT_TRUE(QFile::link(f.path("outside/none.txt"), f.path("base/b.txt")));
    Opened o(archiveOf({{"a.txt", "entry a"}, {"b.txt", "entry b"}}));
    o.a.BaseDir = f.path("base");
    o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
    EXPECT_EQ(readFile(f.path("outside/kept.txt")), QByteArray("outside"));
    EXPECT_EQ(QDir(f.path("outside")).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.txt"}));
    for (const char *name : {"a", "b"}) {
        const QString path = f.path(QString("base/%1.txt").arg(name));
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << name;
        EXPECT_EQ(readFile(path), QByteArray("entry ") + name);
    }
    EXPECT_EQ(QDir(f.path("base")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"a.txt", "b.txt"}));
}
