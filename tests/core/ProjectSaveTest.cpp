// Saves that write what changed: one listing of the working folder, no name
// index built per entry, unchanged entries taken over byte for byte, never a
// changed file missed; the open in one pass; what a save wrote opens
// again, whatever its size, and an entry whose name cannot be a file here
// is left out and kept; no symbolic link packed.

#include "CoreTestSupport.h"

#include "EProjectError.h"

#include "ArchivePrompter.h"
#include "AttachmentDepth.h"
#include "BaseArchiver.h"
#include "CllCodec.h"
#include "ByteReader.h"
#include "KArchiver.h"
#include "LateClose.h"
#include "KARStreamIO.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ProjectFileStamps.h"
#include "ReplaceFile.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "EKARException.h"
#include "SketchFiles.h"
#include "FileServices.h"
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

#include <functional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace coretest;

namespace {

// The stored local record (header, name, extra field, data) of every entry
// of an archive, in its order, with the entry's name.
QList<QPair<QString, QByteArray>> storedRecordList(const QString &path) {
    QList<QPair<QString, QByteArray>> records;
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
        records.append({item.Name, bytes.mid(offset, 30 + nameLength + extraLength + qsizetype(item.compressedSize()))});
    }
    reader.CloseArchive();
    return records;
}

// The same by name (the first entry of a name).
QMap<QString, QByteArray> storedRecords(const QString &path) {
    QMap<QString, QByteArray> records;
    for (const auto &[name, record] : storedRecordList(path))
        if (!records.contains(name))
            records.insert(name, record);
    return records;
}

// The working copy of project with its working folder packed into it, in
// dir, as the working folder of a run that died is packed for recovery;
// empty when that fails.
QString packedForRecovery(ProjectFile *project, const QTemporaryDir &dir) {
    const QString packed = dir.filePath(QStringLiteral("packed.kpt"));
    if (!QFile::copy(project->tempFileName, packed) ||
        !QFile(packed).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !ProjectFile::PackWorkFolder(project->GetWorkFolder(), packed))
        return QString();
    return packed;
}

