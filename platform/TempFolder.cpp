#include "TempFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when folder is (now) a private folder of this user.
bool makePrivate(const QString &folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString TempFolder::path() {
    const QString system = QDir::tempPath();
    const QString base = system + QStringLiteral("/palven-") + QString::number(::getuid());
    for (int n = 0; n < 100; ++n) {
        const QString folder = n == 0 ? base : base + u'-' + QString::number(n);
        if (makePrivate(folder))
            return folder + u'/';
    }
    return system + u'/';
}
