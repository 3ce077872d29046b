#include "ProxySecret.h"

#include "AppFolder.h"
#include "TIniFile.h"
#include "TRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString ProxySecret::FileName() {
    return QFileInfo(TRegistry::FileName()).absolutePath() + QStringLiteral("/proxy-password");
}

QString ProxySecret::Read() {
    QFile file(FileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool ProxySecret::Write(const QString &password) {
    const QString name = FileName();
    if (password.isEmpty())
        return !QFileInfo::exists(name) || QFile::remove(name);
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return false;
    const QByteArray target = QFile::encodeName(name);
    const QByteArray temp = target + ".tmp";
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const QByteArray bytes = password.toUtf8();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == bytes.size() && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

void ProxySecret::MoveFromSettings() {
    TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("Proxy");
    if (!ini.ValueExists(section, QStringLiteral("Pwd")))
        return;
    const QString password = ini.ReadString(section, QStringLiteral("Pwd"), QString());
    if (!password.isEmpty() && Read().isEmpty() && !Write(password))
        return; // keep it where it is rather than lose it
    try {
        ini.DeleteKey(section, QStringLiteral("Pwd"));
    } catch (const EIniFileException &) {
    }
}