// Gives entries of the archive at path the name bytes that their
// placeholders (as long as those bytes) stand in for, in the local and
// the central record alike: names no writer of ours would store.
void nameRaw(const QString &path, const QList<QPair<QByteArray, QByteArray>> &names) {
    QByteArray bytes = TestHome::readBytes(path);
    for (const auto &[placeholder, raw] : names) {
        ASSERT_EQ(placeholder.size(), raw.size()) << placeholder.constData();
        ASSERT_EQ(bytes.count(placeholder), 2) << placeholder.constData();
        bytes.replace(placeholder, raw);
    }
    ASSERT_TRUE(TestHome::writeBytes(path, bytes));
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

    // A full save may write the project file alone: an auto-save tick puts
    // the newest save in the working copy.
    static void tick(ProjectFile *project) {
        project->SetModified(true);
        EXPECT_EQ(project->Save(true), 1);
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

// A full save writes the project file alone while the working copy is as
// this session left it and holds the lists being saved; a save reads the
// working copy and compresses only files changed since it was written.
// Whichever archive a save wrote, the working copy with the working folder
// (what a restore after a kill packs) gives back everything the project
// file holds.
TEST_F(ProjectSaveTest, AFullSaveWritesTheProjectFileOnceAndTheWorkingCopyStillRestoresIt) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("写一次"), 4, &worksheets);
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    project = env->OpenProject(path);
    ASSERT_NE(project, nullptr);
    QStringList commits;
    ProjectFile::WatchCommitsForTests([&](const QString &archive) { commits << archive; });
    struct Unwatch {
        ~Unwatch() { ProjectFile::WatchCommitsForTests({}); }
    } unwatch;
    const auto contents = [](const QString &archive) {
        QMap<QString, QByteArray> held;
        for (const QString &name : ArchiveEntries(archive))
            held.insert(name, ArchiveBytes(archive, name));
        return held;
    };
    const QString copy = project->tempFileName;
    const QString status = NameValueLines::Value(ArchiveList(copy, QStringLiteral("sysProp")), QStringLiteral("CheckStatus"));
    ASSERT_NE(status, QStringLiteral("7"));
    const auto restored = [&] {
        QTemporaryDir dir;
        const QString packed = dir.filePath(QStringLiteral("restored.kpt"));
        EXPECT_TRUE(QFile::copy(copy, packed));
        QFile(packed).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(ProjectFile::PackWorkFolder(project->GetWorkFolder(), packed));
        return contents(packed);
    };
    struct Step {
        const char *what;
        std::function<void()> before;
        bool full;
        QStringList written; // the archives the save committed
    };
    const std::vector<Step> steps = {
        {"one edit", [] {}, true, {path}},
        {"a list changed in memory only",
         [&] { project->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("7")); }, true, {copy}},
        {"a tick", [] {}, false, {copy}},
        {"one edit after the tick", [] {}, true, {path}},
        {"a tick after a full save", [] {}, false, {copy}},
        {"the working copy touched from outside",
         [&] { ASSERT_TRUE(TestHome::writeBytes(copy, TestHome::readBytes(copy))); }, true, {copy}},
        {"one edit again", [] {}, true, {path}},
    };
    int n = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const QByteArray edit = QByteArray("edit ") + QByteArray::number(++n);
        ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(n % 4)), edit));
        step.before();
        commits.clear();
        project->SetModified(true);
        ASSERT_EQ(project->Save(!step.full), 1);
        EXPECT_EQ(commits, step.written);
        const QString newest = step.written.constFirst();
        EXPECT_EQ(ArchiveBytes(newest, QFileInfo(WorksheetFile(project, worksheets.at(n % 4))).fileName()), edit);
        EXPECT_EQ(NameValueLines::Value(ArchiveList(copy, QStringLiteral("sysProp")), QStringLiteral("CheckStatus")),
                  n >= 2 ? QStringLiteral("7") : status);
        if (step.full)
            EXPECT_EQ(restored(), contents(path));
    }
    project->SetModified(false);
    ASSERT_EQ(env->controller->CloseProject(project), 1);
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
        } else {
            tick(project);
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

// Such an entry whose file is gone from the working folder (a deleted
// worksheet's workbook) is taken from the project file, and the clerk is
// told; when the project file holds it damaged too, the save fails with a
// message that names it, and both files stay as they were.
TEST_F(ProjectSaveTest, AnEntryDamagedInTheWorkingCopyWithoutItsFileIsTakenFromTheProjectFile) {
    for (const bool fileDamagedToo : {false, true}) {
        SCOPED_TRACE(fileDamagedToo ? "damaged in both" : "damaged in the working copy");
        QList<double> worksheets;
        ProjectFile *project = savedProject(fileDamagedToo ? QStringLiteral("两处损坏") : QStringLiteral("无文件损坏"), 3, &worksheets);
        tick(project);
        const QString path = project->GetFileName();
        const QString gone = WorksheetFile(project, worksheets.at(0));
        const QString entry = QFileInfo(gone).fileName();
        const QByteArray held = TestHome::readBytes(gone);
        ASSERT_TRUE(QFile::remove(gone));
        ASSERT_TRUE(damageStoredData(project->tempFileName, entry));
        if (fileDamagedToo)
            ASSERT_TRUE(damageStoredData(path, entry));
        const QByteArray before = TestHome::readBytes(path), copy = TestHome::readBytes(project->tempFileName);
        ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(1)), "another edit"));
        project->SetModified(true);
        if (fileDamagedToo) {
            // Damaged in place, the file looks changed: the clerk says 覆盖.
            answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("已被其他程序改变")).reply(mrNo);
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
            continue;
        }
        answers.expect(Modal::Kind::MessageDialog)
            .textContains(QStringLiteral("已经从工程文件“%1”重新取得：\n%2").arg(path, entry))
            .reply(mrOk);
        ASSERT_EQ(project->Save(false), 1);
        EXPECT_EQ(answers.pending(), 0);
        for (const QString &archive : {path, project->tempFileName}) {
            SCOPED_TRACE(archive.toStdString());
            TKArchiver checker;
            checker.FileName = archive;
            checker.OpenArchive(KAR::fmOpenRead);
            EXPECT_NO_THROW(checker.TestFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString()));
            checker.CloseArchive();
            EXPECT_EQ(ArchiveBytes(archive, entry), held);
        }
        // Whole again: the next save says nothing.
        ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(1)), "a third edit"));
        project->SetModified(true);
        ASSERT_EQ(project->Save(false), 1);
        EXPECT_EQ(ArchiveBytes(path, entry), held);
        ASSERT_EQ(env->controller->CloseProject(project), 1);
    }
}

