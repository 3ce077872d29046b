#pragma once
// The ".cll" workbook file: a header, then the whole model serialised,
// deflated and, with a password, sealed with AES-256-GCM.
//
//   plain:      "PALVCLL\x1A" u16 version u16 flags=0 u32 rawSize u32 crc32 | zlib stream
//   encrypted:  "PALVCLL\x1A" u16 version u16 flags=1 u32 iterations salt[16] check[16]
//               nonce[12] | AES-GCM( u32 rawSize u32 crc32 zlib stream ) tag[16]
//
// The header is authenticated with the ciphertext. Reading checks every
// size against what remains; anything wrong gives a failure result and
// leaves the target workbook untouched.

#include "CllCrypto.h"

#include <QByteArray>
#include <QString>

class Workbook;

namespace CllCodec {

enum Result {
    Ok = 1,
    NotFound = -1,       // no such file
    ReadError = -2,      // the file cannot be read
    NotWorkbook = -3,    // a file of another kind
    Damaged = -4,        // truncated or altered
    WrongPassword = -5,  // encrypted, and the password does not fit (or none was given)
    NewerVersion = -6,   // written by a newer version of the format
    WriteError = -7,     // the file cannot be written
    TooLarge = -8,       // its file is larger than MaxFileSize, or its content than MaxPayload
};

// Version 2 added the text a number cell shows; version-1 files read as before.
constexpr quint16 Version = 2;
constexpr int CompressionLevel = 6;

// The bytes every workbook file begins with; what follows them is deflated,
// or sealed.
inline constexpr char Signature[] = "PALVCLL\x1A";
inline constexpr int SignatureSize = 8;

// A short Chinese text for a result, for messages.
QString resultText(int result);

// The model as uncompressed payload bytes, and back (read by the rules of
// the given format version). decodePayload fills out only on success.
QByteArray encodePayload(const Workbook &book);
int decodePayload(const QByteArray &payload, Workbook &out, quint16 version = Version);

// Whole file bytes from a workbook (encrypted when password is not empty), and back.
QByteArray encode(const Workbook &book, const QString &password);
int decode(const QByteArray &file, const QString &password, Workbook &out);

// The bounds of a workbook, each on one quantity and checked by save and by
// every reader: its payload (the model serialised), and its file, which
// holds a payload of MaxPayload with room to spare. A workbook beyond either
// is neither written nor read into memory; one written by an earlier
// version under a larger bound is refused as TooLarge, and only that
// workbook.
constexpr quint32 MaxPayload = 64u << 20;
constexpr qint64 MaxFileSize = qint64(MaxPayload) + (1 << 20);
// A size as the messages give it ("812 字节", "65.0 MB（68157440 字节）").
QString sizeText(qint64 bytes);

// Reads a workbook file; out is replaced only on success.
int load(const QString &path, const QString &password, Workbook &out);
// How many files load has read (or tried to) in this process.
int loadsForTests();
// What the keys of a protected workbook are derived from, read from the
// first HeadSize bytes of its file; false for a plain, foreign or damaged
// header. For deriving the keys of many files ahead (CllCrypto::deriveAhead).
constexpr int HeadSize = 16 + CllCrypto::SaltSize;
bool keyParams(const QByteArray &head, CllCrypto::KeyParams &out);
bool fileKeyParams(const QString &path, CllCrypto::KeyParams &out);

// Writes a workbook file through the file routine: complete or not at all.
// On failure *why says why ("磁盘空间不足，不能写入“…”。"); a workbook
// beyond MaxPayload or MaxFileSize is refused with its size.
int save(const QString &path, const QString &password, const Workbook &book, QString *why = nullptr);

} // namespace CllCodec
