// The archive object: defaults, open modes and round trips through every
// entry operation.

#include "ArchiveTestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

// Runs f and returns the native error of an EKARException it throws, or 0 when it throws none.
// Exceptions of other types pass through to the test.
template <typename F>
int nativeOf(F &&f) {
    try {
        f();
    } catch (const EKARException &e) {
        return e.NativeError();
    }
    return 0;
}

// A source folder: a.cll, b.txt, sub/c.cll, sub/deep/d.cll, T/x.DB, T/sub/y.DB.
struct Tree : Folder {
    // The contents come from fixed seeds, so later tests rebuild the expected bytes with the same
    // textBytes or randomBytes call.
    Tree() {
        writeFile(path("src/a.cll"), textBytes(4000, 1));
        writeFile(path("src/b.txt"), "b text");
        writeFile(path("src/sub/c.cll"), textBytes(100, 2));
        writeFile(path("src/sub/deep/d.cll"), randomBytes(70000, 3));
        writeFile(path("src/T/x.DB"), "x table");
        writeFile(path("src/T/sub/y.DB"), "y table");
    }
    QString src() const { return path("src"); }
};

} // namespace

TEST(Archiver, NewObjectDefaults) {
    TKArchiver a;
    EXPECT_EQ(a.CompressionLevel(), clFastest);
    EXPECT_EQ(a.CompressionMode(), 1);
    EXPECT_EQ(a.CompressionMethod(), 0x00FE);
    EXPECT_EQ(a.Options.SearchAttr, 10431);
    EXPECT_EQ(a.Options.OverwriteMode, omAlways);
    EXPECT_EQ(a.Options.StorePath, spRelativePath);
    EXPECT_TRUE(a.Options.Recurse && a.Options.CreateDirs && a.Options.ReplaceReadOnly && a.Options.SetAttributes);
    EXPECT_TRUE(a.Options.FlushBuffers && a.Options.OEMFileNames);
    EXPECT_EQ(ShareModeToInt(a.Options.ShareMode), 0x40);
    EXPECT_EQ(a.CurrentVersion(), "2.59 ");
    EXPECT_EQ(a.CompressionAlgorithm, caZLIB);
    EXPECT_EQ(a.Zip64Mode, zmAuto);
    EXPECT_TRUE(a.AcceptMissingDirEnd);
    EXPECT_FALSE(a.Active());

    // The setters are checked against each other. A mode of 7 reads back as level clMax, and a
    // mode of 0 switches the method to stored.
    a.SetCompressionMode(7);
    EXPECT_EQ(a.CompressionLevel(), clMax);
    EXPECT_EQ(a.CompressionMethod(), 0x00FE);
    a.SetCompressionMode(0);
    EXPECT_EQ(a.CompressionMethod(), 0x00FF);
    // An out-of-range mode is refused with native error 5 and leaves the previous mode, here 0, in
    // place.
    EXPECT_EQ(nativeOf([&] { a.SetCompressionMode(10); }), 5);
    EXPECT_EQ(a.CompressionMode(), 0);
    a.SetCompressionLevel(clNormal);
    EXPECT_EQ(a.CompressionMode(), 6);
    // Under bzip the same mode yields a different method number than under zlib.
    a.CompressionAlgorithm = caBZIP;
    a.SetCompressionMode(2);
    EXPECT_EQ(a.CompressionMethod(), 0x00FD);
}

TEST(Archiver, OpenModesAndTheirErrors) {
    Folder f;
    TKArchiver a;
    // With no FileName set, opening fails: 10 for read-only and 9 for the default mode.
    EXPECT_EQ(nativeOf([&] { a.OpenArchive(KAR::fmOpenRead); }), 10);
    EXPECT_EQ(nativeOf([&] { a.OpenArchive(); }), 9);
    a.FileName = f.path("missing.kpj");
    // Read-write on a missing file fails with 12, and the archive stays inactive, so the calls
    // below fail with 13.
    EXPECT_EQ(nativeOf([&] { a.OpenArchive(KAR::fmOpenReadWrite); }), 12);
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(nativeOf([&] { a.AddFromString("x", "x", 0x20); }), 13);
    EXPECT_EQ(nativeOf([&] { a.ExtractFiles("*.*", KAR::AllFilesAttr, QString()); }), 13);

    // OpenArchive() without a file creates it.
    a.OpenArchive();
    EXPECT_EQ(a.OpenMode(), KAR::fmCreate);
    a.AddFromString("x", "x", 0x20);
    a.CloseArchive();
    a.OpenArchive();
    // Reopening an existing file reports a different mode than the create of the first open.
    EXPECT_EQ(a.OpenMode(), 34);
    a.CloseArchive();

    // Read-only: reading works, changing fails and leaves the archive open.
    const QByteArray before = readFile(a.FileName);
    a.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(extract(a, "x"), QByteArray("x"));
    // Changes to a read-only archive fail with 32 but do not close it.
    EXPECT_EQ(nativeOf([&] { a.AddFromString("y", "y", 0x20); }), 32);
    EXPECT_EQ(nativeOf([&] { a.DeleteFiles("x", KAR::AllFilesAttr, QString()); }), 32);
    EXPECT_TRUE(a.Active());
    // Extraction inside a transaction is refused.
    TKArchiver w;
    w.FileName = a.FileName;
    w.OpenArchive(KAR::fmOpenReadWrite);
    w.BeginUpdate();
    QByteArray sink;
    EXPECT_EQ(nativeOf([&] { w.ExtractToString("x", sink); }), 26);
    w.CancelUpdate();
    w.CloseArchive();
    a.CloseArchive();
    a.CloseArchive(); // twice is harmless
    EXPECT_EQ(readFile(a.FileName), before);

    // In-memory archives are only created.
    TKArchiver m;
    m.SetInMemory(true);
    // Opening an in-memory archive for reading fails with 28.
    EXPECT_EQ(nativeOf([&] { m.OpenArchive(KAR::fmOpenRead); }), 28);
}

