/*
 * Gives tests a private home folder. The constructor points PALVEN_HOME and PALVEN_REGISTRY at the
 * folder held in dir_, and the destructor restores or unsets both. installLibrary copies the
 * build's lib and img trees into that home, and readBytes and writeBytes are whole-file helpers.
 */
#include "TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool copyTree(const QString &from, const QString &to) {
    // Fails unless the source is a folder; otherwise it walks every file and subfolder recursively
    // and mirrors each relative path under to.
    if (!QFileInfo(from).isDir())
        return false;
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The relative part is cut from src by the source's length: from "/b/lib" and src
        // "/b/lib/x/y.dat" give to + "/x/y.dat".
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else {
            // QFile::copy does not overwrite an existing file, so any old copy is removed first.
            // Owner write is then added so tests can change or delete copies of read-only sources.
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
            QFile(dst).setPermissions(QFile(dst).permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

} // namespace

TestHome::TestHome()
    : hadHome_(qEnvironmentVariableIsSet("PALVEN_HOME")),
      hadRegistry_(qEnvironmentVariableIsSet("PALVEN_REGISTRY")) {
    oldHome_ = qgetenv("PALVEN_HOME");
    oldRegistry_ = qgetenv("PALVEN_REGISTRY");
    qputenv("PALVEN_HOME", QDir::toNativeSeparators(dir_.path()).toLocal8Bit());
    qputenv("PALVEN_REGISTRY", dir_.filePath("registry.ini").toLocal8Bit());
}

TestHome::~TestHome() {
    if (hadHome_)
        qputenv("PALVEN_HOME", oldHome_);
    else
        qunsetenv("PALVEN_HOME");
    if (hadRegistry_)
        qputenv("PALVEN_REGISTRY", oldRegistry_);
    else
        qunsetenv("PALVEN_REGISTRY");
}

bool TestHome::installLibrary() const {
    const QString bin = QStringLiteral(PALVEN_BINARY_DIR "/bin");
    return copyTree(bin + "/lib", dir_.filePath("lib")) && copyTree(bin + "/img", dir_.filePath("img"));
}

QByteArray TestHome::readBytes(const QString &path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestHome::writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // Succeeds only when every byte was written; an existing file is truncated first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
