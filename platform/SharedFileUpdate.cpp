#include "SharedFileUpdate.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

void setError(QString *error, const QString &text) {
    if (error)
        *error = text;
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

bool SharedFileUpdate::apply(const QString &fileName, const Change &change, QString *error,
                             int timeoutMs) {
    QLockFile lock(fileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a lock is stale only when its owner is gone
    if (!lock.tryLock(timeoutMs)) {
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
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(*next) != next->size() || !out.commit()) {
        setError(error, QStringLiteral("Cannot write \"%1\": %2").arg(fileName, out.errorString()));
        return false;
    }
    return true;
}
