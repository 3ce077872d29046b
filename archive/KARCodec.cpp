#include "KARCodec.h"

#include <bzlib.h>
#include <zlib.h>

#include <limits>

namespace {

PPMCompressFn ppmCompress = nullptr;
PPMDecompressFn ppmDecompress = nullptr;

// One deflate and one inflate stream per thread, reset for every block: each
// block is still a complete stream of its own, without paying zlib's set-up
// per block.
struct DeflateState {
    z_stream zs{};
    int level = -1;
    ~DeflateState() {
        if (level >= 0)
            deflateEnd(&zs);
    }
    bool prepare(int lvl) {
        if (level == lvl)
            return deflateReset(&zs) == Z_OK;
        if (level >= 0)
            deflateEnd(&zs);
        level = -1;
        zs = z_stream{};
        if (deflateInit(&zs, lvl) != Z_OK)
            return false;
        level = lvl;
        return true;
    }
};

struct InflateState {
    z_stream zs{};
    int windowBits = 0;
    ~InflateState() {
        if (windowBits != 0)
            inflateEnd(&zs);
    }
    bool prepare(int bits) {
        if (windowBits == bits)
            return inflateReset(&zs) == Z_OK;
        if (windowBits != 0)
            inflateEnd(&zs);
        windowBits = 0;
        zs = z_stream{};
        if (inflateInit2(&zs, bits) != Z_OK)
            return false;
        windowBits = bits;
        return true;
    }
};

thread_local DeflateState deflater;
thread_local InflateState inflater;

bool fitsUInt(qsizetype n) {
    return n >= 0 && static_cast<quint64>(n) <= std::numeric_limits<unsigned int>::max();
}

} // namespace

quint32 CRC32Update(quint32 running, const char *buffer, qsizetype length) {
    quint32 crc = ~running;
    while (length > 0) {
        const uInt chunk = static_cast<uInt>(qMin<qsizetype>(length, 1 << 30));
        crc = static_cast<quint32>(crc32(crc, reinterpret_cast<const Bytef *>(buffer), chunk));
        buffer += chunk;
        length -= chunk;
    }
    return ~crc;
}

const quint32 *CRC32_TABLE() {
    static_assert(sizeof(z_crc_t) == sizeof(quint32));
    return reinterpret_cast<const quint32 *>(get_crc_table());
}

quint32 BlockSizeForMode(int mode) {
    if (mode >= 1 && mode <= 3)
        return 0x80000;
    if (mode >= 7 && mode <= 9)
        return 0x180000;
    return 0x100000;
}

TKARCompressionLevel ModeToLevel(int mode) {
    if (mode >= 1 && mode <= 3)
        return clFastest;
    if (mode >= 4 && mode <= 6)
        return clNormal;
    if (mode >= 7 && mode <= 9)
        return clMax;
    return clNone;
}

int LevelToMode(TKARCompressionLevel level) {
    switch (level) {
    case clFastest: return 1;
    case clNormal: return 6;
    case clMax: return 9;
    case clNone: break;
    }
    return 0;
}

quint16 ZlibHeaderForLevel(int level) {
    if (level == 1 || level == 2)
        return 0x0178;
    if (level == 3 || level == 4)
        return 0x5E78;
    if (level == 5 || level == 6)
        return 0x9C78;
    if (level == 0 || (level >= 7 && level <= 9))
        return 0xDA78;
    return 0;
}

bool ZLIBCompressBuf(const char *input, qsizetype length, QByteArray &out, int level) {
    if (length <= 0 || !fitsUInt(length) || level < 0 || level > 9)
        return false;
    if (!deflater.prepare(level))
        return false;
    z_stream &zs = deflater.zs;
    const uLong bound = deflateBound(&zs, static_cast<uLong>(length));
    out.resize(static_cast<qsizetype>(bound));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(bound);
    const int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(static_cast<qsizetype>(zs.total_out));
    return !out.isEmpty();
}

bool ZLIBDecompressBuf(const char *input, qsizetype length, qsizetype expected, QByteArray &out) {
    if (length <= 0 || !fitsUInt(length) || !fitsUInt(expected) || expected <= 0)
        return false;
    if (!inflater.prepare(MAX_WBITS))
        return false;
    z_stream &zs = inflater.zs;
    out.resize(expected);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(expected);
    const int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END || static_cast<qsizetype>(zs.total_out) != expected)
        return false;
    return true;
}

bool BZCompressBuf(const char *input, qsizetype length, QByteArray &out, int blockSize100k) {
    if (length <= 0 || !fitsUInt(length) || blockSize100k < 1 || blockSize100k > 9)
        return false;
    unsigned int destLen = static_cast<unsigned int>(length + length / 100 + 600);
    out.resize(destLen);
    const int rc = BZ2_bzBuffToBuffCompress(out.data(), &destLen, const_cast<char *>(input),
                                            static_cast<unsigned int>(length), blockSize100k, 0, 0);
    if (rc != BZ_OK) {
        out.clear();
        return false;
    }
    out.resize(destLen);
    return destLen > 0;
}

bool BZDecompressBuf(const char *input, qsizetype length, qsizetype expected, QByteArray &out) {
    if (length <= 0 || !fitsUInt(length) || !fitsUInt(expected) || expected <= 0)
        return false;
    out.resize(expected);
    unsigned int destLen = static_cast<unsigned int>(expected);
    const int rc = BZ2_bzBuffToBuffDecompress(out.data(), &destLen, const_cast<char *>(input),
                                              static_cast<unsigned int>(length), 0, 0);
    return rc == BZ_OK && static_cast<qsizetype>(destLen) == expected;
}

bool CompressBuf(int algorithm, int mode, const char *input, qsizetype length, QByteArray &out) {
    if (length <= 0)
        return false;
    switch (algorithm) {
    case caZLIB: return ZLIBCompressBuf(input, length, out, mode);
    case caBZIP: return BZCompressBuf(input, length, out, mode);
    case caPPM: return ppmCompress && ppmCompress(mode, input, length, out) && !out.isEmpty();
    default: return false;
    }
}

bool DecompressBuf(int algorithm, const char *input, qsizetype length, qsizetype expected,
                   QByteArray &out) {
    if (length <= 0)
        return false;
    switch (algorithm) {
    case caZLIB: return ZLIBDecompressBuf(input, length, expected, out);
    case caBZIP: return BZDecompressBuf(input, length, expected, out);
    case caPPM:
        return ppmDecompress && ppmDecompress(input, length, expected, out) &&
               out.size() == expected;
    default: return false;
    }
}

void SetPPMCoder(PPMCompressFn compress, PPMDecompressFn decompress) {
    ppmCompress = compress;
    ppmDecompress = decompress;
}

bool HasPPMCoder() {
    return ppmCompress && ppmDecompress;
}