namespace {

// Bytes of an entry of its own that no compression shrinks.
QByteArray ownBytes(const QString &name, int size = 4096) {
    QRandomGenerator random(quint32(qHash(name)));
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.generate());
    return bytes;
}

// The entries an open leaves in the project file (deeper than the
// attachment folder's bound, a name that cannot be a file here, an entry of
// no part of the project), added to the file at path; their names.
QStringList addKeptEntries(const QString &path, const QString &base) {
    QString deep = base;
    for (int i = 0; i <= AttachmentDepth::MaxLevels; ++i)
        deep += QStringLiteral("/d");
    deep += QStringLiteral("/深.txt");
    const QStringList names{deep, base + u'/' + QString(300, u'长') + QStringLiteral(".doc"),
                            QStringLiteral("notes-of-another-program.bin")};
    TKArchiver writer;
    writer.FileName = path;
    writer.OpenArchive(KAR::fmOpenReadWrite);
    for (const QString &name : names)
        writer.AddFromString(name, ownBytes(name), 0x20);
    writer.CloseArchive();
    return names;
}

} // namespace

// What the open left in the file is checked by every save that copies it:
// damaged in the working copy, it is taken from the project file, and the
// clerk is told; the project file passes its own test afterwards.
TEST_F(ProjectSaveTest, AKeptEntryDamagedInTheWorkingCopyIsTakenFromTheProjectFile) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("保留项"), 1, &worksheets);
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QStringList kept = addKeptEntries(path, base);
    answers.always(Modal::Kind::MessageDialog).textContains(QStringLiteral("没有")).reply(mrOk);
    project = env->OpenProject(path);
    ASSERT_NE(project, nullptr);
    for (const QString &name : kept)
        ASSERT_TRUE(damageStoredData(project->tempFileName, name)) << name.toStdString();
    ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(0)), "an edit"));
    project->SetModified(true);
    answers.expect(Modal::Kind::MessageDialog)
        .textContains(QStringLiteral("工作副本中下列3项已损坏或缺失，已经从工程文件“%1”重新取得").arg(path))
        .reply(mrOk);
    ASSERT_EQ(project->Save(false), 1);
    EXPECT_EQ(answers.pending(), 0);
    const QString told = answers.questions().last().text;
    for (const QString &name : kept)
        EXPECT_TRUE(told.contains(name.left(40))) << told.toStdString();
    TKArchiver checker;
    checker.FileName = path;
    checker.OpenArchive(KAR::fmOpenRead);
    EXPECT_NO_THROW(checker.TestFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString()));
    checker.CloseArchive();
    for (const QString &name : kept) {
        EXPECT_EQ(ArchiveBytes(path, name), ownBytes(name)) << name.toStdString();
        EXPECT_EQ(ArchiveBytes(project->tempFileName, name), ownBytes(name)) << name.toStdString();
    }
    EXPECT_EQ(ArchiveBytes(path, QFileInfo(WorksheetFile(project, worksheets.at(0))).fileName()), QByteArray("an edit"));
    ASSERT_EQ(env->controller->CloseProject(project), 1);
}