TEST(Archiver, AddFilesByMaskAndExtractThemBack) {
    Tree t;
    TKArchiver a;
    a.FileName = t.src() + "/project.kpj"; // inside the folder being added
    a.BaseDir = t.src();
    a.OpenArchive(KAR::fmCreate);
    a.AddFiles("*.cll", KAR::AllFilesAttr, QString());
    // The mask matches in subfolders too, and entries keep the order in which the folders are
    // walked.
    EXPECT_EQ(entryNames(a), QStringList({"a.cll", "sub/c.cll", "sub/deep/d.cll"}));
    // Masks use backslash as the folder separator.
    a.AddFiles("T\\*.*", KAR::AllFilesAttr, QString());
    a.AddFiles("*.*", KAR::AllFilesAttr, QString());
    a.CloseArchive();

    TKArchiver r;
    r.FileName = a.FileName;
    r.BaseDir = t.path("out/new");
    r.OpenArchive(KAR::fmOpenRead);
    const QStringList names = entryNames(r);
    EXPECT_FALSE(names.contains("project.kpj")); // never takes itself in
    EXPECT_TRUE(names.contains("T/sub/"));
    EXPECT_TRUE(names.contains("T/sub/y.DB"));
    // Adding *.* after *.cll replaces entries that already exist instead of adding them twice.
    EXPECT_EQ(names.count("sub/c.cll"), 1);
    // The count is 6 although folder entries such as T/sub/ are listed, so GetFileCount counts
    // files only.
    EXPECT_EQ(r.GetFileCount(), 6);
    r.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
    for (const char *n : {"a.cll", "b.txt", "sub/c.cll", "sub/deep/d.cll", "T/x.DB", "T/sub/y.DB"})
        EXPECT_EQ(readFile(t.path("out/new/") + n), readFile(t.path("src/") + n)) << n;
    // Halving the seconds compares at two-second steps, the resolution of the DOS date and time
    // the entries store.
    EXPECT_EQ(QFileInfo(t.path("out/new/a.cll")).lastModified().toSecsSinceEpoch() / 2,
              QFileInfo(t.path("src/a.cll")).lastModified().toSecsSinceEpoch() / 2);
}

TEST(Archiver, ExistingEntriesAndFilesAreReplaced) {
    Tree t;
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    a.OpenArchive(KAR::fmCreate);
    a.AddFromString("A.CLL", "old", 0x20);
    a.AddFromString("properties", "one", 0x20);
    a.AddFromString("properties", "two", 0x20);
    // Names match without regard to case: a.cll from disk replaces A.CLL, and the entry takes the
    // new spelling.
    a.AddFiles("a.cll", KAR::AllFilesAttr, QString()); // replaces A.CLL, takes the new spelling
    EXPECT_EQ(entryNames(a), QStringList({"a.cll", "properties"}));
    EXPECT_EQ(extract(a, "properties"), QByteArray("two"));
    // Index 1 is properties. Adding it twice kept one entry, which has the second data, the
    // attribute given and a time within five seconds of now.
    const TDirItem props = a.DirManager()->Items.GetItem(1);
    EXPECT_EQ(props.CentralDir.ExternalAttributes, 0x20u);
    EXPECT_LE(qAbs(KAR::DosToDateTime(props.CentralDir.Date, props.CentralDir.Time)
                       .secsTo(QDateTime::currentDateTime())), 5);

    // Extraction replaces existing files, read-only ones too, and gives them
    // the entry's attributes.
    writeFile(t.path("out/properties"), "stale");
    // The target is made read-only to show that extraction replaces it anyway and then applies the
    // entry's attribute 0x21.
    QFile::setPermissions(t.path("out/properties"), QFileDevice::ReadOwner);
    a.ChangeFilesAttr("properties", 0x21);
    a.BaseDir = t.path("out");
    a.ExtractFiles("properties", KAR::AllFilesAttr, QString());
    EXPECT_EQ(readFile(t.path("out/properties")), QByteArray("two"));
    EXPECT_FALSE(QFileInfo(t.path("out/properties")).permissions() & QFileDevice::WriteOwner);
}

