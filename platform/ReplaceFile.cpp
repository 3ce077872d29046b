#include "ReplaceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<qint64> spaceForTests{-1};
QString fullFolderForTests; // with a trailing "/"; empty: every folder

// ::write of a file for target, short of the space a test left.
ssize_t writeSome(const QString &target, int fd, const char *data, size_t length) {
    qint64 space = spaceForTests.load();
    if (space >= 0 && !fullFolderForTests.isEmpty() && !target.startsWith(fullFolderForTests))
        space = -1;
    if (space >= 0) {
        if (space == 0) {
            errno = ENOSPC;
            return -1;
        }
        length = size_t(qMin<qint64>(qint64(length), space));
    }
    const ssize_t n = ::write(fd, data, length);
    if (n > 0 && space >= 0)
        spaceForTests.fetch_sub(n);
    return n;
}

// Whether an unnamed file can be linked into a folder: that goes through
// /proc. Asked once; without it every file has a name from the start.
bool canLinkUnnamed() {
    static const bool yes = ::access("/proc/self/fd", X_OK) == 0;
    return yes;
}

// Whether path names the file open as fd.
bool sameFile(const QByteArray &path, int fd) {
    struct stat a {}, b {};
    return ::stat(path.constData(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Makes a rename in folder durable. A file system that cannot sync a folder
// (some answer EINVAL) has nothing more to do.
void syncFolder(const QString &folder) {
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Moves from to to unless to exists; errno set on failure.
bool renameNoReplace(const QByteArray &from, const QByteArray &to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: a hard link fails on an
    // existing target just as well.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

QString reasonText(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足");
    case EFBIG: return QStringLiteral("文件太大，超过了允许的大小");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入的权限");
    case EROFS: return QStringLiteral("磁盘是只读的");
    case EEXIST: return QStringLiteral("文件已经存在");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("文件夹不存在");
    case EIO: return QStringLiteral("磁盘读写出错");
    default: return QStringLiteral("写入出错（%1）").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

} // namespace

// The open file: unbuffered, so that every write reaches the disk at once
// and its failure is seen by the write that caused it.
class ReplaceFile::Device : public QFile {
public:
    explicit Device(ReplaceFile *owner) : owner_(owner) {}

    bool failed() const { return failedAt_ >= 0; }
    // How large the file must be: the end of the furthest write, or the size
    // it was cut to since.
    qint64 expectedSize() const { return end_; }
    QString failure() const { return failed() ? owner_->error_ : QString(); }

    bool resize(qint64 size) override {
        if (!QFile::resize(size))
            return false;
        end_ = size;
        // Cut back to before a failed write, the file holds only what was
        // written whole: writing may go on (a retry).
        if (failed() && size <= failedAt_)
            failedAt_ = -1;
        return true;
    }

protected:
    qint64 writeData(const char *data, qint64 length) override {
        if (failed()) {
            setErrorString(owner_->error_);
            return -1;
        }
        const qint64 start = pos();
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = writeSome(owner_->target_, handle(), data + done, size_t(length - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int code = n < 0 ? errno : ENOSPC;
                failedAt_ = start + done;
                owner_->error_.clear();
                owner_->fail(code);
                setErrorString(owner_->error_);
                break;
            }
            done += n;
        }
        end_ = qMax(end_, start + done);
        return done > 0 ? done : (failed() ? -1 : 0);
    }

private:
    ReplaceFile *owner_;
    qint64 end_ = 0;
    qint64 failedAt_ = -1;
};

ReplaceFile::ReplaceFile(const QString &target, Mode mode) : target_(target), mode_(mode) {
    // A file of the clerk's reached through a link is replaced where it
    // lies; a copy replaces the link itself, so nothing is written through a
    // link out of the target folder.
    const QFileInfo info(target);
    if (mode_ == Durable && info.isSymLink() && info.exists())
        target_ = info.canonicalFilePath();
}

ReplaceFile::~ReplaceFile() {
    cancel();
}

QFile *ReplaceFile::device() {
    return file_.get();
}

QString ReplaceFile::freshTempName() const {
    return target_ + QStringLiteral(".~%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void ReplaceFile::fail(int errorNumber) {
    if (!error_.isEmpty())
        return;
    errno_ = errorNumber;
    error_ = FailureText(target_, errorNumber);
}

QString ReplaceFile::FailureText(const QString &path, int errorNumber) {
    return QStringLiteral("%1，不能写入“%2”。").arg(reasonText(errorNumber), QDir::toNativeSeparators(path));
}

QString ReplaceFile::DeviceFailure(const QIODevice *device) {
    const auto *own = dynamic_cast<const Device *>(device);
    return own ? own->failure() : QString();
}

void ReplaceFile::SetSpaceForTests(qint64 bytes, const QString &folder) {
    fullFolderForTests = folder.isEmpty() ? QString() : QDir(folder).absolutePath() + u'/';
    spaceForTests.store(bytes < 0 ? -1 : bytes);
}

bool ReplaceFile::open() {
    if (file_ || done_)
        return false;
    const QFileInfo targetInfo(target_);
    const QString folder = targetInfo.absolutePath();
    struct stat existing {};
    // A file of the clerk's keeps its permissions; a copy gets the usual ones.
    const bool keepMode = mode_ == Durable && ::stat(QFile::encodeName(target_).constData(), &existing) == 0;
    const bool fixedMode = permissions_ >= 0 || keepMode;
    const int mode = permissions_ >= 0 ? permissions_ : keepMode ? static_cast<int>(existing.st_mode & 07777) : 0666;

    int fd = -1;
#ifdef O_TMPFILE
    if (canLinkUnnamed())
        fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
#endif
    if (fd >= 0) {
        // Nothing can find a file without a name: it is locked only when it
        // gets a temporary one (publish).
        unnamed_ = true;
    } else {
        unnamed_ = false;
        if (!openNamed(mode)) {
            done_ = true;
            return false;
        }
        fd = fd_;
    }
    if (fixedMode)
        ::fchmod(fd, static_cast<mode_t>(mode));
    fd_ = fd;
    file_ = std::make_unique<Device>(this);
    if (!file_->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        fail(EIO);
        file_.reset();
        if (!unnamed_)
            ::unlink(QFile::encodeName(temp_).constData());
        ::close(fd);
        fd_ = -1;
        done_ = true;
        return false;
    }
    return true;
}

// A named temporary file, locked; a name whose file a stale-file sweep
// removed between creation and locking is given up and another one taken.
bool ReplaceFile::openNamed(int mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = freshTempName();
        const QByteArray path = QFile::encodeName(temp_);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno);
            temp_.clear();
            return false;
        }
        if (::flock(fd, LOCK_EX) != 0) {
            fail(errno);
            ::close(fd);
            ::unlink(path.constData());
            temp_.clear();
            return false;
        }
        if (!sameFile(path, fd)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        return true;
    }
    temp_.clear();
    fail(EEXIST);
    return false;
}

bool ReplaceFile::write(const QByteArray &bytes) {
    if (!file_ || done_)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file_->write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            fail(EIO); // only when the device gave no reason of its own
            return false;
        }
        done += n;
    }
    return true;
}

bool ReplaceFile::commit() {
    if (done_ || !file_)
        return false;
    done_ = true;
    bool ok = !file_->failed();
    if (ok && !file_->flush()) {
        fail(EIO);
        ok = false;
    }
    if (ok && mode_ == Durable && ::fsync(fd_) != 0) {
        fail(errno);
        ok = false;
    }
    // What the disk holds is what was written. A copy is not on the disk
    // yet; every write to it was checked.
    struct stat st {};
    if (ok && mode_ == Durable && (::fstat(fd_, &st) != 0 || st.st_size != file_->expectedSize())) {
        fail(EIO);
        ok = false;
    }
    if (ok)
        ok = publish();
    if (!ok && !temp_.isEmpty())
        ::unlink(QFile::encodeName(temp_).constData());
    // Closing releases the lock, once the file has its final name.
    file_->close();
    fd_ = -1;
    if (ok && mode_ == Durable)
        syncFolder(QFileInfo(target_).absolutePath());
    return ok;
}

// Gives the complete file the target's name.
bool ReplaceFile::publish() {
    const QByteArray target = QFile::encodeName(target_);
    if (unnamed_) {
        const QByteArray proc = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd_);
        // Never over a file: the link itself is the no-replace move.
        if (noReplace_) {
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            fail(errno);
            return false;
        }
        // Where no target is there yet, the complete file takes its name
        // at once.
        if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) {
            fail(errno);
            return false;
        }
        // Else it gets a temporary name, locked against a sweep for stale
        // files, just before it takes the target's.
        if (::flock(fd_, LOCK_EX) != 0) {
            fail(errno);
            return false;
        }
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temp_ = freshTempName();
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, QFile::encodeName(temp_).constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                linked = true;
            else if (errno != EEXIST)
                break;
        }
        if (!linked) {
            fail(errno);
            temp_.clear();
            return false;
        }
    }
    const QByteArray from = QFile::encodeName(temp_);
    const bool moved = noReplace_ ? renameNoReplace(from, target) : std::rename(from.constData(), target.constData()) == 0;
    if (!moved) {
        fail(errno);
        return false;
    }
    temp_.clear();
    return true;
}

void ReplaceFile::cancel() {
    if (done_)
        return;
    done_ = true;
    if (!unnamed_ && !temp_.isEmpty())
        ::unlink(QFile::encodeName(temp_).constData());
    if (file_)
        file_->close();
    fd_ = -1;
}

int ReplaceFile::RemoveStale(const QString &target) {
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

bool ReplaceFile::Write(const QString &path, const QByteArray &bytes, QString *error, Mode mode) {
    ReplaceFile file(path, mode);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (error)
        *error = ok ? QString() : file.errorString();
    return ok;
}

bool ReplaceFile::Copy(const QString &source, const QString &target, QString *error, Mode mode) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不能读取“%1”：%2").arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    ReplaceFile file(target, mode);
    bool ok = file.open();
    QByteArray chunk;
    while (ok && !(chunk = in.read(1 << 20)).isEmpty())
        ok = file.write(chunk);
    if (ok && in.error() != QFileDevice::NoError) {
        file.cancel();
        if (error)
            *error = QStringLiteral("不能读取“%1”：%2").arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    ok = ok && file.commit();
    if (error)
        *error = ok ? QString() : file.errorString();
    return ok;
}
