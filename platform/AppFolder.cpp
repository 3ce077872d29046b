/*
 * Resolves the application folder in priority order: $PALVEN_HOME, then the executable's folder
 * when it is writable, then a per-user data folder seeded from the install. Seeding copies each
 * missing lib/ or img/ tree into a ".partial" sibling and renames it into place only after
 * copyTree() succeeds.
 */
#include "AppFolder.h"

#include "ReplaceFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(const QString &folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, the path comes from the /proc link to the running executable.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Copies the folder tree from to the new folder to; false on any failure.
bool copyTree(const QString &from, const QString &to) {
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Each entry's path relative to from is rebuilt under to, so the subtree layout is kept.
        const QString target = to + u'/' + QDir(from).relativeFilePath(it.filePath());
        const QFileInfo info = it.fileInfo();
        if (info.isDir() ? !QDir().mkpath(target) : !ReplaceFile::Copy(it.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

QString AppFolder::path() {
    const QString home = qEnvironmentVariable("PALVEN_HOME");
    if (!home.isEmpty())
        return withSlash(QDir(home).absolutePath());
    const QString exe = executableFolder();
    if (QFileInfo(exe).isWritable())
        return withSlash(exe);
    return seededDataFolder(exe);
}

QString AppFolder::settingsFile() { return path() + QStringLiteral("palven.INI"); }

QString AppFolder::seededDataFolder(const QString &installFolder) {
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/palven");
    QDir().mkpath(data);
    for (const char *name : {"lib", "img"}) {
        const QString target = data + u'/' + name;
        QString source = installFolder + u'/' + name;
        // Falls back to ../share/palven/ beside the executable when the install folder has no such
        // subfolder.
        if (!QFileInfo(source).isDir())
            source = installFolder + QStringLiteral("/../share/palven/") + name;
        // An existing target is never refreshed, and a missing source is skipped without error.
        if (QFileInfo::exists(target) || !QFileInfo(source).isDir())
            continue;
        const QString partial = target + QStringLiteral(".partial");
        // A leftover .partial folder from an interrupted run is removed before copying again.
        QDir(partial).removeRecursively();
        if (copyTree(source, partial))
            QDir().rename(partial, target);
        else
            QDir(partial).removeRecursively();
    }
    return withSlash(data);
}
