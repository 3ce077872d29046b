#include "ReplaceFile.h"

#include "TempFolder.h"

#include <QDir>
#include <QDirIterator>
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

// The space a test left for a file of target; -1 when none was set.
qint64 spaceLeftForTests(const QString &target) {
    const qint64 space = spaceForTests.load();
    if (space >= 0 && !fullFolderForTests.isEmpty() && !target.startsWith(fullFolderForTests))
        return -1;
    return space;
}

// ::write of a file for target, short of the space a test left.
ssize_t writeSome(const QString &target, int fd, const char *data, size_t length) {
    const qint64 space = spaceLeftForTests(target);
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
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case ELOOP: return QStringLiteral("路径中的符号链接太多或形成了循环");
    default: return QStringLiteral("写入出错（%1）").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

} // namespace

// The open file as a QFile: unbuffered, so that every write reaches the
// disk at once and its failure is seen by the write that caused it.
class ReplaceFile::Device : public QFile {
public:
    explicit Device(ReplaceFile *owner) : owner_(owner) {}

    ReplaceFile *owner() const { return owner_; }

    bool resize(qint64 size) override {
        if (!QFile::resize(size))
            return false;
        owner_->truncated(size);
        return true;
    }

protected:
    qint64 writeData(const char *data, qint64 length) override {
        const qint64 n = owner_->writeAt(data, length, pos());
        if (n < 0)
            setErrorString(owner_->error_);
        return n;
    }

private:
    ReplaceFile *owner_;
};

// The open file as a plain output device, without the QFile machinery
// (two system calls and a file object): for many small files written once.
class ReplaceFile::Output : public QIODevice {
public:
    explicit Output(ReplaceFile *owner) : owner_(owner) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    ReplaceFile *owner() const { return owner_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override {
        const qint64 n = owner_->writeAt(data, length, pos());
        if (n < 0)
            setErrorString(owner_->error_);
        return n;
    }

private:
    ReplaceFile *owner_;
};

ReplaceFile::ReplaceFile(const QString &target, Mode mode) : target_(target), mode_(mode) {
    // A file of the clerk's reached through a link is replaced where it
    // lies; a copy, or any file in the program's own temporary folder (the
    // working folders of projects), replaces the link itself, so nothing is
    // written through a link out of the target folder.
    if (mode_ == Durable && FollowsLink(target))
        target_ = QFileInfo(target).canonicalFilePath();
}

// A link that a durable write of path goes through: one to an existing file,
// outside the program's temporary folder, where nothing is the clerk's.
bool ReplaceFile::FollowsLink(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink() || !info.exists())
        return false;
    return !info.absoluteFilePath().startsWith(TempFolder::path());
}

ReplaceFile::~ReplaceFile() {
    cancel();
}

