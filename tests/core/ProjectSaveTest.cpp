// Saves that write what changed: one listing of the working folder, no name
// index built per entry, unchanged entries taken over byte for byte, never a
// changed file missed; the open in one pass; what a save wrote opens
// again, whatever its size, and an entry whose name cannot be a file here
// is left out and kept; no symbolic link packed.

#include "CoreTestSupport.h"

#include "EProjectError.h"

#include "ArchivePrompter.h"
#include "BaseArchiver.h"
#include "CllCodec.h"
#include "ByteReader.h"
#include "KArchiver.h"
#include "KARStreamIO.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ProjectFileStamps.h"
#include "ReplaceFile.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "TBlobField.h"
#include "TDirItem.h"
#include "TField.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"
#include "Workbook.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace coretest;

namespace {

// The stored local record (header, name, extra field, data) of every entry
// of an archive, by name.
QMap<QString, QByteArray> storedRecords(const QString &path) {
    QMap<QString, QByteArray> records;
    TKArchiver reader;
    reader.FileName = path;
    reader.OpenArchive(KAR::fmOpenRead);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QByteArray bytes = file.readAll();
    const TKARDirArray &items = reader.DirManager()->Items;
    for (int i = 0; i < items.GetCount(); ++i) {
        const TDirItem &item = *items.GetItemPtr(i);
        const qsizetype offset = qsizetype(item.localHeaderOffset());
        ByteReader lengths(bytes);
        lengths.seek(offset + 26);
        const qsizetype nameLength = lengths.u16(), extraLength = lengths.u16();
        records.insert(item.Name, bytes.mid(offset, 30 + nameLength + extraLength + qsizetype(item.compressedSize())));
    }
    reader.CloseArchive();
    return records;
}

// Every file below folder made an hour old, as a clerk's project is when
// it is saved again.
void makeAnHourOld(const QString &folder) {
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir())
            makeAnHourOld(info.filePath());
        QFile file(info.filePath());
        if (info.isFile() && file.open(QIODevice::ReadWrite))
            file.setFileTime(old, QFileDevice::FileModificationTime);
    }
}

// The file's modification time, to the nanosecond.
struct timespec modificationOf(const QString &path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Writes bytes into the file in place (its inode stays) and gives it back
// the modification time it had: a second write within one step of a file
// system's clock.
bool rewriteInPlaceKeepingTime(const QString &path, const QByteArray &bytes) {
    const struct timespec before = modificationOf(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const struct timespec times[2] = {{0, UTIME_OMIT}, before};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Flips eight bytes amid the stored data of entry in the archive at path,
// its directory left alone.
bool damageStoredData(const QString &path, const QString &entry) {
    TKArchiver reader;
    reader.FileName = path;
    reader.OpenArchive(KAR::fmOpenRead);
    const TKARDirArray &items = reader.DirManager()->Items;
    int index = -1;
    if (!items.FileExists(entry, index))
        return false;
    const qint64 offset = qint64(items.GetItemPtr(index)->localHeaderOffset());
    const qint64 stored = qint64(items.GetItemPtr(index)->compressedSize());
    reader.CloseArchive();
    QFile file(path);
    if (stored < 16 || !file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = KARReadAt(&file, offset + 26, 4);
    ByteReader lengths(header);
    const qint64 nameLength = lengths.u16(), extraLength = lengths.u16();
    const qint64 at = offset + 30 + nameLength + extraLength + stored / 2 - 4;
    QByteArray bytes = KARReadAt(&file, at, 8);
    for (char &c : bytes)
        c = char(~c);
    return bytes.size() == 8 && file.seek(at) && file.write(bytes) == 8;
}

class ProjectSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
    }
    void TearDown() override {
        ProjectFileStamps::IgnoreChangeTimeForTests(false);
        env.reset();
    }

    // A saved project of n worksheets, each with a sketch of its own bytes,
    // its files an hour old.
    ProjectFile *savedProject(const QString &name, int n, QList<double> *worksheets = nullptr) {
        ProjectFile *project = env->NewProject(name);
        for (int i = 0; i < n; ++i) {
            const double pt = AddWorksheet(project, i % 2 ? TjTemplateA : TjTemplateB, QStringLiteral("表%1").arg(i));
            EXPECT_TRUE(TestHome::writeBytes(project->GetWorkFolder() + u'/' + SketchNames::FileName(pt, QStringLiteral("0!B2")),
                                             QByteArray("sketch of ") + QByteArray::number(i)));
            if (worksheets)
                *worksheets << pt;
        }
        makeAnHourOld(project->GetWorkFolder());
        answers.expectSaveFile().replyFile(files.filePath(name + QStringLiteral(".kpj")));
        EXPECT_EQ(project->Save(false), 1);
        return project;
    }

    TestHome home;
    QTemporaryDir files;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
};

// However many worksheets, a save (full or the working copy's) lists the
// working folder once and builds the archive's name index as often.
TEST_F(ProjectSaveTest, ASaveListsTheWorkingFolderOnceWhateverTheWorksheets) {
    const auto listings = [] {
        return ProjectFile::FolderListingsForTests() + SketchNames::ListingsForTests() +
               TBaseArchiver::FolderListingsForTests();
    };
    QMap<int, int> builds;
    for (const int n : {3, 12}) {
        SCOPED_TRACE(n);
        QList<double> worksheets;
        ProjectFile *project = savedProject(QStringLiteral("规模%1").arg(n), n, &worksheets);
        for (const bool workingCopyOnly : {false, true}) {
            ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.first()),
                                           QByteArray("edited ") + QByteArray::number(workingCopyOnly)));
            project->SetModified(true);
            const int listed = listings(), built = TKARDirArray::IndexBuildsForTests();
            ASSERT_EQ(project->Save(workingCopyOnly), 1);
            EXPECT_EQ(listings() - listed, 1);
            builds[n] += TKARDirArray::IndexBuildsForTests() - built;
        }
        project->SetModified(false);
        ASSERT_EQ(env->controller->CloseProject(project), 1);
    }
    EXPECT_EQ(builds.value(3), builds.value(12));
    EXPECT_LE(builds.value(12), 2);
}

