#pragma once
// Exchange archives: a worksheet travels as a ".kwt" archive (one "*.cll"
// workbook entry), a template as a ".kwm" archive (workbook entry "cell");
// both carry the "property" entry describing the node they came from.
//
// "property" holds three GB18030 lines, each ending in CR LF:
// "parent=" Fpt, "origin=" OriginPt, "title=" the node's caption. Names are
// read without regard to case; a missing line reads as empty, a key that
// does not convert as 0.

#include <QByteArray>
#include <QString>

struct ExchangeProperty {
    double parent = 0;
    double origin = 0;
    QString title;
};

namespace ExchangeArchive {

inline const QString PropertyEntry = QStringLiteral("property");
// The workbook entry of a template archive.
inline const QString TemplateEntry = QStringLiteral("cell");
// The workbook entry of a worksheet archive is the first entry matching this.
inline const QString WorksheetMask = QStringLiteral("*.cll");

QByteArray PropertyBytes(const ExchangeProperty &property);
ExchangeProperty ReadProperty(const QByteArray &bytes);

// Writes an archive holding workbook under entryName and "property". An
// existing file at path is replaced only by a complete archive. Raises on
// failure (the target then is as it was).
void Write(const QString &path, const QString &entryName, const QByteArray &workbook,
           const ExchangeProperty &property);

// Reads the first entry matching workbookMask and "property" from the
// archive at path. False when either entry is missing; raises when the file
// is no readable archive.
bool Read(const QString &path, const QString &workbookMask, QByteArray &workbook, ExchangeProperty &property);

} // namespace ExchangeArchive
