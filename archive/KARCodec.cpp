/*
 * Compresses and decompresses single archive blocks with zlib, bzip2 or an installable PPM coder,
 * and computes the CRC-32 and Adler-32 checksums around them. CompressBuf and DecompressBuf
 * dispatch on the algorithm. The zlib path keeps one reusable deflate stream and one inflate
 * stream per thread, and writes the zlib header and Adler-32 trailer itself around a raw deflate
 * stream. The bzip2 decoder takes its large tables from a per-thread cache of freed allocations.
 * On x86-64 both checksums send most of their input through SIMD routines chosen at run time and
 * finish the tail with zlib's own functions; the PPM coder lives in two process-wide function
 * pointers that SetPPMCoder replaces.
 */
#include "KARCodec.h"

#include "PPMCodec.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdlib>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The installed PPM coder is shared by all threads, unlike the zlib and bzip2 state below. A null
// in either slot makes every PPM block in that direction fail in CompressBuf or DecompressBuf.
PPMCompressFn ppmCompress = PPMCompressBlock;
PPMDecompressFn ppmDecompress = PPMDecompressBlock;

// One deflate and one inflate stream per thread, reset for every block: each
// block is still a complete stream of its own, without paying zlib's set-up
// per block.
// The deflate stream is raw: the zlib header and the Adler-32 after the data
// are written around it (ZLIBCompressBuf), the checksum by a faster routine
// than zlib's own.
struct DeflateState {
    z_stream zs{};
    // -1 marks that no stream is initialised; otherwise it holds the level the stream was set up
    // with. A block at the same level then needs only deflateReset, while a new level costs a full
    // deflateEnd and deflateInit2.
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
        // Zeroing the stream before deflateInit2 leaves zalloc, zfree and opaque null, so zlib
        // uses its default allocator. level stays -1 if init fails, so neither the destructor nor
        // the next call ends a stream that was never made.
        zs = z_stream{};
        // A negative window size (-15) asks for raw deflate with no zlib header or trailer;
        // ZLIBCompressBuf adds both itself.
        if (deflateInit2(&zs, lvl, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        level = lvl;
        return true;
    }
};

struct InflateState {
    z_stream zs{};
    // 0 marks that there is no stream. ZLIBDecompressBuf always asks for -MAX_WBITS, so after the
    // first block each call is just an inflateReset.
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

// bzip2's decoder gets its state and its tables for every block (400 kB to
// 3.6 MB, by the block size the stream names) and frees them at its end.
// The memory a thread's last blocks took is kept for its next ones, as
// zlib's streams are: a few blocks of each size, given out again to a
// request of the same size.
struct BzipMemory {
    struct Block {
        void *data;
        size_t size;
        bool used;
    };
    static constexpr size_t MaxKept = 4;
    std::vector<Block> blocks;

