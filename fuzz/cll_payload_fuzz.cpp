// Fuzz target: the workbook model reader on the inflated payload, so that
// mutations reach the parser without first having to match a checksum. A
// whole unencrypted workbook file is inflated first (its checksum ignored),
// so that the shipped library seeds the run as well.

#define PALVEN_FUZZ_WORKBOOK
#include "FuzzSupport.h"

#include <zlib.h>

namespace {

constexpr uLong MaxInflated = 16u << 20;

// The payload of an unencrypted workbook file, or the bytes themselves.
QByteArray Payload(const QByteArray &bytes) {
    if (!bytes.startsWith(QByteArray("PALVCLL\x1A", 8)) || bytes.size() < 20 || bytes.at(10) != 0 || bytes.at(11) != 0)
        return bytes;
    uLongf length = MaxInflated;
    QByteArray out(qsizetype(length), '\0');
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
                   reinterpret_cast<const Bytef *>(bytes.constData() + 20), uLong(bytes.size() - 20)) != Z_OK)
        return bytes;
    out.truncate(qsizetype(length));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Workbook book;
    FuzzCheckRead(CllCodec::decodePayload(Payload(FuzzBytes(data, size)), book), book);
    return 0;
}
