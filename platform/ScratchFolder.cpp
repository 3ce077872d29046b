/*
 * Creates lock-guarded scratch folders under the temporary folder and removes those left by runs
 * that have ended. The constructor makes a uniquely named folder and takes a lock file inside it
 * for the life of the object. RemoveLeftovers scans the temporary folder for matching names. It
 * removes a folder only when it can take that folder's lock itself, or when the folder has no lock
 * file and is over an hour old.
 */
#include "ScratchFolder.h"

#include "TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace {

const QString LockName = QStringLiteral(".palven.lock");

} // namespace

ScratchFolder::ScratchFolder(const QString &prefix) : dir_(TempFolder::path() + prefix + QStringLiteral("XXXXXX")) {
    Q_ASSERT(Prefixes().contains(prefix));
    if (!dir_.isValid())
        return;
    // Held until the process ends; the lock only goes stale with it, never
    // by age.
    lock_ = std::make_unique<QLockFile>(dir_.filePath(LockName));
    // A stale time of 0 turns off age-based staleness, so only the end of the holder's process
    // frees the lock.
    lock_->setStaleLockTime(0);
    // If the lock cannot be taken, the folder is still used, only without a lock.
    if (!lock_->tryLock(0))
        lock_.reset();
}

// The lock is released before QTemporaryDir removes the folder along with its lock file.
ScratchFolder::~ScratchFolder() { lock_.reset(); }

const QStringList &ScratchFolder::Prefixes() {
    static const QStringList prefixes{QStringLiteral("print-"),  QStringLiteral("outside-"), QStringLiteral("xlsx-"),
                                      QStringLiteral("ini"),     QStringLiteral("adopt-"),   QStringLiteral("export-"),
                                      QStringLiteral("template-")};
    return prefixes;
}

int ScratchFolder::RemoveLeftovers() {
    // The prefixes are joined as alternatives and must be followed by exactly six letters or
    // digits, as in "export-a1B2c3".
    static const QRegularExpression name(QStringLiteral("\\A(?:%1)[A-Za-z0-9]{6}\\z").arg(Prefixes().join(u'|')));
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    int removed = 0;
    const QFileInfoList folders =
        QDir(TempFolder::path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (!name.match(folder.fileName()).hasMatch())
            continue;
        const QString lockPath = folder.filePath() + u'/' + LockName;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        // A folder with a lock file is judged only by its lock; its age matters only when it has
        // no lock file.
        if (QFileInfo::exists(lockPath)) {
            // Taken only when its holder has ended; then held while the
            // folder goes.
            if (!lock.tryLock(0))
                continue;
        } else if (folder.lastModified() > anHourAgo) {
            continue;
        }
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}