    ~BzipMemory() {
        for (const Block &b : blocks)
            std::free(b.data);
    }
    // bzalloc callback: bzip2 asks for n items of m bytes. An unused cached block of exactly n*m
    // bytes is handed back; otherwise a fresh malloc is recorded as in use. A failed malloc
    // returns null to bzip2.
    static void *take(void *self, int n, int m) {
        auto &memory = *static_cast<BzipMemory *>(self);
        const size_t size = static_cast<size_t>(n) * static_cast<size_t>(m);
        for (Block &b : memory.blocks)
            if (!b.used && b.size == size) {
                b.used = true;
                return b.data;
            }
        void *data = std::malloc(size);
        if (data)
            memory.blocks.push_back({data, size, true});
        return data;
    }
    // bzfree callback: the block is marked free for reuse, but when more than MaxKept blocks are
    // recorded it is freed and dropped instead, so the cache shrinks back toward four. A pointer
    // not in the list is ignored.
    static void give(void *self, void *data) {
        auto &memory = *static_cast<BzipMemory *>(self);
        for (auto it = memory.blocks.begin(); it != memory.blocks.end(); ++it)
            if (it->data == data) {
                it->used = false;
                if (memory.blocks.size() > MaxKept) {
                    std::free(data);
                    memory.blocks.erase(it);
                }
                return;
            }
    }
};

thread_local BzipMemory bzipMemory;

// zlib's avail_in/avail_out and bzip2's lengths are unsigned int, so a larger length is refused
// before a cast could truncate it.
bool fitsUInt(qsizetype n) {
    return n >= 0 && static_cast<quint64>(n) <= std::numeric_limits<unsigned int>::max();
}

} // namespace

#if defined(__x86_64__)
namespace {

// CRC-32 of a multiple of 16 bytes (at least 64) by carry-less multiplication
// folding, as Intel's "Fast CRC Computation Using PCLMULQDQ" describes it for
// the bit-reflected polynomial. Takes and returns the running register.
__attribute__((target("pclmul,sse4.1"))) quint32 crc32Clmul(const unsigned char *buf, qsizetype len,
                                                            quint32 crc) {
    alignas(16) static const quint64 k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const quint64 k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const quint64 k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const quint64 poly[] = {0x01db710641, 0x01f7011641};
    auto load = [](const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };

    // Four 16-byte lanes are folded in parallel, 64 bytes per loop. The incoming register is XORed
    // into the first four bytes, which is how the running value enters. This needs len >= 64 and a
    // multiple of 16, as CRC32Update ensures.
    __m128i x1 = load(buf), x2 = load(buf + 16), x3 = load(buf + 32), x4 = load(buf + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i *>(k1k2));
    buf += 64;
    len -= 64;
    // Each lane's low and high halves are multiplied by the fold constants and XORed with the next
    // 64 bytes.
    while (len >= 64) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), load(buf));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), load(buf + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), load(buf + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), load(buf + 48));
        buf += 64;
        len -= 64;
    }
    // Fold the four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i *>(k3k4));
    for (const __m128i next : {x2, x3, x4}) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, next), x5);
    }
    // The 0 to 3 remaining 16-byte blocks are folded in one at a time with the same constants.
    while (len >= 16) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, load(buf)), x5);
        buf += 16;
        len -= 16;
    }
    // 128 bits to 64, then the Barrett reduction to 32.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, x0, 0x00), x2);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i *>(poly));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // The reduced 32-bit value sits in the second dword; it is the running register, not yet
    // inverted.
    return static_cast<quint32>(_mm_extract_epi32(x1, 1));
}

// Checked once per process; later calls only read the static.
bool hasClmul() {
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}

// Adler-32 of a multiple of 32 bytes, 32 at a time: the byte sum by SAD
// against zero, the weighted sum by multiplying the bytes with 32 .. 1.
// Takes and returns the running value as zlib's adler32 does.
__attribute__((target("ssse3"))) quint32 adler32Ssse3(quint32 adler, const unsigned char *buf, qsizetype len) {
    constexpr quint32 Base = 65521;
    constexpr qsizetype Nmax = 5552; // bytes before the sums must be reduced
    quint32 s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m128i tap1 = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i tap2 = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    qsizetype blocks = len / 32;
    while (blocks > 0) {
        // Nmax/32 gives 173 blocks (5536 bytes) per round, the most the 32-bit lanes can sum
        // before s1 and s2 must be reduced modulo 65521.
        qsizetype n = qMin<qsizetype>(blocks, Nmax / 32);
        blocks -= n;
        // s2 gains 32 x s1 for each block, s1 being the sum before it.
        __m128i ps = _mm_set_epi32(0, 0, 0, static_cast<int>(s1 * static_cast<quint32>(n)));
        __m128i sum2 = _mm_set_epi32(0, 0, 0, static_cast<int>(s2));
        __m128i sum1 = _mm_setzero_si128();
        do {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 16));
            // Before each block, ps collects the byte sum of the earlier blocks in this round.
            // Added to n*s1 and multiplied by 32 at the end, it is the weight those earlier bytes
            // gain from every later block.
            ps = _mm_add_epi32(ps, sum1);
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(a, zero));
            // maddubs multiplies the first 16 bytes by 32..17 and the second 16 by 16..1, because
            // byte 0 of a block is added to s2 32 times and byte 31 once. madd with ones widens
            // the 16-bit pairs into 32-bit lanes.
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(a, tap1), ones));
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(b, zero));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(b, tap2), ones));
            buf += 32;
        } while (--n);
        sum2 = _mm_add_epi32(sum2, _mm_slli_epi32(ps, 5));
        // SAD leaves its two partial sums in lanes 0 and 2, so one swap of halves brings the total
        // into lane 0. sum2 needs two shuffles because all four of its lanes hold parts.
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(1, 0, 3, 2)));
        s1 += static_cast<quint32>(_mm_cvtsi128_si32(sum1));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(2, 3, 0, 1)));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(1, 0, 3, 2)));
        s2 = static_cast<quint32>(_mm_cvtsi128_si32(sum2));
        s1 %= Base;
        s2 %= Base;
    }
    return s1 | (s2 << 16);
}