QFile *ReplaceFile::device() {
    if (!file_ && fd_ >= 0 && !done_ && !output_) {
        file_ = std::make_unique<Device>(this);
        // A file that cannot be opened on the handle fails every write.
        if (!file_->open(fd_, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            fail(EIO);
    }
    return file_.get();
}

QIODevice *ReplaceFile::output() {
    if (!output_ && fd_ >= 0 && !done_ && !file_)
        output_ = std::make_unique<Output>(this);
    return output_.get();
}

qint64 ReplaceFile::writeAt(const char *data, qint64 length, qint64 start) {
    if (failedAt_ >= 0)
        return -1;
    synced_ = 0;
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = writeSome(target_, fd_, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failedAt_ = start + done;
            error_.clear();
            fail(n < 0 ? errno : ENOSPC);
            break;
        }
        done += n;
    }
    end_ = qMax(end_, start + done);
    return done > 0 ? done : (failedAt_ >= 0 ? -1 : 0);
}

void ReplaceFile::truncated(qint64 size) {
    end_ = size;
    synced_ = 0;
    // Cut back to before a failed write, the file holds only what was
    // written whole: writing may go on (a retry).
    if (failedAt_ >= 0 && size <= failedAt_)
        failedAt_ = -1;
}

bool ReplaceFile::setModificationTime(const QDateTime &time) {
    if (fd_ < 0 || done_)
        return false;
    const qint64 ms = time.toMSecsSinceEpoch();
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    return ::futimens(fd_, times) == 0;
}

bool ReplaceFile::setReadOnly() {
    struct stat st {};
    if (fd_ < 0 || done_ || ::fstat(fd_, &st) != 0)
        return false;
    return ::fchmod(fd_, st.st_mode & 07555) == 0;
}

// A random hidden name beside target; the callers that create it exclusively
// draw again when it is taken.
QString ReplaceFile::hiddenName(const QString &target) {
    const qsizetype slash = target.lastIndexOf(u'/');
    return target.left(slash + 1) + u'.' + target.mid(slash + 1) +
           QStringLiteral(".~%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString ReplaceFile::freshTempName() const { return hiddenName(target_); }

QString ReplaceFile::NameBeside(const QString &target, int *error) {
    // Draws again only while the names drawn are taken; a name that cannot
    // be looked up (too long, a folder that cannot be searched, a file or
    // a loop of links on the way) fails at once.
    int why = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = hiddenName(target);
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) == 0)
            continue;
        if (errno == ENOENT)
            return name;
        why = errno;
        break;
    }
    if (error)
        *error = why;
    return QString();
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
    const ReplaceFile *owner = nullptr;
    if (const auto *file = dynamic_cast<const Device *>(device))
        owner = file->owner();
    else if (const auto *output = dynamic_cast<const Output *>(device))
        owner = output->owner();
    return owner && owner->failedAt_ >= 0 ? owner->error_ : QString();
}

void ReplaceFile::SetSpaceForTests(qint64 bytes, const QString &folder) {
    fullFolderForTests = folder.isEmpty() ? QString() : QDir(folder).absolutePath() + u'/';
    spaceForTests.store(bytes < 0 ? -1 : bytes);
}

bool ReplaceFile::open() {
    if (fd_ >= 0 || done_)
        return false;
    encodedTarget_ = QFile::encodeName(target_);
    const qsizetype slash = encodedTarget_.lastIndexOf('/');
    const QByteArray folder = encodedTarget_.startsWith('/') ? encodedTarget_.left(qMax<qsizetype>(slash, 1))
                                                             : QFile::encodeName(QFileInfo(target_).absolutePath());
    struct stat existing {};
    // A file of the clerk's keeps its permissions; a copy, or a file in place
    // of a link, gets the usual ones.
    const bool keepMode = mode_ == Durable && ::lstat(encodedTarget_.constData(), &existing) == 0 &&
                          S_ISREG(existing.st_mode);
    const bool fixedMode = permissions_ >= 0 || keepMode;
    const int mode = permissions_ >= 0 ? permissions_ : keepMode ? static_cast<int>(existing.st_mode & 07777) : 0666;

    int fd = -1;
#ifdef O_TMPFILE
    if (canLinkUnnamed())
        fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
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
    fileMode_ = fixedMode ? mode : -1;
    fd_ = fd;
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
    QIODevice *out = file_ ? static_cast<QIODevice *>(file_.get()) : output();
    if (!out || done_)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = out->write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            fail(EIO); // only when the device gave no reason of its own
            return false;
        }
        done += n;
    }
    return true;
}

QString ReplaceFile::pathForWriter() {
    if (fd_ < 0 || done_)
        return QString();
    // Opening a file by name asks for its permissions, where the handle
    // already open does not.
    if (fileMode_ >= 0 && !(fileMode_ & S_IWUSR))
        ::fchmod(fd_, static_cast<mode_t>(fileMode_ | S_IWUSR));
    return unnamed_ ? QStringLiteral("/proc/self/fd/%1").arg(fd_) : temp_;
}

