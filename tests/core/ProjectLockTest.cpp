// The mark beside a project file and the claim on the file: what a taker
// takes over without a word and what it leaves to the clerk, marks that
// are no marks, several takers at once, a copy whose mark was taken from
// it, one file under two names, and two replaces at once.

#include "CoreTestSupport.h"
#include "EProjectError.h"
#include "MarkFile.h"
#include "ProjectClaim.h"
#include "ProjectLock.h"
#include "ReplaceFile.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace coretest;

namespace {



QByteArray ownProgram() { return QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()); }

// A mark as a copy writes it.
QByteArray markBy(qint64 pid, const QByteArray &program, const QByteArray &host, const QByteArray &hostId,
                    const QByteArray &boot) {
    return QByteArray::number(pid) + '\n' + program + '\n' + host + '\n' + hostId + '\n' + boot +
           "\nuser=张三\nsince=2026-12-01T08:30:00Z\n";
}

const QByteArray AnotherMachinesMark =
    markBy(4242, "palven", "another-office-pc", "0123456789abcdef0123456789abcdef", "boot-elsewhere");


// Runs work in a child process and gives its exit code; -1 when it did not
// end within five seconds (it was waiting on something), and it is killed.
int inChild(const std::function<int()> &work) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(5000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

class ProjectLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = QDir(dir.path()).filePath(QStringLiteral("工程.kpj"));
        ASSERT_TRUE(TestHome::writeBytes(project, "the project"));
        mark = MarkOf(project);
    }
    QTemporaryDir dir;
    QString project;
    QString mark;
};

} // namespace

// A mark is judged by what it names: another machine's name is another
// machine's mark whatever identity it gives (machines made from one image
// share it), and only the clerk may take it; a mark naming this very
// process is a crashed copy's that had the same number, and is taken; so
// is one whose process ended, whose machine restarted, or whose number a
// program of another name runs now. A live copy here keeps its mark.
TEST_F(ProjectLockTest, AMarkIsJudgedByWhatItNamesAndOnlyAGoneHoldersIsTakenOver) {
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray id = QSysInfo::machineUniqueId();
    const QByteArray boot = QSysInfo::bootUniqueId();
    const qint64 self = QCoreApplication::applicationPid();
    const RunningCopy live;
    const struct {
        const char *what;
        QByteArray text;
        bool taken;
        bool thisMachine;
    } cases[] = {
        {"another machine with this machine's id", markBy(EndedPid(), "palven", "another-office-pc", id, boot), false,
         false},
        {"another machine", AnotherMachinesMark, false, false},
        {"this process, this machine, this boot", markBy(self, ownProgram(), host, id, boot), true, false},
        {"process ended", markBy(EndedPid(), ownProgram(), host, id, boot), true, false},
        {"machine restarted", markBy(live.pid(), ownProgram(), host, id, "an-earlier-boot"), true, false},
        {"number run by another program", markBy(live.pid(), "another-program", host, id, boot), true, false},
        {"a live copy here", markBy(live.pid(), ownProgram(), host, id, boot), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestHome::writeBytes(mark, c.text));
        ProjectLock lock;
        ProjectLock::Holder holder;
        EXPECT_EQ(lock.Take(project, &holder), c.taken ? ProjectLock::Outcome::Taken : ProjectLock::Outcome::Held);
        if (c.taken) {
            EXPECT_EQ(PidInMark(mark), self);
            EXPECT_TRUE(lock.Holds(project));
            lock.Release();
            EXPECT_FALSE(QFileInfo::exists(mark));
        } else {
            EXPECT_EQ(TestHome::readBytes(mark), c.text);
            EXPECT_EQ(holder.thisMachine, c.thisMachine);
            EXPECT_EQ(holder.user, QStringLiteral("张三"));
            EXPECT_TRUE(holder.damage.isEmpty());
        }
    }
}

