// Scratch folders in the program's temporary folder: a live one goes with
// its object, and at start the ones of runs that ended go (a plain copy of a
// worksheet among them), never one a running copy holds, a link or
// anything named otherwise.

#include "ScratchFolder.h"
#include "TempFolder.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The program's temporary folder under a fresh TMPDIR for one test.
class ScopedTemp {
public:
    ScopedTemp() : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", dir_.path().toUtf8()); }
    ~ScopedTemp() { qputenv("TMPDIR", old_); }
    QString folder(const QString &name) const { return TempFolder::path() + name; }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// A folder as a run left it: a plain copy inside, and the lock of its
// process (gone) or none.
void Leave(const QString &folder, bool withDeadLock) {
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    ASSERT_TRUE(TestHome::writeBytes(folder + QStringLiteral("/sub/plain.cll"), "without its password"));
    if (withDeadLock) {
        ASSERT_TRUE(TestHome::writeBytes(folder + QStringLiteral("/.palven.lock"),
                                         "999999\npalven\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    }
}

void SetAge(const QString &folder, int seconds) {
    const time_t then = ::time(nullptr) - seconds;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

TEST(ScratchFolder, GoesWithItsObject) {
    ScopedTemp temp;
    QString path;
    {
        ScratchFolder folder(QStringLiteral("print-"));
        ASSERT_TRUE(folder.isValid()) << folder.errorString().toStdString();
        path = folder.path();
        EXPECT_TRUE(QFileInfo(path).absolutePath() + u'/' == TempFolder::path());
        // The form the sweep knows.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^print-[A-Za-z0-9]{6}$")).match(QFileInfo(path).fileName()).hasMatch())
            << path.toStdString();
        ASSERT_TRUE(TestHome::writeBytes(folder.filePath(QStringLiteral("1.cll")), "copy"));
        EXPECT_EQ(ScratchFolder::RemoveLeftovers(), 0); // held by this run
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("1.cll"))));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ScratchFolder, LeftoversOfEndedRunsGo) {
    ScopedTemp temp;
    ScratchFolder live(QStringLiteral("xlsx-"));
    ASSERT_TRUE(live.isValid());
    QStringList gone;
    for (const QString &prefix : ScratchFolder::Prefixes()) {
        gone << temp.folder(prefix + QStringLiteral("aB3dE9"));
        Leave(gone.last(), true);
    }
    // One of an earlier version, without a lock, made two hours ago.
    gone << temp.folder(QStringLiteral("outside-OLD123"));
    Leave(gone.last(), false);
    SetAge(gone.last(), 7200);

    QStringList kept;
    // Without a lock and new: perhaps being made this moment.
    kept << temp.folder(QStringLiteral("print-NEW123"));
    Leave(kept.last(), false);
    // Named otherwise.
    for (const char *name : {"print-abc", "print-abcdefg", "printXabcdef", "keep-me", "project", "ini12345", "print-abcdef\n"}) {
        kept << temp.folder(QLatin1String(name));
        Leave(kept.last(), true);
    }
    // A link with a scratch name, to a folder outside.
    QTemporaryDir outside;
    Leave(outside.path(), true);
    ASSERT_TRUE(QFile::link(outside.path(), temp.folder(QStringLiteral("export-LINK12"))));

    EXPECT_EQ(ScratchFolder::RemoveLeftovers(), int(gone.size()));
    for (const QString &folder : gone)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const QString &folder : kept)
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sub/plain.cll"))) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(temp.folder(QStringLiteral("export-LINK12"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("sub/plain.cll"))));
    EXPECT_TRUE(QFileInfo(live.path()).isDir());
}

} // namespace