// A working copy removed, cut short, damaged at its end, emptied or
// overwritten is made anew from the project file and the working folder:
// every save road goes on, keeps what the open left in the file, and says
// what was taken from where.
TEST_F(ProjectSaveTest, AWorkingCopyLostOrDamagedIsMadeAnewFromTheProjectFile) {
    const struct {
        const char *name;
        std::function<bool(const QString &)> harm;
        bool workingCopyOnly;
    } cases[] = {
        {"removed", [](const QString &copy) { return QFile::remove(copy); }, false},
        {"cut to two thirds", [](const QString &copy) { return QFile(copy).resize(QFileInfo(copy).size() * 2 / 3); }, false},
        {"last 4 KiB zeroed",
         [](const QString &copy) {
             QFile file(copy);
             const qint64 size = QFileInfo(copy).size();
             return file.open(QIODevice::ReadWrite) && file.seek(size - 4096) &&
                    file.write(QByteArray(4096, '\0')) == 4096;
         },
         false},
        {"emptied", [](const QString &copy) { return QFile(copy).resize(0); }, false},
        {"overwritten", [](const QString &copy) { return ReplaceFile::Write(copy, ownBytes(copy, 100000)); }, false},
        {"emptied, then an auto-save", [](const QString &copy) { return QFile(copy).resize(0); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<double> worksheets;
        ProjectFile *project = savedProject(QStringLiteral("副本坏了"), 2, &worksheets);
        const QString base = QFileInfo(project->table->TableName()).completeBaseName();
        const QString path = project->GetFileName();
        ASSERT_EQ(env->controller->CloseProject(project), 1);
        const QStringList kept = addKeptEntries(path, base);
        answers.always(Modal::Kind::MessageDialog).textContains(QStringLiteral("没有")).reply(mrOk);
        project = env->OpenProject(path);
        ASSERT_NE(project, nullptr);
        const QString copy = project->tempFileName;
        ASSERT_TRUE(c.harm(copy));
        const QString edited = QFileInfo(WorksheetFile(project, worksheets.at(1))).fileName();
        ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(1)), "edited after the harm"));
        project->SetModified(true);
        answers.expect(Modal::Kind::MessageDialog)
            .text(QStringLiteral("工作副本“%1”不见了或已损坏，已经用工程文件“%2”和工作文件夹重新建立。").arg(copy, path))
            .reply(mrOk);
        ASSERT_EQ(project->Save(c.workingCopyOnly), 1);
        EXPECT_EQ(answers.pending(), 0);
        const QString written = c.workingCopyOnly ? copy : path;
        for (const QString &archive : {path, copy}) {
            SCOPED_TRACE(archive.toStdString());
            TKArchiver checker;
            checker.FileName = archive;
            checker.OpenArchive(KAR::fmOpenRead);
            EXPECT_FALSE(checker.DirManager()->Recovered);
            EXPECT_NO_THROW(checker.TestFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString()));
            checker.CloseArchive();
            for (const QString &name : kept)
                EXPECT_EQ(ArchiveBytes(archive, name), ownBytes(name)) << name.toStdString();
        }
        EXPECT_EQ(ArchiveBytes(written, edited), QByteArray("edited after the harm"));
        // A property write and a full save go on without a word.
        project->SetProperty(QStringLiteral("建设单位"), QStringLiteral("滨江置业"));
        project->WriteProperties(false);
        project->SetModified(true);
        ASSERT_EQ(project->Save(false), 1);
        EXPECT_EQ(ArchiveBytes(path, edited), QByteArray("edited after the harm"));
        EXPECT_EQ(NameValueLines::Value(ArchiveList(path, QStringLiteral("properties")), QStringLiteral("建设单位")),
                  QStringLiteral("滨江置业"));
        for (const QString &name : kept)
            EXPECT_EQ(ArchiveBytes(path, name), ownBytes(name)) << name.toStdString();
        ASSERT_EQ(env->controller->CloseProject(project), 1);
        ASSERT_TRUE(QFile::remove(path));
    }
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
    tick(project);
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
// project file and the working folder, and says so.
TEST_F(ProjectSaveTest, AWorkingCopyRemovedFromOutsideIsMadeAnewByTheNextSave) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("副本没了"), 3, &worksheets);
    const QString path = project->GetFileName(), copy = project->tempFileName;
    ASSERT_TRUE(QFile::remove(copy));

    project->SetProperty(QStringLiteral("建设单位"), QStringLiteral("滨江置业"));
    project->WriteProperties(false);
    ASSERT_TRUE(ReplaceFile::Write(WorksheetFile(project, worksheets.at(1)), "edited after the copy went"));
    project->SetModified(true);
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("不见了或已损坏")).reply(mrOk);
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
// embedded file larger than 64 MB and a workbook holding a picture that
// does not compress, as large as a workbook's content may be, open again
// and stay as they were through a second save; the workbook reads back
// whole. A workbook of 100 MB as an earlier version wrote it, larger than
// a workbook may be, is left out with its size and kept as it is.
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
    const QString earlierEntry = QFileInfo(earlier).fileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QByteArray earlierRecord = storedRecords(path).value(earlierEntry);
    ASSERT_FALSE(earlierRecord.isEmpty());

    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        answers.expectMessageDialog(QStringLiteral("工程文件“%1”中下列1个文件大于这类文件能有的大小（工作表文件 65 MB，草图 16 MB），"
                                                   "没有解开；工程文件中的这些文件保持原样：\n%2：100.0 MB（104857600 字节）")
                                        .arg(path, earlierEntry))
            .icon(mkWarning)
            .reply(mrOk);
        ProjectFile *reopened = env->OpenProject(path);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_GE(QFileInfo(reopened->table->TablePath()).size(), tableSize);
        TTable *records = reopened->table.get();
        records->SetFiltered(false);
        ASSERT_TRUE(records->FindKey({worksheets.at(0)}));
        EXPECT_EQ(static_cast<TBlobField *>(records->FieldByName(QStringLiteral("LinkResource")))->BlobSize(), Embedded);
        EXPECT_FALSE(QFileInfo::exists(WorksheetFile(reopened, worksheets.at(0))));
        Workbook back;
        ASSERT_EQ(CllCodec::load(WorksheetFile(reopened, worksheets.at(1)), reopened->GetWorksheetPassword(), back),
                  CllCodec::Ok);
        ASSERT_EQ(back.pictures().size(), 1);
        EXPECT_EQ(back.pictures().at(0).data(), picture);
        reopened->SetModified(true);
        ASSERT_EQ(reopened->Save(false), 1);
        EXPECT_EQ(storedRecords(path).value(earlierEntry), earlierRecord);
        ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    }
}

