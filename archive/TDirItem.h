#pragma once
// One entry of the in-memory archive directory: the central entry as on disk,
// its name, comment and extra fields, and the pending change it carries.

#include "KARNames.h"
#include "KARRecords.h"
#include "KARTypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One extra-field block of a central entry: header ID, then its data.
struct TKARExtraFieldDataBlock {
    quint16 HeaderID = 0;
    QByteArray Data;
};

struct TDirItem {
    TKARZipCentralDir CentralDir;
    QString Name;
    QString OldName;
    QString Comment;
    // Name and comment bytes as the archive holds them. While Name and
    // Comment still read the same, they are written back byte for byte, so
    // names another program wrote in another code page survive a commit.
    QByteArray RawName;
    QByteArray RawComment;
    // What RawName read as, under these flags: a commit compares it with
    // Name instead of decoding RawName again.
    QString RawNameText;
    quint16 RawNameFlags = 0;
    // Position of the entry in the directory when the update began (-1 for
    // an entry added since): a commit copies an unchanged entry's data from
    // there, so entries with equal names never take each other's data.
    int OriginIndex = -1;
    std::vector<TKARExtraFieldDataBlock> ExtraFields;
    bool UseZip64 = false;
    quint64 UncompressedSize64 = 0;
    quint64 CompressedSize64 = 0;
    quint64 LocalHeaderOffset64 = 0;
    quint32 DiskNumberStart64 = 0;
    bool Modified = false;
    QString Password;
    // Supplies a pending entry's data. A caller's stream is held without
    // ownership (no-op deleter); an owned one is freed with the last copy.
    std::shared_ptr<QIODevice> SourceStream;
    bool OwnsSourceStream = false;
    qint64 SourceStreamStart = 0;
    bool Tagged = false;
    QString SourceFileName;
    // The size of that file when the entry was made from it, when it was a
    // plain file then (-1: not known).
    qint64 SourceFileSize = -1;
    quint8 CompressionMode = 0;
    TKARProcessOperation Operation = poAdd;
    // The CRC-32 of the entry's stored data (the bytes behind its local
    // header, name and extra field), known in memory only: set when the
    // entry is written or read whole, or by the owner from an earlier
    // write or read. A commit checks an unchanged entry that has it against
    // the bytes it copies.
    std::optional<quint32> StoredCrc;

    // Sizes and offset with their Zip64 values where a field holds the marker.
    quint64 compressedSize() const {
        return CentralDir.CompressedSize == KAR::Marker32 ? CompressedSize64 : CentralDir.CompressedSize;
    }
    quint64 uncompressedSize() const {
        return CentralDir.UncompressedSize == KAR::Marker32 ? UncompressedSize64
                                                            : CentralDir.UncompressedSize;
    }
    quint64 localHeaderOffset() const {
        return CentralDir.LocalHeaderOffset == KAR::Marker32 ? LocalHeaderOffset64
                                                             : CentralDir.LocalHeaderOffset;
    }
    // The name as the archive holds it, under flags.
    void takeRawName(const QByteArray &raw, quint16 flags) {
        RawName = raw;
        Name = KAR::DecodeEntryName(raw, flags);
        RawNameText = Name;
        RawNameFlags = flags;
    }
    bool isFolder() const { return (CentralDir.ExternalAttributes & KAR::faDirectory) != 0; }

    // Bytes to store for the name and the comment: the ones read while the
    // texts are unchanged, else the texts encoded by the entry's flags.
    QByteArray nameBytes() const {
        if (!RawName.isNull()) {
            const bool known = !RawNameText.isNull() && RawNameFlags == CentralDir.Flags;
            if (known ? RawNameText == Name : KAR::DecodeEntryName(RawName, CentralDir.Flags) == Name)
                return RawName;
        }
        return KAR::EncodeEntryName(Name, CentralDir.Flags);
    }
    QByteArray commentBytes() const {
        if (!RawComment.isNull() &&
            (RawComment.isEmpty() ? Comment.isEmpty() : KAR::DecodeEntryText(RawComment, CentralDir.Flags) == Comment))
            return RawComment;
        return KAR::EncodeEntryName(Comment, CentralDir.Flags);
    }

    // Store a size or offset: in the central field when it fits, else (and
    // always with forceZip64) as the marker there and the value in the Zip64
    // field, which marks the entry as a Zip64 one.
    void setCompressedSize(quint64 value, bool forceZip64 = false) {
        storeWide(CentralDir.CompressedSize, CompressedSize64, value, forceZip64);
    }
    void setUncompressedSize(quint64 value, bool forceZip64 = false) {
        storeWide(CentralDir.UncompressedSize, UncompressedSize64, value, forceZip64);
    }
    void setLocalHeaderOffset(quint64 value, bool forceZip64 = false) {
        storeWide(CentralDir.LocalHeaderOffset, LocalHeaderOffset64, value, forceZip64);
    }

private:
    void storeWide(quint32 &field, quint64 &wide, quint64 value, bool forceZip64) {
        if (value >= KAR::Marker32 || forceZip64) {
            field = KAR::Marker32;
            wide = value;
            UseZip64 = true;
        } else {
            field = static_cast<quint32>(value);
        }
    }
};
