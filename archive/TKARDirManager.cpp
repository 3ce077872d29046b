/*
 * Reads and writes the central directory of an archive on Stream, in either the own signature set
 * or the standard one. LoadDir finds the end record, follows a Zip64 locator placed just before
 * it, and reads every central entry into Items. It then works out StubSize, the bytes before the
 * first local header, shifts offsets that miss their headers, and refuses overlapping records.
 * When no end record exists, recoveryScan rebuilds Items from local headers instead. SaveDir
 * appends a fresh directory, Zip64 records when counts or offsets need them, and the end record
 * with ArchiveComment at the stream's end.
 */
#include "TKARDirManager.h"

#include "EKARException.h"
#include "KARNames.h"
#include "KARStreamIO.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <vector>

using namespace KAR;

namespace {

// Signature bytes as they stand on disk.
QByteArray signatureBytes(quint32 sig) {
    // The signature is written with putU32, so the result can be searched for directly in raw file
    // bytes.
    QByteArray b;
    putU32(b, sig);
    return b;
}

// Reading stops with "Archive is damaged" when the directory runs past what
// the file holds.
[[noreturn]] void damaged() {
    throw EKARException(48);
}

} // namespace

TKARDirManager::TKARDirManager(QIODevice *stream, bool createNew, bool externalStream,
                               const TKARDirSettings &settings)
    : Stream(stream), CreatedNew(createNew), ExternalStream(externalStream), Settings(settings) {
    // Starts with an empty directory and an end record of the chosen set, so a new archive can be
    // saved without loading.
    InitCentralDirEnd();
}

void TKARDirManager::InitCentralDirEnd() {
    Items.SetCount(0);
    CentralDirEnd = TKARZipCentralDirEnd();
    CentralDirEnd.Signature = Settings.ZipSignatures ? StdEndSignature : OwnEndSignature;
}

QByteArray TKARDirManager::readAt(qint64 pos, qint64 length) const {
    return KARReadAt(Stream, pos, length);
}

bool TKARDirManager::GetCentralDirEnd(TKARZipCentralDirEnd &end, qint64 &position,
                                      quint32 signature) {
    // The outputs are reset first, so a failed search leaves position at -1 and no comment.
    position = -1;
    ArchiveComment.clear();
    end = TKARZipCentralDirEnd();
    const qint64 fileSize = Stream->size();
    // 65600 bytes cover the fixed record plus the longest comment that a 16-bit length allows.
    const qint64 n = qMin<qint64>(fileSize, 65600);
    if (n < TKARZipCentralDirEnd::Size)
        return false;
    const qint64 bufStart = fileSize - n;
    const QByteArray buf = readAt(bufStart, n);
    if (buf.size() != n)
        return false;
    const QByteArray sig = signatureBytes(signature);
    // From the end backwards: the record whose comment ends the file.
    for (qsizetype i = buf.lastIndexOf(sig); i >= 0; i = i > 0 ? buf.lastIndexOf(sig, i - 1) : -1) {
        ByteReader r(buf);
        r.seek(i);
        const TKARZipCentralDirEnd candidate = TKARZipCentralDirEnd::fromBytes(r);
        // A candidate counts only when its comment length equals exactly the bytes left after the
        // record. This passes over signatures that happen to appear inside a comment or inside
        // data.
        if (!r.ok() || r.remaining() != candidate.CommentLength)
            continue;
        position = bufStart + i;
        end = candidate;
        if (candidate.CommentLength)
            ArchiveComment = r.bytes(candidate.CommentLength);
        return true;
    }
    return false;
}

// The end record of the own set (unless the standard set is asked for),
// else of the standard set.
bool TKARDirManager::findCentralDirEnd(TKARZipCentralDirEnd &end, qint64 &position) {
    // With ZipSignatures set, only the standard end signature is searched for.
    if (!Settings.ZipSignatures && GetCentralDirEnd(end, position, OwnEndSignature))
        return true;
    return GetCentralDirEnd(end, position, StdEndSignature);
}