// A crafted entry declaring far more than its few bytes hold (though no
// more than a file of its kind may have) gives no more than those bytes
// decode to: it is told as damaged by name, 中止 opens nothing, and no
// working folder stays.
TEST_F(ProjectSaveTest, AnEntryDeclaringMoreThanItsBytesHoldIsToldAsDamaged) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("声明"), 1, &worksheets);
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QString name = SketchNames::FileName(worksheets.at(0), QStringLiteral("0!B2"));
    declareSize(path, name, SketchFiles::MaxFileSize);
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
        QTemporaryDir dir;
        const QString packed = packedForRecovery(reopened, dir);
        ASSERT_FALSE(packed.isEmpty());
        EXPECT_EQ(storedRecords(packed).value(longPart), before.value(longPart));
        EXPECT_EQ(storedRecords(packed).value(deep), before.value(deep));
        ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    }
}

// Entries that would land on one file (two names of one path, a file where
// a folder is) and entries that name no file here (none, the folder itself,
// a way out of it) are left out by the open, each name told once; the rest
// opens, with a ":" a name's character like any other. Every save and a
// recovery pack keep the entries left out byte for byte.
TEST_F(ProjectSaveTest, EntriesThatLandOnOneFileOrOnNoneAreLeftOutAndKept) {
    ProjectFile *project = savedProject(QStringLiteral("同名"), 1);
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QByteArray b = base.toLatin1();
    const struct {
        QByteArray written, raw, bytes;
        bool keptOut;
    } entries[] = {
        {b + "/x.txt", b + "/x.txt", "first x", true},
        {b + "~x.txt", b + "\\x.txt", "second x", true},
        {b + "/%y.txt", b + "//y.txt", "first y", true},
        {b + "/y.txt", b + "/y.txt", "second y", true},
        {b + "/d", b + "/d", "a file where a folder is", true},
        {b + "/d/e.txt", b + "/d/e.txt", "in the folder", false},
        {"NONAME", QByteArray(6, '\0'), "no name", true},
        {b + "/#", b + "/.", "the folder itself", true},
        {"@@/outside.txt", "../outside.txt", "outside", true},
        {b + "/a:b.txt", b + "/a:b.txt", "colon", false},
        {b + "/sub#", b + "/sub/", "", false}, // a folder's name without a folder's attributes
    };
    {
        TKArchiver writer;
        writer.FileName = path;
        writer.OpenArchive(KAR::fmOpenReadWrite);
        for (const auto &e : entries)
            writer.AddFromString(QString::fromLatin1(e.written), e.bytes, 0x20);
        writer.CloseArchive();
    }
    QList<QPair<QByteArray, QByteArray>> renames;
    for (const auto &e : entries)
        if (e.written != e.raw)
            renames.append({e.written, e.raw});
    nameRaw(path, renames);
    QList<QByteArray> kept;
    for (const auto &[name, record] : storedRecordList(path)) {
        ByteReader header(record);
        header.seek(26);
        const QByteArray raw = record.mid(30, header.u16());
        for (const auto &e : entries)
            if (e.keptOut && raw == e.raw)
                kept << record;
    }
    ASSERT_EQ(kept.size(), 8);

    const QString told =
        QStringLiteral("工程文件“%1”中下列4个名称在文件中不只一项，或者与文件夹同名，解开时会写到同一个文件，没有打开；"
                       "工程文件中的这些项保持原样：\n%2/x.txt\n%2//y.txt\n%2/y.txt\n%2/d\n\n"
                       "工程文件“%1”中下列3项的名称不能作为这里的文件名（没有名称、不是文件的名称或者指向工作文件夹之外），"
                       "没有打开；工程文件中的这些项保持原样：\n（没有名称）\n%2/.\n../outside.txt")
            .arg(path, base);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        answers.expectMessageDialog(told).icon(mkWarning).reply(mrOk);
        ProjectFile *reopened = env->OpenProject(path);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(answers.pending(), 0);
        const QString work = reopened->GetWorkFolder();
        const QString folder = work + u'/' + base;
        QStringList unpacked{QStringLiteral("a:b.txt"), QStringLiteral("d"), QStringLiteral("sub")};
        if (open == 1)
            unpacked << QStringLiteral("新0.txt");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), unpacked);
        EXPECT_EQ(QDir(folder + QStringLiteral("/d")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("e.txt")});
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/sub")).isDir());
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(work).path() + QStringLiteral("/outside.txt")));
        EXPECT_EQ(TestHome::readBytes(folder + QStringLiteral("/a:b.txt")), open == 0 ? "colon" : "colon changed");
        if (open == 0) {
            ASSERT_TRUE(TestHome::writeBytes(folder + QStringLiteral("/a:b.txt"), "colon changed"));
        }
        ASSERT_TRUE(TestHome::writeBytes(folder + QStringLiteral("/新%1.txt").arg(open), "new"));
        reopened->SetModified(true);
        ASSERT_EQ(reopened->Save(false), 1);
        const QByteArray after = TestHome::readBytes(path);
        for (const QByteArray &record : kept)
            EXPECT_TRUE(after.contains(record)) << record.mid(30, 20).toStdString();
        EXPECT_EQ(ArchiveBytes(path, base + QStringLiteral("/a:b.txt")), "colon changed");
        const QStringList names = ArchiveEntries(path);
        EXPECT_FALSE(names.contains(QStringLiteral("b.txt")) || names.contains(base + QStringLiteral("/a:/")))
            << names.join(u' ').toStdString();
        QTemporaryDir dir;
        const QByteArray repacked = TestHome::readBytes(packedForRecovery(reopened, dir));
        for (const QByteArray &record : kept)
            EXPECT_TRUE(repacked.contains(record)) << record.mid(30, 20).toStdString();
        ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    }
}

