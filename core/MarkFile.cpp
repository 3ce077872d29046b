#include "MarkFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MarkFile {

namespace {

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

QString kindOf(mode_t mode, const QByteArray &path) {
    if (S_ISDIR(mode))
        return QStringLiteral("一个文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("一个管道");
    if (S_ISSOCK(mode))
        return QStringLiteral("一个套接字");
    if (S_ISLNK(mode)) {
        struct stat target {};
        if (::stat(path.constData(), &target) != 0)
            return QStringLiteral("一个指向不存在的文件的链接");
        return QStringLiteral("一个链接（指向%1）").arg(S_ISREG(target.st_mode) ? QStringLiteral("一个文件") : kindOf(target.st_mode, {}));
    }
    return QStringLiteral("一个设备");
}

// The program a process runs, as its executable's file name; empty when
// it cannot be read.
QByteArray programOf(qint64 pid) {
    char buffer[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    QByteArray path(buffer, int(n));
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray ownProgram() {
    return QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// The marks this process made and has not removed, each by its identity
// and its bytes (which hold a token of their own).
struct MadeMarks {
    QMutex mutex;
    QSet<QByteArray> keys;
};
MadeMarks &madeMarks() {
    static MadeMarks marks;
    return marks;
}
QByteArray keyOf(const Seen &seen) {
    return QByteArray::number(quint64(seen.device)) + ':' + QByteArray::number(quint64(seen.inode)) + ':' + seen.bytes;
}

// A guard beside path that one remover at a time holds. A guard older than
// any removal takes is left by a remover that was killed, and goes.
class RemovalGuard {
public:
    explicit RemovalGuard(const QString &path) : path_(encoded(path) + ".rm") {
        using namespace std::chrono;
        const auto until = steady_clock::now() + seconds(5);
        for (;;) {
            const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                struct stat st {};
                ::fstat(fd, &st);
                inode_ = st.st_ino;
                ::close(fd);
                held_ = true;
                return;
            }
            if (errno != EEXIST || steady_clock::now() > until)
                return;
            struct stat st {};
            if (::lstat(path_.constData(), &st) == 0 && ::time(nullptr) - st.st_mtime > 30) {
                // Left by a killed remover: moved aside under a name of our
                // own, and put back when it was a fresh one after all.
                const QByteArray aside = path_ + '.' + QByteArray::number(::getpid()) + '.' +
                                         QByteArray::number(qint64(std::hash<std::thread::id>()(std::this_thread::get_id())));
                if (::rename(path_.constData(), aside.constData()) == 0) {
                    struct stat moved {};
                    if (::lstat(aside.constData(), &moved) == 0 && moved.st_ino != st.st_ino)
                        ::link(aside.constData(), path_.constData());
                    ::unlink(aside.constData());
                }
                continue;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    ~RemovalGuard() {
        struct stat st {};
        if (held_ && ::lstat(path_.constData(), &st) == 0 && st.st_ino == inode_)
            ::unlink(path_.constData());
    }
    RemovalGuard(const RemovalGuard &) = delete;
    RemovalGuard &operator=(const RemovalGuard &) = delete;
    bool held() const { return held_; }

private:
    QByteArray path_;
    ino_t inode_ = 0;
    bool held_ = false;
};

} // namespace

Seen Look(const QString &path) {
    Seen seen;
    const QByteArray name = encoded(path);
    for (int round = 0; round < 3; ++round) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0)
            return Seen();
        seen = Seen();
        seen.exists = true;
        seen.device = st.st_dev;
        seen.inode = st.st_ino;
        seen.modified = st.st_mtime;
        if (!S_ISREG(st.st_mode)) {
            seen.kind = kindOf(st.st_mode, name);
            return seen;
        }
        seen.regular = true;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue; // replaced between the two looks
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        char buffer[4096];
        qsizetype total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer + total, sizeof buffer - size_t(total));
            if (n > 0 && total + n < qsizetype(sizeof buffer)) {
                total += n;
                continue;
            }
            if (n > 0)
                total += n;
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        ::close(fd);
        seen.bytes = QByteArray(buffer, total);
        return seen;
    }
    return seen;
}

int Make(const QString &path, const QByteArray &bytes, Seen *made) {
    const QByteArray name = encoded(path);
    // Written whole under a name of its own, then linked to path in one
    // step, so no copy ever reads a record half written. Where links cannot
    // be made, the name is made exclusively and written.
    const QByteArray draft = name + ".new." + QByteArray::number(::getpid()) + '.' +
                             QByteArray::number(qint64(std::hash<std::thread::id>()(std::this_thread::get_id())));
    int fd = ::open(draft.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool linked = false;
    int error = 0;
    // The record is known as this run's before it is linked (a link keeps
    // the draft's inode): another thread that finds it at once must not
    // take it for a leftover of an earlier run of this process.
    QByteArray pending;
    if (fd >= 0) {
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        struct stat st {};
        if (written && ::fstat(fd, &st) == 0) {
            Seen draftSeen;
            draftSeen.device = st.st_dev;
            draftSeen.inode = st.st_ino;
            draftSeen.bytes = bytes;
            pending = keyOf(draftSeen);
            const QMutexLocker lock(&madeMarks().mutex);
            madeMarks().keys.insert(pending);
        }
        ::close(fd);
        if (!written) {
            error = errno ? errno : EIO;
            ::unlink(draft.constData());
            return error;
        }
        if (::link(draft.constData(), name.constData()) == 0) {
            linked = true;
        } else {
            error = errno;
        }
        ::unlink(draft.constData());
        if (!linked && !pending.isEmpty()) {
            const QMutexLocker lock(&madeMarks().mutex);
            madeMarks().keys.remove(pending);
        }
        if (!linked && error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != ENOSYS && error != EXDEV)
            return error;
    } else if (errno != EEXIST) {
        return errno;
    }
    if (!linked) {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        error = errno ? errno : EIO;
        ::close(fd);
        if (!written) {
            ::unlink(name.constData());
            return error;
        }
    }
    *made = Look(path);
    if (!made->exists || made->bytes != bytes) {
        if (!pending.isEmpty()) {
            const QMutexLocker lock(&madeMarks().mutex);
            madeMarks().keys.remove(pending);
        }
        return EEXIST; // taken away and made again by another copy at once
    }
    const QMutexLocker lock(&madeMarks().mutex);
    madeMarks().keys.insert(keyOf(*made));
    return 0;
}

bool MadeHere(const Seen &seen) {
    const QMutexLocker lock(&madeMarks().mutex);
    return madeMarks().keys.contains(keyOf(seen));
}

bool RemoveIfSame(const QString &path, const Seen &seen) {
    {
        const QMutexLocker lock(&madeMarks().mutex);
        madeMarks().keys.remove(keyOf(seen));
    }
    const RemovalGuard guard(path);
    if (!guard.held())
        return false;
    const Seen now = Look(path);
    if (!now.exists)
        return true;
    if (!now.same(seen))
        return false;
    const QByteArray name = encoded(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return ::rmdir(name.constData()) == 0;
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

QByteArray OwnRecord(const QByteArray &extra) {
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + ownProgram() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n' + extra;
}

Maker MakerOf(const QByteArray &bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    Maker maker;
    bool ok = false;
    maker.pid = lines.value(0).toLongLong(&ok);
    if (!ok || maker.pid <= 0 || lines.size() < 3) {
        maker.pid = 0;
        return maker;
    }
    // The lines after the machine's name are ours ("name=value") in a
    // record that gives no identity and boot.
    const auto field = [&lines](int i) {
        const QByteArray line = lines.value(i);
        return line.contains('=') ? QByteArray() : line;
    };
    maker.program = lines.value(1);
    maker.host = lines.value(2);
    maker.hostId = field(3);
    maker.boot = field(4);
    return maker;
}

Liveness Judge(const Maker &maker) {
    // Another machine's name, or one of this name with another identity.
    if (maker.host != QSysInfo::machineHostName().toUtf8())
        return Liveness::Elsewhere;
    const QByteArray ourId = QSysInfo::machineUniqueId();
    if (!maker.hostId.isEmpty() && !ourId.isEmpty() && maker.hostId != ourId)
        return Liveness::Elsewhere;
    if (!maker.boot.isEmpty() && maker.boot != QSysInfo::bootUniqueId())
        return Liveness::Gone;
    if (maker.pid == QCoreApplication::applicationPid())
        return Liveness::ThisProcess;
    if (::kill(pid_t(maker.pid), 0) != 0 && errno == ESRCH)
        return Liveness::Gone;
    // A process number taken again by another program.
    const QByteArray program = programOf(maker.pid);
    if (!program.isEmpty() && !maker.program.isEmpty() && program != maker.program)
        return Liveness::Gone;
    return Liveness::Live;
}

} // namespace MarkFile
