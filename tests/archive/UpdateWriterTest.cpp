// The commit: what it rewrites, what it keeps byte for byte, and how a failed
// or cancelled run leaves the archive.

#include "ArchiveTestSupport.h"
#include "KARStreamIO.h"

#include <QBuffer>
#include <QDir>
#include <QMap>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ArchiveTest;

namespace {

// An archive file of three entries, "one", "two", "three".
struct ThreeEntries : Folder {
    // The constructor writes the three entries in one update and then closes, so each test starts
    // from a finished file in the fixture's folder.
    QString file = path("three.kpj");
    ThreeEntries() {
        TKArchiver a;
        a.FileName = file;
        a.OpenArchive(KAR::fmCreate);
        a.BeginUpdate();
        a.AddFromString("one", textBytes(20000, 1), 0x20);
        a.AddFromString("two", textBytes(30000, 2), 0x20);
        a.AddFromString("three", textBytes(40000, 3), 0x20);
        a.EndUpdate();
        a.CloseArchive();
    }
    // Offset of the local record of entry i, from the directory.
    quint32 offsetOf(const QByteArray &bytes, int i) {
        QBuffer b;
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        TKArchiver r;
        r.OpenArchive(&b, false);
        // A separate reader over an in-memory copy takes the offset from the directory of the
        // given bytes, not from the file on disk.
        return static_cast<quint32>(r.DirManager()->Items.GetItemPtr(i)->localHeaderOffset());
    }
};

} // namespace

TEST(ArchiveUpdate, AppendingKeepsEveryByteBeforeTheOldDirectory) {
    ThreeEntries t;
    const QByteArray before = readFile(t.file);
    // With no archive comment the end record is the last 22 bytes; subtracting its directory size
    // field at +12 from its start gives where the old directory begins.
    const qsizetype oldDir = before.size() - 22 - u32(before, before.size() - 22 + 12);
    TKArchiver a;
    a.FileName = t.file;
    a.OpenArchive(KAR::fmOpenReadWrite);
    a.AddFromString("four", "4", 0x20);
    a.CloseArchive();
    const QByteArray after = readFile(t.file);
    EXPECT_EQ(after.left(oldDir), before.left(oldDir));
    // The new entry's local record starts exactly where the old directory began, and the entry
    // count at +10 of the end record rises to 4.
    EXPECT_EQ(t.offsetOf(after, 3), static_cast<quint32>(oldDir));
    EXPECT_EQ(u16(after, after.size() - 22 + 10), 4);
}

TEST(ArchiveUpdate, ReplacingDeletingAndRenamingRewriteFromTheFirstChange) {
    ThreeEntries t;
    const QByteArray before = readFile(t.file);
    // Entry 1 is "two"; the bytes before its local record belong to "one" and must survive each
    // change below.
    const quint32 secondAt = t.offsetOf(before, 1);
    TKArchiver a;
    a.FileName = t.file;
    a.OpenArchive(KAR::fmOpenReadWrite);

    a.AddFromString("two", "replaced", 0x20);
    QByteArray now = readFile(t.file);
    EXPECT_EQ(now.left(secondAt), before.left(secondAt));
    EXPECT_EQ(entryNames(a), QStringList({"one", "two", "three"}));
    EXPECT_EQ(extract(a, "two"), QByteArray("replaced"));
    EXPECT_EQ(extract(a, "three"), textBytes(40000, 3));

    a.DeleteFiles("two", KAR::AllFilesAttr, QString());
    now = readFile(t.file);
    EXPECT_EQ(entryNames(a), QStringList({"one", "three"}));
    // Once "two" is gone, index 1 is "three", which now starts where "two" used to start.
    EXPECT_EQ(t.offsetOf(now, 1), secondAt); // the third moved into the gap
    EXPECT_EQ(extract(a, "three"), textBytes(40000, 3));

    // Renaming rewrites the local header with the new name and copies the
    // data; an entry comment never reaches the local record.
    a.ChangeFilesComment("one", "comment text");
    a.RenameFile("three", "drei");
    a.CloseArchive();
    now = readFile(t.file);
    // The bytes before secondAt hold the local record of "one", and no copy of its comment may
    // appear there.
    EXPECT_EQ(now.left(secondAt).count("comment text"), 0);
    // A local header has 30 fixed bytes before its name, so the renamed entry at secondAt shows
    // "drei" right after them.
    EXPECT_EQ(now.mid(secondAt + 30, 4), QByteArray("drei"));
    TKArchiver r;
    r.FileName = t.file;
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(extract(r, "drei"), textBytes(40000, 3));
    EXPECT_EQ(extract(r, "one"), textBytes(20000, 1));
}