// After one edit, every entry whose file did not change keeps its stored
// bytes (here stored uncompressed by another writer: compressing them again
// would change them); the edited workbook is taken anew, and the saved
// project checks out entry by entry and opens whole.
TEST_F(ProjectSaveTest, ASaveAfterOneEditTakesUnchangedEntriesOverByteForByte) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("一次改动"), 6, &worksheets);
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString attachment = base + QStringLiteral("/说明.doc");
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);

    // The file as another writer left it: every entry stored uncompressed,
    // the attachment folder with an outside file.
    {
        QTemporaryDir unpacked;
        TKArchiver reader;
        reader.FileName = path;
        reader.BaseDir = unpacked.path() + u'/';
        reader.OpenArchive(KAR::fmOpenRead);
        reader.ExtractFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString());
        reader.CloseArchive();
        ASSERT_TRUE(QDir().mkpath(unpacked.filePath(base)));
        ASSERT_TRUE(TestHome::writeBytes(unpacked.filePath(attachment), QByteArray(3000, 'a')));
        makeAnHourOld(unpacked.path());
        ASSERT_TRUE(QFile::remove(path));
        TKArchiver writer;
        writer.FileName = path;
        writer.BaseDir = unpacked.path() + u'/';
        writer.SetCompressionMode(0);
        writer.OpenArchive(KAR::fmCreate);
        writer.AddFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString());
        writer.CloseArchive();
    }
    const QMap<QString, QByteArray> before = storedRecords(path);
    ASSERT_TRUE(before.contains(attachment));

    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    const QString edited = WorksheetFile(reopened, worksheets.at(2));
    const QString editedEntry = QFileInfo(edited).fileName();
    ASSERT_TRUE(ReplaceFile::Write(edited, "the edited workbook"));
    reopened->SetModified(true);
    ASSERT_EQ(reopened->Save(false), 1);

    const QMap<QString, QByteArray> after = storedRecords(path);
    int takenOver = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QString &name = it.key();
        if (name == editedEntry || name == QLatin1String("properties") || name == QLatin1String("sysProp") ||
            name.startsWith(base + u'.'))
            continue;
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(after.contains(name));
        EXPECT_EQ(after.value(name).mid(30), it.value().mid(30)) << "compressed again";
        ++takenOver;
    }
    EXPECT_EQ(takenOver, 5 + 6 + 2); // the other workbooks, the sketches, the attachment folder and its file
    EXPECT_NE(after.value(editedEntry), before.value(editedEntry));
    EXPECT_EQ(ArchiveBytes(path, editedEntry), QByteArray("the edited workbook"));

    // Every entry checks out, and the project opens with every file as it
    // was saved.
    QMap<QString, QByteArray> saved;
    for (const QFileInfo &info : QDir(reopened->GetWorkFolder()).entryInfoList(QDir::Files))
        if (info.suffix() == QLatin1String("cll") || SketchNames::IsSketchName(info.fileName()))
            saved.insert(info.fileName(), TestHome::readBytes(info.filePath()));
    ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    {
        TKArchiver checker;
        checker.FileName = path;
        checker.OpenArchive(KAR::fmOpenRead);
        EXPECT_NO_THROW(checker.TestFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString()));
        checker.CloseArchive();
    }
    ProjectFile *again = env->OpenProject(path);
    ASSERT_NE(again, nullptr);
    for (auto it = saved.begin(); it != saved.end(); ++it)
        EXPECT_EQ(TestHome::readBytes(again->GetWorkFolder() + u'/' + it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(TestHome::readBytes(again->GetWorkFolder() + u'/' + attachment), QByteArray(3000, 'a'));
}

// A file written again is always taken, however little its look changed:
// by another file in its place, in place with its time given back (which
// only its change time tells), in place within the step of the clock of
// its last save on a file system whose change time does not follow writes,
// or in place within the second of the open that unpacked it.
TEST_F(ProjectSaveTest, ASaveNeverMissesAChangedFile) {
    struct Case {
        const char *name;
        bool savedJustAfterItsWrite; // the last save looked at it within a step of the clock
        bool ignoreChangeTime;
        bool replaced; // another file takes its place
        bool reopened = false; // opened again just before the write
    };
    const Case cases[] = {
        {"replaced by a file of its size and time", false, true, true},
        {"rewritten in place, its time given back", false, false, false},
        {"rewritten in place in the same step of the clock", true, true, false},
        // Unpacked by the open: an old modification time, a fresh change
        // time, which a clock of whole seconds keeps through a rewrite in
        // the same second.
        {"rewritten in place in the second of the open, its time given back", false, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<double> worksheets;
        ProjectFile *project = savedProject(QString::fromUtf8(c.name).left(6), 2, &worksheets);
        if (c.reopened) {
            const QString path = project->GetFileName();
            ASSERT_EQ(env->controller->CloseProject(project), 1);
            project = env->OpenProject(path);
            ASSERT_NE(project, nullptr);
        }
        const QString file = WorksheetFile(project, worksheets.first());
        const QString entry = QFileInfo(file).fileName();
        const qint64 size = QFileInfo(file).size();
        if (c.savedJustAfterItsWrite) {
            // Its time within the step of the save's look, however slowly
            // the machine gets there.
            ASSERT_TRUE(ReplaceFile::Write(file, QByteArray(size, 'x')));
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadWrite));
            ASSERT_TRUE(written.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime));
            written.close();
            project->SetModified(true);
            ASSERT_EQ(project->Save(true), 1);
        }
        ProjectFileStamps::IgnoreChangeTimeForTests(c.ignoreChangeTime);
        const QByteArray changed(size, 'y');
        if (c.replaced) {
            const struct timespec time = modificationOf(file);
            ASSERT_TRUE(ReplaceFile::Write(file, changed));
            const struct timespec times[2] = {{0, UTIME_OMIT}, time};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        } else {
            ASSERT_TRUE(rewriteInPlaceKeepingTime(file, changed));
        }
        project->SetModified(true);
        ASSERT_EQ(project->Save(true), 1);
        EXPECT_EQ(ArchiveBytes(project->tempFileName, entry), changed);
        ProjectFileStamps::IgnoreChangeTimeForTests(false);
        project->SetModified(false);
        ASSERT_EQ(env->controller->CloseProject(project), 1);
    }
}

