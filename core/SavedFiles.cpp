/*
 * Keeps each worksheet file's saved version until the changes are accepted or undone. Keep
 * hard-links the file to a hidden name beside it (or copies it), Remove renames it there, and a
 * file that did not exist is recorded with an empty aside. Only the first Keep or Remove of an id
 * adds a record, so later calls never replace the saved version. Accept deletes the asides and
 * Restore renames them back to the paths pathOf gives; both empty the list, and the destructor
 * accepts.
 */
#include "SavedFiles.h"

#include "ReplaceFile.h"
#include "SketchFiles.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// errno value that Keep reports for tests; 0 turns this off.
std::atomic<int> keepFailureForTests{0};

QString FailureText(const QString &path) {
    // Reads errno when called, so it must run right after the call that failed.
    return QStringLiteral("不能保留文件“%1”的保存版本：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

SavedFiles::~SavedFiles() { Accept(); }

void SavedFiles::SetKeepFailureForTests(int errorNumber) { keepFailureForTests.store(errorNumber); }

bool SavedFiles::Contains(const QString &id) const {
    for (const Kept &kept : kept_)
        if (kept.id == id)
            return true;
    return false;
}

bool SavedFiles::Keep(const QString &id, const QString &path, QString *why) {
    // The first record wins: what is kept is the state before the first change since the save.
    if (Contains(id))
        return true;
    if (!QFileInfo::exists(path)) {
        // An empty aside makes Restore delete whatever stands at the path by then.
        kept_.append({id, QString()});
        return true;
    }
    // Every writer replaces a file by a new one, so a second name keeps
    // the saved bytes; a copy where links are not possible.
    const QString aside = SketchFiles::NameBeside(path, why);
    if (aside.isEmpty())
        return false;
    if (const int failure = keepFailureForTests.load()) {
        if (why)
            *why = ReplaceFile::FailureText(aside, failure);
        return false;
    }
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(aside);
    // A second name for the same bytes costs no space; when linking fails a copy is made instead,
    // and the file at path is untouched either way.
    if (::link(from.constData(), to.constData()) != 0 &&
        !ReplaceFile::Copy(path, aside, why, ReplaceFile::Unsynced))
        return false;
    kept_.append({id, aside});
    return true;
}

bool SavedFiles::Remove(const QString &id, const QString &path, QString *why) {
    const QByteArray from = QFile::encodeName(path);
    // Already kept, or nothing there: a plain unlink is enough, and ENOENT counts as success so
    // removing a missing file succeeds.
    if (Contains(id) || !QFileInfo::exists(path)) {
        if (!Contains(id))
            kept_.append({id, QString()});
        if (::unlink(from.constData()) != 0 && errno != ENOENT) {
            if (why)
                *why = FailureText(path);
            return false;
        }
        return true;
    }
    const QString aside = SketchFiles::NameBeside(path, why);
    if (aside.isEmpty())
        return false;
    // Renaming aside needs no free space, unlike Keep's copy.
    if (std::rename(from.constData(), QFile::encodeName(aside).constData()) != 0) {
        if (why)
            *why = FailureText(path);
        return false;
    }
    kept_.append({id, aside});
    return true;
}

void SavedFiles::Accept() {
    for (const Kept &kept : std::as_const(kept_))
        if (!kept.aside.isEmpty())
            QFile::remove(kept.aside);
    kept_.clear();
}

QList<SavedFiles::NotRestored> SavedFiles::Restore(const std::function<QString(const QString &id)> &pathOf) {
    QList<NotRestored> failed;
    for (const Kept &kept : std::as_const(kept_)) {
        const QString path = pathOf(kept.id);
        const QByteArray encoded = QFile::encodeName(path);
        if (kept.aside.isEmpty()) {
            if (::unlink(encoded.constData()) != 0 && errno != ENOENT) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                failed.append({kept.id, QStringLiteral("不能删除保存以后才有的文件“%1”：%2").arg(path, why)});
            }
        } else if (std::rename(QFile::encodeName(kept.aside).constData(), encoded.constData()) != 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            failed.append({kept.id,
                           QStringLiteral("不能恢复文件“%1”：%2。保存的版本留在“%3”。").arg(path, why, kept.aside)});
        }
    }
    // Failed entries are dropped too, so a later Accept never deletes an aside that the answer
    // still names.
    kept_.clear();
    return failed;
}
