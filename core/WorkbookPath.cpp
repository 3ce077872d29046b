/*
 * Checks a worksheet record's file name before it is joined to the working folder, and builds the
 * workbook path only for a name that passes every check.
 */
#include "WorkbookPath.h"

namespace WorkbookPath {

QString Refusal(const QString &fileName) {
    if (fileName.isEmpty())
        return QStringLiteral("工作表记录没有文件名，工程文件已损坏。");
    // A control character is any code unit below 0x20, or 0x7F; the loop only records whether one
    // occurred.
    bool control = false;
    for (const QChar c : fileName)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (control)
        return QStringLiteral("工作表记录的文件名含有控制字符，工程文件已损坏。");
    if (fileName == QLatin1String(".") || fileName == QLatin1String("..") || fileName.contains(u'/') ||
        fileName.contains(u'\\') || fileName.contains(u':'))
        return QStringLiteral("工作表记录的文件名“%1”会指向工作文件夹之外，工程文件已损坏。").arg(fileName);
    // File names are UTF-8 on disk.
    if (const qsizetype bytes = fileName.toUtf8().size(); bytes > MaxNameBytes)
        return QStringLiteral("工作表记录的文件名太长（%1 字节，最多 %2 字节），工程文件已损坏。")
            .arg(QString::number(bytes), QString::number(MaxNameBytes));
    return QString();
}

QString In(const QString &folder, const QString &fileName, QString *why) {
    const QString refusal = Refusal(fileName);
    if (why)
        *why = refusal;
    // A refused name gives an empty path, so callers must test for empty. For example, folder "/w"
    // and name "a" give "/w/a.cll".
    return refusal.isEmpty() ? folder + u'/' + fileName + QStringLiteral(".cll") : QString();
}

} // namespace WorkbookPath