bool hasSsse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

} // namespace
#endif

// Only the largest multiple of 32 goes through SSSE3, and only for 64 bytes or more. For example,
// with 100 bytes, 96 go to adler32Ssse3 and the last 4 to zlib. Both continue the same running
// value.
quint32 Adler32Update(quint32 adler, const char *buffer, qsizetype length) {
#if defined(__x86_64__)
    if (length >= 64 && hasSsse3()) {
        const qsizetype chunk = length & ~static_cast<qsizetype>(31);
        adler = adler32Ssse3(adler, reinterpret_cast<const unsigned char *>(buffer), chunk);
        buffer += chunk;
        length -= chunk;
    }
#endif
    while (length > 0) {
        // zlib's adler32 takes a uInt length, so long buffers are fed in 1 GiB pieces.
        const uInt chunk = static_cast<uInt>(qMin<qsizetype>(length, 1 << 30));
        adler = static_cast<quint32>(adler32(adler, reinterpret_cast<const Bytef *>(buffer), chunk));
        buffer += chunk;
        length -= chunk;
    }
    return adler;
}

// The SIMD path needs at least 64 bytes and works in 16-byte steps. For example, with 70 bytes, 64
// go to crc32Clmul and 6 to zlib.
quint32 CRC32Update(quint32 running, const char *buffer, qsizetype length) {
    quint32 crc = running;
#if defined(__x86_64__)
    if (length >= 64 && hasClmul()) {
        const qsizetype chunk = length & ~static_cast<qsizetype>(15);
        crc = crc32Clmul(reinterpret_cast<const unsigned char *>(buffer), chunk, crc);
        buffer += chunk;
        length -= chunk;
    }
#endif
    // The caller passes the un-inverted register, while zlib's crc32 takes and returns the
    // finished (inverted) value. The register is therefore inverted before zlib and the result
    // inverted back.
    crc = ~crc;
    while (length > 0) {
        const uInt chunk = static_cast<uInt>(qMin<qsizetype>(length, 1 << 30));
        crc = static_cast<quint32>(crc32(crc, reinterpret_cast<const Bytef *>(buffer), chunk));
        buffer += chunk;
        length -= chunk;
    }
    return ~crc;
}

const quint32 *CRC32_TABLE() {
    // The reinterpret_cast holds only because zlib's table entries are 32 bits wide.
    static_assert(sizeof(z_crc_t) == sizeof(quint32));
    return reinterpret_cast<const quint32 *>(get_crc_table());
}

// 0x80000 is 512 KiB for modes 1 to 3 and 0x180000 is 1.5 MiB for modes 7 to 9. Every other value,
// including 0 and out-of-range modes, gets 1 MiB.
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

