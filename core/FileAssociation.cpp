// Registration of the project file type.

#include "Utility.h"

#include "ReplaceFile.h"
#include "TRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Sets the unnamed default value of a key under HKEY_CLASSES_ROOT, creating the key; a write
// failure raised as ERegistryException becomes false.
bool writeDefault(const QString &key, const QString &value) {
    TRegistry reg(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(u'\\' + key, true))
        return false;
    try {
        reg.WriteString(QString(), value);
    } catch (const ERegistryException &) {
        return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &contents) {
    // Parent folders are created first; mkpath's own result is not checked, so its failure shows
    // up as the write failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ReplaceFile::Write(path, contents);
}

// A desktop-entry argument: quoted, with the characters the format
// reserves escaped.
QString quotedArgument(const QString &text) {
    QString escaped = text;
    // The backslash is escaped first, so the backslashes added before the other characters are not
    // doubled again.
    for (const char *c : {"\\", "\"", "`", "$"})
        escaped.replace(QLatin1String(c), u'\\' + QLatin1String(c));
    // A percent sign would otherwise begin a field code such as %f.
    escaped.replace(u'%', QStringLiteral("%%"));
    return u'"' + escaped + u'"';
}

// The desktop's form of the association: a MIME type for the extension and
// a desktop entry that opens such files with the program.
bool writeDesktopEntry(const QString &ext, const QString &typeName, const QString &exePath) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    // The suffix loses a leading dot, is lower-cased and loses any slash, so ".KWT" becomes "kwt"
    // in the MIME type and both file names.
    QString suffix = ext.mid(ext.startsWith(u'.') ? 1 : 0).toLower();
    suffix.remove(QChar(u'/'));
    const QString mime = QStringLiteral("application/x-palven-") + suffix;
    // typeName is XML-escaped before it goes into the comment element.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                       "  <mime-type type=\"%1\">\n"
                                       "    <comment>%2</comment>\n"
                                       "    <glob pattern=\"*.%3\"/>\n"
                                       "  </mime-type>\n"
                                       "</mime-info>\n")
                            .arg(mime, typeName.toHtmlEscaped(), suffix);
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\n"
                                         "MimeType=%3;\nNoDisplay=true\n")
                              .arg(typeName, quotedArgument(exePath), mime);
    // Both files go under the generic data folder; the desktop entry is written only when the MIME
    // file was.
    return writeFile(data + QStringLiteral("/mime/packages/palven-") + suffix + QStringLiteral(".xml"), xml.toUtf8()) &&
           writeFile(data + QStringLiteral("/applications/palven-") + suffix + QStringLiteral(".desktop"),
                     entry.toUtf8());
}

} // namespace

bool RegisterFileAssociation(const QString &ext, const QString &typeName, const QString &exePath) {
    if (ext.isEmpty() || typeName.isEmpty() || exePath.isEmpty())
        return false;
    // Icon and command are checked against 254 characters before anything is written, so an
    // overlong path changes no key.
    const QString icon = exePath + QStringLiteral(",0");
    const QString command = exePath + QStringLiteral(" %1");
    if (icon.size() > 254 || command.size() > 254)
        return false;
    // The registry steps run in order and stop at the first failure, leaving keys already written
    // in place.
    if (!writeDefault(ext, typeName))
        return false;
    if (!writeDefault(typeName + QStringLiteral("\\DefaultIcon"), icon))
        return false;
    if (!writeDefault(typeName + QStringLiteral("\\Shell\\Open\\Command"), command))
        return false;
    return writeDesktopEntry(ext, typeName, exePath);
}
