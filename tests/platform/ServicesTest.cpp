/*
 * Exercises the platform services: the application and seeded data folders, the private temporary
 * folder and the scratch sweep inside it, and the shared record of running copies with its atoms
 * and window titles. It also covers starting programs, opening documents, and file attributes,
 * times and free space. Each test points TMPDIR, XDG_DATA_HOME or PALVEN_HOME at throwaway folders
 * through ScopedEnv or TestHome, so the services read the changed environment and nothing outside
 * those folders is touched. The running-copies fixture writes entries for other processes into the
 * record by hand.
 */
#include "AppFolder.h"
#include "FileServices.h"
#include "ProgramInstances.h"
#include "ScratchFolder.h"
#include "ShellServices.h"
#include "TempFolder.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Remembers whether the variable was set, and its old value, before overwriting it, so the
    // destructor can tell unset apart from set to empty.
    ScopedEnv(const char *name, const QString &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        // encodeName turns the value into the bytes used for file names, since most values here
        // are paths.
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object; every use here passes a string
    // literal.
    const char *name_;
    bool had_;
    QByteArray old_;
};

// Creates missing parent folders first. The ASSERT only leaves this function, so a failed open
// stops the write but not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    // A missing or unreadable file reads as empty, and tests compare that against the expected
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits (bounded) until path exists and is not empty.
bool waitForFile(const QString &path, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // A missing file reports size 0, so both absent and empty keep the loop polling every 20
        // ms until the time runs out.
        if (QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// The numeric user id, which is part of the private temporary folder's name.
QString uid() { return QString::number(::getuid()); }

} // namespace

// --- application folder ----------------------------------------------------

TEST(ServicesAppFolder, FollowsPalvenHomeAtEveryCall) {
    {
        TestHome home;
        // The folder ends in a slash, and the settings file sits directly in it.
        EXPECT_EQ(AppFolder::path(), home.path() + "/");
        EXPECT_EQ(AppFolder::settingsFile(), home.path() + "/palven.INI");
        TestHome other;
        // The path is looked up at each call, so the newest TestHome wins while both are alive.
        EXPECT_EQ(AppFolder::path(), other.path() + "/");
    }
    // An empty PALVEN_HOME counts as unset, and the executable's own folder is used instead.
    ScopedEnv none("PALVEN_HOME", QString());
    EXPECT_EQ(AppFolder::path(), QCoreApplication::applicationDirPath() + "/"); // the build folder is writable
}

TEST(ServicesAppFolder, SeedsTheDataFolderOnceFromTheInstalledCopy) {
    QTemporaryDir install, data;
    ScopedEnv xdg("XDG_DATA_HOME", data.path());
    writeFile(install.filePath("lib/tarvelin.DB"), "library");
    writeFile(install.filePath("lib/sub/blank.cll"), "blank");
    writeFile(install.filePath("img/circle3.wmf"), "mark");
    // A lib.partial left by an interrupted copy must be discarded, neither finished nor merged
    // into lib.
    writeFile(data.filePath("palven/lib.partial/left-over"), "from an interrupted copy");

    const QString folder = AppFolder::seededDataFolder(install.path());
    // The data folder is palven under XDG_DATA_HOME, with a trailing slash.
    EXPECT_EQ(folder, data.path() + "/palven/");
    EXPECT_EQ(readFile(folder + "lib/tarvelin.DB"), "library");
    EXPECT_EQ(readFile(folder + "lib/sub/blank.cll"), "blank");
    EXPECT_EQ(readFile(folder + "img/circle3.wmf"), "mark");
    EXPECT_FALSE(QFileInfo::exists(folder + "lib.partial"));
    EXPECT_FALSE(QFileInfo::exists(folder + "lib/left-over"));

    // The user's copy is never overwritten by a later start.
    writeFile(folder + "lib/tarvelin.DB", "changed by the user");
    // Seeding happens once: a later start with the same install leaves the user's changed file in
    // place.
    AppFolder::seededDataFolder(install.path());
    EXPECT_EQ(readFile(folder + "lib/tarvelin.DB"), "changed by the user");
}

// --- temporary folder ------------------------------------------------------

TEST(ServicesTempFolder, IsAPrivateFolderOfTheUser) {
    QTemporaryDir system;
    ScopedEnv tmp("TMPDIR", system.path());
    // The expected path is TMPDIR, then palven- and the user id, then a slash.
    const QString expected = system.path() + "/palven-" + uid() + "/";
    EXPECT_EQ(TempFolder::path(), expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A wider mode is narrowed again.
    ::chmod(QFile::encodeName(expected).constData(), 0777);
    EXPECT_EQ(TempFolder::path(), expected);
    ::stat(QFile::encodeName(expected).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ServicesTempFolder, PassesOverALinkOrFileInItsPlace) {
    QTemporaryDir system, elsewhere;
    ScopedEnv tmp("TMPDIR", system.path());
    const QString base = system.path() + "/palven-" + uid();
    // The base name is a link to another folder and base-1 is a file, so neither is used and the
    // lookup moves on to base-2.
    ASSERT_TRUE(QFile::link(elsewhere.path(), base));
    writeFile(base + "-1", "a file");
    EXPECT_EQ(TempFolder::path(), base + "-2/");
    // Nothing was created through the link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// Without a private folder (every name taken, or no system folder to make
// one in) nothing falls back to the shared folder: the reason is in
// Chinese, a use fails, and the sweep of leftovers finds nothing there to
// remove. It fell back to the shared folder itself.
TEST(ServicesTempFolder, NoPrivateFolderMeansNoSharedOne) {
    QTemporaryDir system;
    const struct {
        const char *what;
        QString tmpdir;
        const char *reason;
    } cases[] = {
        {"every name taken", system.path(), "都已被其他文件或其他用户的文件夹占用"},
        {"no system folder", system.path() + "/gone", "不存在"},
    };
    const QString base = system.path() + "/palven-" + uid();
    writeFile(base, "a file");
    // Together with the base name these fill 100 names, every one a file, so no private folder can
    // be made.
    for (int n = 1; n < 100; ++n)
        writeFile(base + u'-' + QString::number(n), "a file");
    // Another program's folder of a name the sweep knows, left by a run
    // that ended.
    const QString theirs = system.path() + "/print-aB3dE9";
    ASSERT_TRUE(QDir().mkpath(theirs));
    writeFile(theirs + "/.palven.lock", "999999\npalven\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    writeFile(theirs + "/data", "theirs");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The second case names a folder that does not exist.
        ScopedEnv tmp("TMPDIR", c.tmpdir);
        EXPECT_TRUE(TempFolder::Failure().contains(QString::fromUtf8(c.reason))) << TempFolder::Failure().toStdString();
        // A folder that nothing can make (not one in the root folder, where
        // a $TMPDIR naming no folder led).
        EXPECT_TRUE(TempFolder::path().startsWith("/dev/null/")) << TempFolder::path().toStdString();
        // No scratch folder can be made, and the sweep removes nothing, leaving the other
        // program's file intact.
        ScratchFolder scratch(QStringLiteral("print-"));
        EXPECT_FALSE(scratch.isValid());
        EXPECT_EQ(ScratchFolder::RemoveLeftovers(), 0);
        EXPECT_EQ(readFile(theirs + "/data"), "theirs");
    }
}

// --- running copies --------------------------------------------------------

class ServicesInstances : public ::testing::Test {
protected:
    QTemporaryDir system;
    // Members are built in declaration order, so the folder exists before TMPDIR points at it, and
    // TMPDIR is restored before the folder is removed.
    ScopedEnv tmp{"TMPDIR", system.path()};

    // Adds an entry for another process to the record.
    void addEntry(qint64 pid, const QString &atom, const QString &window) {
        // A missing record reads as an empty object, so the first entry creates the copies array.
        QJsonObject root = QJsonDocument::fromJson(readFile(ProgramInstances::RecordFileName())).object();
        QJsonArray copies = root.value("copies").toArray();
        // Each entry holds the process id, one atom with the given name and value 0xC000, and one
        // window title.
        copies.append(QJsonObject{{"pid", pid},
                                  {"atoms", QJsonArray{QJsonObject{{"name", atom}, {"atom", 0xC000}}}},
                                  {"windows", QJsonArray{window}}});
        root.insert("copies", copies);
        writeFile(ProgramInstances::RecordFileName(), QJsonDocument(root).toJson());
    }
};

TEST_F(ServicesInstances, AtomsAreCountedReferencesMatchedWithoutRegardToCase) {
    EXPECT_EQ(ProgramInstances::GlobalFindAtom("TarvelinHook"), 0);
    // New atoms get values from 0xC000 up.
    const quint16 atom = ProgramInstances::GlobalAddAtom("TarvelinHook");
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(ProgramInstances::GlobalFindAtom("tarvelinhook"), atom);
    // Names match without regard to case, so adding again returns the same atom and raises its
    // count.
    EXPECT_EQ(ProgramInstances::GlobalAddAtom("TARVELINHOOK"), atom);
    const quint16 other = ProgramInstances::GlobalAddAtom("Other");
    EXPECT_NE(other, atom);
    // Two adds need two deletes: after the first the name is still found, after the second it is
    // gone, and a third delete fails.
    EXPECT_TRUE(ProgramInstances::GlobalDeleteAtom(atom));
    EXPECT_EQ(ProgramInstances::GlobalFindAtom("TarvelinHook"), atom);
    EXPECT_TRUE(ProgramInstances::GlobalDeleteAtom(atom));
    EXPECT_EQ(ProgramInstances::GlobalFindAtom("TarvelinHook"), 0);
    EXPECT_FALSE(ProgramInstances::GlobalDeleteAtom(atom));
    EXPECT_TRUE(ProgramInstances::GlobalDeleteAtom(other));
}

TEST_F(ServicesInstances, EntriesOfEndedProcessesAreIgnored) {
    const QString title = QStringLiteral("岚衡施工资料管理系统（KELMORATH PROJECT DOCUMENT MANAGEMENT）");
    QProcess sleeper;
    // A sleeping child process gives a live process id for the hand-written entry.
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    addEntry(sleeper.processId(), "TarvelinHook", title);
    EXPECT_EQ(ProgramInstances::GlobalFindAtom("TarvelinHook"), 0xC000);
    // Window titles match whole, not by prefix.
    EXPECT_TRUE(ProgramInstances::FindWindow(title));
    EXPECT_FALSE(ProgramInstances::FindWindow(QStringLiteral("岚衡施工资料管理系统")));
    // A new atom does not take the value a running copy holds.
    EXPECT_EQ(ProgramInstances::GlobalAddAtom("Mine"), 0xC001);

    sleeper.kill();
    sleeper.waitForFinished();
    // Once the process has ended its entry counts for nothing, though it stays in the file until
    // the next change.
    EXPECT_EQ(ProgramInstances::GlobalFindAtom("TarvelinHook"), 0);
    EXPECT_FALSE(ProgramInstances::FindWindow(title));
    ProgramInstances::GlobalDeleteAtom(0xC001); // the next change drops the ended entry
    EXPECT_FALSE(readFile(ProgramInstances::RecordFileName()).contains("TarvelinHook"));
}

TEST_F(ServicesInstances, PublishesTheTitlesOfThisCopysWindows) {
    // Watching starts before the window exists, so its creation, showing and renaming all reach
    // the record.
    ProgramInstances::WatchTopLevelWindows();
    QWidget window;
    window.setWindowTitle(QStringLiteral("岚衡施工资料管理系统"));
    // This copy's own window is found from the start, before it is shown.
    EXPECT_TRUE(ProgramInstances::FindWindow(QStringLiteral("岚衡施工资料管理系统")));
    window.show();
    QCoreApplication::processEvents();
    // After showing and one event pass, the title is in the record.
    EXPECT_TRUE(readFile(ProgramInstances::RecordFileName()).contains("岚衡施工资料管理系统"));
    window.setWindowTitle("Renamed");
    QCoreApplication::processEvents();
    const QByteArray record = readFile(ProgramInstances::RecordFileName());
    EXPECT_TRUE(record.contains("Renamed"));
    // A rename replaces the old title rather than adding a second one.
    EXPECT_FALSE(record.contains("岚衡施工资料管理系统"));
}

// --- shell -----------------------------------------------------------------

TEST(ServicesShell, StartsAnExistingProgramWithPlainArgumentsOnly) {
    QTemporaryDir dir;
    const QString out = dir.filePath("args.txt");
    const QString script = dir.filePath("quillon.exe");
    // The script appends each argument on its own line to a .part file and renames it only at the
    // end, so waitForFile never sees half a list.
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$OUT.part\"; done\n"
                      "mv \"$OUT.part\" \"$OUT\"\n");
    // Adds the owner's execute bit so the script can be started.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    ScopedEnv env("OUT", out);

    // Arguments with spaces, shell substitution, a command separator and quotes must arrive
    // verbatim as separate arguments. No shell may run the embedded commands.
    const QStringList args{"/home/u/lib/My/Template.cll", "a b", "$(touch " + dir.filePath("pwned") + ")",
                           "; touch " + dir.filePath("pwned2"), "\"quoted\""};
    ASSERT_TRUE(ShellServices::StartProgram(script, args));
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(QString::fromUtf8(readFile(out)).split('\n', Qt::SkipEmptyParts), args);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned2")));

    // A program that does not exist, a folder and an empty path all fail.
    EXPECT_FALSE(ShellServices::StartProgram(dir.filePath("AuClient.exe"), {"/Tray"}));
    EXPECT_FALSE(ShellServices::StartProgram(dir.path())); // a folder is no program
    EXPECT_FALSE(ShellServices::StartProgram(QString()));
}

// Receives the URLs QDesktopServices would hand to the desktop. The slot is found by name, which
// needs Q_OBJECT and the moc file included at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

TEST(ServicesShell, OpensExistingDocumentsAndUrlsWithTheDesktop) {
    QTemporaryDir dir;
    writeFile(dir.filePath("说明.txt"), "text");
    UrlRecorder recorder;
    // Handlers for file and https route OpenDocument here instead of launching anything.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    EXPECT_TRUE(ShellServices::OpenDocument(dir.filePath("说明.txt")));
    EXPECT_TRUE(ShellServices::OpenDocument("https://example.com/help"));
    // Missing files fail whether given as a path or as a file URL, and they never reach the
    // handler, so only two URLs are recorded.
    EXPECT_FALSE(ShellServices::OpenDocument(dir.filePath("missing.doc")));
    EXPECT_FALSE(ShellServices::OpenDocument(QUrl::fromLocalFile(dir.filePath("missing.doc")).toString()));
    // The handler registry is global, so it is cleared before the recorder goes away.
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(recorder.urls.size(), 2);
    // A local path is passed on as a file URL, and the non-ASCII name must survive the conversion.
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(dir.filePath("说明.txt")));
    EXPECT_EQ(recorder.urls[1], QUrl("https://example.com/help"));
}

// --- files -----------------------------------------------------------------

TEST(ServicesFiles, AttributesTimesAndFreeSpace) {
    QTemporaryDir dir;
    const QString file = dir.filePath("work.kpj");
    writeFile(file, "x");
    writeFile(dir.filePath(".hidden"), "x");
    // A plain file reports archive, a folder reports directory, a name starting with a dot adds
    // hidden, and a missing file gives -1.
    EXPECT_EQ(FileServices::FileGetAttr(file), FileServices::faArchive);
    EXPECT_EQ(FileServices::FileGetAttr(dir.path()), FileServices::faDirectory);
    EXPECT_EQ(FileServices::FileGetAttr(dir.filePath(".hidden")), FileServices::faArchive | FileServices::faHidden);
    EXPECT_EQ(FileServices::FileGetAttr(dir.filePath("missing")), -1);

    ASSERT_TRUE(FileServices::FileSetAttr(file, FileServices::faReadOnly | FileServices::faArchive));
    EXPECT_EQ(FileServices::FileGetAttr(file), FileServices::faReadOnly | FileServices::faArchive);
    // Read-only clears the write permission of owner, group and others alike.
    EXPECT_FALSE(QFile::permissions(file) & (QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                             QFileDevice::WriteOther));
    ASSERT_TRUE(FileServices::FileSetAttr(file, FileServices::faNormal));
    // faNormal restores writability and leaves archive as the only attribute.
    EXPECT_EQ(FileServices::FileGetAttr(file), FileServices::faArchive);
    EXPECT_FALSE(FileServices::FileSetAttr(dir.filePath("missing"), FileServices::faNormal));

    const QDateTime when(QDate(2021, 6, 1), QTime(8, 30, 15));
    ASSERT_TRUE(FileServices::FileSetAttr(file, FileServices::faReadOnly));
    // The time is set even though the file is read-only, and it reads back exactly to the second.
    EXPECT_TRUE(FileServices::FileSetDate(file, when)); // also on a read-only file
    EXPECT_EQ(FileServices::FileAge(file), when);
    EXPECT_FALSE(FileServices::FileSetDate(dir.filePath("missing"), when));
    // A missing file gives an invalid time.
    EXPECT_FALSE(FileServices::FileAge(dir.filePath("missing")).isValid());

    EXPECT_GT(FileServices::DiskFree(dir.path()), 0);
    // A path that does not exist reports -1 rather than the free space of a parent folder.
    EXPECT_EQ(FileServices::DiskFree(dir.filePath("no/such/folder")), -1);
}

#include "ServicesTest.moc"
