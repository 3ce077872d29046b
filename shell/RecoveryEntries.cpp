/*
 * Reads, tests and removes the recovery entries under the open-projects key, and decides which
 * paths an entry may touch. ReadAll reads every subkey through ReadEntry. ReadLeftBehind and
 * IsHeld filter that list with IsLive, which asks whether some running copy holds the entry's
 * recovery atom. RemoveAbandonedWorkFolders deletes working folders that no entry names and no
 * lock holds.
 */
#include "RecoveryEntries.h"

#include "FolderRemoval.h"
#include "ProgramInstances.h"
#include "ProjectFile.h"
#include "RegistryKeys.h"
#include "TRegistry.h"
#include "Utility.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A missing or unreadable Time becomes an invalid QDateTime rather than an exception, so one
// damaged entry does not stop ReadAll.
RecoveryEntry ReadEntry(TRegistry &reg, const QString &key) {
    RecoveryEntry entry;
    entry.key = key;
    entry.projectName = reg.ReadString(QStringLiteral("ProjectName"));
    entry.fileName = reg.ReadString(QStringLiteral("FileName"));
    entry.tempFileName = reg.ReadString(QStringLiteral("TempFileName"));
    if (reg.ValueExists(QStringLiteral("WorkFolder")))
        entry.workFolder = reg.ReadString(QStringLiteral("WorkFolder"));
    try {
        entry.time = reg.ReadDateTime(QStringLiteral("Time"));
    } catch (const ERegistryException &) {
        entry.time = QDateTime();
    }
    return entry;
}

// Paths compare by the file they name where it exists.
QString Canonical(const QString &path) {
    // canonicalFilePath is empty for a path that does not exist, so such a path falls back to its
    // absolute form.
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

// path names an entry of folder itself (not below it) with a name of that
// pattern, and is not a link.
bool IsNamedIn(const QString &path, const QString &folder, const QRegularExpression &name) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Only the last component is tested against the pattern. A link is refused even when its
    // target would qualify.
    if (info.isSymLink() || !name.match(info.fileName()).hasMatch())
        return false;
    const auto real = [](const QString &place) {
        const QString canonical = QFileInfo(place).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(place).absoluteFilePath()) : canonical;
    };
    // Comparing the resolved parent with the resolved folder keeps out deeper paths, such as a
    // folder ABCDEFG inside another working folder.
    return real(info.absolutePath()) == real(folder);
}

const QRegularExpression &WorkFolderName() {
    // \A and \z anchor the whole name: exactly seven capitals A–Z, nothing more.
    static const QRegularExpression name(QStringLiteral("\\A[A-Z]{7}\\z"));
    return name;
}

} // namespace

QList<RecoveryEntry> RecoveryEntries::ReadAll() {
    QList<RecoveryEntry> entries;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(RegistryKeys::OpenProjects()))
        return entries;
    QStringList keys;
    // The names are gathered and the key closed before each subkey is opened on the same reg.
    reg.GetKeyNames(keys);
    reg.CloseKey();
    for (const QString &key : keys)
        if (reg.OpenKeyReadOnly(RegistryKeys::OpenProjects() + u'\\' + key))
            entries.append(ReadEntry(reg, key));
    return entries;
}

QList<RecoveryEntry> RecoveryEntries::ReadLeftBehind() {
    QList<RecoveryEntry> entries;
    for (const RecoveryEntry &entry : ReadAll())
        if (!IsLive(entry.key))
            entries.append(entry);
    return entries;
}

bool RecoveryEntries::Find(const QString &key, RecoveryEntry &entry) {
    if (key.isEmpty())
        return false;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(RegistryKeys::OpenProjects() + u'\\' + key))
        return false;
    entry = ReadEntry(reg, key);
    return true;
}

bool RecoveryEntries::IsLive(const QString &key) {
    return ProgramInstances::GlobalFindAtom(ProjectFile::RecoveryAtomName(key)) != 0;
}

bool RecoveryEntries::IsHeld(const QString &path) {
    if (path.isEmpty())
        return false;
    // A directory whose working-folder lock is held counts as held even when no entry names it.
    if (QFileInfo(path).isDir() && ProjectFile::IsWorkFolderHeld(path))
        return true;
    const QString target = Canonical(path);
    const auto names = [&target](const QString &held) { return !held.isEmpty() && Canonical(held) == target; };
    for (const RecoveryEntry &entry : ReadAll())
        if ((names(entry.fileName) || names(entry.tempFileName) || names(entry.workFolder)) && IsLive(entry.key))
            return true;
    return false;
}

bool RecoveryEntries::Remove(const QString &key) {
    if (key.isEmpty())
        return false;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(RegistryKeys::OpenProjects(), false))
        return false;
    return reg.DeleteKey(key);
}

QDateTime RecoveryEntries::NewestFileTime(const QString &folder) {
    QDateTime newest;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The lock file is skipped, so only the project's own files set the time.
        if (it.fileName() == ProjectFile::WorkFolderLockName())
            continue;
        const QDateTime changed = it.fileInfo().lastModified();
        if (!newest.isValid() || changed > newest)
            newest = changed;
    }
    return newest;
}

bool RecoveryEntries::IsOwnWorkFolder(const QString &path) {
    return IsNamedIn(path, ProjectFile::WorkFoldersFolder(), WorkFolderName());
}

bool RecoveryEntries::IsOwnWorkingCopy(const QString &path) {
    // Exactly a tilde, seven capitals and ".kpt", for example ~ABCDEFG.kpt.
    static const QRegularExpression name(QStringLiteral("\\A~[A-Z]{7}\\.kpt\\z"));
    return IsNamedIn(path, ProjectFile::WorkingCopiesFolder(), name);
}

QString RecoveryEntries::WorkFolderToPack(const RecoveryEntry &entry) {
    // Gives empty for a folder that is not the program's own, or that is gone or not a directory.
    if (!IsOwnWorkFolder(entry.workFolder) || !QFileInfo(entry.workFolder).isDir())
        return QString();
    return entry.workFolder;
}

int RecoveryEntries::RemoveAbandonedWorkFolders() {
    const QString parent = ProjectFile::WorkFoldersFolder();
    QStringList named;
    for (const RecoveryEntry &entry : ReadAll())
        if (!entry.workFolder.isEmpty())
            named.append(Canonical(entry.workFolder));
    int removed = 0;
    const QFileInfoList folders =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        // What a run that ended had begun to remove.
        if (FolderRemoval::IsBeingRemovedName(folder.fileName())) {
            // These go without the name, entry and lock checks below.
            if (DeleteFolderTree(folder.filePath()))
                ++removed;
            continue;
        }
        // Kept when the name does not fit the pattern, or when any entry, live or not, names the
        // folder.
        if (!WorkFolderName().match(folder.fileName()).hasMatch() || named.contains(Canonical(folder.filePath())))
            continue;
        if (ProjectFile::IsWorkFolderHeld(folder.filePath()))
            continue;
        if (DeleteFolderTree(folder.filePath()))
            ++removed;
    }
    return removed;
}