// The files an open unpacked are read once their looks are settled, off
// the window's thread, while the clerk works: the first save after that
// reads none of them. A file rewritten in place since the open, its look
// kept on a file system whose change time does not follow writes, is found
// by its bytes then and saved.
TEST_F(ProjectSaveTest, WhatTheOpenUnpackedIsSettledBeforeTheFirstSave) {
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "one rewritten in place, its look kept" : "all as unpacked");
        QList<double> worksheets;
        ProjectFile *project = savedProject(rewritten ? QStringLiteral("改后安定") : QStringLiteral("安定"), 4, &worksheets);
        const QString path = project->GetFileName();
        ASSERT_EQ(env->controller->CloseProject(project), 1);
        project = env->OpenProject(path);
        ASSERT_NE(project, nullptr);
        const QString file = WorksheetFile(project, worksheets.first());
        const QByteArray changed(QFileInfo(file).size(), 'z');
        if (rewritten) {
            ProjectFileStamps::IgnoreChangeTimeForTests(true);
            ASSERT_TRUE(rewriteInPlaceKeepingTime(file, changed));
        }
        // The clerk works a while.
        QElapsedTimer clock;
        clock.start();
        while ((project->SettlingForTests() || clock.elapsed() < FileLook::TimeStep / 1'000'000) &&
               clock.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        ASSERT_FALSE(project->SettlingForTests());
        const QString other = WorksheetFile(project, worksheets.last());
        ASSERT_TRUE(ReplaceFile::Write(other, "edited"));
        project->SetModified(true);
        const int reads = ProjectFileStamps::SaveReadsForTests();
        ASSERT_EQ(project->Save(false), 1);
        EXPECT_EQ(ProjectFileStamps::SaveReadsForTests() - reads, rewritten ? 1 : 0);
        EXPECT_EQ(ArchiveBytes(path, QFileInfo(other).fileName()), "edited");
        if (rewritten)
            EXPECT_EQ(ArchiveBytes(path, QFileInfo(file).fileName()), changed);
        ProjectFileStamps::IgnoreChangeTimeForTests(false);
        project->SetModified(false);
        ASSERT_EQ(env->controller->CloseProject(project), 1);
    }
}

// An entry of the working copy whose stored data was damaged since it was
// read at the open or written by a save (its directory left alone) is never
// carried into the project file: the save takes it anew from its file.
TEST_F(ProjectSaveTest, AnEntryDamagedInTheWorkingCopyIsTakenAnewFromItsFile) {
    for (const bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "read at the open" : "written by the last save");
        QList<double> worksheets;
        ProjectFile *project = savedProject(reopen ? QStringLiteral("读后损坏") : QStringLiteral("写后损坏"), 3, &worksheets);
        const QString path = project->GetFileName();
        if (reopen) {
            ASSERT_EQ(env->controller->CloseProject(project), 1);
            project = env->OpenProject(path);
            ASSERT_NE(project, nullptr);
        }
        const QString damaged = WorksheetFile(project, worksheets.at(0));
        const QString entry = QFileInfo(damaged).fileName();
        ASSERT_TRUE(damageStoredData(project->tempFileName, entry));
        ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(1)), "another edit"));
        project->SetModified(true);
        ASSERT_EQ(project->Save(false), 1);

        TKArchiver checker;
        checker.FileName = path;
        checker.OpenArchive(KAR::fmOpenRead);
        EXPECT_NO_THROW(checker.TestFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString()));
        checker.CloseArchive();
        EXPECT_EQ(ArchiveBytes(path, entry), TestHome::readBytes(damaged));
        EXPECT_EQ(ArchiveBytes(project->tempFileName, entry), TestHome::readBytes(damaged));
        project->SetModified(false);
        ASSERT_EQ(env->controller->CloseProject(project), 1);
    }
}

// Such an entry whose file is gone from the working folder fails the save
// with a message that names it, and the project file stays as it was.
TEST_F(ProjectSaveTest, AnEntryDamagedInTheWorkingCopyWithoutItsFileFailsTheSave) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("无文件损坏"), 3, &worksheets);
    const QString path = project->GetFileName();
    const QString gone = WorksheetFile(project, worksheets.at(0));
    const QString entry = QFileInfo(gone).fileName();
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(damageStoredData(project->tempFileName, entry));
    const QByteArray before = TestHome::readBytes(path), copy = TestHome::readBytes(project->tempFileName);
    ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(1)), "another edit"));
    project->SetModified(true);
    try {
        project->Save(false);
        ADD_FAILURE() << "the save went through";
    } catch (const EProjectError &e) {
        EXPECT_TRUE(e.Message().contains(entry)) << e.Message().toStdString();
    }
    EXPECT_EQ(TestHome::readBytes(path), before);
    EXPECT_EQ(TestHome::readBytes(project->tempFileName), copy);
    EXPECT_TRUE(project->modified);
    project->SetModified(false);
}