TEST(ArchiveUpdate, NothingModifiedWritesTheSameArchive) {
    ThreeEntries t;
    const QByteArray before = readFile(t.file);
    TKArchiver a;
    a.FileName = t.file;
    a.OpenArchive(KAR::fmOpenReadWrite);
    a.BeginUpdate();
    a.EndUpdate();
    // A delete that matches no entry must not count as a change either.
    a.DeleteFiles("nothing", KAR::AllFilesAttr, QString());
    a.CloseArchive();
    EXPECT_EQ(readFile(t.file), before);
}

// A commit to another file reads an archive opened for reading, leaves it
// byte for byte, and writes the other file whole; the object then holds
// that file. A commit stopped last before the replace (an exception from
// BeforeReplace) leaves the other file as it was.
TEST(ArchiveUpdate, ACommitToAnotherFileLeavesTheArchiveReadAsItWas) {
    // Each run builds everything again; when stopped is set, the BeforeReplace hook throws.
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped before the replace" : "written");
        ThreeEntries t;
        const QByteArray before = readFile(t.file);
        const QString other = t.path("other.kpj");
        writeFile(other, "what the other file held");
        TKArchiver a;
        a.FileName = t.file;
        a.CommitTo = other;
        a.OpenArchive(KAR::fmOpenRead);
        // When the hook runs, the other file still holds its old text, so nothing has been written
        // over it before the replace.
        a.BeforeReplace = [&] {
            EXPECT_EQ(readFile(other), QByteArray("what the other file held"));
            if (stopped)
                throw std::runtime_error("stopped");
        };
        a.BeginUpdate();
        a.AddFromString("two", "replaced", 0x20);
        if (stopped) {
            EXPECT_THROW(a.EndUpdate(), std::runtime_error);
            // After the stop, the object still names the original file and reads the old data of
            // "two" from it.
            EXPECT_EQ(a.FileName, t.file);
            EXPECT_EQ(extract(a, "two"), textBytes(30000, 2));
            a.CloseArchive();
            EXPECT_EQ(readFile(other), QByteArray("what the other file held"));
        } else {
            a.EndUpdate();
            EXPECT_EQ(a.FileName, other);
            // A finished commit moves the target into FileName and clears CommitTo.
            EXPECT_TRUE(a.CommitTo.isEmpty());
            a.CloseArchive();
            TKArchiver r;
            r.FileName = other;
            r.OpenArchive(KAR::fmOpenRead);
            EXPECT_EQ(entryNames(r), QStringList({"one", "two", "three"}));
            EXPECT_EQ(extract(r, "two"), QByteArray("replaced"));
            EXPECT_EQ(extract(r, "three"), textBytes(40000, 3));
        }
        EXPECT_EQ(readFile(t.file), before);
        // Hidden files are counted too, so only the archive and the other file may remain, with no
        // leftover file beside them.
        EXPECT_EQ(QDir(t.path(".")).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST(ArchiveUpdate, CancellingLeavesTheArchiveAsItWas) {
    ThreeEntries t;
    const QByteArray before = readFile(t.file);
    TKArchiver a;
    a.FileName = t.file;
    a.OpenArchive(KAR::fmOpenReadWrite);
    a.OnFileProgress = [](const QString &name, int, TKARProcessOperation, TKARProgressPhase phase, bool &cancel) {
        // The cancel comes at the start of "b", after "a" has been processed, so the whole update
        // must roll back, not only the last entry.
        cancel = phase == ppStart && name == "b";
    };
    a.BeginUpdate();
    a.AddFromString("a", "first new", 0x20);
    a.AddFromString("b", "second new", 0x20);
    a.EndUpdate();
    // The file is compared both before and after the close, so closing must not write the
    // cancelled update late.
    EXPECT_EQ(readFile(t.file), before);
    EXPECT_EQ(entryNames(a), QStringList({"one", "two", "three"}));
    a.CloseArchive();
    EXPECT_EQ(readFile(t.file), before);
}

// Blocks of a large entry are compressed several at a time: the clerk is
// still told of each block before it is read, and a cancel at any of them
// leaves the archive as it was.
TEST(ArchiveUpdate, ACancelWithinALargeEntryLeavesTheArchiveAsItWas) {
    ThreeEntries t;
    const QByteArray before = readFile(t.file);
    // 6 * 0x80000 + 1 bytes make six full blocks of 524288 bytes plus a one-byte block.
    const QByteArray big = randomBytes(6 * 0x80000 + 1, 9); // seven blocks at mode 1
    // The runs cancel at the second, sixth and seventh block; with -1 there is never a cancel,
    // because told.size() - 1 is never below 0.
    for (const int cancelAt : {1, 5, 6, -1}) {
        SCOPED_TRACE(cancelAt);
        TKArchiver a;
        a.FileName = t.file;
        a.SetCompressionMode(1);
        a.OpenArchive(KAR::fmOpenReadWrite);
        QList<int> told;
        a.OnFileProgress = [&](const QString &name, int progress, TKARProcessOperation, TKARProgressPhase phase,
                               bool &cancel) {
            if (name != "big" || phase != ppProcess)
                return;
            told << progress;
            // cancel is set on the report whose index equals cancelAt, and told must end with
            // cancelAt + 1 reports, so no block is reported after the cancel.
            cancel = told.size() - 1 == cancelAt;
        };
        a.AddFromString("big", big, 0x20);
        if (cancelAt >= 0) {
            EXPECT_EQ(told.size(), cancelAt + 1);
            EXPECT_EQ(readFile(t.file), before);
            EXPECT_EQ(entryNames(a), QStringList({"one", "two", "three"}));
        } else {
            QList<int> each;
            for (int block = 0; block < 7; ++block)
                each << int(qint64(block) * 0x80000 * 100 / big.size());
            EXPECT_EQ(told, each);
            EXPECT_EQ(entryNames(a), QStringList({"one", "two", "three", "big"}));
            EXPECT_EQ(extract(a, "big"), big);
        }
    }
}

TEST(ArchiveUpdate, SourceThatCannotBeOpened) {
    ThreeEntries t;
    const QByteArray before = readFile(t.file);
    writeFile(t.path("src/gone.txt"), "soon gone");
    writeFile(t.path("src/kept.txt"), "kept");
    // Ignore keeps the other files' entries and Abort must leave the archive as before; in both
    // cases the commit still fails.
    for (TKARAction answer : {fxaIgnore, fxaAbort}) {
        SCOPED_TRACE(answer);
        ScriptedPrompter prompter(answer);
        TKArchiver a;
        a.Prompter = &prompter;
        a.FileName = t.file;
        a.BaseDir = t.path("src");
        a.OpenArchive(KAR::fmOpenReadWrite);
        a.BeginUpdate();
        a.AddFiles("*.txt", KAR::AllFilesAttr, QString());
        // The source is moved after the files were queued and before the commit, so it goes
        // missing only when its data is to be read.
        QFile::rename(t.path("src/gone.txt"), t.path("src/away.txt"));
        try {
            a.EndUpdate();
            ADD_FAILURE() << "a dropped entry was reported as success";
        } catch (const EKARException &e) {
            EXPECT_EQ(e.NativeError(), 33);
        }
        // The prompter is asked once, for the one file that cannot be opened.
        ASSERT_EQ(prompter.texts.size(), 1);
        EXPECT_TRUE(prompter.texts[0].endsWith(". File processing error, possibly disk is full"));
        a.CloseArchive();
        TKArchiver r;
        r.FileName = t.file;
        r.OpenArchive(KAR::fmOpenRead);
        if (answer == fxaIgnore) {
            EXPECT_EQ(entryNames(r), QStringList({"one", "two", "three", "kept.txt"}));
        } else {
            EXPECT_EQ(readFile(t.file), before);
        }
        r.CloseArchive();
        // The source and the archive are put back, so the next answer starts from the same state.
        QFile::rename(t.path("src/away.txt"), t.path("src/gone.txt"));
        writeFile(t.file, before);
    }
}

// An update that does not copy the directory when it begins reads it again
// where the directory as it was is needed: a cancel, a commit given up half
// way, and an updated entry whose file is gone (it keeps its old data) leave
// what they leave with the copy. A directory that cannot be read again
// closes the archive, and nothing is written over the file.
TEST(ArchiveUpdate, ADirectoryReadAgainServesAsItsCopy) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again);
        ThreeEntries t;
        const QByteArray before = readFile(t.file);
        writeFile(t.path("src/one"), "new one");
        writeFile(t.path("src/two"), "new two");
        struct Update {
            ScriptedPrompter prompter;
            TKArchiver a;
            Update(ThreeEntries &t, bool again, TKARAction answer) : prompter(answer) {
                a.Prompter = &prompter;
                a.FileName = t.file;
                a.BaseDir = t.path("src");
                // This picks between reading the directory again on rollback and copying it at
                // BeginUpdate; both settings must give the same results.
                a.ReadsDirectoryAgainOnRollback = again;
                a.OpenArchive(KAR::fmOpenReadWrite);
                a.BeginUpdate();
                // "*.*" picks up src/one and src/two, which replace the entries of the same names,
                // and "three" is queued for deletion.
                a.AddFiles("*.*", KAR::AllFilesAttr, QString());
                a.DeleteFiles("three", KAR::AllFilesAttr, QString());
            }
        };
        {
            Update u(t, again, fxaIgnore);
            u.a.CancelUpdate();
            EXPECT_EQ(entryNames(u.a), QStringList({"one", "two", "three"}));
            EXPECT_EQ(extract(u.a, "one"), textBytes(20000, 1));
            u.a.CloseArchive();
            EXPECT_EQ(readFile(t.file), before);
        }
        for (const TKARAction answer : {fxaAbort, fxaIgnore}) {
            SCOPED_TRACE(answer);
            Update u(t, again, answer);
            // src/one goes missing only for the commit, so the update of "one" fails and the
            // prompter's answer decides what happens.
            ASSERT_TRUE(QFile::rename(t.path("src/one"), t.path("src/away")));
            EXPECT_THROW(u.a.EndUpdate(), EKARException);
            ASSERT_TRUE(QFile::rename(t.path("src/away"), t.path("src/one")));
            if (answer == fxaAbort) {
                EXPECT_EQ(entryNames(u.a), QStringList({"one", "two", "three"}));
                EXPECT_EQ(extract(u.a, "two"), textBytes(30000, 2));
                u.a.CloseArchive();
                EXPECT_EQ(readFile(t.file), before);
            } else {
                // With Ignore, "one" keeps its old data, while the new "two" and the deletion of
                // "three" go through, even though the commit throws.
                EXPECT_EQ(entryNames(u.a), QStringList({"one", "two"}));
                EXPECT_EQ(extract(u.a, "one"), textBytes(20000, 1));
                EXPECT_EQ(extract(u.a, "two"), "new two");
                u.a.CloseArchive();
                // The original archive is put back for the next answer.
                writeFile(t.file, before);
            }
        }
        if (again) {
            Update u(t, again, fxaIgnore);
            QFile damaged(t.file);
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            // Halving the file leaves no directory to read again, so the rollback cannot rebuild
            // it.
            ASSERT_TRUE(damaged.resize(damaged.size() / 2));
            damaged.close();
            const QByteArray cut = readFile(t.file);
            u.a.CancelUpdate();
            // The failed reread closes the archive instead of leaving it active, a second close
            // does not throw, and the cut file is not written over.
            EXPECT_FALSE(u.a.Active());
            EXPECT_NO_THROW(u.a.CloseArchive());
            EXPECT_EQ(readFile(t.file), cut);
        }
    }
}