bool TKARDirManager::FindAnyCentralDirEnd() {
    TKARZipCentralDirEnd end;
    qint64 pos = -1;
    return findCentralDirEnd(end, pos);
}

void TKARDirManager::LoadDir() {
    InitCentralDirEnd();
    StubSize = 0;
    HasZip64Records = false;
    Recovered = false;
    const qint64 fileSize = Stream->size();

    TKARZipCentralDirEnd end;
    qint64 endPos = -1;
    // A file with no end record is not refused here; its entries are rebuilt from local headers.
    if (!findCentralDirEnd(end, endPos)) {
        recoveryScan();
        return;
    }
    CentralDirEnd = end;

    // Zip64 locator just before the end record, and the record it points at.
    if (endPos >= TKARZip64CentralDirEndLocator::Size) {
        const QByteArray loc = readAt(endPos - TKARZip64CentralDirEndLocator::Size,
                                      TKARZip64CentralDirEndLocator::Size);
        ByteReader locReader(loc);
        const auto locator = TKARZip64CentralDirEndLocator::fromBytes(locReader);
        if (locReader.ok() && locator.Signature == Zip64LocatorSignature) {
            Zip64Locator = locator;
            HasZip64Records = true;
            const quint64 off = Zip64Locator.Zip64EndOffset;
            // An offset past the file yields no bytes, so the reader fails and error 40 is raised.
            const QByteArray rec = off <= static_cast<quint64>(fileSize)
                                       ? readAt(static_cast<qint64>(off), TKARZip64CentralDirEnd::Size)
                                       : QByteArray();
            ByteReader recReader(rec);
            const auto zip64End = TKARZip64CentralDirEnd::fromBytes(recReader);
            if (!recReader.ok() || zip64End.Signature != Zip64EndSignature)
                throw EKARException(40);
            Zip64End = zip64End;
        }
    }
    // The Zip64 end record and its locator are taken to sit directly in front of the end record,
    // so the directory ends before both of them.
    const qint64 dirEnd = HasZip64Records ? endPos - TKARZip64CentralDirEnd::Size -
                                                TKARZip64CentralDirEndLocator::Size
                                          : endPos;
    const quint64 dirSize = HasZip64Records ? Zip64End.DirectorySize : CentralDirEnd.DirectorySize;
    const quint64 count = HasZip64Records ? Zip64End.TotalEntries : CentralDirEnd.TotalEntries;
    // A directory larger than the bytes in front of its end cannot be real.
    if (dirEnd < 0 || dirSize > static_cast<quint64>(dirEnd))
        damaged();
    // Each central entry needs at least its fixed size, so a directory of 10 fixed sizes holds at
    // most 10 entries. This also bounds the count before SetCount allocates.
    if (count > dirSize / TKARZipCentralDir::Size)
        damaged();
    const qint64 dirStart = dirEnd - static_cast<qint64>(dirSize);
    const QByteArray dir = readAt(dirStart, static_cast<qint64>(dirSize));
    if (static_cast<quint64>(dir.size()) != dirSize)
        damaged();

    // Items are sized once and filled in place.
    Items.SetCount(static_cast<int>(count));
    ByteReader entries(dir);
    for (int i = 0; i < static_cast<int>(count); ++i) {
        TDirItem &item = *Items.GetItemPtr(i);
        const TKARZipCentralDir central = TKARZipCentralDir::fromBytes(entries);
        if (!entries.ok())
            damaged();
        item.CentralDir = central;
        const TKARZipCentralDir &c = item.CentralDir;
        // The name, extra field and comment must all fit in what remains of the directory bytes.
        if (!entries.has(qint64(c.NameLength) + c.ExtraLength + c.CommentLength))
            damaged();
        // An enciphered name (flag bit 0 with the own set) cannot be read;
        // the entry itself is refused on extraction.
        item.takeRawName(entries.bytes(c.NameLength), c.Flags);
        // Extra fields are parsed from a reader limited to ExtraLength bytes, so a bad block
        // cannot run into the comment.
        const ByteReader extra = entries.sub(c.ExtraLength);
        if (c.ExtraLength)
            parseExtraFields(item, extra);
        item.RawComment = entries.bytes(c.CommentLength);
        item.Comment = c.CommentLength ? DecodeEntryText(item.RawComment, c.Flags) : QString();
        // Freshly loaded items start as unmodified.
        item.CompressionMode = 0;
        item.Modified = false;
    }
    DirStart = dirStart;

    stubMisplaced_ = false;
    // ApplyStubOffset runs only when CalculateStubSize had to search for the first header, not
    // when the offset already hit one.
    CalculateStubSize(dirEnd);
    if (stubMisplaced_ && StubSize > 0)
        ApplyStubOffset();
    CheckDisjointRecords(dirStart, dirEnd);
}