// A mark that is not a plain file never makes a taker wait (a pipe with no
// writer would), is named as damaged, and 解除锁定 removes it, or, when it
// cannot (a folder holding files), leaves it and says what it is.
TEST_F(ProjectLockTest, AMarkThatIsNoFileIsNamedAsDamagedAndRemovedOnlyWhenTheClerkSaysSo) {
    const QString pipe = QDir(dir.path()).filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QByteArray path = QFile::encodeName(mark);
    const struct {
        const char *what;
        std::function<void()> make;
        const char *kind;
        bool removable;
    } cases[] = {
        {"a pipe", [&] { ::mkfifo(path.constData(), 0644); }, "一个管道", true},
        {"a link to a pipe", [&] { ::symlink(QFile::encodeName(pipe).constData(), path.constData()); }, "一个链接（指向一个管道）", true},
        {"a dangling link", [&] { ::symlink("nowhere", path.constData()); }, "一个指向不存在的文件的链接", true},
        {"an empty folder", [&] { ::mkdir(path.constData(), 0755); }, "一个文件夹", true},
        {"a folder holding a file",
         [&] {
             ::mkdir(path.constData(), 0755);
             TestHome::writeBytes(mark + QStringLiteral("/x"), "x");
         },
         "一个文件夹", false},
        {"a file of no copy", [&] { TestHome::writeBytes(mark, "not a mark at all"); }, "一个内容不能识别的文件", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const MarkFile::Seen before = MarkFile::Look(mark);
        ASSERT_TRUE(before.exists);
        EXPECT_EQ(inChild([&] { return int(ProjectLock().Take(project)); }), int(ProjectLock::Outcome::Held))
            << "the taker waited, or took it";
        ProjectLock lock;
        ProjectLock::Holder holder;
        ASSERT_EQ(lock.Take(project, &holder), ProjectLock::Outcome::Held);
        EXPECT_EQ(holder.damage, QString::fromUtf8(c.kind));
        EXPECT_FALSE(holder.thisMachine);
        EXPECT_TRUE(ProjectLock::Describe(holder).contains(QString::fromUtf8(c.kind)));
        EXPECT_TRUE(MarkFile::Look(mark).same(before));

        EXPECT_EQ(lock.TakeOver(project, &holder), c.removable ? ProjectLock::Outcome::Taken : ProjectLock::Outcome::Held);
        if (c.removable) {
            EXPECT_EQ(PidInMark(mark), QCoreApplication::applicationPid());
            lock.Release();
        } else {
            EXPECT_EQ(holder.damage, QString::fromUtf8(c.kind));
            EXPECT_TRUE(QFileInfo(mark).isDir());
            QDir(mark).removeRecursively();
        }
        EXPECT_TRUE(QFileInfo(pipe).exists()) << "a link's target is not removed";
        ASSERT_FALSE(MarkFile::Look(mark).exists);
    }
}

// A copy whose mark was removed or replaced by another copy knows it and,
// when it ends, leaves the other copy's mark where it is.
TEST_F(ProjectLockTest, ACopyRemovesOnlyItsOwnMarkAndKnowsWhenItLostIt) {
    const struct {
        const char *what;
        bool sameFile; // the other mark written into the very file
    } cases[] = {{"removed, then made by another copy", false}, {"rewritten in place", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProjectLock lock;
        ASSERT_EQ(lock.Take(project), ProjectLock::Outcome::Taken);
        EXPECT_FALSE(lock.Lost());
        if (c.sameFile) {
            QFile file(mark);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(AnotherMachinesMark);
        } else {
            ASSERT_TRUE(QFile::remove(mark));
            ASSERT_TRUE(TestHome::writeBytes(mark, AnotherMachinesMark));
        }
        EXPECT_TRUE(lock.Lost());
        EXPECT_FALSE(lock.Holds(project));
        lock.Release();
        EXPECT_EQ(TestHome::readBytes(mark), AnotherMachinesMark);
        ASSERT_TRUE(QFile::remove(mark));
    }
}

// Several copies taking one project at once, each in its own process:
// exactly one wins, every round, both when they take over another
// machine's mark on the clerk's word (解除锁定) and when they take a stale
// mark of this machine without one.
TEST_F(ProjectLockTest, OfSeveralTakersAtOnceExactlyOneWins) {
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char *what;
        QByteArray mark;
        bool takeOver;
    } cases[] = {
        {"解除锁定 of another machine's mark", AnotherMachinesMark, true},
        {"a mark whose process ended", markBy(EndedPid(), ownProgram(), host, QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId()), false},
    };
    constexpr int Rounds = 8;
    constexpr int Takers = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < Rounds; ++round) {
            ASSERT_TRUE(TestHome::writeBytes(mark, c.mark));
            // Each child says when it is ready; all start when the parent
            // closes the start pipe. Each says when it has its outcome and
            // lives on (a winner's mark is a live copy's) until the parent
            // closes the end pipe.
            int start[2], ready[2], end[2];
            ASSERT_EQ(::pipe(start), 0);
            ASSERT_EQ(::pipe(ready), 0);
            ASSERT_EQ(::pipe(end), 0);
            QList<pid_t> children;
            for (int i = 0; i < Takers; ++i) {
                const pid_t child = ::fork();
                if (child == 0) {
                    ::close(start[1]);
                    ::close(ready[0]);
                    ::close(end[1]);
                    ProjectLock lock;
                    const bool seen = !c.takeOver || lock.Take(project) == ProjectLock::Outcome::Held;
                    ::write(ready[1], "r", 1);
                    char go;
                    ::read(start[0], &go, 1);
                    if (!seen)
                        ::_exit(3);
                    const ProjectLock::Outcome outcome = c.takeOver ? lock.TakeOver(project) : lock.Take(project);
                    ::write(ready[1], "d", 1);
                    while (::read(end[0], &go, 1) > 0) {
                    }
                    // Ends without releasing: the winner's mark stays for the count.
                    ::_exit(outcome == ProjectLock::Outcome::Taken ? 0 : 1);
                }
                children << child;
            }
            ::close(ready[1]);
            ::close(end[0]);
            const auto hear = [&] {
                for (int i = 0; i < Takers; ++i) {
                    char r;
                    ASSERT_EQ(::read(ready[0], &r, 1), 1);
                }
            };
            hear();
            ::close(start[0]);
            ::close(start[1]);
            hear();
            ::close(ready[0]);
            ::close(end[1]);
            int winners = 0;
            qint64 winner = 0;
            for (const pid_t child : children) {
                int status = 0;
                ::waitpid(child, &status, 0);
                ASSERT_TRUE(WIFEXITED(status));
                ASSERT_NE(WEXITSTATUS(status), 3);
                if (WEXITSTATUS(status) == 0) {
                    ++winners;
                    winner = child;
                }
            }
            EXPECT_EQ(winners, 1) << "round " << round;
            EXPECT_EQ(PidInMark(mark), winner);
            QFile::remove(mark);
        }
    }
}

