// The lock of a shared file: a lock file a killed writer left is taken over
// and removed, one a live writer holds makes the change wait and, past the
// time allowed, fail with the file unchanged.

#include "SharedFileUpdate.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::optional<QByteArray> append(const QByteArray &current, const QByteArray &more) {
    return current + more;
}

TEST(SharedFileUpdate, ALeftLockIsTakenOverAndAHeldOneWaitedFor) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const QString lockName = file + QStringLiteral(".lock");
    ASSERT_TRUE(TestHome::writeBytes(file, "a"));

    // What a writer killed while it held the lock leaves: the file alone.
    ASSERT_TRUE(TestHome::writeBytes(lockName, ""));
    QString why;
    ASSERT_TRUE(SharedFileUpdate::apply(file, [](const QByteArray &c, bool) { return append(c, "b"); }, &why))
        << why.toStdString();
    EXPECT_EQ(TestHome::readBytes(file), "ab");
    EXPECT_FALSE(QFile::exists(lockName));

    // A live writer's lock.
    const int held = ::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_FALSE(SharedFileUpdate::apply(file, [](const QByteArray &c, bool) { return append(c, "c"); }, &why, 150));
    EXPECT_EQ(why, QStringLiteral("另一个程序正在写入“%1”，请稍后再试。").arg(file));
    EXPECT_EQ(TestHome::readBytes(file), "ab");
    // Its holder removes it and lets go: the next change goes ahead.
    ::unlink(QFile::encodeName(lockName).constData());
    ::close(held);
    ASSERT_TRUE(SharedFileUpdate::apply(file, [](const QByteArray &c, bool) { return append(c, "d"); }, &why));
    EXPECT_EQ(TestHome::readBytes(file), "abd");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.ini")});
}

// A folder where no lock file can be made: the change fails and says so.
TEST(SharedFileUpdate, NoLockNoChange) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("none/settings.ini"));
    QString why;
    EXPECT_FALSE(SharedFileUpdate::apply(file, [](const QByteArray &c, bool) { return append(c, "x"); }, &why, 100));
    EXPECT_EQ(why, QStringLiteral("文件夹不存在，不能写入“%1”。").arg(file));
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
