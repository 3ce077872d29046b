// Fuzz target: the workbook model reader on the inflated payload, so that
// mutations reach the parser without first having to match a checksum. A
// whole unencrypted workbook file is inflated first (its checksum ignored),
// so that the shipped library seeds the run as well.

#define PALVEN_FUZZ_WORKBOOK
#include "FuzzSupport.h"

#include <zlib.h>

namespace {

// A payload inflating to more is left as it is (the bytes themselves are
// read): the buffer grows only as far as the stream goes.
constexpr qsizetype MaxInflated = 4 << 20;

// The payload of an unencrypted workbook file, or the bytes themselves.
QByteArray Payload(const QByteArray &bytes) {
    if (!bytes.startsWith(QByteArray("PALVCLL\x1A", 8)) || bytes.size() < 20 || bytes.at(10) != 0 || bytes.at(11) != 0)
        return bytes;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return bytes;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + 20));
    zs.avail_in = uInt(bytes.size() - 20);
    QByteArray out;
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < MaxInflated) {
        const qsizetype done = out.size();
        out.resize(qMin(MaxInflated, qMax<qsizetype>(64 << 10, done * 2)));
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + done);
        zs.avail_out = uInt(out.size() - done);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.truncate(qsizetype(zs.total_out));
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : bytes;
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
