#include "ExchangeArchive.h"

#include "ArchivePrompter.h"
#include "EProjectError.h"
#include "KArchiver.h"
#include "KeyText.h"
#include "NameValueLines.h"
#include "SketchNames.h"

#include <QFileInfo>
#include <QStringList>

namespace ExchangeArchive {

namespace {

constexpr int AnyEntry = 0x3F;

double keyOf(const QStringList &lines, const QString &name) {
    return KeyText::ToDouble(NameValueLines::Value(lines, name)).value_or(0.0);
}

} // namespace

QByteArray PropertyBytes(const ExchangeProperty &property) {
    return NameValueLines::ToBytes({QStringLiteral("parent=") + KeyText::FromDouble(property.parent),
                                    QStringLiteral("origin=") + KeyText::FromDouble(property.origin),
                                    QStringLiteral("title=") + property.title});
}

ExchangeProperty ReadProperty(const QByteArray &bytes) {
    const QStringList lines = NameValueLines::FromBytes(bytes);
    ExchangeProperty property;
    property.parent = keyOf(lines, QStringLiteral("parent"));
    property.origin = keyOf(lines, QStringLiteral("origin"));
    property.title = NameValueLines::Value(lines, QStringLiteral("title"));
    return property;
}

void Write(const QString &path, const QString &entryName, const QByteArray &workbook,
           const ExchangeProperty &property, const Sketches &sketches) {
    // The archive is written whole at its commit and only then replaces an
    // existing file; a failure leaves that file (or no file) behind.
    TKArchiver archive;
    archive.FileName = path;
    archive.OpenArchive(KAR::fmCreate);
    archive.BeginUpdate();
    archive.AddFromString(entryName, workbook, 0x20);
    archive.AddFromString(PropertyEntry, PropertyBytes(property), 0x20);
    for (const auto &[part, bytes] : sketches)
        archive.AddFromString(SketchPrefix + part, bytes, 0x20);
    archive.EndUpdate();
    archive.CloseArchive();
}

bool Read(const QString &path, const QString &workbookMask, QByteArray &workbook, ExchangeProperty &property,
          Sketches *sketches) {
    TKArchiver archive;
    archive.FileName = path;
    archive.OpenArchive(KAR::fmOpenRead);
    TKARArchiveItem item;
    if (!archive.FindFirst(workbookMask, item, AnyEntry, QString()))
        return false;
    const QString entry = item.FilePath + item.FileName;
    TKARArchiveItem propertyItem;
    if (!archive.FindFirst(PropertyEntry, propertyItem, AnyEntry, QString()))
        return false;
    QByteArray workbookBytes;
    QByteArray propertyBytes;
    Sketches sketchBytes;
    try {
        archive.ExtractToString(entry, workbookBytes);
        archive.ExtractToString(PropertyEntry, propertyBytes);
        if (sketches) {
            QStringList names;
            for (bool found = archive.FindFirst(SketchPrefix + u'*', item, AnyEntry, QString()); found;
                 found = archive.FindNext(item))
                if (item.FilePath.isEmpty() && SketchNames::IsCellPart(item.FileName.mid(SketchPrefix.size())))
                    names << item.FileName;
            for (const QString &name : std::as_const(names))
                archive.ExtractToString(name, sketchBytes[name.mid(SketchPrefix.size())]);
        }
    } catch (const EKARException &e) {
        if (e.OversizedEntry().isEmpty())
            throw;
        throw EProjectError(ArchivePrompter::OversizedEntryText(
            QStringLiteral("文件“%1”").arg(QFileInfo(path).fileName()), e.OversizedEntry()));
    }
    archive.CloseArchive();
    workbook = workbookBytes;
    property = ReadProperty(propertyBytes);
    if (sketches)
        *sketches = std::move(sketchBytes);
    return true;
}

} // namespace ExchangeArchive
