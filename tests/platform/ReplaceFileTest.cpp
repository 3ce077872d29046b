// The file routine: a failed write (a full disk, a file-size limit, a
// missing folder) is reported with a Chinese reason and leaves the old file
// byte for byte and nothing beside it; a good one keeps the target's
// permissions, replaces the file a link points to, and never replaces a
// file when told not to.

#include "FileSizeLimit.h"
#include "ReplaceFile.h"
#include "TempFolder.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray Pattern(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

QStringList Names(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct SpaceGuard {
    ~SpaceGuard() { ReplaceFile::SetSpaceForTests(-1); }
};

// Each way of writing × no space at all, space for part of the file, and a
// real file-size limit of the kernel: false, the reason with the path, the
// old bytes, and no other file in the folder.
TEST(ReplaceFile, AFailedWriteReportsWhyAndLeavesTheOldFile) {
    const QByteArray old = Pattern(3000);
    const QByteArray fresh = Pattern(20000);
    using Writer = std::function<bool(const QString &target, const QString &source, QString *why)>;
    const QList<std::pair<const char *, Writer>> writers = {
        {"whole", [&](const QString &t, const QString &, QString *why) { return ReplaceFile::Write(t, fresh, why); }},
        {"copy", [&](const QString &t, const QString &s, QString *why) { return ReplaceFile::Copy(s, t, why); }},
        {"device in pieces",
         [&](const QString &t, const QString &, QString *why) {
             ReplaceFile file(t);
             bool ok = file.open();
             for (int at = 0; ok && at < fresh.size(); at += 700)
                 ok = file.device()->write(fresh.mid(at, 700)) > 0;
             // A failed write is not forgotten by a commit that follows it.
             ok = file.commit() && ok;
             *why = file.errorString();
             return ok;
         }},
    };
    enum Fault { NoSpace, PartSpace, SizeLimit };
    for (const auto &[name, write] : writers)
        for (const Fault fault : {NoSpace, PartSpace, SizeLimit}) {
            SCOPED_TRACE(std::string(name) + " fault " + std::to_string(fault));
            QTemporaryDir disk, elsewhere;
            const QString target = disk.filePath(QStringLiteral("工程.kpj"));
            const QString source = elsewhere.filePath(QStringLiteral("source"));
            ASSERT_TRUE(TestHome::writeBytes(target, old));
            ASSERT_TRUE(TestHome::writeBytes(source, fresh));
            QString why;
            bool ok = true;
            {
                SpaceGuard guard;
                if (fault == SizeLimit) {
                    const FileSizeLimit limit(8192);
                    ok = write(target, source, &why);
                } else {
                    ReplaceFile::SetSpaceForTests(fault == NoSpace ? 0 : 5000, disk.path());
                    ok = write(target, source, &why);
                }
            }
            EXPECT_FALSE(ok);
            const QString expected = fault == SizeLimit ? QStringLiteral("文件太大，超过了允许的大小，不能写入“%1”。")
                                                        : QStringLiteral("磁盘空间不足，不能写入“%1”。");
            EXPECT_EQ(why, expected.arg(target));
            EXPECT_EQ(TestHome::readBytes(target), old);
            EXPECT_EQ(Names(disk.path()), QStringList{QStringLiteral("工程.kpj")});
        }
}

// A folder that is not there, or a file where the folder should be.
TEST(ReplaceFile, AFolderThatCannotHoldTheFileIsNamed) {
    QTemporaryDir dir;
    QString why;
    EXPECT_FALSE(ReplaceFile::Write(dir.filePath(QStringLiteral("没有/a.cll")), "x", &why));
    EXPECT_EQ(why, QStringLiteral("文件夹不存在，不能写入“%1”。").arg(dir.filePath(QStringLiteral("没有/a.cll"))));
    ASSERT_TRUE(TestHome::writeBytes(dir.filePath(QStringLiteral("f")), "file"));
    EXPECT_FALSE(ReplaceFile::Write(dir.filePath(QStringLiteral("f/a.cll")), "x", &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("文件夹不存在"))) << why.toStdString();
}

// A file cut back to before the failed write can be written on and
// committed: a retry after space was freed.
TEST(ReplaceFile, ARetryAfterTheFailureWritesTheWholeFile) {
    QTemporaryDir disk;
    const QString target = disk.filePath(QStringLiteral("a.kpj"));
    SpaceGuard guard;
    ReplaceFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.device()->write(Pattern(1000)), 1000);
    ReplaceFile::SetSpaceForTests(100);
    EXPECT_EQ(file.device()->write(Pattern(1000)), 100);
    EXPECT_EQ(file.device()->write(Pattern(1000)), -1);
    EXPECT_EQ(file.error(), ENOSPC);
    EXPECT_EQ(ReplaceFile::DeviceFailure(file.device()), file.errorString());
    ReplaceFile::SetSpaceForTests(-1);
    EXPECT_EQ(file.device()->write(Pattern(10)), -1); // still failed: a hole would follow
    ASSERT_TRUE(file.device()->resize(1000));
    ASSERT_TRUE(file.device()->seek(1000));
    EXPECT_EQ(file.device()->write(Pattern(1000)), 1000);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(TestHome::readBytes(target), Pattern(1000) + Pattern(1000));
}