// One file under two names (a hard link in another folder, a link to its
// folder) has one holder: this process is told it holds it already, and
// another copy here finds it held.
TEST_F(ProjectLockTest, OneFileUnderTwoNamesHasOneHolder) {
    QTemporaryDir other;
    const QString hardLink = QDir(other.path()).filePath(QStringLiteral("别名.kpj"));
    ASSERT_EQ(::link(QFile::encodeName(project).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString folderLink = QDir(other.path()).filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(dir.path(), folderLink));
    ProjectLock first;
    ASSERT_EQ(first.Take(project), ProjectLock::Outcome::Taken);
    for (const QString &name : {hardLink, folderLink + QStringLiteral("/工程.kpj")}) {
        SCOPED_TRACE(name.toStdString());
        ProjectLock second;
        ProjectLock::Holder holder;
        EXPECT_EQ(second.Take(name, &holder), ProjectLock::Outcome::Held);
        EXPECT_TRUE(holder.thisProcess);
        EXPECT_EQ(inChild([&] { return int(ProjectLock().Take(name)); }), int(ProjectLock::Outcome::Held));
    }
    EXPECT_FALSE(QFileInfo::exists(MarkOf(hardLink)));
    first.Release();
    ProjectLock again;
    EXPECT_EQ(again.Take(hardLink), ProjectLock::Outcome::Taken);
}

// Two copies replacing one file at the same instant, each having found it
// as it last saw it: one replaces it, the other finds it changed and
// leaves it, every round.
TEST_F(ProjectLockTest, TwoReplacesAtOnceNeverBothWrite) {
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        ProjectClaim a([&] { return project; }), b([&] { return project; });
        a.RecordLook();
        b.RecordLook();
        std::atomic<int> ready{0};
        std::atomic<int> written{0}, refused{0};
        const auto replace = [&](ProjectClaim &claim, const QByteArray &bytes) {
            ++ready;
            while (ready.load() < 2) {
            }
            try {
                claim.Replace([&] {
                    // Long enough for the other to pass its check meanwhile.
                    QString why;
                    ASSERT_TRUE(ReplaceFile::Write(project, bytes.repeated(1 << 16), &why)) << why.toStdString();
                });
                ++written;
            } catch (const EProjectError &e) {
                EXPECT_TRUE(e.Cause().contains(QStringLiteral("在保存的过程中被其他程序改变了"))) << e.Cause().toStdString();
                ++refused;
            }
        };
        std::thread one([&] { replace(a, "a"); });
        std::thread two([&] { replace(b, "b"); });
        one.join();
        two.join();
        EXPECT_EQ(written.load(), 1) << "round " << round;
        EXPECT_EQ(refused.load(), 1) << "round " << round;
    }
}