// A save stores workbooks as they are (stored blocks): they are deflated or
// sealed already. Everything else is compressed, and the project opens
// with every workbook as it was saved.
TEST_F(ProjectSaveTest, WorkbooksAreStoredWithoutBeingDeflatedAgain) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("存储"), 3, &worksheets);
    const QString path = project->GetFileName();
    QMap<QString, QByteArray> workbooks;
    for (const double pt : worksheets)
        workbooks.insert(QFileInfo(WorksheetFile(project, pt)).fileName(), TestHome::readBytes(WorksheetFile(project, pt)));
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    {
        TKArchiver reader;
        reader.FileName = path;
        reader.OpenArchive(KAR::fmOpenRead);
        const TKARDirArray &items = reader.DirManager()->Items;
        int stored = 0;
        for (int i = 0; i < items.GetCount(); ++i) {
            const TDirItem &item = *items.GetItemPtr(i);
            SCOPED_TRACE(item.Name.toStdString());
            const bool workbook = workbooks.contains(item.Name);
            EXPECT_EQ(item.CentralDir.Method == KAR::MethodBlocksStored, workbook);
            stored += workbook;
        }
        EXPECT_EQ(stored, 3);
        reader.CloseArchive();
    }
    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    for (const double pt : worksheets)
        EXPECT_EQ(TestHome::readBytes(WorksheetFile(reopened, pt)), workbooks.value(QFileInfo(WorksheetFile(reopened, pt)).fileName()));
}

// A working folder that cannot be read is no empty one: the save fails and
// says why, and the working copy keeps the sketches it held.
TEST_F(ProjectSaveTest, AWorkingFolderThatCannotBeReadFailsTheSave) {
    ProjectFile *project = savedProject(QStringLiteral("不见了"), 2);
    const QStringList entries = ArchiveEntries(project->tempFileName);
    ASSERT_EQ(entries.filter(QStringLiteral("!0!B2")).size(), 2);
    ASSERT_TRUE(QDir(project->GetWorkFolder()).removeRecursively());
    project->SetModified(true);
    try {
        project->Save(true);
        ADD_FAILURE() << "the save went through";
    } catch (const EProjectError &e) {
        EXPECT_EQ(e.Cause(), QStringLiteral("不能读取工作文件夹“%1”。").arg(project->GetWorkFolder()));
    }
    EXPECT_EQ(ArchiveEntries(project->tempFileName), entries);
    EXPECT_TRUE(project->modified);
}

// A working copy removed from outside (the program's own recovery never
// does) does not stop the project from being saved: property changes go to
// the project file, and the next save makes the working copy anew from the
// working folder.
TEST_F(ProjectSaveTest, AWorkingCopyRemovedFromOutsideIsMadeAnewByTheNextSave) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("副本没了"), 3, &worksheets);
    const QString path = project->GetFileName(), copy = project->tempFileName;
    ASSERT_TRUE(QFile::remove(copy));

    project->SetProperty(QStringLiteral("建设单位"), QStringLiteral("滨江置业"));
    project->WriteProperties(false);
    ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(1)), "edited after the copy went"));
    project->SetModified(true);
    ASSERT_EQ(project->Save(false), 1);
    EXPECT_TRUE(QFileInfo::exists(copy));
    const QStringList entries = ArchiveEntries(path);
    EXPECT_EQ(ArchiveEntries(copy), entries);
    EXPECT_EQ(entries.filter(QStringLiteral("!0!B2")).size(), 3);
    ASSERT_EQ(env->controller->CloseProject(project), 1);

    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(TestHome::readBytes(WorksheetFile(reopened, worksheets.at(1))), QByteArray("edited after the copy went"));
    EXPECT_EQ(reopened->GetProperty(QStringLiteral("建设单位")), QStringLiteral("滨江置业"));
    ASSERT_EQ(env->controller->CloseProject(reopened), 1);
}

// The open takes the tree table, then everything else in one pass over the
// entries, however many sketches the project has.
TEST_F(ProjectSaveTest, AnOpenTakesTheEntriesInOnePass) {
    QMap<int, int> passes;
    for (const int n : {2, 10}) {
        ProjectFile *project = savedProject(QStringLiteral("打开%1").arg(n), n);
        const QString path = project->GetFileName();
        ASSERT_EQ(env->controller->CloseProject(project), 1);
        const int before = TBaseArchiver::DirectoryPassesForTests();
        ProjectFile *reopened = env->OpenProject(path);
        ASSERT_NE(reopened, nullptr);
        passes[n] = TBaseArchiver::DirectoryPassesForTests() - before;
        EXPECT_EQ(QDir(reopened->GetWorkFolder()).entryList({QStringLiteral("*!0!B2")}, QDir::Files).size(), n);
        ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    }
    EXPECT_EQ(passes.value(2), passes.value(10));
}

// Makes the entry name of the archive at path declare `declared` bytes
// unpacked (its data stays as it is).
void declareSize(const QString &path, const QString &name, quint64 declared) {
    TKArchiver patcher;
    patcher.FileName = path;
    patcher.OpenArchive(KAR::fmOpenReadWrite);
    patcher.BeginUpdate();
    int index = -1;
    EXPECT_TRUE(patcher.DirManager()->Items.FileExists(name, index));
    TDirItem &item = *patcher.DirManager()->Items.GetItemPtr(index);
    item.setUncompressedSize(declared);
    item.Modified = true;
    item.Operation = poChangeAttr;
    patcher.EndUpdate();
    patcher.CloseArchive();
}