// One representative mode per level, so ModeToLevel(LevelToMode(l)) gives back l, while a mode
// such as 4 comes back as 6.
int LevelToMode(TKARCompressionLevel level) {
    switch (level) {
    case clFastest: return 1;
    case clNormal: return 6;
    case clMax: return 9;
    case clNone: break;
    }
    return 0;
}

// Level 0 shares the value of levels 7 to 9, and any level outside 0 to 9 gives 0.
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

// Refuses empty or oversized input and levels outside 0 to 9, and clears out on a deflate failure.
// The output is the two header bytes, the raw deflate data and the big-endian Adler-32 of the
// input.
bool ZLIBCompressBuf(const char *input, qsizetype length, QByteArray &out, int level) {
    if (length <= 0 || !fitsUInt(length) || level < 0 || level > 9)
        return false;
    if (!deflater.prepare(level))
        return false;
    z_stream &zs = deflater.zs;
    const uLong bound = deflateBound(&zs, static_cast<uLong>(length));
    // deflateBound is this stream's worst case, so a single Z_FINISH call has room; the extra 6
    // bytes hold the header and trailer.
    out.resize(static_cast<qsizetype>(2 + bound + 4));
    // The header zlib writes for a 32 KiB window, the level in its flags.
    const int levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    quint32 header = ((Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8) | (levelFlags << 6);
    // Rounds the header up to a multiple of 31, as zlib's check requires. For level 6: 0x7880 =
    // 30848, 30848 mod 31 = 3, and adding 28 gives 30876 = 0x789C.
    header += 31 - header % 31;
    out[0] = static_cast<char>(header >> 8);
    out[1] = static_cast<char>(header & 0xFF);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = reinterpret_cast<Bytef *>(out.data() + 2);
    zs.avail_out = static_cast<uInt>(bound);
    const int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    // The checksum covers the uncompressed input, not the deflate data.
    const quint32 adler = Adler32Update(1, input, length);
    qsizetype at = 2 + static_cast<qsizetype>(zs.total_out);
    for (int shift = 24; shift >= 0; shift -= 8)
        out[at++] = static_cast<char>(adler >> shift);
    out.resize(at);
    return true;
}

bool ZLIBDecompressBuf(const char *input, qsizetype length, qsizetype expected, QByteArray &out) {
    // The two header bytes, the deflate data and the four bytes of the
    // Adler-32, which is not computed: the entry's CRC-32 covers the same
    // bytes.
    if (length < 2 + 4 || !fitsUInt(length) || !fitsUInt(expected) || expected <= 0)
        return false;
    // Requires the deflate method, a window field of at most 7 (32 KiB), a header divisible by 31
    // and no preset-dictionary flag, since the raw inflater has no dictionary to supply.
    const auto cmf = static_cast<unsigned char>(input[0]), flg = static_cast<unsigned char>(input[1]);
    if ((cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7 || (cmf * 256u + flg) % 31 != 0 || (flg & 0x20))
        return false;
    if (!inflater.prepare(-MAX_WBITS))
        return false;
    z_stream &zs = inflater.zs;
    // out and avail_out are both sized to expected, so the inflater can never write more than
    // expected bytes.
    out.resize(expected);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input + 2));
    zs.avail_in = static_cast<uInt>(length - 2);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(expected);
    const int rc = inflate(&zs, Z_FINISH);
    // Success needs the stream to end, exactly expected bytes of output and at least the four
    // trailer bytes left unread. Those trailer bytes are never compared.
    return rc == Z_STREAM_END && static_cast<qsizetype>(zs.total_out) == expected && zs.avail_in >= 4;
}

