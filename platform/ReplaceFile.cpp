#include "KARReplaceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether path names the file open as fd.
bool sameFile(const QByteArray &path, int fd) {
    struct stat a {}, b {};
    return ::stat(path.constData(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void syncFolder(const QString &folder) {
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

KARReplaceFile::KARReplaceFile(const QString &target, bool durable) : target_(target), durable_(durable) {
    // An archive reached through a link is replaced where it lies; an
    // extracted file replaces the link itself, so nothing is written
    // through a link out of the target folder.
    const QFileInfo info(target);
    if (durable_ && info.isSymLink() && info.exists())
        target_ = info.canonicalFilePath();
}

KARReplaceFile::~KARReplaceFile() {
    cancel();
}

QString KARReplaceFile::freshTempName() const {
    return target_ + QStringLiteral(".~%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void KARReplaceFile::fail(const QString &what) {
    if (error_.isEmpty())
        error_ = what;
}

bool KARReplaceFile::open() {
    const QFileInfo targetInfo(target_);
    const QString folder = targetInfo.absolutePath();
    struct stat existing {};
    // An archive keeps its permissions; an extracted file gets the usual ones.
    const bool keepMode = durable_ && ::stat(QFile::encodeName(target_).constData(), &existing) == 0;
    const int mode = keepMode ? static_cast<int>(existing.st_mode & 07777) : 0666;

    int fd = -1;
#ifdef O_TMPFILE
    // Linking an unnamed file goes through /proc; without it, use a name.
    if (::access("/proc/self/fd", X_OK) == 0)
        fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
#endif
    if (fd >= 0) {
        unnamed_ = true;
        if (::flock(fd, LOCK_EX) != 0) {
            fail(lastError());
            ::close(fd);
            done_ = true;
            return false;
        }
    } else {
        unnamed_ = false;
        if (!openNamed(mode)) {
            done_ = true;
            return false;
        }
        fd = fd_;
    }
    if (keepMode)
        ::fchmod(fd, static_cast<mode_t>(mode));
    fd_ = fd;
    if (!file_.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        fail(file_.errorString());
        if (!unnamed_)
            ::unlink(QFile::encodeName(temp_).constData());
        ::close(fd);
        done_ = true;
        return false;
    }
    return true;
}

// A named temporary file, locked; a name whose file a stale-file sweep
// removed between creation and locking is given up and another one taken.
bool KARReplaceFile::openNamed(int mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = freshTempName();
        const QByteArray path = QFile::encodeName(temp_);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(lastError());
            return false;
        }
        if (::flock(fd, LOCK_EX) != 0) {
            fail(lastError());
            ::close(fd);
            ::unlink(path.constData());
            return false;
        }
        if (!sameFile(path, fd)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        return true;
    }
    fail(QStringLiteral("cannot create a temporary file"));
    return false;
}

bool KARReplaceFile::commit() {
    if (done_)
        return false;
    done_ = true;
    bool ok = file_.flush();
    if (!ok)
        fail(file_.errorString());
    if (ok && durable_ && ::fsync(fd_) != 0) {
        fail(lastError());
        ok = false;
    }
    if (ok && unnamed_) {
        // The complete file gets a name just before it takes the target's.
        const QByteArray proc = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd_);
        ok = false;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            temp_ = freshTempName();
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, QFile::encodeName(temp_).constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                ok = true;
            else if (errno != EEXIST)
                break;
        }
        if (!ok) {
            fail(lastError());
            temp_.clear();
        }
    }
    const QByteArray from = QFile::encodeName(temp_);
    if (ok && std::rename(from.constData(), QFile::encodeName(target_).constData()) != 0) {
        fail(lastError());
        ok = false;
    }
    if (!ok && !temp_.isEmpty())
        ::unlink(from.constData());
    // Closing releases the lock, once the file has its final name.
    file_.close();
    fd_ = -1;
    if (ok && durable_)
        syncFolder(QFileInfo(target_).absolutePath());
    return ok;
}

void KARReplaceFile::cancel() {
    if (done_)
        return;
    done_ = true;
    if (!unnamed_ && !temp_.isEmpty())
        ::unlink(QFile::encodeName(temp_).constData());
    file_.close();
    fd_ = -1;
}

int KARReplaceFile::RemoveStale(const QString &target) {
    QFileInfo info(target);
    if (info.isSymLink() && info.exists())
        info = QFileInfo(info.canonicalFilePath());
    const QDir folder(info.absolutePath());
    const QString prefix = info.fileName() + QStringLiteral(".~");
    static const QRegularExpression suffix(QStringLiteral("^[0-9a-f]{8}$"));
    int removed = 0;
    const QStringList names = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !suffix.match(QStringView(name).mid(prefix.size())).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A live writer holds its lock until the file has its final name.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            sameFile(path, fd) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
