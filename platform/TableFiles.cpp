#include "TableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace TableFiles {

namespace {

bool SyncPath(const QString &path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool IsSqliteFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool CopyBytes(const QString &source, const QString &target) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    if (!out.flush())
        return false;
    const bool synced = ::fsync(out.handle()) == 0;
    out.close();
    return synced && out.error() == QFileDevice::NoError;
}

// Copies through SQLite's backup, which reads a consistent snapshot under a
// shared lock and first rolls back a journal a crash left beside the source.
bool CopyDatabase(const QString &source, const QString &target) {
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    const bool writable = QFileInfo(QFileInfo(source).absolutePath()).isWritable() && QFileInfo(source).isWritable();
    bool ok = sqlite3_open_v2(QFile::encodeName(source).constData(), &from,
                              writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(QFile::encodeName(target).constData(), &to,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(from, 5000);
        sqlite3_exec(to, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        ok = backup != nullptr;
        if (backup) {
            int rc;
            while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
            ok = rc == SQLITE_DONE;
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        }
    }
    sqlite3_close_v2(from);
    ok = sqlite3_close_v2(to) == SQLITE_OK && ok;
    QFile::remove(target + QStringLiteral("-journal"));
    return ok && SyncPath(target, false);
}

} // namespace

QString NormalizeFolder(const QString &folder) {
    QString f = folder;
    f.replace(u'\\', u'/');
    if (f.isEmpty())
        f = QStringLiteral(".");
    f = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
    return f;
}

QString Resolve(const QString &folder, const QString &name) {
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        return QString();
    const QString dir = NormalizeFolder(folder);
    const QString exact = dir + u'/' + name;
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + u'/' + entry;
    }
    return QString();
}

QString PathFor(const QString &folder, const QString &name) {
    const QString found = Resolve(folder, name);
    if (!found.isEmpty())
        return found;
    QString n = name;
    n.replace(u'\\', u'/');
    return NormalizeFolder(folder) + u'/' + n;
}

QString TemporaryNameBeside(const QString &target) {
    const QFileInfo info(target);
    for (;;) {
        const QString candidate = info.absolutePath() + QStringLiteral("/.%1.%2.tmp")
                                                            .arg(info.fileName())
                                                            .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool MoveIntoPlace(const QString &temporary, const QString &target) {
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    bool moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
    if (!moved && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without the no-replace rename: a hard link fails on
        // an existing target just as well.
        moved = ::link(from.constData(), to.constData()) == 0;
        if (moved)
            ::unlink(from.constData());
        else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
            moved = !QFileInfo::exists(target) && ::rename(from.constData(), to.constData()) == 0;
        }
    }
    if (moved)
        SyncPath(QFileInfo(target).absolutePath(), true);
    return moved;
}

bool CopyTableFile(const QString &source, const QString &target) {
    if (!QFileInfo(source).isFile() || QFileInfo::exists(target))
        return false;
    const QString temporary = TemporaryNameBeside(target);
    const bool copied = IsSqliteFile(source) ? CopyDatabase(source, temporary) : CopyBytes(source, temporary);
    if (!copied || !MoveIntoPlace(temporary, target)) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        return false;
    }
    return true;
}

bool DeleteTableFile(const QString &path) {
    if (!QFileInfo(path).isFile())
        return false;
    if (!QFile::remove(path))
        return false;
    QFile::remove(path + QStringLiteral("-journal"));
    return true;
}

} // namespace TableFiles
