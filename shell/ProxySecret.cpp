/*
 * Keeps the proxy password in a file of its own beside the key store rather than in the settings
 * file. Write replaces that file through ReplaceFile, or deletes it when the password is empty.
 * Read returns the file's UTF-8 text. MoveFromSettings carries an old settings value into the file
 * and then deletes it from the settings.
 */
#include "ProxySecret.h"

#include "AppFolder.h"
#include "ReplaceFile.h"
#include "TIniFile.h"
#include "TRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

bool ProxySecret::Write(const QString &password, QString *why) {
    const QString name = FileName();
    // Passes errno when it is set, else EACCES, so the reason text always names a failure.
    const auto failed = [&](int errorNumber) {
        if (why)
            *why = ReplaceFile::FailureText(name, errorNumber ? errorNumber : EACCES);
        return false;
    };
    // Cleared so that a failure which leaves errno untouched falls back to EACCES.
    errno = 0;
    if (password.isEmpty()) {
        if (QFileInfo::exists(name) && ::unlink(QFile::encodeName(name).constData()) != 0)
            return failed(errno);
        return true;
    }
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return failed(errno);
    // Readable by the user alone, whatever the file had.
    ReplaceFile file(name);
    file.SetPermissions(0600);
    if (file.open() && file.write(password.toUtf8()) && file.commit())
        return true;
    if (why)
        *why = file.errorString();
    return false;
}

void ProxySecret::MoveFromSettings() {
    TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("Proxy");
    if (!ini.ValueExists(section, QStringLiteral("Pwd")))
        return;
    const QString password = ini.ReadString(section, QStringLiteral("Pwd"), QString());
    // The settings value is written only while the secret file is empty. If the file already holds
    // a password, the settings value is simply deleted.
    if (!password.isEmpty() && Read().isEmpty() && !Write(password))
        return; // keep it where it is rather than lose it
    try {
        ini.DeleteKey(section, QStringLiteral("Pwd"));
    } catch (const EIniFileException &) {
    }
}
