/*
 * Reads a regular file whole through POSIX calls. It opens the file without blocking and checks
 * type and size with fstat on the same descriptor. It then reads exactly the stated size and
 * probes for one more byte, failing with a reason whenever the content differs from what fstat
 * reported.
 */
#include "FileBytes.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileBytes {

namespace {

// Maps errno to a Chinese reason; unlisted codes fall back to the system's message.
QString ReasonOf(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM: return QStringLiteral("没有读取的权限");
    case EISDIR: return QStringLiteral("这是一个文件夹，不是文件");
    case EIO: return QStringLiteral("磁盘读写出错");
    default: return QStringLiteral("读取出错（%1）").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool Read(const QString &path, qint64 limit, QByteArray &bytes, QString *why) {
    const auto fail = [&](const QString &reason) {
        if (why)
            *why = QStringLiteral("不能读取文件“%1”：%2。").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    // Not blocking on a pipe or device that stands where a file should.
    const Descriptor in{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (in.fd < 0)
        return fail(ReasonOf(errno));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return fail(ReasonOf(errno));
    if (S_ISDIR(st.st_mode))
        return fail(ReasonOf(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("这不是一个普通文件"));
    // With a 10 MB limit, a file of 10 MB plus one byte is refused; the message shows the limit in
    // whole megabytes (limit / 1048576).
    if (st.st_size > limit)
        return fail(QStringLiteral("文件大于 %1 MB").arg(limit / (1024 * 1024)));
    const qint64 size = st.st_size;
    QByteArray data(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        // Short reads are allowed: the loop keeps reading from got until size bytes are in, and
        // retries on EINTR.
        const ssize_t n = ::read(in.fd, data.data() + got, size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ReasonOf(errno));
        // End of file before size bytes means the file shrank after fstat.
        if (n == 0)
            return fail(QStringLiteral("文件在读取时变短了"));
        got += n;
    }
    // One byte more: the file grew while it was read.
    char extra = 0;
    ssize_t more = 0;
    do
        more = ::read(in.fd, &extra, 1);
    while (more < 0 && errno == EINTR);
    if (more < 0)
        return fail(ReasonOf(errno));
    if (more > 0)
        return fail(QStringLiteral("文件在读取时变长了"));
    bytes = std::move(data);
    return true;
}

} // namespace FileBytes