bool ReplaceFile::takeWritten(qint64 size) {
    struct stat st {};
    if (fd_ < 0 || done_ || failedAt_ >= 0)
        return false;
    if (fileMode_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(fileMode_)) != 0) {
        fail(errno);
        return false;
    }
    if (::fstat(fd_, &st) != 0 || st.st_size != size) {
        failedAt_ = 0;
        fail(EIO);
        return false;
    }
    // Another writer's bytes take the space a test left as well.
    if (const qint64 space = spaceLeftForTests(target_); space >= 0 && size > space) {
        failedAt_ = 0;
        fail(ENOSPC);
        return false;
    }
    end_ = size;
    return true;
}

bool ReplaceFile::sync() {
    if (done_ || fd_ < 0)
        return false;
    if (synced_ != 0)
        return synced_ > 0;
    bool ok = failedAt_ < 0;
    if (ok && file_ && !file_->flush()) {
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
    if (ok && mode_ == Durable && (::fstat(fd_, &st) != 0 || st.st_size != end_)) {
        fail(EIO);
        ok = false;
    }
    synced_ = ok ? 1 : -1;
    return ok;
}

bool ReplaceFile::commit() {
    if (done_ || fd_ < 0)
        return false;
    bool ok = sync();
    done_ = true;
    if (ok)
        ok = publish();
    if (!ok && !temp_.isEmpty())
        ::unlink(QFile::encodeName(temp_).constData());
    // Closing releases the lock, once the file has its final name.
    closeFile();
    if (ok && mode_ == Durable)
        // A file system that cannot sync a folder (some answer EINVAL) has
        // nothing more to do.
        SyncFolder(QFileInfo(target_).absolutePath());
    return ok;
}

// Gives the complete file the target's name.
bool ReplaceFile::publish() {
    const QByteArray &target = encodedTarget_;
    if (unnamed_) {
        const QByteArray proc = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd_);
        // Where no target is there yet, the complete file takes its name
        // at once; the link never replaces a file, which is all a
        // no-replace commit asks.
        if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (noReplace_ || errno != EEXIST) {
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
    closeFile();
}

void ReplaceFile::closeFile() {
    if (file_)
        file_->close();
    if (output_)
        output_->close();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int ReplaceFile::RemoveStale(const QString &target) {
    QFileInfo info(target);
    // Beside the file its writers write.
    if (FollowsLink(target))
        info = QFileInfo(info.canonicalFilePath());
    const QString folder = info.absolutePath();
    const QString hidden = u'.' + info.fileName() + QStringLiteral(".~");
    const QString earlier = info.fileName() + QStringLiteral(".~");
    static const QRegularExpression suffix(QStringLiteral("\\A[0-9a-f]{8}\\z"));
    // Names with wildcard characters are matched here, not by a name filter.
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        const qsizetype cut = name.startsWith(hidden) ? hidden.size() : name.startsWith(earlier) ? earlier.size() : -1;
        if (cut < 0 || !suffix.match(QStringView(name).mid(cut)).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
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

bool ReplaceFile::SyncFolder(const QString &folder) {
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const bool ok = ::fsync(dfd) == 0;
    ::close(dfd);
    return ok;
}

bool ReplaceFile::Write(const QString &path, const QByteArray &bytes, QString *error, Mode mode) {
    ReplaceFile file(path, mode);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (error)
        *error = ok ? QString() : file.errorString();
    return ok;
}

bool ReplaceFile::Copy(const QString &source, const QString &target, QString *error, Mode mode, bool noReplace,
                       const std::function<void()> &beforeReplace) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不能读取“%1”：%2").arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    ReplaceFile file(target, mode);
    file.SetNoReplace(noReplace);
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
    if (ok && beforeReplace && file.sync())
        beforeReplace();
    ok = ok && file.commit();
    if (error)
        *error = ok ? QString() : file.errorString();
    return ok;
}