// What a commit writes reaches the file in a few large pieces, with a
// header put back over bytes still waiting, a piece larger than the buffer
// and a cut all in their places.
TEST(ArchiveUpdate, WritesReachTheFileInLargePieces) {
    // Each call that reaches the underlying buffer is counted, so the test sees how many writes
    // KARWriteBuffer passes on.
    struct Counted : QBuffer {
        int writes = 0;

    protected:
        qint64 writeData(const char *data, qint64 length) override {
            ++writes;
            return QBuffer::writeData(data, length);
        }
    } target;
    target.open(QIODevice::ReadWrite);
    constexpr qint64 Capacity = 4096;
    QByteArray expected;
    {
        KARWriteBuffer out(&target, Capacity);
        for (int i = 0; i < 1000; ++i) {
            const QByteArray record = textBytes(100, i);
            KARWriteAll(&out, record);
            expected += record;
        }
        // The 50 bytes before the end are still held in the buffer, so "HEAD" lands over bytes
        // that have not been written yet.
        const qint64 header = expected.size() - 50;
        ASSERT_TRUE(out.seek(header));
        KARWriteAll(&out, QByteArray("HEAD"));
        expected.replace(header, 4, "HEAD");
        // Seeking back to the end makes the next writes append.
        ASSERT_TRUE(out.seek(expected.size()));
        // Three buffers' worth of data in one call is more than the buffer can hold.
        const QByteArray big = randomBytes(3 * Capacity, 7);
        KARWriteAll(&out, big);
        expected += big;
        KARWriteAll(&out, QByteArray("tail"));
        expected += "tail";
        // The cut drops the last 2 bytes, leaving "ti" of "tail", and both size and position
        // follow the cut.
        ASSERT_TRUE(KARTruncate(&out, expected.size() - 2));
        expected.chop(2);
        EXPECT_EQ(out.size(), expected.size());
        EXPECT_EQ(out.pos(), expected.size());
        out.Flush();
    }
    EXPECT_EQ(target.data(), expected);
    // The bound allows one write per full buffer of output plus three.
    EXPECT_LE(target.writes, expected.size() / Capacity + 3);
}

