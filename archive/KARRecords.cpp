#include "KARRecords.h"

#include <cstring>

namespace KAR {

quint16 getU16(const char *p) {
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

quint32 getU32(const char *p) {
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<quint32>(u[0]) | (static_cast<quint32>(u[1]) << 8) |
           (static_cast<quint32>(u[2]) << 16) | (static_cast<quint32>(u[3]) << 24);
}

quint64 getU64(const char *p) {
    return static_cast<quint64>(getU32(p)) | (static_cast<quint64>(getU32(p + 4)) << 32);
}

void putU16(QByteArray &b, quint16 v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void putU32(QByteArray &b, quint32 v) {
    putU16(b, static_cast<quint16>(v & 0xFFFF));
    putU16(b, static_cast<quint16>(v >> 16));
}

void putU64(QByteArray &b, quint64 v) {
    putU32(b, static_cast<quint32>(v & 0xFFFFFFFFu));
    putU32(b, static_cast<quint32>(v >> 32));
}

} // namespace KAR

using namespace KAR;

QByteArray TKARZipFileHeader::toBytes() const {
    QByteArray b;
    b.reserve(Size);
    putU32(b, Signature);
    putU16(b, VersionNeeded);
    putU16(b, Flags);
    putU16(b, Method);
    putU16(b, Time);
    putU16(b, Date);
    putU32(b, Crc32);
    putU32(b, CompressedSize);
    putU32(b, UncompressedSize);
    putU16(b, NameLength);
    putU16(b, ExtraLength);
    return b;
}

TKARZipFileHeader TKARZipFileHeader::fromBytes(const char *p) {
    TKARZipFileHeader h;
    h.Signature = getU32(p);
    h.VersionNeeded = getU16(p + 4);
    h.Flags = getU16(p + 6);
    h.Method = getU16(p + 8);
    h.Time = getU16(p + 10);
    h.Date = getU16(p + 12);
    h.Crc32 = getU32(p + 14);
    h.CompressedSize = getU32(p + 18);
    h.UncompressedSize = getU32(p + 22);
    h.NameLength = getU16(p + 26);
    h.ExtraLength = getU16(p + 28);
    return h;
}

QByteArray TKARZipCentralDir::toBytes() const {
    QByteArray b;
    b.reserve(Size);
    putU32(b, Signature);
    putU16(b, VersionMadeBy);
    putU16(b, VersionNeeded);
    putU16(b, Flags);
    putU16(b, Method);
    putU16(b, Time);
    putU16(b, Date);
    putU32(b, Crc32);
    putU32(b, CompressedSize);
    putU32(b, UncompressedSize);
    putU16(b, NameLength);
    putU16(b, ExtraLength);
    putU16(b, CommentLength);
    putU16(b, DiskNumberStart);
    putU16(b, InternalAttributes);
    putU32(b, ExternalAttributes);
    putU32(b, LocalHeaderOffset);
    return b;
}

TKARZipCentralDir TKARZipCentralDir::fromBytes(const char *p) {
    TKARZipCentralDir c;
    c.Signature = getU32(p);
    c.VersionMadeBy = getU16(p + 4);
    c.VersionNeeded = getU16(p + 6);
    c.Flags = getU16(p + 8);
    c.Method = getU16(p + 10);
    c.Time = getU16(p + 12);
    c.Date = getU16(p + 14);
    c.Crc32 = getU32(p + 16);
    c.CompressedSize = getU32(p + 20);
    c.UncompressedSize = getU32(p + 24);
    c.NameLength = getU16(p + 28);
    c.ExtraLength = getU16(p + 30);
    c.CommentLength = getU16(p + 32);
    c.DiskNumberStart = getU16(p + 34);
    c.InternalAttributes = getU16(p + 36);
    c.ExternalAttributes = getU32(p + 38);
    c.LocalHeaderOffset = getU32(p + 42);
    return c;
}

QByteArray TKARZipCentralDirEnd::toBytes() const {
    QByteArray b;
    b.reserve(Size);
    putU32(b, Signature);
    putU16(b, DiskNumber);
    putU16(b, StartDiskNumber);
    putU16(b, EntriesOnDisk);
    putU16(b, TotalEntries);
    putU32(b, DirectorySize);
    putU32(b, DirectoryOffset);
    putU16(b, CommentLength);
    return b;
}

TKARZipCentralDirEnd TKARZipCentralDirEnd::fromBytes(const char *p) {
    TKARZipCentralDirEnd e;
    e.Signature = getU32(p);
    e.DiskNumber = getU16(p + 4);
    e.StartDiskNumber = getU16(p + 6);
    e.EntriesOnDisk = getU16(p + 8);
    e.TotalEntries = getU16(p + 10);
    e.DirectorySize = getU32(p + 12);
    e.DirectoryOffset = getU32(p + 16);
    e.CommentLength = getU16(p + 20);
    return e;
}

QByteArray TKARZip64CentralDirEnd::toBytes() const {
    QByteArray b;
    b.reserve(Size);
    putU32(b, Signature);
    putU64(b, RecordSize);
    putU16(b, VersionMadeBy);
    putU16(b, VersionNeeded);
    putU32(b, DiskNumber);
    putU32(b, StartDiskNumber);
    putU64(b, EntriesOnDisk);
    putU64(b, TotalEntries);
    putU64(b, DirectorySize);
    putU64(b, DirectoryOffset);
    return b;
}

TKARZip64CentralDirEnd TKARZip64CentralDirEnd::fromBytes(const char *p) {
    TKARZip64CentralDirEnd e;
    e.Signature = getU32(p);
    e.RecordSize = getU64(p + 4);
    e.VersionMadeBy = getU16(p + 12);
    e.VersionNeeded = getU16(p + 14);
    e.DiskNumber = getU32(p + 16);
    e.StartDiskNumber = getU32(p + 20);
    e.EntriesOnDisk = getU64(p + 24);
    e.TotalEntries = getU64(p + 32);
    e.DirectorySize = getU64(p + 40);
    e.DirectoryOffset = getU64(p + 48);
    return e;
}

QByteArray TKARZip64CentralDirEndLocator::toBytes() const {
    QByteArray b;
    b.reserve(Size);
    putU32(b, Signature);
    putU32(b, Zip64EndDisk);
    putU64(b, Zip64EndOffset);
    putU32(b, TotalDisks);
    return b;
}

TKARZip64CentralDirEndLocator TKARZip64CentralDirEndLocator::fromBytes(const char *p) {
    TKARZip64CentralDirEndLocator l;
    l.Signature = getU32(p);
    l.Zip64EndDisk = getU32(p + 4);
    l.Zip64EndOffset = getU64(p + 8);
    l.TotalDisks = getU32(p + 16);
    return l;
}

TKARZipDataDescriptor TKARZipDataDescriptor::fromBytes(const char *p) {
    TKARZipDataDescriptor d;
    d.Signature = getU32(p);
    d.Crc32 = getU32(p + 4);
    d.CompressedSize = getU32(p + 8);
    d.UncompressedSize = getU32(p + 12);
    return d;
}

QByteArray TKARBlockHeader::toBytes() const {
    QByteArray b;
    b.reserve(Size);
    putU32(b, BlockSize);
    putU32(b, StoredSize);
    putU32(b, UncompressedSize);
    putU32(b, Crc32);
    putU32(b, static_cast<quint32>(BlockCount));
    b.append(static_cast<char>(Algorithm));
    b.append(static_cast<char>(Mode));
    putU16(b, static_cast<quint16>(Cipher));
    putU32(b, PasswordCheck);
    b.append(RandomBlock, 16);
    b.append(6, '\0');
    return b;
}

TKARBlockHeader TKARBlockHeader::fromBytes(const char *p) {
    TKARBlockHeader h;
    h.BlockSize = getU32(p);
    h.StoredSize = getU32(p + 4);
    h.UncompressedSize = getU32(p + 8);
    h.Crc32 = getU32(p + 12);
    h.BlockCount = static_cast<qint32>(getU32(p + 16));
    h.Algorithm = static_cast<quint8>(p[20]);
    h.Mode = static_cast<quint8>(p[21]);
    h.Cipher = static_cast<qint16>(getU16(p + 22));
    h.PasswordCheck = getU32(p + 24);
    std::memcpy(h.RandomBlock, p + 28, 16);
    return h;
}