// Every entry's local record with data (at least its fixed header and its
// data) must lie apart from every other one and from the central
// directory. Entries that share or overlap their data would make extraction
// write the same bytes many times over, and a commit copy one entry's data
// into another.
void TKARDirManager::CheckDisjointRecords(qint64 dirStart, qint64 dirEnd) const {
    if (!recordsDisjoint(dirStart, dirEnd))
        damaged();
}

// Builds one range per entry with data, from its offset to the fixed header plus the compressed
// size, and adds the directory's own range. The ranges are sorted by start, and each start is
// checked against the previous end. For example, an entry at 0 with 100 bytes of data and an entry
// starting at 50 overlap, so the check fails. Names and extra fields are not counted, so each
// range is a lower bound.
bool TKARDirManager::recordsDisjoint(qint64 dirStart, qint64 dirEnd) const {
    struct Range {
        quint64 start, end;
    };
    std::vector<Range> ranges;
    ranges.reserve(static_cast<size_t>(Items.GetCount()) + 1);
    for (int i = 0; i < Items.GetCount(); ++i) {
        const TDirItem &item = *Items.GetItemPtr(i);
        const quint64 start = item.localHeaderOffset();
        const quint64 size = item.compressedSize();
        if (size == 0) // no data to share (a folder)
            continue;
        // Values past the qint64 range cannot be file positions, so they count as damage.
        if (start > static_cast<quint64>(std::numeric_limits<qint64>::max()) ||
            size > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return false;
        ranges.push_back({start, start + TKARZipFileHeader::Size + size});
    }
    // An empty directory adds no range.
    if (dirEnd > dirStart)
        ranges.push_back({static_cast<quint64>(dirStart), static_cast<quint64>(dirEnd)});
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    for (size_t k = 1; k < ranges.size(); ++k)
        if (ranges[k].start < ranges[k - 1].end)
            return false;
    return true;
}

bool TKARDirManager::recordsEndBy(qint64 end) const {
    for (int i = 0; i < Items.GetCount(); ++i) {
        const TDirItem &item = *Items.GetItemPtr(i);
        const quint64 start = item.localHeaderOffset();
        const quint64 size = item.compressedSize();
        // The two single comparisons come first, so the sum is formed only when both parts are at
        // most end, and it cannot wrap.
        if (size != 0 && (start > static_cast<quint64>(end) || size > static_cast<quint64>(end) ||
                          start + TKARZipFileHeader::Size + size > static_cast<quint64>(end)))
            return false;
    }
    return true;
}

void TKARDirManager::parseExtraFields(TDirItem &item, ByteReader extra) {
    item.UseZip64 = false;
    item.ExtraFields.clear();
    // A block header needs four bytes; fewer left over are ignored.
    while (extra.has(4)) {
        TKARExtraFieldDataBlock block;
        block.HeaderID = extra.u16();
        const quint16 size = extra.u16();
        // A block that claims more than is left keeps what is left.
        block.Data = extra.bytes(qMin<qint64>(size, extra.remaining()));
        // The Zip64 block holds 64-bit values only for fields whose 32-bit form is the marker, in
        // the order uncompressed size, compressed size, offset, disk. A value missing from a short
        // block keeps what the item had.
        if (block.HeaderID == 0x0001) {
            ByteReader zip64(block.Data);
            auto take64 = [&](quint64 &v) {
                if (zip64.has(8))
                    v = zip64.u64();
            };
            TKARZipCentralDir &c = item.CentralDir;
            if (c.UncompressedSize == Marker32)
                take64(item.UncompressedSize64);
            if (c.CompressedSize == Marker32)
                take64(item.CompressedSize64);
            if (c.LocalHeaderOffset == Marker32)
                take64(item.LocalHeaderOffset64);
            if (c.DiskNumberStart == Marker16 && zip64.has(2))
                item.DiskNumberStart64 = zip64.u16();
            item.UseZip64 = true;
        }
        // Every block is kept, the Zip64 one included; SaveDir skips that one and writes a new
        // one.
        item.ExtraFields.push_back(block);
    }
}

void TKARDirManager::recoveryScan() {
    KARWindow window(Stream);
    const qint64 fileSize = window.Size();
    const QByteArray localSig =
        signatureBytes(Settings.ZipSignatures ? StdLocalSignature : OwnLocalSignature);
    const QByteArray descSig = signatureBytes(DataDescriptorSignature);
    // Only a header whose fixed part fits in the file is returned.
    auto nextHeader = [&](qint64 from) -> qint64 {
        const qint64 at = window.Find(from, localSig);
        return at >= 0 && at + TKARZipFileHeader::Size <= fileSize ? at : -1;
    };
    qint64 pos = nextHeader(0);
    if (pos < 0)
        throw EKARException(35);
    // A first pass over the headers alone sizes the directory, so that it is
    // built in place without growing.
    int expected = 0;
    // The estimate is capped at one entry per fixed header size of the file.
    for (qint64 at = pos; at >= 0 && expected < fileSize / TKARZipFileHeader::Size;) {
        ByteReader raw = window.At(at, TKARZipFileHeader::Size);
        const TKARZipFileHeader h = TKARZipFileHeader::fromBytes(raw);
        const qint64 end = at + TKARZipFileHeader::Size + h.NameLength + h.ExtraLength +
                           static_cast<qint64>(h.CompressedSize);
        // Uses the same tests as the second pass. With a data descriptor, though, the real sizes
        // come later, so the count is only an estimate for Reserve.
        const bool whole = h.CompressedSize < static_cast<quint64>(fileSize) && h.ExtraLength <= 260 && end <= fileSize;
        expected += whole ? 1 : 0;
        // When the data length is known, the search skips the data. With flag 0x0008 the header's
        // sizes may not be final, so the search resumes 4 bytes on. qMax guarantees progress
        // either way.
        at = nextHeader(whole && !(h.Flags & 0x0008) ? qMax(end, at + 4) : at + 4);
    }
    Items.Reserve(expected);
    // The data-descriptor search moves only forward, so hostile files full of
    // headers cost one pass, not one pass per header.
    qint64 descFrom = -1, descAt = -1;
    qint64 dataEnd = 0;
    const quint32 centralSig = Settings.ZipSignatures ? StdCentralSignature : OwnCentralSignature;
    while (pos >= 0) {
        ByteReader raw = window.At(pos, TKARZipFileHeader::Size);
        const TKARZipFileHeader h = TKARZipFileHeader::fromBytes(raw);
        if (h.CompressedSize < static_cast<quint64>(fileSize) && h.ExtraLength <= 260) {
            TDirItem item;
            TKARZipCentralDir &c = item.CentralDir;
            c.Signature = centralSig;
            // The central record is filled from the local header, which has no version-made-by of
            // its own.
            c.VersionMadeBy = c.VersionNeeded = h.VersionNeeded;
            c.Flags = h.Flags;
            c.Method = h.Method;
            c.Time = h.Time;
            c.Date = h.Date;
            c.Crc32 = h.Crc32;
            c.CompressedSize = h.CompressedSize;
            c.UncompressedSize = h.UncompressedSize;
            c.NameLength = h.NameLength;
            c.ExtraLength = h.ExtraLength;
            item.setLocalHeaderOffset(static_cast<quint64>(pos));
            // The name is taken only when the window can supply all its bytes; otherwise the item
            // keeps no name.
            if (ByteReader name = window.At(pos + TKARZipFileHeader::Size, h.NameLength); name.ok()) {
                item.takeRawName(name.bytes(h.NameLength), h.Flags);
            }
            if (h.Flags & 0x0008) {
                if (descFrom < 0 || descFrom > pos || (descAt >= 0 && descAt < pos)) {
                    descAt = window.Find(pos, descSig);
                    // A descriptor that does not fit in the file is treated as not found.
                    if (descAt >= 0 && descAt + TKARZipDataDescriptor::Size > fileSize)
                        descAt = -1;
                    descFrom = pos;
                }
                if (descAt >= 0) {
                    ByteReader descriptor = window.At(descAt, TKARZipDataDescriptor::Size);
                    const auto dd = TKARZipDataDescriptor::fromBytes(descriptor);
                    c.Crc32 = dd.Crc32;
                    c.CompressedSize = dd.CompressedSize;
                    c.UncompressedSize = dd.UncompressedSize;
                }
            }
            // An empty file of the own format still has its block header;
            // only an entry with no data at all is a folder.
            const bool folder = c.UncompressedSize == 0 && !(h.Flags & 0x0008) &&
                                (item.Name.endsWith(QLatin1Char('/')) || c.CompressedSize == 0);
            c.ExternalAttributes = folder ? faDirectory : faArchive;
            // An entry whose data runs past the end of the file cannot be
            // kept whole; it is left out.
            const qint64 recordEnd = pos + TKARZipFileHeader::Size + h.NameLength + h.ExtraLength +
                                     static_cast<qint64>(c.CompressedSize);
            if (recordEnd <= fileSize) {
                Items.Append(std::move(item));
                dataEnd = qMax(dataEnd, recordEnd);
                // A signature inside this entry's data is part of the data,
                // not an entry of its own.
                pos = nextHeader(qMax(recordEnd, pos + 4));
                continue;
            }
        }
        pos = nextHeader(pos + 4);
    }
    if (Items.GetCount() == 0)
        throw EKARException(35);
    Recovered = true;
    // DirStart is the furthest record end seen, past every kept entry's data.
    DirStart = dataEnd;
}

qint64 TKARDirManager::FindLocalFileHeader(qint64 start) const {
    const QByteArray sig = signatureBytes(Settings.ZipSignatures ? StdLocalSignature : OwnLocalSignature);
    KARWindow window(Stream);
    const qint64 pos = window.Find(start, sig);
    // Returns the first header at or after start whose fixed part fits, else -1.
    return pos >= 0 && pos + TKARZipFileHeader::Size <= window.Size() ? pos : -1;
}

bool TKARDirManager::FindSignature(QIODevice *stream, qint64 &position, const QByteArray &pattern) {
    KARWindow window(stream);
    const qint64 at = window.Find(position, pattern);
    if (at < 0)
        return false;
    position = at;
    return true;
}

void TKARDirManager::CalculateStubSize(qint64 endPosition) {
    stubMisplaced_ = false;
    // With no items, everything before the directory end counts as stub. A count of 0 in the end
    // record alongside loaded items gives 0.
    if (CentralDirEnd.TotalEntries == 0 || Items.GetCount() == 0) {
        StubSize = Items.GetCount() == 0 ? endPosition : 0;
        return;
    }
    const TDirItem &first = *Items.GetItemPtr(0);
    const qint64 fileSize = Stream->size();
    const quint64 startOff = first.localHeaderOffset();
    // An offset past the file leaves StubSize as it was.
    if (startOff >= static_cast<quint64>(fileSize))
        return;
    // Offsets that already point at a local header need no correction, even
    // when that header's fields differ from the central entry's (as with
    // data descriptors); only misplaced offsets start the search.
    const QByteArray head = readAt(static_cast<qint64>(startOff), 4);
    ByteReader at(head);
    const quint32 found = at.u32();
    if (at.ok() && (found == OwnLocalSignature || found == StdLocalSignature)) {
        StubSize = static_cast<qint64>(startOff);
        return;
    }
    KARWindow window(Stream);
    const QByteArray sig = signatureBytes(UsesOwnSignatures() ? OwnLocalSignature : StdLocalSignature);
    const TKARZipCentralDir &c = first.CentralDir;
    qint64 pos = static_cast<qint64>(startOff);
    while ((pos = window.Find(pos, sig)) >= 0) {
        ByteReader raw = window.At(pos, TKARZipFileHeader::Size);
        const auto h = TKARZipFileHeader::fromBytes(raw);
        // A candidate must match the first central entry field by field and have room for its
        // name, so a signature that merely appears in the stub is passed over.
        if (raw.ok() && (h.Signature == StdLocalSignature || h.Signature == OwnLocalSignature) &&
            pos + TKARZipFileHeader::Size + h.NameLength <= fileSize && h.VersionNeeded == c.VersionNeeded &&
            h.Method == c.Method && h.Time == c.Time && h.Date == c.Date && h.Crc32 == c.Crc32 &&
            h.CompressedSize == c.CompressedSize && h.UncompressedSize == c.UncompressedSize) {
            // The offsets are short by the distance to the header found
            // (the whole stub when the first entry's offset is 0).
            StubSize = pos - static_cast<qint64>(startOff);
            stubMisplaced_ = true;
            return;
        }
        // The search goes on one byte past a rejected candidate.
        ++pos;
    }
}

void TKARDirManager::ApplyStubOffset() {
    // Folders are moved too: their local records are real and a commit copies them.
    for (int i = 0; i < Items.GetCount(); ++i) {
        TDirItem &item = *Items.GetItemPtr(i);
        item.setLocalHeaderOffset(item.localHeaderOffset() + static_cast<quint64>(StubSize));
    }
}

bool TKARDirManager::IsEncrypted() const {
    return Items.GetCount() > 0 && (Items.GetItemPtr(0)->CentralDir.Flags & 0x0001);
}

bool TKARDirManager::IsSFXArchive() const {
    // This tests the first entry's raw 32-bit offset as stored in its central record.
    return Items.GetCount() > 0 && Items.GetItemPtr(0)->CentralDir.LocalHeaderOffset != 0;
}

void TKARDirManager::SaveDir(QIODevice *stream) {
    if (stream)
        Stream = stream;
    // The new directory is appended at the current end of the stream.
    const qint64 dirStart = Stream->size();
    // A commit has written or kept the local record of every entry with data
    // in front of the directory, each apart from the others.
    assert(recordsEndBy(dirStart) && recordsDisjoint(dirStart, dirStart));
    if (!Stream->seek(dirStart))
        throw EKARException(46);
    QByteArray dir;
    const int count = Items.GetCount();
    // Room for the records with names of a usual length at once.
    dir.reserve(qsizetype(count) * (TKARZipCentralDir::Size + 32));
    for (int i = 0; i < count; ++i) {
        TDirItem &item = *Items.GetItemPtr(i);
        TKARZipCentralDir &c = item.CentralDir;
        const QByteArray name = item.nameBytes();
        const QByteArray comment = item.commentBytes();
        QByteArray zip64;
        // The block is built in the same field order that parseExtraFields reads.
        if (c.UncompressedSize == Marker32)
            putU64(zip64, item.UncompressedSize64);
        if (c.CompressedSize == Marker32)
            putU64(zip64, item.CompressedSize64);
        if (c.LocalHeaderOffset == Marker32)
            putU64(zip64, item.LocalHeaderOffset64);
        if (c.DiskNumberStart == Marker16)
            putU32(zip64, item.DiskNumberStart64);
        QByteArray extra;
        if (!zip64.isEmpty()) {
            putU16(extra, 0x0001);
            putU16(extra, static_cast<quint16>(zip64.size()));
            extra += zip64;
        }
        for (const auto &block : item.ExtraFields) {
            // Old Zip64 blocks are dropped so that only the freshly built one is written.
            if (block.HeaderID == 0x0001)
                continue;
            putU16(extra, block.HeaderID);
            putU16(extra, static_cast<quint16>(block.Data.size()));
            extra += block.Data;
        }
        // The lengths are clamped at 0xFFFF, and the bytes appended are cut to the same lengths,
        // so each record and its data agree.
        c.NameLength = static_cast<quint16>(qMin<qsizetype>(name.size(), 0xFFFF));
        c.ExtraLength = static_cast<quint16>(qMin<qsizetype>(extra.size(), 0xFFFF));
        c.CommentLength = static_cast<quint16>(qMin<qsizetype>(comment.size(), 0xFFFF));
        c.appendTo(dir);
        dir.append(name.constData(), c.NameLength);
        dir.append(extra.constData(), c.ExtraLength);
        dir.append(comment.constData(), c.CommentLength);
    }
    KARWriteAll(Stream, dir);

    const quint64 dirSize = static_cast<quint64>(dir.size());
    const quint64 dirEnd = static_cast<quint64>(dirStart) + dirSize;
    CentralDirEnd.DiskNumber = 0;
    CentralDirEnd.StartDiskNumber = 0;
    // Counts above what 16 bits hold are stored as Marker16, and the Zip64 record carries the real
    // count.
    CentralDirEnd.EntriesOnDisk = CentralDirEnd.TotalEntries =
        static_cast<quint16>(qMin<quint64>(static_cast<quint64>(count), Marker16));
    CentralDirEnd.DirectorySize = static_cast<quint32>(qMin<quint64>(dirSize, Marker32));
    CentralDirEnd.DirectoryOffset = static_cast<quint32>(qMin<quint64>(static_cast<quint64>(dirStart), Marker32));
    CentralDirEnd.CommentLength = static_cast<quint16>(qMin<qsizetype>(ArchiveComment.size(), 0xFFFF));

    HasZip64Records = false;
    // Zip64 records are written when the directory end reaches Marker32 or the count reaches
    // Marker16.
    if (dirEnd >= Marker32 || count >= Marker16) {
        Zip64End = TKARZip64CentralDirEnd();
        Zip64End.Signature = Zip64EndSignature;
        Zip64End.RecordSize = 44;
        Zip64End.VersionMadeBy = 45;
        Zip64End.VersionNeeded = 45;
        Zip64End.EntriesOnDisk = Zip64End.TotalEntries = static_cast<quint64>(count);
        Zip64End.DirectorySize = dirSize;
        Zip64End.DirectoryOffset = static_cast<quint64>(dirStart);
        Zip64Locator = TKARZip64CentralDirEndLocator();
        Zip64Locator.Signature = Zip64LocatorSignature;
        // The locator points at dirEnd because the Zip64 end record is written directly after the
        // directory.
        Zip64Locator.Zip64EndOffset = dirEnd;
        Zip64Locator.TotalDisks = 1;
        KARWriteAll(Stream, Zip64End.toBytes());
        KARWriteAll(Stream, Zip64Locator.toBytes());
        HasZip64Records = true;
    }
    KARWriteAll(Stream, CentralDirEnd.toBytes());
    // The comment is cut to the stored length, so the end record's length matches the bytes that
    // follow it.
    KARWriteAll(Stream, ArchiveComment.left(CentralDirEnd.CommentLength));
    DirStart = dirStart;
    // A directory just written is a real one, so the archive no longer counts as recovered.
    Recovered = false;
}