int workFolders() {
    return int(QDir(GetTempFolder() + QStringLiteral("project")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Everything the open takes is unpacked to disk, so no bound on what is
// read into memory turns a saved project away: a tree table holding an
// embedded file larger than 64 MB, a workbook of 100 MB as an earlier
// version wrote it, and a workbook holding a picture that does not
// compress, as large as a workbook's content may be, all open again and
// stay as they were through a second save. The workbook reads back whole.
TEST_F(ProjectSaveTest, EntriesLargerThanAnyReadIntoMemoryAreSavedAndOpenAgain) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("大表"), 2, &worksheets);
    constexpr qint64 Embedded = 65 * 1024 * 1024, Earlier = 100 * 1024 * 1024;
    TTable *table = project->table.get();
    table->Open();
    ASSERT_TRUE(table->FindKey({worksheets.at(0)}));
    table->Edit();
    static_cast<TBlobField *>(table->FieldByName(QStringLiteral("LinkResource")))->SetAsBytes(QByteArray(Embedded, 'e'));
    table->Post();
    const QString earlier = WorksheetFile(project, worksheets.at(0));
    {
        QFile out(earlier);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.resize(Earlier));  // sparse
    }
    Workbook book;
    ASSERT_EQ(CllCodec::load(WorksheetFile(project, worksheets.at(1)), project->GetWorksheetPassword(), book),
              CllCodec::Ok);
    QByteArray picture(qsizetype(CllCodec::MaxPayload) - 4096, Qt::Uninitialized);
    QRandomGenerator(56).fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
    book.setPictures({WorkbookPicture(picture)});
    QString why;
    ASSERT_EQ(CllCodec::save(WorksheetFile(project, worksheets.at(1)), project->GetWorksheetPassword(), book, &why),
              CllCodec::Ok)
        << why.toStdString();
    const qint64 workbookSize = QFileInfo(WorksheetFile(project, worksheets.at(1))).size();
    ASSERT_GT(workbookSize, qint64(TBaseArchiver::MaxInMemoryEntry));
    project->SetModified(true);
    ASSERT_EQ(project->Save(false), 1);
    const QString path = project->GetFileName();
    const qint64 tableSize = QFileInfo(table->TablePath()).size();
    ASSERT_GT(tableSize, Embedded);
    ASSERT_EQ(env->controller->CloseProject(project), 1);

    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        ProjectFile *reopened = env->OpenProject(path);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_GE(QFileInfo(reopened->table->TablePath()).size(), tableSize);
        TTable *records = reopened->table.get();
        records->SetFiltered(false);
        ASSERT_TRUE(records->FindKey({worksheets.at(0)}));
        EXPECT_EQ(static_cast<TBlobField *>(records->FieldByName(QStringLiteral("LinkResource")))->BlobSize(), Embedded);
        EXPECT_EQ(QFileInfo(WorksheetFile(reopened, worksheets.at(0))).size(), Earlier);
        Workbook back;
        ASSERT_EQ(CllCodec::load(WorksheetFile(reopened, worksheets.at(1)), reopened->GetWorksheetPassword(), back),
                  CllCodec::Ok);
        ASSERT_EQ(back.pictures().size(), 1);
        EXPECT_EQ(back.pictures().at(0).data(), picture);
        reopened->SetModified(true);
        ASSERT_EQ(reopened->Save(false), 1);
        ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    }
}

// A crafted entry declaring a gigabyte in a few bytes gives no more than
// those bytes decode to: it is told as damaged by name, 中止 opens
// nothing, and no working folder stays.
TEST_F(ProjectSaveTest, AnEntryDeclaringMoreThanItsBytesHoldIsToldAsDamaged) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("声明"), 1, &worksheets);
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QString name = SketchNames::FileName(worksheets.at(0), QStringLiteral("0!B2"));
    declareSize(path, name, 1ull << 30);
    TKARPrompter::SetDefault(&ArchivePrompter::Instance());
    struct Restore {
        ~Restore() { TKARPrompter::SetDefault(nullptr); }
    } restore;
    const int folders = workFolders();
    answers.expect(Modal::Kind::SystemMessageBox)
        .textContains(QStringLiteral("工程文件中的“%1”已损坏，不能读取。").arg(name))
        .reply(IDABORT);
    EXPECT_THROW(env->OpenProject(path), EProjectError);
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(workFolders(), folders);
}

// An entry whose name cannot be a file here (a part longer than the file
// system takes, a path longer than the system takes) is left out by the
// open, which names it; the rest of the project opens, and the saves that
// follow (and a recovery pack) keep the entry byte for byte.
TEST_F(ProjectSaveTest, AnEntryWhoseNameCannotBeAFileHereIsLeftOutAndKept) {
    ProjectFile *project = savedProject(QStringLiteral("长名"), 1);
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QString longPart = base + u'/' + QString(300, u'长') + QStringLiteral(".doc");
    QString deep = base;
    for (int i = 0; i < 20; ++i)
        deep += u'/' + QString(200, u'd');
    deep += QStringLiteral("/深.txt");
    const QString fine = base + QStringLiteral("/说明.txt");
    {
        TKArchiver writer;
        writer.FileName = path;
        writer.OpenArchive(KAR::fmOpenReadWrite);
        for (const QString &name : {longPart, deep, fine})
            writer.AddFromString(name, name.toUtf8().right(16), 0x20);
        writer.CloseArchive();
    }
    const QMap<QString, QByteArray> before = storedRecords(path);
    ASSERT_TRUE(before.contains(longPart) && before.contains(deep));
    const QString told = QStringLiteral("工程文件“%1”中下列2个文件的名称太长，在这里不能建立为文件，没有打开；"
                                        "工程文件中的这些文件保持原样：\n%2\n%3")
                             .arg(path, longPart, deep);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        answers.expectMessageDialog(told).icon(mkWarning).reply(mrOk);
        ProjectFile *reopened = env->OpenProject(path);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(reopened->LeftOutEntries(), (QStringList{longPart, deep}));
        EXPECT_EQ(TestHome::readBytes(reopened->GetWorkFolder() + u'/' + fine), fine.toUtf8().right(16));
        ASSERT_TRUE(TestHome::writeBytes(reopened->GetWorkFolder() + u'/' + base + QStringLiteral("/新%1.txt").arg(open),
                                         "new"));
        reopened->SetModified(true);
        ASSERT_EQ(reopened->Save(false), 1);
        const QMap<QString, QByteArray> after = storedRecords(path);
        EXPECT_EQ(after.value(longPart), before.value(longPart));
        EXPECT_EQ(after.value(deep), before.value(deep));
        EXPECT_TRUE(after.contains(base + QStringLiteral("/新%1.txt").arg(open)));
        // As the working folder of a run that died is packed for recovery.
        QTemporaryDir dir;
        const QString packed = dir.filePath(QStringLiteral("packed.kpt"));
        ASSERT_TRUE(QFile::copy(reopened->tempFileName, packed));
        ASSERT_TRUE(QFile(packed).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ASSERT_TRUE(ProjectFile::PackWorkFolder(reopened->GetWorkFolder(), packed));
        EXPECT_EQ(storedRecords(packed).value(longPart), before.value(longPart));
        EXPECT_EQ(storedRecords(packed).value(deep), before.value(deep));
        ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    }
}

