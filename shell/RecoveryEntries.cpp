#include "RecoveryEntries.h"

#include "ProgramInstances.h"
#include "ProjectFile.h"
#include "RegistryKeys.h"
#include "TRegistry.h"

#include <QFileInfo>

namespace {

RecoveryEntry ReadEntry(TRegistry &reg, const QString &key) {
    RecoveryEntry entry;
    entry.key = key;
    entry.projectName = reg.ReadString(QStringLiteral("ProjectName"));
    entry.fileName = reg.ReadString(QStringLiteral("FileName"));
    entry.tempFileName = reg.ReadString(QStringLiteral("TempFileName"));
    try {
        entry.time = reg.ReadDateTime(QStringLiteral("Time"));
    } catch (const ERegistryException &) {
        entry.time = QDateTime();
    }
    return entry;
}

// Paths compare by the file they name where it exists.
QString Canonical(const QString &path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

} // namespace

QList<RecoveryEntry> RecoveryEntries::ReadAll() {
    QList<RecoveryEntry> entries;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(RegistryKeys::OpenProjects()))
        return entries;
    QStringList keys;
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

bool RecoveryEntries::IsFileOpen(const QString &path) {
    if (path.isEmpty())
        return false;
    const QString target = Canonical(path);
    for (const RecoveryEntry &entry : ReadAll())
        if (!entry.fileName.isEmpty() && Canonical(entry.fileName) == target && IsLive(entry.key))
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
