/*
 * Maps the Windows-style attribute bits, file times and free space onto QFileInfo, POSIX
 * permissions, utimensat and QStorageInfo.
 */
#include "FileServices.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

int FileServices::FileGetAttr(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    // Only the owner's write bit decides read-only; the group and other write bits are not
    // consulted.
    int attr = info.isDir() ? faDirectory : faArchive;
    if (!(info.permissions() & QFileDevice::WriteOwner))
        attr |= faReadOnly;
    if (info.fileName().startsWith(u'.'))
        attr |= faHidden;
    return attr;
}

bool FileServices::IsReadOnlyFile(const QString &path) {
    const int attr = FileGetAttr(path);
    return attr >= 0 && (attr & faReadOnly) && !(attr & faDirectory);
}

bool FileServices::FileSetAttr(const QString &path, int attr) {
    if (!QFileInfo::exists(path))
        return false;
    QFileDevice::Permissions p = QFile::permissions(path);
    // Clearing read-only gives write permission back to the owner and the current user only, so
    // group and other write bits removed earlier stay off.
    if (attr & faReadOnly)
        p &= ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup |
               QFileDevice::WriteOther);
    else
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    return QFile::setPermissions(path, p);
}

QDateTime FileServices::FileAge(const QString &path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

bool FileServices::FileSetDate(const QString &path, const QDateTime &time) {
    if (!time.isValid() || !QFileInfo::exists(path))
        return false;
    const qint64 ms = time.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // access time stays
    // Floor division keeps the nanoseconds nonnegative for times before the epoch: -1500 ms gives
    // -2 seconds and 500000000 nanoseconds.
    times[1].tv_sec = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    times[1].tv_nsec = long((ms - qint64(times[1].tv_sec) * 1000) * 1000000);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

namespace {

std::atomic<qint64> diskFreeForTests{-1};

} // namespace

qint64 FileServices::DiskFree(const QString &path) {
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return -1;
    // The test value applies only after the volume is found valid, so an unknown path still gives
    // -1.
    const qint64 faked = diskFreeForTests.load();
    return faked >= 0 ? faked : storage.bytesAvailable();
}

void FileServices::SetDiskFreeForTests(qint64 bytes) { diskFreeForTests.store(bytes < 0 ? -1 : bytes); }

QString FileServices::SizeText(qint64 bytes) {
    // Below 1 MiB only bytes are shown; above it, MiB with one decimal followed by the exact
    // count, so 1572864 gives "1.5 MB（1572864 字节）".
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    return QStringLiteral("%1 MB（%2 字节）").arg(double(bytes) / (1024 * 1024), 0, 'f', 1).arg(bytes);
}
