#pragma once
// The directory of one open archive: finds the end record, follows the Zip64
// locator, loads the central directory (or rebuilds it from the local headers
// when the end record is missing), works out a stub in front of the archive,
// and writes the central directory and end records back. Every count, length
// and offset read from the file is checked against the file before use.

#include "KARRecords.h"
#include "TKARDirArray.h"

#include <QByteArray>
#include <QIODevice>

// The archiver settings the directory depends on.
struct TKARDirSettings {
    bool ZipSignatures = false;
    bool OEMFileNames = true;
    bool AcceptMissingDirEnd = true;
    TZip64Mode Zip64Mode = zmAuto;
};

class TKARDirManager {
public:
    TKARDirManager(QIODevice *stream, bool createNew, bool externalStream,
                   const TKARDirSettings &settings);

    // Empties the directory; the end record image gets the signature of the set.
    void InitCentralDirEnd();
    // Searches the last 65600 bytes for an end record with `signature` whose
    // comment reaches exactly to the end of the file.
    bool GetCentralDirEnd(TKARZipCentralDirEnd &end, qint64 &position, quint32 signature);
    // Whether an end record of either set is present.
    bool FindAnyCentralDirEnd();
    // Reads the directory; without an end record, runs the recovery scan.
    // A damaged directory raises EKARException (48; 35 when nothing is found;
    // 40 for a locator without its Zip64 end record).
    void LoadDir();
    // Writes the central directory, Zip64 records when due, the end record and
    // the archive comment at the end of `stream`. Raises 46 on a short write.
    void SaveDir(QIODevice *stream);
    // First local signature of the set in use at or after `start` with at
    // least 30 bytes behind it; -1 when none.
    qint64 FindLocalFileHeader(qint64 start) const;
    // Forward search for `pattern` from `position`; the stream position is kept.
    static bool FindSignature(QIODevice *stream, qint64 &position, const QByteArray &pattern);
    // Bytes in front of the archive proper. When the first entry's offset
    // does not point at a local header, the header that matches its central
    // entry is searched; the offsets are then short by the distance to it,
    // and LoadDir raises every offset by that much (ApplyStubOffset).
    void CalculateStubSize(qint64 endPosition);
    void ApplyStubOffset();
    // Raises native 48 when the local records (fixed header and data) of two
    // entries with data overlap each other or the central directory
    // [dirStart, dirEnd).
    void CheckDisjointRecords(qint64 dirStart, qint64 dirEnd) const;
    bool IsEncrypted() const;
    bool IsSFXArchive() const;
    // The archive uses the format's own signatures (its end record says so).
    bool UsesOwnSignatures() const { return CentralDirEnd.Signature != KAR::StdEndSignature; }

    QIODevice *Stream;
    bool CreatedNew;
    bool ExternalStream;
    TKARDirSettings Settings;
    TKARDirArray SavedItems;
    TKARDirArray Items;
    QByteArray ArchiveComment;
    TKARZip64CentralDirEndLocator Zip64Locator;
    TKARZip64CentralDirEnd Zip64End;
    TKARZipCentralDirEnd CentralDirEnd;
    qint64 StubSize = 0;
    bool HasZip64Records = false;
    // Where the directory last read or written starts: a commit that only
    // appends writes its new entries here. After a recovery scan, the end of
    // the last recovered entry, so a later write keeps every entry found.
    qint64 DirStart = 0;
    bool Recovered = false;

private:
    bool stubMisplaced_ = false;
    // Whether the local records with data lie apart from each other and
    // from [dirStart, dirEnd) (see CheckDisjointRecords).
    bool recordsDisjoint(qint64 dirStart, qint64 dirEnd) const;
    // Whether the local record (fixed header and data) of every entry with
    // data ends by end.
    bool recordsEndBy(qint64 end) const;
    QByteArray readAt(qint64 pos, qint64 length) const;
    bool findCentralDirEnd(TKARZipCentralDirEnd &end, qint64 &position);
    void recoveryScan();
    void parseExtraFields(TDirItem &item, ByteReader extra);
};
