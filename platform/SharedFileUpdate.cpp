#include "SharedFileUpdate.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

namespace {

void setError(QString *error, const QString &text) {
    if (error)
        *error = text;
}

// Takes the lock within timeoutMs. QLockFile's own wait doubles its pause up
// to seconds, so a writer waiting on another that writes steadily would
// hardly ever find the lock free; short pauses of random length give every
// writer its turn.
bool takeLock(QLockFile &lock, int timeoutMs) {
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        const qint64 pause = qMin<qint64>(QRandomGenerator::global()->bounded(2, 12), deadline.remainingTime());
        QThread::msleep(quint64(qMax<qint64>(pause, 0)));
    }
}

} // namespace

std::optional<QByteArray> SharedFileUpdate::read(const QString &fileName) {
    QFile file(fileName);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool SharedFileUpdate::apply(const QString &fileName, const Change &change, QString *error, int timeoutMs,
                             ReplaceFile::Mode mode) {
    QLockFile lock(fileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a lock is stale only when its owner is gone
    if (!takeLock(lock, timeoutMs)) {
        setError(error, lock.error() == QLockFile::LockFailedError
                            ? QStringLiteral("\"%1\" is locked by another program").arg(fileName)
                            : QStringLiteral("Cannot lock \"%1\"").arg(fileName));
        return false;
    }
    const QFileInfo info(fileName);
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        setError(error, QStringLiteral("\"%1\" is read-only").arg(fileName));
        return false;
    }
    const std::optional<QByteArray> current = read(fileName);
    if (!current) {
        setError(error, QStringLiteral("Cannot read \"%1\"").arg(fileName));
        return false;
    }
    const std::optional<QByteArray> next = change(*current, info.exists());
    if (!next)
        return true;
    QString why;
    if (!ReplaceFile::Write(fileName, *next, &why, mode)) {
        setError(error, why);
        return false;
    }
    return true;
}