// A workbook or a sketch is never unpacked beyond what a file of its kind
// may have: an entry that unpacks or declares more is left out, told with
// its size, and kept byte for byte by the saves (a sketch whose file is not
// there included). One just within the bound is unpacked.
TEST_F(ProjectSaveTest, AWorkbookOrSketchLargerThanItsKindMayBeIsLeftOutAndKept) {
    QList<double> worksheets;
    ProjectFile *project = savedProject(QStringLiteral("过大"), 1, &worksheets);
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    const QString sketch = SketchNames::FileName(worksheets.at(0), QStringLiteral("0!C3"));
    const QString fitting = SketchNames::FileName(worksheets.at(0), QStringLiteral("0!C4"));
    const struct {
        QString name;
        qint64 bytes;
        quint64 declared; // 0: as many as it holds
        bool keptOut;
    } entries[] = {
        {QStringLiteral("大.cll"), 80ll << 20, 0, true},
        {QStringLiteral("声明.cll"), 16, 1ull << 30, true},
        {sketch, SketchFiles::MaxFileSize + 1, 0, true},
        {fitting, SketchFiles::MaxFileSize, 0, false},
    };
    {
        TKArchiver writer;
        writer.FileName = path;
        writer.OpenArchive(KAR::fmOpenReadWrite);
        for (const auto &e : entries)
            writer.AddFromString(e.name, QByteArray(e.bytes, 'z'), 0x20);
        writer.CloseArchive();
    }
    for (const auto &e : entries)
        if (e.declared)
            declareSize(path, e.name, e.declared);
    const QMap<QString, QByteArray> before = storedRecords(path);
    const QString told = QStringLiteral("工程文件“%1”中下列3个文件大于这类文件能有的大小（工作表文件 65 MB，草图 16 MB），"
                                        "没有解开；工程文件中的这些文件保持原样：\n"
                                        "大.cll：80.0 MB（83886080 字节）\n声明.cll：1024.0 MB（1073741824 字节）\n"
                                        "%2：16.0 MB（16777217 字节）")
                             .arg(path, sketch);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        answers.expectMessageDialog(told).icon(mkWarning).reply(mrOk);
        ProjectFile *reopened = env->OpenProject(path);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(answers.pending(), 0);
        for (const auto &e : entries)
            EXPECT_EQ(QFileInfo::exists(reopened->GetWorkFolder() + u'/' + e.name), !e.keptOut) << e.name.toStdString();
        reopened->SetModified(true);
        ASSERT_EQ(reopened->Save(false), 1);
        const QMap<QString, QByteArray> after = storedRecords(path);
        for (const auto &e : entries)
            EXPECT_EQ(after.value(e.name), before.value(e.name)) << e.name.toStdString();
        ASSERT_EQ(env->controller->CloseProject(reopened), 1);
    }
}