TEST(Archiver, StreamsBuffersAndStrings) {
    QBuffer archive;
    archive.open(QIODevice::ReadWrite);
    TKArchiver a;
    a.OpenArchive(&archive, true);
    QBuffer source;
    source.setData("0123456789");
    source.open(QIODevice::ReadOnly);
    source.seek(7);
    a.AddFromStream("tail", &source, 4, 0, 0x20);      // from 4 to the end, read by the commit
    a.AddFromStream("middle", &source, 2, 3, 0x20);    // three bytes copied at once
    EXPECT_EQ(source.pos(), 7);
    a.AddFromBuffer("buffer", "abc", 3, 0x20, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    a.AddFromString("sub/x", "in a folder", 0x20);
    a.AddFromString("other/x", "second match", 0x20);
    EXPECT_EQ(extract(a, "tail"), QByteArray("456789"));
    EXPECT_EQ(extract(a, "middle"), QByteArray("234"));
    char buf[2];
    // A buffer of 2 bytes takes only the first two bytes of the entry.
    a.ExtractToBuffer("buffer", buf, 2);
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("ab"));
    EXPECT_EQ(extract(a, "x"), QByteArray("in a folder")); // bare-name match, first wins
    // A name with no entry fails with 15.
    EXPECT_EQ(nativeOf([&] { extract(a, "nope"); }), 15);
    TKARArchiveItem item;
    ASSERT_TRUE(a.FindFirst("buffer", item, KAR::AllEntriesAttr, QString()));
    EXPECT_EQ(KAR::DosToDateTime(item.FileDate, item.FileTime), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(item.UncompressedSize, 3);
    EXPECT_EQ(item.Ratio, 0); // stored larger than it is
    EXPECT_FALSE(item.Encrypted);
    a.AddFromString("empty", QByteArray(), 0x20);
    ASSERT_TRUE(a.FindFirst("empty", item, KAR::AllEntriesAttr, QString()));
    // An empty entry reports a ratio of 100.
    EXPECT_EQ(item.Ratio, 100);
}

TEST(Archiver, StreamEntriesAreFilesWhateverTheDiskHolds) {
    Folder f;
    // A folder named properties on disk does not make the entry added from a string a folder.
    QDir().mkpath(f.path("base/properties"));
    TKArchiver a;
    a.FileName = f.path("p.kpj");
    a.BaseDir = f.path("base");
    a.OpenArchive(KAR::fmCreate);
    a.AddFromString("properties", "name=value", 0x20);
    EXPECT_EQ(entryNames(a), QStringList({"properties"}));
    EXPECT_EQ(extract(a, "properties"), QByteArray("name=value"));
}

TEST(Archiver, DeleteFindRenameAndChange) {
    Tree t;
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    a.OpenArchive(KAR::fmCreate);
    a.AddFiles("*.*", KAR::AllFilesAttr, QString());
    QStringList before = entryNames(a);

    TKARArchiveItem item;
    bool found = a.FindFirst("T\\*.*", item, KAR::AllEntriesAttr, QString());
    // Steps through the matches of T\*.* until one has folder attribute 0x10. That is the sub
    // folder, reported with its path in backslash form.
    while (found && !(item.Attributes & 0x10))
        found = a.FindNext(item);
    ASSERT_TRUE(found);
    EXPECT_EQ(item.FileName, "sub");
    EXPECT_EQ(item.FilePath, "T\\");
    EXPECT_TRUE(item.Attributes & 0x10);

    // Deleting by mask removes every .cll entry in any folder. A mask that matches nothing is no
    // error.
    a.DeleteFiles("*.cll", KAR::AllFilesAttr, QString());
    for (const QString &n : entryNames(a))
        EXPECT_FALSE(n.endsWith(".cll")) << n.toStdString();
    a.DeleteFiles("nothing", KAR::AllFilesAttr, QString()); // no match, no error

    a.RenameFile("b.txt", "renamed.txt");
    a.RenameFile("T", "Tables");
    EXPECT_TRUE(entryNames(a).contains("Tables/sub/y.DB"));
    // Each operation on a missing name fails with its own code: 30 for rename, 31 for attributes
    // and 38 for internal attributes.
    EXPECT_EQ(nativeOf([&] { a.RenameFile("missing", "x"); }), 30);
    a.ChangeFilesComment("renamed.txt", "a comment");
    EXPECT_EQ(nativeOf([&] { a.ChangeFilesAttr("missing", 0x20); }), 31);
    EXPECT_EQ(nativeOf([&] { a.ChangeFilesIntAttr("missing", 1); }), 38);
    a.CloseArchive();

    TKArchiver r;
    r.FileName = a.FileName;
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(extract(r, "renamed.txt"), QByteArray("b text"));
    EXPECT_EQ(extract(r, "Tables/sub/y.DB"), QByteArray("y table"));
    ASSERT_TRUE(r.FindFirst("renamed.txt", item, KAR::AllEntriesAttr, QString()));
    EXPECT_EQ(item.Comment, "a comment");
    // An unencrypted entry accepts the empty password. A missing entry fails with 42.
    EXPECT_TRUE(r.IsFilePasswordValid("renamed.txt", QString()));
    EXPECT_EQ(nativeOf([&] { r.IsFilePasswordValid("missing", QString()); }), 42);
    r.TestFiles("*.*", KAR::AllFilesAttr, QString());
}

TEST(Archiver, UpdateAndMoveFiles) {
    Tree t;
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    a.OpenArchive(KAR::fmCreate);
    a.AddFiles("*.txt", KAR::AllFilesAttr, QString());
    writeFile(t.path("src/b.txt"), "changed on disk");
    // UpdateFiles stores the changed disk content under the existing entry.
    a.UpdateFiles("*.*", KAR::AllFilesAttr, QString());
    EXPECT_EQ(extract(a, "b.txt"), QByteArray("changed on disk"));

    writeFile(t.path("src/moved.dat"), "moving");
    // MoveFiles adds the file and then deletes it from disk.
    a.MoveFiles("moved.dat", KAR::AllFilesAttr, QString());
    EXPECT_FALSE(QFileInfo::exists(t.path("src/moved.dat")));
    EXPECT_EQ(extract(a, "moved.dat"), QByteArray("moving"));
}

TEST(Archiver, BzipEntriesAndComponentMasks) {
    Tree t;
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    a.CompressionAlgorithm = caBZIP;
    a.SetCompressionMode(9);
    // FileMasks choose what AddFiles takes without arguments. ExclusionMasks drop d.cll by its
    // bare name, and NoCompressionMasks store the DB files.
    a.FileMasks = QStringList{"*.cll", "*.DB"};
    a.ExclusionMasks = QStringList{"d.cll"};
    a.NoCompressionMasks = QStringList{"*.DB"};
    a.OpenArchive(KAR::fmCreate);
    a.AddFiles();
    EXPECT_EQ(entryNames(a), QStringList({"a.cll", "sub/c.cll", "T/x.DB", "T/sub/y.DB"}));
    // Entry 0 (a.cll) is compressed with bzip. Entry 2 (T/x.DB) has the stored method, the same
    // one mode 0 gives in the first test.
    EXPECT_EQ(a.DirManager()->Items.GetItemPtr(0)->CentralDir.Method, 0x00FD);
    EXPECT_EQ(a.DirManager()->Items.GetItemPtr(2)->CentralDir.Method, 0x00FF);
    EXPECT_EQ(extract(a, "a.cll"), textBytes(4000, 1));
    // ExtractFiles without arguments also uses FileMasks, so only the entries under T come out.
    a.FileMasks = QStringList{"T\\*"};
    a.BaseDir = t.path("out");
    a.ExtractFiles();
    EXPECT_EQ(readFile(t.path("out/T/x.DB")), QByteArray("x table"));
    EXPECT_FALSE(QFileInfo::exists(t.path("out/a.cll")));
}

TEST(Archiver, InMemoryArchiveGoesToAFile) {
    Folder f;
    TKArchiver a;
    a.SetInMemory(true);
    a.OpenArchive(KAR::fmCreate);
    a.AddFromString("m.txt", "memory", 0x20);
    a.FileName = f.path("from-memory.kpj");
    a.SetInMemory(false);
    EXPECT_TRUE(a.Active());
    EXPECT_EQ(extract(a, "m.txt"), QByteArray("memory"));
    a.CloseArchive();
    TKArchiver r;
    r.FileName = f.path("from-memory.kpj");
    r.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(extract(r, "m.txt"), QByteArray("memory"));
    // The size reported after reopening equals the file's size on disk.
    EXPECT_EQ(r.GetArchiveSize(), QFileInfo(r.FileName).size());
}

TEST(Archiver, OverwriteModesOnExtraction) {
    Folder f;
    QBuffer archive;
    archive.open(QIODevice::ReadWrite);
    TKArchiver a;
    a.OpenArchive(&archive, true);
    // The entry is dated 2020. Each case below dates the disk file 2019 or 2021 so that the
    // newer/older modes have a clear answer.
    a.AddFromString("doc.cll", "from the archive", 0x20, QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    a.BaseDir = f.path("out");
    struct Case {
        TKAROverwriteMode mode;
        QDateTime diskTime;
        bool replaced;
    } cases[] = {
        {omAlways, QDateTime(QDate(2021, 1, 1), QTime(12, 0)), true},
        {omNever, QDateTime(QDate(2019, 1, 1), QTime(12, 0)), false},
        {omIfNewer, QDateTime(QDate(2019, 1, 1), QTime(12, 0)), true},  // the entry is newer
        {omIfNewer, QDateTime(QDate(2021, 1, 1), QTime(12, 0)), false},
        {omIfOlder, QDateTime(QDate(2021, 1, 1), QTime(12, 0)), true},  // the entry is older
        {omPrompt, QDateTime(QDate(2019, 1, 1), QTime(12, 0)), false},  // the silent prompter declines
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The disk file is rewritten for each case, so one case's extraction does not affect the
        // next.
        writeFile(f.path("out/doc.cll"), "on disk");
        QFile file(f.path("out/doc.cll"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(c.diskTime, QFileDevice::FileModificationTime);
        file.close();
        a.Options.OverwriteMode = c.mode;
        a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
        EXPECT_EQ(readFile(f.path("out/doc.cll")), c.replaced ? QByteArray("from the archive") : QByteArray("on disk"));
    }
    // Adding: omNever keeps the entry, a confirming handler replaces it.
    a.Options.OverwriteMode = omNever;
    // On adding, omNever keeps the existing entry's data.
    a.AddFromString("doc.cll", "new", 0x20);
    EXPECT_EQ(extract(a, "doc.cll"), QByteArray("from the archive"));
    a.Options.OverwriteMode = omPrompt;
    QString asked;
    // The handler receives the entry name and sets confirm, which lets the replace go ahead.
    a.OnConfirmOverwrite = [&](const QString &source, QString &, bool &confirm) {
        asked = source;
        confirm = true;
    };
    a.AddFromString("doc.cll", "new", 0x20);
    EXPECT_EQ(asked, "doc.cll");
    EXPECT_EQ(extract(a, "doc.cll"), QByteArray("new"));
}

TEST(Archiver, EventsShapeWhatIsStoredAndExtracted) {
    Tree t;
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    int opened = 0;
    a.AfterOpen = [&] { ++opened; };
    a.OnConfirmProcessFile = [](const QString &name, TKARProcessOperation, bool &confirm) {
        confirm = !name.endsWith("b.txt");
    };
    a.OnStoreFile = [](QString &name, quint32 &, QString &comment) {
        if (name == "a.cll") {
            name = "renamed\\a.cll";
            comment = "stored by the handler";
        }
    };
    a.OpenArchive(KAR::fmCreate);
    EXPECT_EQ(opened, 1);
    a.AddFiles("*.*", KAR::AllFilesAttr, QString());
    QStringList names = entryNames(a);
    EXPECT_TRUE(names.contains("renamed/a.cll"));
    EXPECT_FALSE(names.contains("b.txt"));
    TKARArchiveItem item;
    ASSERT_TRUE(a.FindFirst("renamed\\a.cll", item, KAR::AllEntriesAttr, QString()));
    EXPECT_EQ(item.Comment, "stored by the handler");

    QStringList progress;
    // Here extraction is redirected to another path, while the progress events still report the
    // entry's own name.
    a.OnExtractFile = [](QString &name, quint32 &, const QString &) {
        if (name == "renamed\\a.cll")
            name = "elsewhere\\a.cll";
    };
    a.OnFileProgress = [&](const QString &name, int, TKARProcessOperation op, TKARProgressPhase phase, bool &) {
        if (op == poExtract && phase == ppEnd)
            progress << name;
    };
    a.BaseDir = t.path("out");
    a.ExtractFiles("renamed\\a.cll", KAR::AllFilesAttr, QString());
    EXPECT_EQ(readFile(t.path("out/elsewhere/a.cll")), textBytes(4000, 1));
    EXPECT_EQ(progress, QStringList({"renamed\\a.cll"}));

    // The archive comment survives closing and reopening. AfterOpen fires on each open, so it
    // counts 2.
    a.SetFileComment("archive comment");
    a.CloseArchive();
    a.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(a.GetFileComment(), "archive comment");
    EXPECT_EQ(opened, 2);
}

namespace {

// The archive with its central directory in the reverse order: the entries
// are then read against their order in the file.
QByteArray withDirectoryReversed(const QByteArray &archive) {
    // The end record is taken to be the last 22 bytes, which holds only because archiveOf sets no
    // archive comment. The directory's start offset is read 16 bytes into it.
    const qsizetype end = archive.size() - 22;
    const qsizetype start = u32(archive, end + 16);
    QList<QByteArray> records;
    for (qsizetype at = start; at < end;) {
        // As in ZIP, each directory record is 46 fixed bytes plus the name, extra field and
        // comment lengths read at offsets 28, 30 and 32.
        const qsizetype size = 46 + u16(archive, at + 28) + u16(archive, at + 30) + u16(archive, at + 32);
        records.prepend(archive.mid(at, size));
        at += size;
    }
    return archive.left(start) + records.join() + archive.mid(end);
}

} // namespace

// Entries are read wherever they lie, whatever the order of the directory,
// and a second extraction by the same object makes its folders again.
TEST(Archiver, ExtractionInEitherOrderAndOnceMore) {
    // The mix covers compressible text, a short entry, 600000 random bytes and an empty entry,
    // spread over two folders and the root.
    const QList<QPair<QString, QByteArray>> entries = {
        {"a/1.cll", textBytes(3000, 1)}, {"b/2.cll", "two"}, {"a/3.cll", randomBytes(600000, 3)}, {"4.cll", ""}};
    const QByteArray inOrder = archiveOf(entries);
    for (const QByteArray &bytes : {inOrder, withDirectoryReversed(inOrder)}) {
        Folder f;
        writeFile(f.path("p.kpj"), bytes);
        TKArchiver a;
        a.FileName = f.path("p.kpj");
        a.BaseDir = f.path("out");
        a.OpenArchive(KAR::fmOpenRead);
        ASSERT_EQ(entryNames(a).size(), entries.size());
        // The first name shows which directory order a failure came from.
        SCOPED_TRACE(entryNames(a).first().toStdString());
        for (int run = 0; run < 2; ++run) {
            // Removing the output before each run makes the second extraction create its folders
            // again.
            QDir(f.path("out")).removeRecursively();
            a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
            for (const auto &[name, data] : entries)
                EXPECT_EQ(readFile(f.path("out/") + name), data) << name.toStdString() << " run " << run;
        }
    }
}

// The files get their entries' local times, in winter and summer and in an
// hour in which daylight saving time begins or ends (here at half past two).
TEST(Archiver, ExtractedFilesGetTheEntriesLocalTimes) {
    // Restores the caller's TZ, or unsets it, when the test ends, so the zone set below does not
    // leak into other tests.
    struct ZoneGuard {
        QByteArray saved = qgetenv("TZ");
        bool had = qEnvironmentVariableIsSet("TZ");
        ~ZoneGuard() {
            had ? qputenv("TZ", saved) : qunsetenv("TZ");
            tzset();
        }
    } guard;
    // A five-hour zone with daylight saving between the second Sunday of March and the first
    // Sunday of November, switching at 2:30. The chosen times fall on those Sundays on either side
    // of the change.
    qputenv("TZ", "XST5XDT,M3.2.0/2:30,M11.1.0/2:30");
    tzset();
    const QList<QDateTime> times = {
        QDateTime(QDate(2021, 1, 15), QTime(8, 30)),  QDateTime(QDate(2021, 7, 15), QTime(8, 30)),
        QDateTime(QDate(2021, 3, 14), QTime(2, 10)),  QDateTime(QDate(2021, 3, 14), QTime(3, 50)),
        QDateTime(QDate(2021, 11, 7), QTime(2, 50)), QDateTime(QDate(2021, 11, 7), QTime(3, 10))};
    // If the system does not apply the zone, winter and summer get the same offset and the test
    // has nothing to check.
    if (times[0].offsetFromUtc() == times[1].offsetFromUtc())
        GTEST_SKIP() << "no daylight saving time in this zone";
    Folder f;
    TKArchiver a;
    a.FileName = f.path("p.kpj");
    a.BaseDir = f.path("out");
    a.OpenArchive(KAR::fmCreate);
    for (int i = 0; i < times.size(); ++i)
        a.AddFromString(QString("%1.cll").arg(i), "t", 0x20, times[i]);
    a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
    for (int i = 0; i < times.size(); ++i)
        EXPECT_EQ(QFileInfo(f.path(QString("out/%1.cll").arg(i))).lastModified().toSecsSinceEpoch(),
                  times[i].toSecsSinceEpoch())
            << times[i].toString().toStdString();
}

// A read-only entry makes a read-only file when attributes are set, and
// only then; the others stay writable.
TEST(Archiver, ReadOnlyEntriesMakeReadOnlyFiles) {
    for (const bool setAttributes : {true, false}) {
        SCOPED_TRACE(setAttributes);
        Folder f;
        // Starts from an empty archive in memory and adds the two entries to it.
        Opened o(archiveOf({}));
        o.a.AddFromString("ro.cll", "read only", 0x21);
        o.a.AddFromString("rw.cll", "writable", 0x20);
        o.a.Options.SetAttributes = setAttributes;
        o.a.BaseDir = f.path("out");
        o.a.ExtractFiles("*.*", KAR::AllFilesAttr, QString());
        const QFileDevice::Permissions writable = QFileDevice::WriteOwner;
        // ro.cll is writable exactly when SetAttributes is off.
        EXPECT_EQ(bool(QFile::permissions(f.path("out/ro.cll")) & writable), !setAttributes);
        EXPECT_TRUE(QFile::permissions(f.path("out/rw.cll")) & writable);
        EXPECT_EQ(readFile(f.path("out/ro.cll")), QByteArray("read only"));
    }
}

// Adding a folder of small files asks the system little per file: each file
// is written into the archive in one call (its header with its data), and
// what is stored of it (time, attributes, folder or not) comes from one look
// at it. Counted by the process's write calls (/proc/self/io).
TEST(Archiver, SmallFilesAreWrittenInOneCallEach) {
    Folder f;
    // 300 files of 20 to 200 bytes each; one of them read-only and one empty folder check the
    // stored attributes.
    constexpr int Files = 300;
    std::mt19937 gen(46);
    for (int i = 0; i < Files; ++i)
        writeFile(f.path(QString("src/t%1.cll").arg(i, 3, 10, QChar('0'))), textBytes(20 + gen() % 181, i));
    QFile(f.path("src/t007.cll")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QDir().mkpath(f.path("src/sub"));
    auto writeCalls = [] {
        QFile io("/proc/self/io");
        if (!io.open(QIODevice::ReadOnly))
            return -1LL;
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("syscw:"))
                return line.mid(6).trimmed().toLongLong();
        return -1LL;
    };
    TKArchiver a;
    a.FileName = f.path("small.kpj");
    a.BaseDir = f.path("src");
    a.OpenArchive(KAR::fmCreate);
    const long long before = writeCalls();
    a.AddFiles("*.*", KAR::AllEntriesAttr, QString());
    const long long calls = writeCalls() - before;
    a.CloseArchive();
    if (before >= 0) {
        // One call per file plus 20 to spare. For example, 300 files must take at most 320 write
        // calls.
        EXPECT_LE(calls, Files + 20) << "write calls for " << Files << " files";
    }

    TKArchiver r;
    r.FileName = a.FileName;
    r.OpenArchive(KAR::fmOpenRead);
    // The files plus the sub folder's entry.
    ASSERT_EQ(r.DirManager()->Items.GetCount(), Files + 1);
    for (int i = 0; i < r.DirManager()->Items.GetCount(); ++i) {
        const TDirItem &item = *r.DirManager()->Items.GetItemPtr(i);
        const QFileInfo source(f.path("src/") + item.Name);
        SCOPED_TRACE(item.Name.toStdString());
        // The DOS date forms the high 16 bits and the time the low 16 bits, matching
        // DateTimeToDos.
        EXPECT_EQ((quint32(item.CentralDir.Date) << 16) | item.CentralDir.Time,
                  KAR::DateTimeToDos(source.lastModified()));
        if (item.Name == "sub/") {
            EXPECT_EQ(item.CentralDir.ExternalAttributes, KAR::faDirectory);
            continue;
        }
        EXPECT_EQ(item.CentralDir.ExternalAttributes,
                  item.Name == "t007.cll" ? KAR::faArchive | KAR::faReadOnly : KAR::faArchive);
        EXPECT_EQ(extract(r, item.Name), readFile(source.filePath()));
    }
}

// A caller's archive in memory is committed in memory: no temporary file is
// made for it, so a temporary folder that cannot be written does not matter.
TEST(Archiver, MemoryStreamsCommitWithoutATemporaryFile) {
    QBuffer archive;
    archive.open(QIODevice::ReadWrite);
    TKArchiver a;
    // A temporary folder that does not exist: the commit would fail if it needed a temporary file.
    a.TempDir = "/nonexistent/folder";
    a.OpenArchive(&archive, true);
    a.AddFromString("one", "first", 0x20);
    a.AddFromString("two", "second", 0x20);
    a.CloseArchive();
    Opened o(archive.data());
    EXPECT_EQ(extract(o.a, "one"), QByteArray("first"));
    EXPECT_EQ(extract(o.a, "two"), QByteArray("second"));
}

// Files named one by one are added without a listing of their folder, each
// as the one entry its path names: a folder's own entry without what it
// holds; a symbolic link or a path that is not there is passed over.
TEST(Archiver, AddPathsTakesEachNamedPathAloneAndNoLink) {
    Tree t;
    ASSERT_TRUE(QFile::link(t.path("src/b.txt"), t.path("src/link.txt")));
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    a.OpenArchive(KAR::fmCreate);
    // An older a.cll is added first so that AddPaths has to replace it with the disk content.
    a.AddFromString("a.cll", "older", 0x20);
    // The folder-listing counter is unchanged after AddPaths, which shows that no folder was
    // listed.
    const int listings = TBaseArchiver::FolderListingsForTests();
    a.AddPaths({"a.cll", "sub/deep/d.cll", "T/sub", "link.txt", "missing.cll"});
    EXPECT_EQ(TBaseArchiver::FolderListingsForTests(), listings);
    // T/sub comes in as a folder entry without y.DB. The link and the missing path are passed
    // over.
    EXPECT_EQ(entryNames(a), QStringList({"a.cll", "sub/deep/d.cll", "T/sub/"}));
    EXPECT_EQ(extract(a, "a.cll"), textBytes(4000, 1));
    EXPECT_EQ(extract(a, "sub/deep/d.cll"), randomBytes(70000, 3));
    EXPECT_TRUE(a.DirManager()->Items.GetItemPtr(2)->isFolder());
}

// Entries chosen by their place in the directory are extracted and deleted
// in one pass each.
TEST(Archiver, EntriesByPlaceInOnePass) {
    Tree t;
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    a.OpenArchive(KAR::fmCreate);
    a.AddFiles("*.*", KAR::AllFilesAttr, QString());
    const QStringList names = entryNames(a);
    const int b = int(names.indexOf("b.txt")), d = int(names.indexOf("sub/deep/d.cll")), y = int(names.indexOf("T/sub/y.DB"));
    ASSERT_GE(qMin(b, qMin(d, y)), 0);

    a.BaseDir = t.path("out");
    int passes = TBaseArchiver::DirectoryPassesForTests();
    a.ExtractEntries({b, d});
    // Extracting two entries by place takes exactly one directory pass. Deleting three below does
    // the same.
    EXPECT_EQ(TBaseArchiver::DirectoryPassesForTests() - passes, 1);
    EXPECT_EQ(readFile(t.path("out/b.txt")), QByteArray("b text"));
    EXPECT_EQ(readFile(t.path("out/sub/deep/d.cll")), randomBytes(70000, 3));
    EXPECT_FALSE(QFileInfo::exists(t.path("out/a.cll")));

    passes = TBaseArchiver::DirectoryPassesForTests();
    a.DeleteEntries({b, d, y});
    EXPECT_EQ(TBaseArchiver::DirectoryPassesForTests() - passes, 1);
    QStringList left = names;
    left.removeAll("b.txt");
    left.removeAll("sub/deep/d.cll");
    left.removeAll("T/sub/y.DB");
    EXPECT_EQ(entryNames(a), left);
    EXPECT_EQ(extract(a, "a.cll"), textBytes(4000, 1));
    int index = -1;
    // Lookup by name ignores case: T/X.db finds T/x.DB and sets index to its place.
    EXPECT_FALSE(a.DirManager()->Items.FileExists("b.txt", index));
    EXPECT_TRUE(a.DirManager()->Items.FileExists("T/X.db", index));
    EXPECT_EQ(a.DirManager()->Items.GetItemPtr(index)->Name, QString("T/x.DB"));
    // A place outside the directory fails with native error 3.
    EXPECT_EQ(nativeOf([&] { a.ExtractEntries({99}); }), 3);
}

// Replacing entries under their own names keeps the name index; a commit
// copies the unchanged entries around a replaced one as they were.
TEST(Archiver, ReplacedEntriesKeepTheNameIndexAndTheirNeighbours) {
    Tree t;
    TKArchiver a;
    a.FileName = t.path("p.kpj");
    a.BaseDir = t.src();
    a.OpenArchive(KAR::fmCreate);
    for (int i = 0; i < 40; ++i)
        a.AddFromString(QString("e%1").arg(i), textBytes(300, unsigned(i)), 0x20);
    a.CloseArchive();
    const QByteArray before = readFile(t.path("p.kpj"));

    a.OpenArchive(KAR::fmOpenReadWrite);
    const int builds = TKARDirArray::IndexBuildsForTests();
    a.BeginUpdate();
    // Upper-case names replace e10 to e29 because the match ignores case, and they give the
    // entries new spellings without new entries.
    for (int i = 10; i < 30; ++i)
        a.AddFromString(QString("E%1").arg(i), textBytes(300, unsigned(i)), 0x20);
    a.EndUpdate();
    // Twenty replacements in one transaction build the name index only once.
    EXPECT_EQ(TKARDirArray::IndexBuildsForTests() - builds, 1);
    EXPECT_EQ(a.DirManager()->Items.GetCount(), 40);
    a.CloseArchive();
    // Same bytes under the new spellings: the unchanged entries' records
    // around them are where and as they were.
    const QByteArray after = readFile(t.path("p.kpj"));
    TKArchiver r;
    r.FileName = t.path("p.kpj");
    r.OpenArchive(KAR::fmOpenRead);
    for (int i = 0; i < 40; ++i) {
        const TDirItem item = r.DirManager()->Items.GetItem(i);
        EXPECT_EQ(item.Name, (i >= 10 && i < 30 ? QString("E%1") : QString("e%1")).arg(i));
        EXPECT_EQ(extract(r, item.Name), textBytes(300, unsigned(i)));
    }
    // Everything before the first replaced entry's local header is byte for byte as it was before.
    const qsizetype firstReplaced = qsizetype(r.DirManager()->Items.GetItem(10).localHeaderOffset());
    EXPECT_EQ(after.left(firstReplaced), before.left(firstReplaced));
    EXPECT_NO_THROW(r.TestFiles("*.*", KAR::AllFilesAttr, QString()));
}