// The property lists are read into memory by the open: a list as large as
// an entry read into memory may be is saved and opens again; one byte more
// is refused by the save with its size, and the project file stays.
TEST_F(ProjectSaveTest, APropertyListIsBoundedByTheSaveAsTheOpenBoundsIt) {
    ProjectFile *project = savedProject(QStringLiteral("大属性"), 1);
    const QString path = project->GetFileName();
    QString value;
    const auto sized = [&](qint64 size) {
        project->SetProperty(QStringLiteral("备注"), QStringLiteral("x"));
        const qint64 rest = NameValueLines::ToBytes(project->properties).size() - 1;
        value = QString(rest > size ? 0 : size - rest, u'x');
        project->SetProperty(QStringLiteral("备注"), value);
        EXPECT_EQ(NameValueLines::ToBytes(project->properties).size(), size);
        project->SetModified(true);
    };
    constexpr qint64 Largest = qint64(TBaseArchiver::MaxInMemoryEntry);
    sized(Largest + 1);
    const QByteArray kept = TestHome::readBytes(path);
    try {
        project->Save(false);
        ADD_FAILURE() << "saved";
    } catch (const EProjectError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("工程的工程属性列表有 %1 字节，大于 64 MB，不能保存。").arg(Largest + 1));
    }
    EXPECT_EQ(TestHome::readBytes(path), kept);

    sized(Largest);
    ASSERT_EQ(project->Save(false), 1);
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetProperty(QStringLiteral("备注")), value);
}

// An outside file of the attachment folder may be larger; its unpacking
// shows how far it has got.
TEST_F(ProjectSaveTest, AnOutsideFileLargerThan64MBOpensWithProgress) {
    ProjectFile *project = env->NewProject(QStringLiteral("大附件"));
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString folder = project->GetWorkFolder() + u'/' + base;
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr qint64 Size = 65 * 1024 * 1024;
    {
        QFile big(folder + QStringLiteral("/图纸.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(Size));
    }
    answers.expectSaveFile().replyFile(files.filePath(QStringLiteral("大附件.kpj")));
    ASSERT_EQ(project->Save(false), 1);
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);

    env->main.busy.clear();
    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(QFileInfo(reopened->GetWorkFolder() + u'/' + base + QStringLiteral("/图纸.bin")).size(), Size);
    EXPECT_FALSE(env->main.busy.filter(QStringLiteral("正在解开“图纸.bin”（")).isEmpty()) << env->main.busy.join(u'|').toStdString();
}

// A symbolic link in the working folder, to a file or a folder outside it,
// is never packed: not by a save, not when a dead run's folder is packed
// for recovery.
TEST_F(ProjectSaveTest, SymbolicLinksInTheWorkingFolderAreNeverPacked) {
    ProjectFile *project = savedProject(QStringLiteral("链接"), 1);
    QTemporaryDir outside;
    ASSERT_TRUE(TestHome::writeBytes(outside.filePath(QStringLiteral("secret.cll")), "outside"));
    ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("dir"))));
    ASSERT_TRUE(TestHome::writeBytes(outside.filePath(QStringLiteral("dir/inner.cll")), "outside"));
    const QString folder = project->GetWorkFolder();
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    ASSERT_TRUE(QDir().mkpath(folder + u'/' + base));
    ASSERT_TRUE(TestHome::writeBytes(folder + u'/' + base + QStringLiteral("/own.doc"), "own"));
    const QStringList links = {QStringLiteral("LINKED.cll"), QStringLiteral("77!0!B2"), base + QStringLiteral("/linked.doc"),
                               base + QStringLiteral("/linkdir")};
    for (const QString &link : links)
        ASSERT_TRUE(QFile::link(link.endsWith(QLatin1String("linkdir")) ? outside.filePath(QStringLiteral("dir"))
                                                                         : outside.filePath(QStringLiteral("secret.cll")),
                                folder + u'/' + link));
    project->SetModified(true);
    ASSERT_EQ(project->Save(true), 1);
    QTemporaryDir dir;
    const QString packed = dir.filePath(QStringLiteral("packed.kpt"));
    ASSERT_TRUE(QFile::copy(project->tempFileName, packed));
    ASSERT_TRUE(QFile(packed).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(ProjectFile::PackWorkFolder(folder, packed));
    for (const QString &archive : {project->tempFileName, packed}) {
        const QStringList entries = ArchiveEntries(archive);
        EXPECT_TRUE(entries.contains(base + QStringLiteral("/own.doc"))) << entries.join(u' ').toStdString();
        for (const QString &name : entries)
            EXPECT_FALSE(links.contains(name) || name.contains(QLatin1String("inner")) || name.contains(QLatin1String("linkdir")))
                << name.toStdString();
    }
}

} // namespace