TEST(ArchiveUpdate, RetryingAFailedEntry) {
    Folder f;
    writeFile(f.path("src/late.txt"), "late");
    struct Retry : TKARPrompter {
        QString fix;
        int asked = 0;
        // The prompter moves the file back under its name and asks for a retry, so the second
        // attempt reads it.
        TKARAction ProcessFileFailure(const QString &) override {
            ++asked;
            QFile::rename(fix + ".hidden", fix);
            return fxaRetry;
        }
    } prompter;
    prompter.fix = f.path("src/late.txt");
    TKArchiver a;
    a.Prompter = &prompter;
    a.FileName = f.path("r.kpj");
    a.BaseDir = f.path("src");
    a.OpenArchive(KAR::fmCreate);
    a.BeginUpdate();
    a.AddFiles("late.txt", KAR::AllFilesAttr, QString());
    // The source is hidden after it was queued, so the first read at EndUpdate fails.
    QFile::rename(prompter.fix, prompter.fix + ".hidden");
    a.EndUpdate();
    EXPECT_EQ(prompter.asked, 1);
    EXPECT_EQ(extract(a, "late.txt"), QByteArray("late"));
}

// The CRC of an entry's stored data is known once the entry is written or
// read whole, the same either way. A commit checks each entry it takes over
// that carries it: data altered since, before or after the first change,
// fails the commit, which names the entry and leaves the archive as it was.
TEST(ArchiveUpdate, ACommitChecksTheStoredDataItTakesOver) {
    // The empty name damages nothing; "one" lies before the replaced "two" and "three" after it,
    // which covers data taken over on both sides of the first change.
    for (const char *damaged : {"", "one", "three"}) {
        SCOPED_TRACE(damaged);
        Folder f;
        const QString file = f.path("checked.kpj");
        QMap<QString, quint32> written;
        {
            TKArchiver w;
            w.FileName = file;
            w.OpenArchive(KAR::fmCreate);
            w.BeginUpdate();
            w.AddFromString("one", randomBytes(20000, 1), 0x20);
            w.AddFromString("two", textBytes(30000, 2), 0x20);
            w.AddFromString("three", textBytes(40000, 3), 0x20);
            w.EndUpdate();
            const TKARDirArray &items = w.DirManager()->Items;
            for (int i = 0; i < items.GetCount(); ++i) {
                // Writing the archive sets a stored CRC on each entry, and the values are kept by
                // name for the checks below.
                ASSERT_TRUE(items.GetItemPtr(i)->StoredCrc) << i;
                written.insert(items.GetItemPtr(i)->Name, *items.GetItemPtr(i)->StoredCrc);
            }
            w.CloseArchive();
        }
        {
            TKArchiver r;
            r.FileName = file;
            r.OpenArchive(KAR::fmOpenRead);
            for (const QString &name : written.keys()) {
                extract(r, name);
                int index = -1;
                ASSERT_TRUE(r.DirManager()->Items.FileExists(name, index));
                // Reading an entry whole yields the same CRC that writing it did.
                EXPECT_EQ(r.DirManager()->Items.GetItemPtr(index)->StoredCrc, written.value(name));
            }
        }
        if (*damaged) {
            qsizetype at = 0;
            {
                TKArchiver r;
                r.FileName = file;
                r.OpenArchive(KAR::fmOpenRead);
                int index = -1;
                ASSERT_TRUE(r.DirManager()->Items.FileExists(damaged, index));
                const TDirItem &item = *r.DirManager()->Items.GetItemPtr(index);
                // This points to the middle of the entry's stored data: the 30-byte local header,
                // then the name with no extra field counted, then half the compressed size.
                at = qsizetype(item.localHeaderOffset()) + 30 + item.Name.size() + qsizetype(item.compressedSize() / 2);
            }
            QByteArray bytes = readFile(file);
            for (qsizetype i = at; i < at + 8; ++i)
                bytes[i] = char(~bytes[i]);
            writeFile(file, bytes);
        }
        const QByteArray before = readFile(file);
        TKArchiver u;
        u.FileName = file;
        u.OpenArchive(KAR::fmOpenReadWrite);
        u.BeginUpdate();
        TKARDirArray &items = u.DirManager()->Items;
        for (int i = 0; i < items.GetCount(); ++i)
            items.GetItemPtr(i)->StoredCrc = written.value(items.GetItemPtr(i)->Name);
        u.AddFromString("two", "replaced", 0x20);
        if (!*damaged) {
            EXPECT_NO_THROW(u.EndUpdate());
            EXPECT_EQ(extract(u, "three"), textBytes(40000, 3));
            // In the undamaged run the commit succeeds and the taken-over "three" still reads
            // correctly; the damaged checks are skipped.
            continue;
        }
        try {
            u.EndUpdate();
            ADD_FAILURE() << "the commit went through";
        } catch (const EKARException &e) {
            EXPECT_EQ(e.AlteredEntry(), QString::fromLatin1(damaged));
        }
        u.CloseArchive();
        EXPECT_EQ(readFile(file), before);
    }
}

