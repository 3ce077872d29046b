// Fuzz target: the workbook reader without a password, and, for a protected
// workbook, with the program's built-in password: the shipped library that
// seeds the run is sealed with it, and each of its workbooks then reaches
// the parser.

#define PALVEN_FUZZ_WORKBOOK
#include "FuzzSupport.h"

#include "CllCrypto.h"
#include "DocumentPassword.h"

namespace {

QString documentPassword;
// The derived keys are kept for the whole run, as for one import.
CllCrypto::KeyRun *keyRun = nullptr;
// A protected header may ask for up to CllCrypto::MaxIterations rounds of
// key derivation, a second or more each; such inputs are read without a
// password only.
constexpr int MaxFuzzIterations = 20000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    keyRun = new CllCrypto::KeyRun;
    documentPassword = GetDocumentPassword();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    Workbook book;
    const int rc = CllCodec::decode(bytes, QString(), book);
    FuzzCheckRead(rc, book);
    CllCrypto::KeyParams params;
    if (rc != CllCodec::WrongPassword || !CllCodec::keyParams(bytes.left(CllCodec::HeadSize), params) ||
        params.iterations > MaxFuzzIterations)
        return 0;
    Workbook sealed;
    FuzzCheckRead(CllCodec::decode(bytes, documentPassword, sealed), sealed);
    return 0;
}