namespace {

// Makes the folder `levels` levels of `step` below folder, and returns it.
QString deepFolder(const QString &folder, int levels, const QString &step) {
    QString path = folder;
    for (int i = 0; i < levels; ++i)
        path += u'/' + step;
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

} // namespace

// Folders nested deep in the attachment folder cost work in proportion to
// the names they hold. A project file of the earlier form holds an entry
// for every level of two branches 600 folders deep; the open unpacks them
// to 64 levels and says what it left, the save keeps what lies deeper as it
// was, writes no name for a folder that holds anything and never grows the
// file, and a folder made deeper in the working folder is told once.
TEST_F(ProjectSaveTest, DeepFoldersInTheAttachmentFolderAreBoundedAndNeverGrowTheFile) {
    ProjectFile *project = savedProject(QStringLiteral("深层"), 1);
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    constexpr int Levels = 600;
    {
        QTemporaryDir unpacked;
        TKArchiver reader;
        reader.FileName = path;
        reader.BaseDir = unpacked.path() + u'/';
        reader.OpenArchive(KAR::fmOpenRead);
        reader.ExtractFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString());
        reader.CloseArchive();
        for (const QString &branch : {QStringLiteral("甲"), QStringLiteral("乙")})
            ASSERT_TRUE(TestHome::writeBytes(deepFolder(unpacked.filePath(base + u'/' + branch), Levels - 1, QStringLiteral("a")) +
                                                 QStringLiteral("/底.txt"),
                                             branch.toUtf8()));
        ASSERT_TRUE(TestHome::writeBytes(deepFolder(unpacked.filePath(base), 3, QStringLiteral("浅")) + QStringLiteral("/z.txt"), "z"));
        deepFolder(unpacked.filePath(base), 1, QStringLiteral("空"));
        makeAnHourOld(unpacked.path());
        ASSERT_TRUE(QFile::remove(path));
        TKArchiver writer;
        writer.FileName = path;
        writer.BaseDir = unpacked.path() + u'/';
        writer.OpenArchive(KAR::fmCreate);
        writer.AddFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString());
        writer.CloseArchive();
    }
    const auto level = [&](const QString &name) { return int(name.mid(base.size()).count(u'/')) - (name.endsWith(u'/') ? 1 : 0); };
    const QMap<QString, QByteArray> before = storedRecords(path);
    QMap<QString, QByteArray> deeper;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (it.key().startsWith(base + u'/') && level(it.key()) > 64)
            deeper.insert(it.key(), it.value());
    ASSERT_EQ(deeper.size(), 2 * (Levels - 63)); // the folders past 64 levels and the two files
    const qint64 sizeBefore = QFileInfo(path).size();

    QElapsedTimer timer;
    answers.expectMessageDialog(QStringLiteral("工程文件“%1”的附件文件夹中有%2项嵌套超过 64 层，没有解开。\n"
                                               "这些项保留在工程文件中，保存工程时不会改变。")
                                    .arg(path)
                                    .arg(deeper.size()))
        .reply(mrOk);
    timer.start();
    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(answers.pending(), 0);
    const QString folder = reopened->GetWorkFolder() + u'/' + base;
    const QString last = QStringLiteral("/甲") + QStringLiteral("/a").repeated(63);
    EXPECT_TRUE(QFileInfo(folder + last).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder + last + QStringLiteral("/a")));
    EXPECT_EQ(TestHome::readBytes(folder + QStringLiteral("/浅/浅/浅/z.txt")), "z");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/空")).isDir());

    // A chain made in the working folder, within the levels taken: one entry.
    ASSERT_TRUE(TestHome::writeBytes(deepFolder(folder, 60, QStringLiteral("层")) + QStringLiteral("/f.txt"), "f"));
    reopened->SetModified(true);
    timer.restart();
    ASSERT_EQ(reopened->Save(false), 1);
    EXPECT_LT(timer.elapsed(), 20000);
    const QMap<QString, QByteArray> after = storedRecords(path);
    for (auto it = deeper.begin(); it != deeper.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << "changed: " << it.key().left(40).toStdString();
    QStringList shallow;
    for (const QString &name : after.keys())
        if (name.startsWith(base + u'/') && name != base + u'/' && level(name) <= 64)
            shallow << name;
    shallow.sort();
    const QString chainEnd = QStringLiteral("/a").repeated(63) + u'/';
    QStringList expected = {base + QStringLiteral("/乙") + chainEnd, base + QStringLiteral("/甲") + chainEnd,
                            base + QStringLiteral("/浅/浅/浅/z.txt"), base + QStringLiteral("/空/"),
                            base + QStringLiteral("/层").repeated(60) + QStringLiteral("/f.txt")};
    expected.sort();
    EXPECT_EQ(shallow, expected);
    EXPECT_LE(QFileInfo(path).size(), sizeBefore);

    // Deeper than taken, made in the working folder: told once, not saved.
    const QString tooDeep = deepFolder(folder + QStringLiteral("/浅"), 70, QStringLiteral("b"));
    ASSERT_TRUE(TestHome::writeBytes(tooDeep + QStringLiteral("/g.txt"), "g"));
    answers.expect(Modal::Kind::MessageDialog)
        .textContains(QStringLiteral("嵌套超过 64 层，更深的文件和文件夹没有保存到工程文件"))
        .reply(mrOk);
    reopened->SetModified(true);
    ASSERT_EQ(reopened->Save(false), 1);
    reopened->SetModified(true);
    ASSERT_EQ(reopened->Save(false), 1);
    EXPECT_EQ(answers.pending(), 0);
    for (const QString &name : ArchiveEntries(path))
        EXPECT_FALSE(name.endsWith(QLatin1String("g.txt"))) << name.left(40).toStdString();
    timer.restart();
    ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    EXPECT_LT(timer.elapsed(), 20000);
}

