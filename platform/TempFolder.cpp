#include "TempFolder.h"

#include "ReplaceFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Candidates = 100;

// 0 when folder is (now) a private folder of this user, else the error
// number of the failure (EEXIST: something else has the name).
int makePrivate(const QString &folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return EEXIST;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return errno;
    return 0;
}

// The system's temporary folder; empty when $TMPDIR names none.
QString systemFolder() { return QDir::tempPath(); }

QString candidate(int n) {
    const QString base = systemFolder() + QStringLiteral("/palven-") + QString::number(::getuid());
    return n == 0 ? base : base + u'-' + QString::number(n);
}

// The private folder (without the trailing "/"), or empty with the error
// number of the failure in *error (EEXIST: every name taken).
QString privateFolder(int *error) {
    // A $TMPDIR that names no folder gives no system folder at all, never
    // the root folder.
    if (systemFolder().isEmpty()) {
        *error = ENOENT;
        return QString();
    }
    for (int n = 0; n < Candidates; ++n) {
        const QString folder = candidate(n);
        *error = makePrivate(folder);
        if (*error == 0)
            return folder;
        // A name that another file has: the next one may be free. Anything
        // else (no such folder, no permission, a full or read-only disk)
        // holds for every name.
        if (*error != EEXIST)
            break;
    }
    return QString();
}

} // namespace

QString TempFolder::path() {
    int error = 0;
    const QString folder = privateFolder(&error);
    if (!folder.isEmpty())
        return folder + u'/';
    return QStringLiteral("/dev/null/palven-") + QString::number(::getuid()) + u'/';
}

QString TempFolder::Failure() {
    int error = 0;
    if (!privateFolder(&error).isEmpty())
        return QString();
    if (error == EEXIST)
        return QStringLiteral("名称“%1”到“%2”都已被其他文件或其他用户的文件夹占用。")
            .arg(QDir::toNativeSeparators(candidate(0)), QDir::toNativeSeparators(candidate(Candidates - 1)));
    if (systemFolder().isEmpty())
        return QStringLiteral("系统的临时文件夹“%1”不存在。").arg(QDir::toNativeSeparators(qEnvironmentVariable("TMPDIR")));
    return ReplaceFile::FailureText(candidate(0), error);
}