// The target's permissions stay, a link's file is replaced where it lies,
// a secret gets its own permissions, and a no-replace write never replaces.
TEST(ReplaceFile, PermissionsLinksAndNoReplace) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.cll"));
    ASSERT_TRUE(TestHome::writeBytes(target, "old"));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(ReplaceFile::Write(target, "new"));
    EXPECT_EQ(TestHome::readBytes(target), "new");
    EXPECT_EQ(QFile::permissions(target) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

    const QString link = dir.filePath(QStringLiteral("link.cll"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(ReplaceFile::Write(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TestHome::readBytes(target), "through the link");

    ReplaceFile secret(dir.filePath(QStringLiteral("secret")));
    secret.SetPermissions(0600);
    ASSERT_TRUE(secret.open() && secret.write("pw") && secret.commit());
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("secret"))) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ReplaceFile once(target);
    once.SetNoReplace(true);
    ASSERT_TRUE(once.open() && once.write("never"));
    EXPECT_FALSE(once.commit());
    EXPECT_EQ(once.errorString(), QStringLiteral("文件已经存在，不能写入“%1”。").arg(target));
    EXPECT_EQ(TestHome::readBytes(target), "through the link");
    QString why;
    EXPECT_FALSE(ReplaceFile::Copy(dir.filePath(QStringLiteral("secret")), target, &why, ReplaceFile::Durable,
                                   /*noReplace=*/true));
    EXPECT_EQ(why, QStringLiteral("文件已经存在，不能写入“%1”。").arg(target));
    EXPECT_EQ(TestHome::readBytes(target), "through the link");
    EXPECT_EQ(Names(dir.path()), QStringList({QStringLiteral("a.cll"), QStringLiteral("link.cll"),
                                              QStringLiteral("secret")}));
}

// A writer that opens the file by its name (a library) writes the file
// that takes the target's place: it is written under the name given, also
// for a target without write permission, and keeps that target's
// permissions; the size handed over must be what the file holds.
TEST(ReplaceFile, AWriterByNameFillsTheFileThatIsPublished) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("表.xlsx"));
    ASSERT_TRUE(TestHome::writeBytes(target, "old"));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const auto writeByName = [](ReplaceFile &file, const QByteArray &bytes) {
        QFile byName(file.pathForWriter());
        return byName.open(QIODevice::WriteOnly | QIODevice::Truncate) && byName.write(bytes) == bytes.size();
    };

    ReplaceFile wrongSize(target);
    ASSERT_TRUE(wrongSize.open());
    ASSERT_TRUE(writeByName(wrongSize, "cut sho"));
    EXPECT_FALSE(wrongSize.takeWritten(12));
    EXPECT_FALSE(wrongSize.commit());
    EXPECT_EQ(wrongSize.errorString(), QStringLiteral("磁盘读写出错，不能写入“%1”。").arg(target));
    EXPECT_EQ(TestHome::readBytes(target), "old");

    ReplaceFile whole(target);
    ASSERT_TRUE(whole.open());
    ASSERT_TRUE(writeByName(whole, "whole export"));
    ASSERT_TRUE(whole.takeWritten(12));
    ASSERT_TRUE(whole.commit());
    EXPECT_EQ(TestHome::readBytes(target), "whole export");
    EXPECT_EQ(QFile::permissions(target) & 0x7077, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(Names(dir.path()), QStringList{QStringLiteral("表.xlsx")});
}

