/*
 * Checks that a program or document exists before handing it to Qt. A program is started detached
 * by its absolute path. A document goes to the desktop's default handler, as a URL when the text
 * starts with a scheme and as a local file otherwise.
 */
#include "ShellServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

bool ShellServices::StartProgram(const QString &program, const QStringList &arguments,
                                 const QString &workingFolder) {
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), arguments, workingFolder);
}

bool ShellServices::OpenDocument(const QString &pathOrUrl) {
    // A scheme of two or more letters: one letter is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(pathOrUrl).hasMatch()) {
        const QUrl url(pathOrUrl);
        if (!url.isValid())
            return false;
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
            return false;
        return QDesktopServices::openUrl(url);
    }
    const QFileInfo info(pathOrUrl);
    if (pathOrUrl.isEmpty() || !info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
