#include "SharedFileUpdate.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setError(QString *error, const QString &text) {
    if (error)
        *error = text;
}

// The lock beside the file: "<file>.lock", held by an flock while a change
// runs and removed by its holder before it lets go. A holder that dies lets
// go with its process, and the file it leaves is taken by the next writer.
// A lock file removed while another waited for it is no lock any more: that
// writer takes the next one. Nothing in it needs to reach the disk.
class LockFile {
public:
    explicit LockFile(const QString &path) : path_(QFile::encodeName(path)) {}
    ~LockFile() {
        if (fd_ >= 0) {
            ::unlink(path_.constData());
            ::close(fd_);
        }
    }

    // 0 once held within timeoutMs, else EWOULDBLOCK (another writer held it
    // throughout) or why the file could not be made.
    int take(int timeoutMs) {
        const QDeadlineTimer deadline(qMax(timeoutMs, 0));
        for (;;) {
            const int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                return errno;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {}, named {};
                if (::fstat(fd, &held) == 0 && ::stat(path_.constData(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    fd_ = fd;
                    return 0;
                }
                ::close(fd); // removed by the writer before: take the next one
            } else {
                const int why = errno;
                ::close(fd);
                if (why != EWOULDBLOCK && why != EINTR)
                    return why;
            }
            if (deadline.hasExpired())
                return EWOULDBLOCK;
            // Short pauses of random length give every waiting writer its turn.
            const qint64 pause = qMin<qint64>(QRandomGenerator::global()->bounded(2, 12), deadline.remainingTime());
            QThread::msleep(quint64(qMax<qint64>(pause, 0)));
        }
    }

private:
    QByteArray path_;
    int fd_ = -1;
};

} // namespace

std::optional<QByteArray> SharedFileUpdate::read(const QString &fileName) {
    QFile file(fileName);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString SharedFileUpdate::ReadFailure(const QString &fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    int why = EIO;
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = EISDIR;
    } else if (const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); fd < 0) {
        why = errno;
    } else {
        ::close(fd);
    }
    const QString reason = why == EACCES || why == EPERM ? QStringLiteral("没有读取的权限")
                           : why == EISDIR               ? QStringLiteral("这是一个文件夹")
                           : why == EIO                  ? QStringLiteral("磁盘读写出错")
                                        : QStringLiteral("读取出错（%1）").arg(QString::fromLocal8Bit(std::strerror(why)));
    return QStringLiteral("%1，不能读取“%2”。").arg(reason, QDir::toNativeSeparators(fileName));
}

bool SharedFileUpdate::apply(const QString &fileName, const Change &change, QString *error, int timeoutMs,
                             ReplaceFile::Mode mode) {
    return applyContent(
        fileName,
        [&](const QByteArray &current, bool exists) -> std::optional<Content> {
            std::optional<QByteArray> next = change(current, exists);
            if (!next)
                return std::nullopt;
            return Content{*next, mode};
        },
        error, timeoutMs);
}

bool SharedFileUpdate::applyContent(const QString &fileName, const ContentChange &change, QString *error,
                                    int timeoutMs) {
    LockFile lock(fileName + QStringLiteral(".lock"));
    // The lock is made beside the file: a folder that takes no new file
    // (read-only, full, missing) fails here, with the reason for the file.
    if (const int why = lock.take(timeoutMs)) {
        setError(error, why == EWOULDBLOCK
                            ? QStringLiteral("另一个程序正在写入“%1”，请稍后再试。").arg(QDir::toNativeSeparators(fileName))
                            : ReplaceFile::FailureText(fileName, why));
        return false;
    }
    const QFileInfo info(fileName);
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        setError(error, QStringLiteral("文件是只读的，不能写入“%1”。").arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    const std::optional<QByteArray> current = read(fileName);
    if (!current) {
        setError(error, ReadFailure(fileName));
        return false;
    }
    const std::optional<Content> next = change(*current, info.exists());
    if (!next)
        return true;
    QString why;
    if (!ReplaceFile::Write(fileName, next->bytes, &why, next->mode)) {
        setError(error, why);
        return false;
    }
    return true;
}