// The hidden name beside a file: in the file's folder, hidden, fresh on
// every call, and of the one form the sweep knows.
TEST(ReplaceFile, TheNameBesideAFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("工程 [1].kpj"));
    const QString a = ReplaceFile::NameBeside(target), b = ReplaceFile::NameBeside(target);
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), dir.path());
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral(".工程 [1].kpj.~")));
    EXPECT_EQ(QFileInfo(a).fileName().size(), QStringLiteral(".工程 [1].kpj.~").size() + 8);
    EXPECT_FALSE(QFileInfo::exists(a));
    // What a writer killed before its commit leaves there goes with the sweep.
    ASSERT_TRUE(TestHome::writeBytes(a, "left"));
    EXPECT_EQ(ReplaceFile::RemoveStale(target), 1);
    EXPECT_FALSE(QFileInfo::exists(a));
}

namespace {

// NameBeside's answer, or none (a failure) when it has not come within ten
// seconds: it is left to run on by itself.
std::optional<std::pair<QString, int>> NameBesideWithin(const QString &target) {
    auto answer = std::make_shared<std::promise<std::pair<QString, int>>>();
    std::future<std::pair<QString, int>> done = answer->get_future();
    std::thread([answer, target] {
        int error = 0;
        const QString name = ReplaceFile::NameBeside(target, &error);
        answer->set_value({name, error});
    }).detach();
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "NameBeside did not return for " << target.toStdString();
        return std::nullopt;
    }
    return done.get();
}

} // namespace

// In the program's temporary folder (where the working folders of projects
// are) a link is replaced by the file written, never followed: the file it
// points to, and the hidden files beside that, stay as they are. The
// worksheet save rewrote the file a link in the working folder pointed to.
TEST(ReplaceFile, ALinkInTheProgramsTemporaryFolderIsReplacedItself) {
    QTemporaryDir work(TempFolder::path() + QStringLiteral("links-XXXXXX")), outside;
    ASSERT_TRUE(work.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim.cll"));
    const QString besideVictim = outside.filePath(QStringLiteral(".victim.cll.~0123abcd"));
    ASSERT_TRUE(TestHome::writeBytes(victim, "not ours"));
    ASSERT_TRUE(TestHome::writeBytes(besideVictim, "left"));
    for (const ReplaceFile::Mode mode : {ReplaceFile::Durable, ReplaceFile::Unsynced}) {
        SCOPED_TRACE(mode == ReplaceFile::Durable ? "durable" : "copy");
        const QString link = work.filePath(QStringLiteral("sheet.cll"));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(victim, link));
        EXPECT_EQ(ReplaceFile::RemoveStale(link), 0);
        ASSERT_TRUE(ReplaceFile::Write(link, "saved", nullptr, mode));
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(TestHome::readBytes(link), "saved");
        EXPECT_EQ(TestHome::readBytes(victim), "not ours");
        EXPECT_EQ(TestHome::readBytes(besideVictim), "left");
    }
}

