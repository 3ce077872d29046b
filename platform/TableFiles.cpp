/*
 * Locates table files in a folder by name, falling back to a case-insensitive match, and copies or
 * deletes them. A source that starts with the SQLite header is copied through an in-memory SQLite
 * backup, and WriteDatabase then writes the serialized copy through ReplaceFile with no-replace
 * set. Any other file goes to ReplaceFile::Copy. Resolve and PathFor both normalize the folder
 * first, so "\" separators and relative folders end up as the same absolute path.
 */
#include "TableFiles.h"

#include "ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace TableFiles {

namespace {

// Compares the first 16 bytes with SQLite's header, trailing NUL included; a file that cannot be
// opened, or is shorter, counts as not SQLite.
bool IsSqliteFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Copies through SQLite's backup into memory, which reads a consistent
// snapshot under a shared lock and first rolls back a journal a crash left
// beside the source; the copy is then written as a new file.
bool CopyDatabase(const QString &source, const QString &target, QString *error) {
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    // Opens read-write only when both the file and its folder are writable, because SQLite needs
    // write access to roll back a leftover journal; otherwise it opens read-only.
    const bool writable = QFileInfo(QFileInfo(source).absolutePath()).isWritable() && QFileInfo(source).isWritable();
    bool ok = sqlite3_open_v2(QFile::encodeName(source).constData(), &from,
                              writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(":memory:", &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(from, 5000);
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        ok = backup != nullptr;
        if (backup) {
            int rc;
            // A step of -1 copies every page at once; while the source is busy or locked it
            // retries every 50 ms until it gets a final result.
            while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
            ok = rc == SQLITE_DONE;
            // Finish runs even after a failed step so the backup object is released, and both
            // results must succeed.
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        }
    }
    // The source is closed before the target is written, so no lock on it is held during the
    // write; the in-memory copy stays open until written.
    sqlite3_close_v2(from);
    if (!ok && error)
        *error = QStringLiteral("不能读取表“%1”。").arg(source);
    // When reading failed, writing is skipped and the read error stays in *error.
    ok = ok && WriteDatabase(to, target, error);
    sqlite3_close_v2(to);
    return ok;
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
    // Names that could leave the folder or name the folder itself find nothing, so any result is a
    // file directly inside dir.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        return QString();
    const QString dir = NormalizeFolder(folder);
    const QString exact = dir + u'/' + name;
    if (QFileInfo(exact).isFile())
        return exact;
    // The folder is listed only after an exact miss; the first case-insensitive match in name
    // order wins.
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
    // When nothing exists, "\" in the name becomes "/", so "sub\x.DB" yields folder + "/sub/x.DB",
    // a name that Resolve would reject.
    QString n = name;
    n.replace(u'\\', u'/');
    return NormalizeFolder(folder) + u'/' + n;
}

bool WriteDatabase(sqlite3 *db, const QString &target, QString *error) {
    sqlite3_int64 size = 0;
    // With flags 0, SQLite returns its own copy, which must be freed with sqlite3_free;
    // fromRawData borrows that buffer, so bytes is only used before the free.
    unsigned char *image = sqlite3_serialize(db, "main", &size, 0);
    if (!image) {
        if (error)
            *error = QStringLiteral("内存不足，不能写入“%1”。").arg(target);
        return false;
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(image), qsizetype(size));
    ReplaceFile file(target);
    file.SetNoReplace(true);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    sqlite3_free(image);
    // On success *error is cleared, not left untouched.
    if (error)
        *error = ok ? QString() : file.errorString();
    return ok;
}

bool CopyTableFile(const QString &source, const QString &target, QString *error) {
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("没有找到文件“%1”。").arg(source));
    // Checked here so both copy paths fail early with the same message.
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("文件“%1”已经存在。").arg(target));
    if (IsSqliteFile(source))
        return CopyDatabase(source, target, error);
    return ReplaceFile::Copy(source, target, error, ReplaceFile::Durable, /*noReplace=*/true);
}

bool DeleteTableFile(const QString &path) {
    if (!QFileInfo(path).isFile())
        return false;
    if (!QFile::remove(path))
        return false;
    // The journal goes only after the file itself; failure here is ignored because usually no
    // journal exists.
    QFile::remove(path + QStringLiteral("-journal"));
    return true;
}

} // namespace TableFiles