// What an open unpacks must fit on the disk as a whole before any of it is
// written: the tree table fitting and the rest fitting, each on its own,
// is not enough. Nothing of the open stays; with room for all, it opens.
TEST_F(ProjectSaveTest, AnOpenThatWouldFillTheDiskWritesNothing) {
    ProjectFile *project = savedProject(QStringLiteral("空间"), 2);
    const QString path = project->GetFileName();
    ASSERT_EQ(env->controller->CloseProject(project), 1);
    qint64 unpacked = 0;
    {
        TKArchiver reader;
        reader.FileName = path;
        reader.OpenArchive(KAR::fmOpenRead);
        const TKARDirArray &items = reader.DirManager()->Items;
        for (int i = 0; i < items.GetCount(); ++i)
            if (const TDirItem &item = *items.GetItemPtr(i);
                item.Name != QStringLiteral("properties") && item.Name != QStringLiteral("sysProp"))
                unpacked += qint64(item.uncompressedSize());
        reader.CloseArchive();
    }
    struct Room {
        ~Room() { FileServices::SetDiskFreeForTests(-1); }
    } room;
    const int folders = workFolders();
    FileServices::SetDiskFreeForTests(unpacked - 1);
    try {
        env->OpenProject(path);
        ADD_FAILURE() << "opened";
    } catch (const EKARException &e) {
        EXPECT_TRUE(e.Cause().startsWith(QStringLiteral("磁盘空间不足，不能解压到"))) << e.Cause().toStdString();
    }
    EXPECT_EQ(workFolders(), folders);
    FileServices::SetDiskFreeForTests(unpacked);
    ProjectFile *reopened = env->OpenProject(path);
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(env->controller->CloseProject(reopened), 1);
}