// Where no hidden name can be looked up beside the file, NameBeside gives
// none at once, with the reason in Chinese: a name too long for the file
// system, a file or a loop of links where the folder should be, a folder
// that cannot be searched. It drew names for ever.
TEST(ReplaceFile, NoNameBesideAFileThatCannotHaveOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(TestHome::writeBytes(dir.filePath(QStringLiteral("file")), "a file"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loop")), dir.filePath(QStringLiteral("loop"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("closed")));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("closed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const struct {
        const char *what;
        QString target;
        int error;
        const char *reason;
    } cases[] = {
        {"a name too long", dir.filePath(QString(250, u'x') + QStringLiteral(".cll")), ENAMETOOLONG, "文件名太长"},
        {"a file for a folder", dir.filePath(QStringLiteral("file/a.cll")), ENOTDIR, "文件夹不存在"},
        {"a loop of links", dir.filePath(QStringLiteral("loop/a.cll")), ELOOP, "符号链接"},
        // Last: the superuser searches every folder.
        {"a folder that cannot be searched", dir.filePath(QStringLiteral("closed/a.cll")), EACCES, "没有写入的权限"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error == EACCES && ::geteuid() == 0)
            GTEST_SKIP() << "run as root: every folder can be searched, so EACCES cannot be made here";
        const auto answer = NameBesideWithin(c.target);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->first.isEmpty()) << answer->first.toStdString();
        EXPECT_EQ(answer->second, c.error);
        const QString text = ReplaceFile::FailureText(c.target, answer->second);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("closed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The sweep removes the hidden files of writers that died, beside that one
// file: never one a live writer holds locked, nor a file of another name, a
// folder or a link (nor what the link points to).
TEST(ReplaceFile, TheSweepRemovesOnlyFilesOfDeadWriters) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("p[1].kpj"));
    ASSERT_TRUE(TestHome::writeBytes(target, "the project"));
    const QStringList stale = {
        QStringLiteral(".p[1].kpj.~0123abcd"), QStringLiteral(".p[1].kpj.~deadbeef"),
        QStringLiteral("p[1].kpj.~00ff00ff"), // as earlier versions named them
    };
    const QStringList kept = {
        QStringLiteral(".p[1].kpj.~89abcdef"), // a live writer's
        QStringLiteral(".p[1].kpj.~0123ABCD"), QStringLiteral(".p[1].kpj.~0123abc"), QStringLiteral(".p[1].kpj.~0123abcde"),
        QStringLiteral(".p[1].kpj.0123abcd"),  QStringLiteral(".q.kpj.~0123abcd"),   QStringLiteral(".p[2].kpj.~0123abcd"),
        QStringLiteral("p[1].kpj.backup"),     QStringLiteral(".p[1].kpj.~0123abcd.~01234567"),
        QStringLiteral(".p[1].kpj.~0123abcd\n"), // the name ends in a line break
    };
    for (const QString &name : stale + kept)
        ASSERT_TRUE(TestHome::writeBytes(dir.filePath(name), "left"));
    const int held = ::open(QFile::encodeName(dir.filePath(kept.first())).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".p[1].kpj.~11111111")));
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(TestHome::writeBytes(victim, "not ours"));
    ASSERT_TRUE(QFile::link(victim, dir.filePath(QStringLiteral(".p[1].kpj.~22222222"))));

    EXPECT_EQ(ReplaceFile::RemoveStale(target), int(stale.size()));
    ::close(held);
    for (const QString &name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_EQ(TestHome::readBytes(dir.filePath(name)), "left") << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".p[1].kpj.~11111111"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".p[1].kpj.~22222222"))).isSymLink());
    EXPECT_EQ(TestHome::readBytes(victim), "not ours");
    EXPECT_EQ(TestHome::readBytes(target), "the project");

    // Its holder gone, the live writer's file is a dead one's.
    EXPECT_EQ(ReplaceFile::RemoveStale(target), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(kept.first())));
}

} // namespace
