// Fuzz target: the workbook reader with a password. The input is read with
// the program's document password (the shipped library is sealed with it).
// An unencrypted workbook file is also sealed here with a password and read
// back: mutations then reach decryption, inflation and the parser, and the
// sealed copy must read exactly as the plain one does.

#define PALVEN_FUZZ_WORKBOOK
#include "FuzzSupport.h"

#include "ByteReader.h"
#include "CllCrypto.h"
#include "DocumentPassword.h"

namespace {

QString documentPassword;
const QString sealPassword = QStringLiteral("密码 fuzz");
// The derived keys are kept for the whole fuzzing run, as for one import:
// most inputs keep the salt of the one they were made from.
CllCrypto::KeyRun *keyRun = nullptr;
// A protected header may ask for up to CllCrypto::MaxIterations rounds of
// key derivation, a second or more each; such inputs are passed over.
constexpr quint32 MaxFuzzIterations = 20000;
const QByteArray salt(CllCrypto::SaltSize, 's');
const QByteArray nonce(CllCrypto::NonceSize, 'n');
CllCrypto::Keys sealKeys;

void put(QByteArray &b, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// The plain file's body sealed under sealPassword, as the writer lays it out.
QByteArray Sealed(const QByteArray &plain) {
    QByteArray file = plain.left(8);
    put(file, quint32(quint8(plain.at(8))) | (quint32(quint8(plain.at(9))) << 8), 2);
    put(file, 1, 2);
    put(file, CllCrypto::MinIterations, 4);
    file += salt + sealKeys.check + nonce;
    QByteArray sealed;
    if (!CllCrypto::encrypt(sealKeys.enc, nonce, file, plain.mid(12), sealed))
        FuzzFail("sealing failed");
    return file + sealed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    keyRun = new CllCrypto::KeyRun;
    documentPassword = GetDocumentPassword();
    sealKeys = CllCrypto::derive(sealPassword, salt, CllCrypto::MinIterations);
    if (sealKeys.enc.isEmpty())
        FuzzFail("no keys");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    ByteReader head(bytes);
    head.seek(12);
    const quint32 iterations = head.u32();
    if (head.ok() && iterations > MaxFuzzIterations && iterations <= quint32(CllCrypto::MaxIterations))
        return 0;
    Workbook book;
    FuzzCheckRead(CllCodec::decode(bytes, documentPassword, book), book);

    if (bytes.startsWith(QByteArray("PALVCLL\x1A", 8)) && bytes.size() >= 20 && bytes.at(10) == 0 && bytes.at(11) == 0) {
        Workbook plain, sealed;
        const int plainRc = CllCodec::decode(bytes, QString(), plain);
        const QByteArray file = Sealed(bytes);
        const int sealedRc = CllCodec::decode(file, sealPassword, sealed);
        FuzzCheckRead(sealedRc, sealed);
        if (plainRc != sealedRc)
            FuzzFail("a sealed workbook reads otherwise than the plain one");
        if (plainRc == CllCodec::Ok && CllCodec::encodePayload(plain) != CllCodec::encodePayload(sealed))
            FuzzFail("a sealed workbook reads otherwise than the plain one");
        Workbook wrong;
        if (plainRc == CllCodec::Ok && CllCodec::decode(file, QStringLiteral("wrong"), wrong) != CllCodec::WrongPassword)
            FuzzFail("a wrong password is not reported as one");
    }
    return 0;
}