// A source that begins with one of the stored signatures is written as
// stored blocks (method 0x00FF, mode 0), its bytes as they are, and reads
// back as any entry does; another source is compressed as before.
TEST(ArchiveUpdate, SourcesWithAStoredSignatureAreNotCompressedAgain) {
    Folder f;
    const QString file = f.path("stored.kpj");
    // The 7-byte signature is followed by random data, which would not shrink if compressed.
    const QByteArray sealed = QByteArray("SEALED\x1A", 7) + randomBytes(70000, 7);
    const QByteArray text = textBytes(70000, 8);
    // This holds only the first 5 of the 7 signature bytes, so it must not count as stored.
    const QByteArray lookalike = QByteArray("SEALE") + textBytes(70000, 9);
    {
        TKArchiver w;
        w.FileName = file;
        w.StoredSignatures = {QByteArray("SEALED\x1A", 7)};
        w.OpenArchive(KAR::fmCreate);
        w.BeginUpdate();
        w.AddFromString("sealed.cll", sealed, 0x20);
        w.AddFromString("text.cll", text, 0x20);
        w.AddFromString("lookalike.cll", lookalike, 0x20);
        w.EndUpdate();
        w.CloseArchive();
    }
    const QByteArray bytes = readFile(file);
    TKArchiver r;
    r.FileName = file;
    r.OpenArchive(KAR::fmOpenRead);
    struct Case {
        const char *name;
        const QByteArray &data;
        bool stored;
    };
    for (const Case &c : {Case{"sealed.cll", sealed, true}, Case{"text.cll", text, false},
                          Case{"lookalike.cll", lookalike, false}}) {
        SCOPED_TRACE(c.name);
        int index = -1;
        ASSERT_TRUE(r.DirManager()->Items.FileExists(c.name, index));
        const TDirItem &item = *r.DirManager()->Items.GetItemPtr(index);
        const qsizetype at = qsizetype(item.localHeaderOffset());
        // The data starts after the 30-byte local header, the name whose length is at +26 and the
        // extra field whose length is at +28.
        const qsizetype data = at + 30 + u16(bytes, at + 26) + u16(bytes, at + 28);
        // The method field is at +8 of the local header; a stored entry carries MethodBlocksStored
        // there and in its directory record.
        EXPECT_EQ(u16(bytes, at + 8) == KAR::MethodBlocksStored, c.stored);
        EXPECT_EQ(item.CentralDir.Method == KAR::MethodBlocksStored, c.stored);
        EXPECT_EQ(bytes.at(data + 21) == 0, c.stored); // the block header's mode
        if (c.stored)
            EXPECT_EQ(bytes.mid(data + 50 + 4, c.data.size()), c.data);
        else
            EXPECT_LT(item.compressedSize(), quint64(c.data.size()));
        EXPECT_EQ(extract(r, c.name), c.data);
    }
}
