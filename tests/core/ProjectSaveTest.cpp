// Saves that write what changed: one listing of the working folder, no name
// index built per entry, unchanged entries taken over byte for byte, never a
// changed file missed; the open in one pass; entries the program wrote
// itself bounded before anything is unpacked; no symbolic link packed.

#include "CoreTestSupport.h"

#include "EProjectError.h"

#include "BaseArchiver.h"
#include "ByteReader.h"
#include "KArchiver.h"
#include "KARStreamIO.h"
#include "ProjectFile.h"
#include "ProjectFileStamps.h"
#include "ReplaceFile.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "TDirItem.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

// A project file of a table and a few entries, one of which declares
// `declared` bytes unpacked (its data holds a few).
QString projectDeclaring(const QString &path, const QString &name, quint64 declared) {
    {
        TKArchiver writer;
        writer.FileName = path;
        writer.OpenArchive(KAR::fmCreate);
        writer.AddFromString(QStringLiteral("properties"), QByteArray("name=huge\r\n"), 0x20);
        writer.AddFromString(QStringLiteral("sysProp"), QByteArray("version=2\r\n"), 0x20);
        QStringList entries = {QStringLiteral("ABCDEFGH.DB"), QStringLiteral("W1.cll")};
        if (!entries.contains(name))
            entries << name;
        for (const QString &entry : std::as_const(entries))
            writer.AddFromString(entry, QByteArray("small"), 0x20);
        writer.CloseArchive();
    }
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
    return path;
}

int workFolders() {
    return int(QDir(GetTempFolder() + QStringLiteral("project")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// An entry the program writes itself (the tree table, a workbook, a sketch)
// that declares more than an entry read into memory may hold is damage: the
// open refuses it before anything is written.
TEST_F(ProjectSaveTest, AnOwnEntryDeclaringMoreThan64MBIsRefusedBeforeAnythingIsWritten) {
    for (const QString &name : {QStringLiteral("W2.cll"), QStringLiteral("ABCDEFGH.DB"), QStringLiteral("12!0!B2"),
                                QStringLiteral("ABCDEFGH.MB")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = projectDeclaring(files.filePath(name + QStringLiteral(".kpj")), name, 1ull << 30);
        const int folders = workFolders();
        answers.expectMessageDialog(QStringLiteral("工程文件已损坏：其中的“%1”解开后大于 64 MB，不能读取。").arg(name))
            .icon(mkError)
            .reply(mrOk);
        EXPECT_EQ(env->OpenProject(path), nullptr);
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(workFolders(), folders);
    }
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