// Two files whose names differ only in case and leave no room for a number:
// the second's fresh name loses whole characters from the end of its stem
// until the folder can hold it, and both are saved.
TEST_F(ProjectSaveTest, TwinsWithNoRoomForANumberGetAShorterName) {
    ProjectFile *project = savedProject(QStringLiteral("长孪生"), 1);
    const QString base = QFileInfo(project->table->TableName()).completeBaseName();
    const QString folder = project->GetWorkFolder() + u'/' + base;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stem = QString(83, u'长');
    const QStringList twins{u'a' + stem + QStringLiteral(".txt"), u'A' + stem + QStringLiteral(".txt")};
    ASSERT_EQ(twins.at(0).toUtf8().size(), 254);
    for (const QString &twin : twins)
        ASSERT_TRUE(TestHome::writeBytes(folder + u'/' + twin, twin.left(1).toUtf8()));
    QString told;
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("名称只差大小写")).handle([&](const Modal::Question &q) {
        told = q.text;
        Modal::Answer answer;
        answer.result = mrOk;
        return answer;
    });
    project->SetModified(true);
    ASSERT_EQ(project->Save(false), 1);
    EXPECT_EQ(answers.pending(), 0);
    const QString path = project->GetFileName();
    const QString shorter = QString(78, u'长') + QStringLiteral(" (2).txt");
    int found = 0;
    for (const QString &twin : twins) {
        const QString fresh = twin.left(1) + shorter;
        if (!told.contains(QStringLiteral("“%1/%2”改名为“%1/%3”").arg(base, twin, fresh)))
            continue;
        ++found;
        EXPECT_EQ(ArchiveBytes(path, base + u'/' + fresh), twin.left(1).toUtf8());
        EXPECT_FALSE(QFileInfo::exists(folder + u'/' + twin));
    }
    EXPECT_EQ(found, 1) << told.toStdString();
    EXPECT_EQ(ArchiveEntries(path).filter(stem).size(), 1);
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

// A working folder of more files than are looked at in one piece: every
// plain file is packed once under its own name, and links, pipes and names
// that differ only in case are handled as in a small one, wherever they
// fall in the listing.
TEST_F(ProjectSaveTest, ALargeWorkingFolderIsPackedWholeAndOnlyWithItsPlainFiles) {
    ProjectFile *project = savedProject(QStringLiteral("大文件夹"), 1);
    const QString folder = project->GetWorkFolder();
    QTemporaryDir outside;
    ASSERT_TRUE(TestHome::writeBytes(outside.filePath(QStringLiteral("secret.cll")), "outside"));
    constexpr int Files = 1500;
    QStringList plain, skipped;
    for (int i = 0; i < Files; ++i) {
        const QString name = QStringLiteral("F%1.cll").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        if (i % 97 == 5) {
            ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath(QStringLiteral("secret.cll"))).constData(), path.constData()), 0);
            skipped << name;
        } else if (i % 211 == 7) {
            ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
            skipped << name;
        } else {
            ASSERT_TRUE(TestHome::writeBytes(folder + u'/' + name, QByteArray::number(i)));
            plain << name;
        }
    }
    ASSERT_TRUE(TestHome::writeBytes(folder + QStringLiteral("/f1499.cll"), "twin"));
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("“f1499.cll”改名为“f1499 (2).cll”")).reply(mrOk);
    project->SetModified(true);
    ASSERT_EQ(project->Save(true), 1);
    EXPECT_EQ(answers.pending(), 0);
    const QStringList entries = ArchiveEntries(project->tempFileName);
    for (const QString &name : std::as_const(plain))
        EXPECT_EQ(entries.count(name), 1) << name.toStdString();
    for (const QString &name : std::as_const(skipped))
        EXPECT_FALSE(entries.contains(name, Qt::CaseInsensitive)) << name.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("f1499 (2).cll")));
}

// Once the closing a save leaves to other threads is done, nothing of the
// program holds the project files or working copies it replaced.
TEST_F(ProjectSaveTest, NothingHoldsTheFilesASaveReplaced) {
    ProjectFile *project = savedProject(QStringLiteral("放开"), 2);
    for (const bool workingCopyOnly : {true, false, true, false}) {
        project->SetModified(true);
        ASSERT_EQ(project->Save(workingCopyOnly), 1);
    }
    LateClose::Wait();
    QStringList held;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        const QString target = fd.symLinkTarget();
        for (const QString &replaced : {project->GetFileName(), project->tempFileName})
            if (target == replaced + QStringLiteral(" (deleted)"))
                held << target;
    }
    EXPECT_EQ(held, QStringList());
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
