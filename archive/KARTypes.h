#pragma once
// Enumerations, signatures and fixed values shared by the archive component.

#include <QtGlobal>

enum TKARCompressionLevel { clNone, clFastest, clNormal, clMax };
enum TKARCompressionAlgorithm { caZLIB, caBZIP, caPPM };
enum TKARCryptoAlgorithm {
    caRijndael_128, caRijndael_256, caDES_Single, caDES_Triple,
    caBlowfish, caTwofish_128, caTwofish_256, caSquare
};
enum TKARStorePathMode { spNoPath, spRelativePath, spFullPath, spFullPathWithDrive };
enum TKARFileShareMode { smShareCompat, smShareExclusive, smShareDenyWrite, smShareDenyRead, smShareDenyNone };
enum TKAROverwriteMode { omPrompt, omAlways, omNever, omIfNewer, omIfOlder };
enum TKARProcessOperation {
    poAdd, poMove, poDelete, poUpdate, poExtract, poTest, poRename,
    poChangeAttr, poChangeComment, poMakeSFX
};
enum TKARProgressPhase { ppStart, ppProcess, ppEnd };
enum TKARAction { fxaRetry, fxaIgnore, fxaAbort };
enum TZip64Mode { zmDisabled, zmAuto, zmAlways };

namespace KAR {

// Record signatures: the format's own set and the standard ZIP set.
constexpr quint32 OwnLocalSignature = 0x05045C61;
constexpr quint32 OwnCentralSignature = 0x03025C61;
constexpr quint32 OwnEndSignature = 0x06054141;
constexpr quint32 StdLocalSignature = 0x04034B50;
constexpr quint32 StdCentralSignature = 0x02014B50;
constexpr quint32 StdEndSignature = 0x06054B50;
constexpr quint32 Zip64EndSignature = 0x06064B50;
constexpr quint32 Zip64LocatorSignature = 0x07064B50;
constexpr quint32 DataDescriptorSignature = 0x08074B50;

// Method words.
constexpr quint16 MethodStored = 0x0000;
constexpr quint16 MethodDeflate = 0x0008;
constexpr quint16 MethodDeflate64 = 0x0009;
constexpr quint16 MethodBlocksStored = 0x00FF;
constexpr quint16 MethodBlocksZlib = 0x00FE;
constexpr quint16 MethodBlocksBzip = 0x00FD;
constexpr quint16 MethodBlocksPpm = 0x00FC;

// Version words written by the program.
constexpr quint16 VersionOwn = 0x4114;
constexpr quint16 VersionOwnZip64 = 0x412D;
constexpr quint16 VersionStdOem = 20;
constexpr quint16 VersionStdAnsi = 0x0B14;
constexpr quint16 VersionStdZip64 = 45;

// Size markers.
constexpr quint32 Marker32 = 0xFFFFFFFFu;
constexpr quint16 Marker16 = 0xFFFF;

// Windows file attribute bits kept in the external attributes.
constexpr quint32 faReadOnly = 0x01;
constexpr quint32 faHidden = 0x02;
constexpr quint32 faSysFile = 0x04;
constexpr quint32 faVolumeID = 0x08;
constexpr quint32 faDirectory = 0x10;
constexpr quint32 faArchive = 0x20;

// Attribute filters the program passes.
constexpr int AllFilesAttr = 0x28BF;
constexpr int AllEntriesAttr = 0x3F;

// Open modes (file modes of the original class library).
constexpr quint16 fmCreate = 0xFFFF;
constexpr quint16 fmOpenRead = 0x0000;
constexpr quint16 fmOpenReadWrite = 0x0002;
constexpr quint16 fmShareDenyWriteRW = 34; // read/write, others may read
constexpr quint16 fmShareDenyNoneRO = 64;  // read only, others may read and write

// Largest block a reader accepts. Writers use at most 1.5 MiB; the bound keeps
// a hostile header from asking for a huge buffer.
constexpr quint32 MaxBlockSize = 0x800000;

} // namespace KAR
