#pragma once
// The on-disk records of the archive format, each with its exact byte image.
// All integers are little-endian. A record is read from a ByteReader: one
// that runs out of bytes leaves the reader failed.

#include "ByteReader.h"

#include <QByteArray>
#include <QtGlobal>

namespace KAR {

// Little-endian integers appended to a byte buffer.
void putU16(QByteArray &b, quint16 v);
void putU32(QByteArray &b, quint32 v);
void putU64(QByteArray &b, quint64 v);

} // namespace KAR

// Local header, 30 bytes, followed by the name and the local extra field.
struct TKARZipFileHeader {
    static constexpr int Size = 30;
    quint32 Signature = 0;
    quint16 VersionNeeded = 0;
    quint16 Flags = 0;
    quint16 Method = 0;
    quint16 Time = 0;
    quint16 Date = 0;
    quint32 Crc32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
    quint16 NameLength = 0;
    quint16 ExtraLength = 0;

    QByteArray toBytes() const;
    static TKARZipFileHeader fromBytes(ByteReader &r);
};

// Central entry, 46 bytes, followed by the name, extra fields and comment.
struct TKARZipCentralDir {
    static constexpr int Size = 46;
    quint32 Signature = 0;
    quint16 VersionMadeBy = 0;
    quint16 VersionNeeded = 0;
    quint16 Flags = 0;
    quint16 Method = 0;
    quint16 Time = 0;
    quint16 Date = 0;
    quint32 Crc32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
    quint16 NameLength = 0;
    quint16 ExtraLength = 0;
    quint16 CommentLength = 0;
    quint16 DiskNumberStart = 0;
    quint16 InternalAttributes = 0;
    quint32 ExternalAttributes = 0;
    quint32 LocalHeaderOffset = 0;

    QByteArray toBytes() const;
    // Appends the same bytes to bytes.
    void appendTo(QByteArray &bytes) const;
    static TKARZipCentralDir fromBytes(ByteReader &r);
};

// End record, 22 bytes, followed by the archive comment.
struct TKARZipCentralDirEnd {
    static constexpr int Size = 22;
    quint32 Signature = 0;
    quint16 DiskNumber = 0;
    quint16 StartDiskNumber = 0;
    quint16 EntriesOnDisk = 0;
    quint16 TotalEntries = 0;
    quint32 DirectorySize = 0;
    quint32 DirectoryOffset = 0;
    quint16 CommentLength = 0;

    QByteArray toBytes() const;
    static TKARZipCentralDirEnd fromBytes(ByteReader &r);
};

// Zip64 end record, 56 bytes.
struct TKARZip64CentralDirEnd {
    static constexpr int Size = 56;
    quint32 Signature = 0;
    quint64 RecordSize = 0;
    quint16 VersionMadeBy = 0;
    quint16 VersionNeeded = 0;
    quint32 DiskNumber = 0;
    quint32 StartDiskNumber = 0;
    quint64 EntriesOnDisk = 0;
    quint64 TotalEntries = 0;
    quint64 DirectorySize = 0;
    quint64 DirectoryOffset = 0;

    QByteArray toBytes() const;
    static TKARZip64CentralDirEnd fromBytes(ByteReader &r);
};

// Zip64 locator, 20 bytes.
struct TKARZip64CentralDirEndLocator {
    static constexpr int Size = 20;
    quint32 Signature = 0;
    quint32 Zip64EndDisk = 0;
    quint64 Zip64EndOffset = 0;
    quint32 TotalDisks = 0;

    QByteArray toBytes() const;
    static TKARZip64CentralDirEndLocator fromBytes(ByteReader &r);
};

// Data descriptor, 16 bytes (read only by the recovery scan).
struct TKARZipDataDescriptor {
    static constexpr int Size = 16;
    quint32 Signature = 0;
    quint32 Crc32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;

    static TKARZipDataDescriptor fromBytes(ByteReader &r);
};

// Block header, 50 bytes, at the start of the format's own entry data.
struct TKARBlockHeader {
    static constexpr int Size = 50;
    quint32 BlockSize = 0;
    quint32 StoredSize = 0;
    quint32 UncompressedSize = 0;
    quint32 Crc32 = 0;
    qint32 BlockCount = 0;
    quint8 Algorithm = 0;
    quint8 Mode = 0;
    qint16 Cipher = -1;
    quint32 PasswordCheck = 0;
    char RandomBlock[16] = {};

    QByteArray toBytes() const;
    static TKARBlockHeader fromBytes(ByteReader &r);
};
