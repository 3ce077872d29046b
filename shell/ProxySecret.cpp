#include "ProxySecret.h"

#include "AppFolder.h"
#include "ReplaceFile.h"
#include "TIniFile.h"
#include "TRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    // Readable by the user alone, whatever the file had.
    ReplaceFile file(name);
    file.SetPermissions(0600);
    return file.open() && file.write(password.toUtf8()) && file.commit();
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
