/*
 * Writes and reads exchange archives through TKArchiver. Read works in two passes. It first
 * locates the workbook entry, the property entry and the qualifying sketch entries, and checks
 * each declared size and the running Weight before decoding any of them. Only then are the entries
 * extracted by directory index, and the output arguments are assigned only after every extraction
 * has ended.
 */
#include "ExchangeArchive.h"

#include "ArchivePrompter.h"
#include "EProjectError.h"
#include "KArchiver.h"
#include "KeyText.h"
#include "NameValueLines.h"
#include "SketchFiles.h"
#include "SketchNames.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace ExchangeArchive {

namespace {

constexpr int AnyEntry = 0x3F;

// A missing or unconvertible key reads as 0.0, so a damaged property never stops a read.
double keyOf(const QStringList &lines, const QString &name) {
    return KeyText::ToDouble(NameValueLines::Value(lines, name)).value_or(0.0);
}

// An entry to read: its name, its place in the directory and the size it
// declares (which its decoding never exceeds).
struct Entry {
    QString name;
    int index = 0;
    quint64 size = 0;
};

Entry EntryOf(const TKARArchiveItem &item) {
    // A negative declared size is taken as 0, so the quint64 cannot wrap to a huge value.
    return {item.FilePath + item.FileName, item.Handle.Index, quint64(qMax<qint64>(item.UncompressedSize, 0))};
}

// The entry's bytes, decoded by its place (no search of the directory).
QByteArray Extract(TKArchiver &archive, const Entry &entry) {
    QByteArray bytes;
    // Reserving the declared size spares reallocation; the size has already passed the limits, so
    // the reservation is bounded.
    bytes.reserve(qsizetype(entry.size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Extracting by index reads exactly the entry that was weighed, not whatever a new search by
    // name would find.
    archive.ExtractItem(entry.index, &buffer);
    buffer.close();
    return bytes;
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
    // The entries to read, found and weighed before any is decoded.
    TKARArchiveItem item;
    // item is reused for every search; EntryOf copies what is needed before the next search
    // overwrites it.
    if (!archive.FindFirst(workbookMask, item, AnyEntry, QString()))
        return false;
    const Entry workbookEntry = EntryOf(item);
    if (!archive.FindFirst(PropertyEntry, item, AnyEntry, QString()))
        return false;
    const Entry propertyEntry = EntryOf(item);
    std::vector<Entry> sketchEntries;
    // Only top-level entries (empty FilePath) whose name after the prefix is a valid cell part are
    // kept; other entries are skipped rather than failing the read.
    if (sketches)
        for (bool found = archive.FindFirst(SketchPrefix + u'*', item, AnyEntry, QString()); found;
             found = archive.FindNext(item))
            if (item.FilePath.isEmpty() && SketchNames::IsCellPart(item.FileName.mid(SketchPrefix.size())))
                sketchEntries.push_back(EntryOf(item));
    const QString what = QStringLiteral("文件“%1”").arg(QFileInfo(path).fileName());
    Weight weight;
    // Each entry is checked against its own limit first, then against the running total; for
    // example, a 2 MB workbook adds 2 MB plus EntryCost to the Weight.
    const auto weigh = [&](const Entry &entry, quint64 limit) {
        if (entry.size > limit)
            throw EProjectError(ArchivePrompter::OversizedEntryText(what, entry.name, limit));
        if (!weight.Add(entry.size))
            throw EProjectError(ArchivePrompter::OversizedArchiveText(what, ExchangeArchive::ReadBudget));
    };
    weigh(workbookEntry, TBaseArchiver::MaxInMemoryEntry);
    weigh(propertyEntry, TBaseArchiver::MaxInMemoryEntry);
    for (const Entry &entry : sketchEntries)
        weigh(entry, quint64(SketchFiles::MaxFileSize));

    QByteArray workbookBytes = Extract(archive, workbookEntry);
    const QByteArray propertyBytes = Extract(archive, propertyEntry);
    Sketches sketchBytes;
    for (const Entry &entry : sketchEntries)
        sketchBytes[entry.name.mid(SketchPrefix.size())] = Extract(archive, entry);
    archive.CloseArchive();
    workbook = std::move(workbookBytes);
    property = ReadProperty(propertyBytes);
    if (sketches)
        *sketches = std::move(sketchBytes);
    return true;
}

} // namespace ExchangeArchive