// The archive tells names apart without regard to case. Files of the
// working folder whose names differ only in case (in the attachment folder,
// its sub-folders, the workbooks) are all saved: each after the first is
// renamed with a number, and the clerk is told once. The attachment folder
// named in another case is the project's as the open takes it.
TEST_F(ProjectSaveTest, NamesThatDifferOnlyInCaseAreAllSavedUnderNamesOfTheirOwn) {
    ProjectFile *project = savedProject(QStringLiteral("大小写"), 1);
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString work = project->GetWorkFolder();
    const struct {
        const char *name, *renamed, *bytes;
    } cases[] = {
        {"/Plan.txt", nullptr, "A"},          {"/plan.txt", "/plan (2).txt", "B"},
        {"/Docs/a.txt", nullptr, "C"},        {"/docs/a.txt", "/docs/a (2).txt", "D"},
        {"/Empty", nullptr, nullptr},         {"/empty", "/empty (2)", nullptr},
    };
    for (const auto &c : cases) {
        const QString file = work + u'/' + base + QString::fromUtf8(c.name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        if (c.bytes)
            ASSERT_TRUE(TestHome::writeBytes(file, c.bytes));
        else
            ASSERT_TRUE(QDir().mkpath(file));
    }
    ASSERT_TRUE(TestHome::writeBytes(work + QStringLiteral("/Extra.cll"), "E"));
    ASSERT_TRUE(TestHome::writeBytes(work + QStringLiteral("/extra.cll"), "F"));
    ASSERT_TRUE(QDir().mkpath(work + u'/' + base.toLower()));
    ASSERT_TRUE(TestHome::writeBytes(work + u'/' + base.toLower() + QStringLiteral("/note.txt"), "G"));

    QString told;
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("名称只差大小写")).handle([&](const Modal::Question &q) {
        told = q.text;
        Modal::Answer answer;
        answer.result = mrOk;
        return answer;
    });
    project->SetModified(true);
    ASSERT_EQ(project->Save(false), 1);
    project->SetModified(true);
    ASSERT_EQ(project->Save(false), 1); // nothing left to rename: no word
    EXPECT_EQ(answers.pending(), 0);
    for (const QString &renamed : {QStringLiteral("“%1/plan.txt”改名为“%1/plan (2).txt”").arg(base),
                                   QStringLiteral("“%1/docs/a.txt”改名为“%1/docs/a (2).txt”").arg(base),
                                   QStringLiteral("“%1/empty/”改名为“%1/empty (2)/”").arg(base),
                                   QStringLiteral("“extra.cll”改名为“extra (2).cll”")})
        EXPECT_TRUE(told.contains(renamed)) << renamed.toStdString() << "\n" << told.toStdString();
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);

    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    const QString again = reopened->GetWorkFolder() + u'/' + base;
    for (const auto &c : cases) {
        const QString file = again + QString::fromUtf8(c.renamed ? c.renamed : c.name);
        if (c.bytes)
            EXPECT_EQ(TestHome::readBytes(file), c.bytes) << c.name;
        else
            EXPECT_TRUE(QFileInfo(file).isDir()) << c.name;
    }
    EXPECT_EQ(TestHome::readBytes(reopened->GetWorkFolder() + QStringLiteral("/Extra.cll")), "E");
    EXPECT_EQ(TestHome::readBytes(reopened->GetWorkFolder() + QStringLiteral("/extra (2).cll")), "F");
    EXPECT_EQ(TestHome::readBytes(reopened->GetWorkFolder() + u'/' + base.toLower() + QStringLiteral("/note.txt")), "G");
    ASSERT_EQ(env->controller->CloseProject(reopened), 1);

    // A project file that holds two such names itself: both are unpacked,
    // the save tells them apart and keeps no second entry of one name.
    {
        TKArchiver patcher;
        patcher.FileName = path;
        patcher.OpenArchive(KAR::fmOpenReadWrite);
        patcher.RenameFile(base + QStringLiteral("/plan (2).txt"), base + QStringLiteral("/plan.txt"));
        patcher.CloseArchive();
    }
    ASSERT_TRUE(ArchiveEntries(path).contains(base + QStringLiteral("/plan.txt")));
    ProjectFile *twice = env->OpenProject(path);
    ASSERT_NE(twice, nullptr);
    answers.expect(Modal::Kind::MessageDialog)
        .textContains(QStringLiteral("“%1/plan.txt”改名为“%1/plan (2).txt”").arg(base))
        .reply(mrOk);
    twice->SetModified(true);
    ASSERT_EQ(twice->Save(false), 1);
    EXPECT_EQ(answers.pending(), 0);
    QMap<QString, QString> folded;
    for (const QString &name : ArchiveEntries(path)) {
        EXPECT_FALSE(folded.contains(name.toCaseFolded()))
            << name.toStdString() << " beside " << folded.value(name.toCaseFolded()).toStdString();
        folded.insert(name.toCaseFolded(), name);
    }
    EXPECT_EQ(ArchiveBytes(path, base + QStringLiteral("/Plan.txt")), "A");
    EXPECT_EQ(ArchiveBytes(path, base + QStringLiteral("/plan (2).txt")), "B");
}
