/*
 * Runs the pdfinfo tool on a file and parses its text output into a PdfInfo: the page count, the
 * first page's size in points and the title.
 */
#include "PdfInfo.h"

#include <QProcess>
#include <QRegularExpression>

PdfInfo ReadPdfInfo(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    PdfInfo info;
    // A tool that fails to start, runs past twenty seconds or exits non-zero leaves pages at -1
    // and every other field at its default.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return info;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // MultilineOption makes ^ and $ match at each line, so each field is found on its own line of
    // output. A field missing from the output keeps its default.
    const auto pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption).match(out);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(out);
    const auto title = QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption).match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
        info.width = size.captured(1).toDouble();
        info.height = size.captured(2).toDouble();
    }
    if (title.hasMatch())
        info.title = title.captured(1).trimmed();
    return info;
}