bool BZCompressBuf(const char *input, qsizetype length, QByteArray &out, int blockSize100k) {
    if (length <= 0 || !fitsUInt(length) || blockSize100k < 1 || blockSize100k > 9)
        return false;
    // bzip2's documented worst case of 1% plus 600 bytes; for example, 1,000,000 input bytes
    // reserve 1,010,600.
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
    // Value-initialising the stream zeroes its unused fields; its allocations come from this
    // thread's BzipMemory.
    bz_stream bz{};
    bz.bzalloc = BzipMemory::take;
    bz.bzfree = BzipMemory::give;
    bz.opaque = &bzipMemory;
    // small=0 selects bzip2's faster decoder, which uses more memory.
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK)
        return false;
    bz.next_in = const_cast<char *>(input);
    bz.avail_in = static_cast<unsigned int>(length);
    bz.next_out = out.data();
    bz.avail_out = static_cast<unsigned int>(expected);
    // The whole stream in one call: it must end within the expected bytes
    // and fill them.
    const int rc = BZ2_bzDecompress(&bz);
    // BZ_STREAM_END alone could come with fewer bytes than expected; avail_out == 0 shows every
    // expected byte was written.
    const bool ok = rc == BZ_STREAM_END && bz.avail_out == 0;
    // Called on failure too, so the decoder's blocks go back through give.
    BZ2_bzDecompressEnd(&bz);
    return ok;
}

// mode goes straight through as the zlib level (0 to 9) and as the bzip2 block size in 100 k units
// (1 to 9). Mode 0 therefore works for zlib but fails for bzip2.
bool CompressBuf(int algorithm, int mode, const char *input, qsizetype length, QByteArray &out) {
    if (length <= 0)
        return false;
    switch (algorithm) {
    case caZLIB: return ZLIBCompressBuf(input, length, out, mode);
    case caBZIP: return BZCompressBuf(input, length, out, mode);
    // The PPM coder's result also needs non-empty output, matching the promise that a true answer
    // has out non-empty.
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
        // zlib and bzip2 check the output size themselves; the replaceable PPM coder's output is
        // measured against expected here.
        return ppmDecompress && ppmDecompress(input, length, expected, out) &&
               out.size() == expected;
    default: return false;
    }
}

// Replaces both pointers for all threads at once. A null for either makes HasPPMCoder false and
// fails that direction.
void SetPPMCoder(PPMCompressFn compress, PPMDecompressFn decompress) {
    ppmCompress = compress;
    ppmDecompress = decompress;
}

bool HasPPMCoder() {
    return ppmCompress && ppmDecompress;
}

// out is cleared first, so every failure leaves it empty. Mode 1..9 selects entry mode-1 of PPM_MO
// and PPM_SA, and the PPMOutputBound buffer is trimmed to the bytes written, where 0 means
// failure.
bool PPMCompressBlock(int mode, const char *input, qsizetype length, QByteArray &out) {
    out.clear();
    if (mode < 1 || mode > 9 || length <= 0 || !input)
        return false;
    out.resize(static_cast<qsizetype>(PPMOutputBound(static_cast<size_t>(length))));
    const size_t written = PPMCompressBuf(reinterpret_cast<const uint8_t *>(input), static_cast<size_t>(length),
                                          reinterpret_cast<uint8_t *>(out.data()), PPM_MO[mode - 1],
                                          PPM_SA[mode - 1]);
    out.resize(static_cast<qsizetype>(written));
    return written > 0;
}

bool PPMDecompressBlock(const char *input, qsizetype length, qsizetype expected, QByteArray &out) {
    out.clear();
    if (length <= 0 || !input || expected <= 0)
        return false;
    // Exactly expected bytes of room; any other produced count clears out and fails.
    out.resize(expected);
    const size_t produced = PPMDecompressBuf(reinterpret_cast<const uint8_t *>(input), static_cast<size_t>(length),
                                             static_cast<size_t>(expected), reinterpret_cast<uint8_t *>(out.data()));
    if (produced != static_cast<size_t>(expected)) {
        out.clear();
        return false;
    }
    return true;
}
