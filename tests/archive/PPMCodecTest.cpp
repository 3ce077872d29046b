// The PPM coder on its own: parameter words, the end of a stream, round trips
// at every mode within the output bound, the reference vectors, restarts when
// memory runs out, bounded decoding, the memory coding takes and calls on two
// threads at once.

#include "ArchiveTestSupport.h"
#include "PPMCodec.h"
#include "PPMModel.h"
#include "PPMRangeCoder.h"
#include "PPMSubAllocator.h"
#include "PeakMemory.h"
#include "SanitizedBuild.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace ArchiveTest;

namespace {

const QString VectorDir = QStringLiteral(PALVEN_SOURCE_DIR "/tests/archive/data/ppm-vectors/");

QByteArray compress(const QByteArray &in, int order, int mib) {
    QByteArray out(static_cast<qsizetype>(PPMOutputBound(in.size())), '\0');
    const size_t n = PPMCompressBuf(reinterpret_cast<const uint8_t *>(in.constData()), in.size(),
                                    reinterpret_cast<uint8_t *>(out.data()), order, mib);
    out.resize(static_cast<qsizetype>(n));
    return out;
}

QByteArray compressMode(const QByteArray &in, int mode) {
    return compress(in, PPM_MO[mode - 1], PPM_SA[mode - 1]);
}

// Decodes into a buffer with guard bytes after `expected`; the guard must
// stay untouched. Answers the bytes produced (empty on failure).
QByteArray decompress(const QByteArray &stream, qsizetype expected, bool *ok = nullptr) {
    QByteArray out(expected + 16, '\x5A');
    const size_t n = PPMDecompressBuf(reinterpret_cast<const uint8_t *>(stream.constData()), stream.size(),
                                      expected, reinterpret_cast<uint8_t *>(out.data()));
    EXPECT_EQ(out.mid(expected), QByteArray(16, '\x5A')) << "decoder wrote past the expected length";
    if (ok)
        *ok = n > 0 || expected == 0;
    return out.left(static_cast<qsizetype>(n));
}

qsizetype firstDifference(const QByteArray &a, const QByteArray &b) {
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i == a.size() && i == b.size() ? -1 : i;
}

QByteArray allSymbols() {
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = static_cast<char>(i);
    return b;
}

QByteArray runs() {
    QByteArray b;
    for (int i = 0; i < 40; ++i)
        b += QByteArray(1000 + 37 * i, static_cast<char>('a' + i % 5));
    return b;
}

} // namespace

TEST(PPMCodec, ParameterWordOfEveryMode) {
    const char *words[9] = {"11600000", "22600000", "63600000", "f4600000", "56610000",
                            "87610000", "79620000", "3c660000", "3f660000"};
    for (int mode = 1; mode <= 9; ++mode) {
        const QByteArray stream = compressMode("x", mode);
        ASSERT_GT(stream.size(), 4) << "mode " << mode;
        EXPECT_EQ(stream.left(4).toHex(), QByteArray(words[mode - 1])) << "mode " << mode;
    }
}

TEST(PPMCodec, ForeignParameterWordsAreRefused) {
    const QByteArray good = compressMode("abcabcabc", 1);
    const struct {
        const char *what;
        quint32 word;
    } cases[] = {
        {"variant F", 0x00005011},
        {"order 1", 0x00006010},
        {"a bit above bit 15", 0x00016011},
        {"variant letter beyond G", 0x0000F011},
    };
    for (const auto &c : cases) {
        QByteArray stream = good;
        for (int i = 0; i < 4; ++i)
            stream[i] = static_cast<char>(c.word >> (8 * i));
        bool ok = true;
        EXPECT_TRUE(decompress(stream, 9, &ok).isEmpty()) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }
    EXPECT_EQ(decompress(good, 9), QByteArray("abcabcabc"));
}

TEST(PPMCodec, OneByteBlock) {
    const QByteArray stream = compressMode("a", 1);
    // The word, the byte and the end marker in 2 bytes, then 4 flush bytes.
    EXPECT_EQ(stream.toHex(), QByteArray("116000007a1a216d0000"));
    EXPECT_EQ(decompress(stream, 1), QByteArray("a"));
}

TEST(PPMCodec, RoundTripsAtEveryModeWithinTheBound) {
    const struct {
        const char *what;
        QByteArray data;
    } inputs[] = {
        {"text", textBytes(20000, 3)},
        {"random bytes", randomBytes(30000, 4)},
        {"all 256 symbols", allSymbols()},
        {"long runs", runs()},
        {"1.5 MiB worksheet-like text", textBytes(0x180000, 5)},
    };
    for (const auto &in : inputs)
        for (int mode = 1; mode <= 9; ++mode) {
            const QByteArray stream = compressMode(in.data, mode);
            ASSERT_FALSE(stream.isEmpty()) << in.what << " mode " << mode;
            EXPECT_LE(static_cast<size_t>(stream.size()), PPMOutputBound(in.data.size()))
                << in.what << " mode " << mode;
            EXPECT_EQ(decompress(stream, in.data.size()), in.data) << in.what << " mode " << mode;
        }
}

TEST(PPMCodec, SmallHeapRestartsAndStillRoundTrips) {
    const QByteArray data = randomBytes(1500000, 11);
    // The model itself tells that it restarted.
    PPMSubAllocator memory;
    ASSERT_TRUE(memory.Start(2u << 20));
    PPMModel model(memory, 16, data.size());
    std::vector<uint8_t> sink(PPMOutputBound(data.size()));
    PPMRangeCoder coder;
    coder.StartEncoding(sink.data(), sink.size());
    for (char ch : data)
        model.Encode(coder, static_cast<uint8_t>(ch));
    EXPECT_GT(model.Restarts(), 0);

    const QByteArray stream = compress(data, 16, 2);
    ASSERT_FALSE(stream.isEmpty());
    EXPECT_EQ(decompress(stream, data.size()), data);
}

// Beyond the caller's buffers, coding takes the model's memory and a small
// fixed amount however long the input is.
TEST(PPMCodec, MemoryStaysWithinTheModelWhateverTheLength) {
    if (SanitizedBuild)
        GTEST_SKIP() << "the sanitizer keeps memory of its own";
    const QByteArray data = textBytes(24 << 20, 12);
    // Both buffers are filled, so that only the coder's own memory grows.
    std::vector<uint8_t> stream(PPMOutputBound(data.size()), 0), back(data.size(), 0);
    const long limitKb = (2 + 4) * 1024; // the 2 MiB model and 4 MiB
    const long beforeCompress = PeakMemory::restart();
    if (beforeCompress < 0)
        GTEST_SKIP() << "the peak memory cannot be measured here";
    const size_t written = PPMCompressBuf(reinterpret_cast<const uint8_t *>(data.constData()), data.size(),
                                          stream.data(), 2, 2);
    const long compressKb = PeakMemory::statusKb("VmHWM") - beforeCompress;
    ASSERT_GT(written, 0u);
    const long beforeDecompress = PeakMemory::restart();
    ASSERT_EQ(PPMDecompressBuf(stream.data(), written, data.size(), back.data()), size_t(data.size()));
    const long decompressKb = PeakMemory::statusKb("VmHWM") - beforeDecompress;
    EXPECT_EQ(std::memcmp(back.data(), data.constData(), back.size()), 0);
    EXPECT_LT(compressKb, limitKb);
    EXPECT_LT(decompressKb, limitKb);
}

TEST(PPMCodec, EncoderNeverWritesPastItsBuffer) {
    uint8_t out[8] = {};
    PPMRangeCoder coder;
    coder.StartEncoding(out, 3);
    for (int i = 0; i < 100; ++i)
        coder.Encode(static_cast<uint32_t>(i % 7), 1, 8);
    coder.Flush();
    EXPECT_TRUE(coder.Overflowed());
    EXPECT_EQ(coder.Written(), 3u);
    EXPECT_EQ(out[3], 0);
}

TEST(PPMCodec, DecoderStopsAtTheExpectedLength) {
    const QByteArray data = textBytes(5000, 6);
    const QByteArray stream = compressMode(data, 4);
    bool ok = true;
    // More symbols than expected: refused, nothing written past the buffer.
    EXPECT_TRUE(decompress(stream, 4000, &ok).isEmpty());
    EXPECT_FALSE(ok);
    // Damaged streams end with a refusal or a wrong length, never a crash.
    for (qsizetype at : {qsizetype(4), stream.size() / 2, stream.size() - 5}) {
        QByteArray bad = stream;
        bad[at] = static_cast<char>(bad[at] ^ 0xA5);
        EXPECT_NE(decompress(bad, data.size()), data) << "flipped at " << at;
    }
    EXPECT_NE(decompress(stream.left(stream.size() / 2), data.size()), data);
}

TEST(PPMCodec, TwoThreadsGiveTheBytesOfOne) {
    const QByteArray a = textBytes(400000, 7), b = randomBytes(300000, 8);
    const QByteArray aAlone = compressMode(a, 5), bAlone = compressMode(b, 2);
    QByteArray aStream, bStream, aBack, bBack;
    std::thread t1([&] {
        aStream = compressMode(a, 5);
        aBack = decompress(aAlone, a.size());
    });
    std::thread t2([&] {
        bStream = compressMode(b, 2);
        bBack = decompress(bAlone, b.size());
    });
    t1.join();
    t2.join();
    EXPECT_EQ(aStream, aAlone);
    EXPECT_EQ(bStream, bAlone);
    EXPECT_EQ(aBack, a);
    EXPECT_EQ(bBack, b);
}

// In a build with assertions (the sanitizer build) a block that is not one
// of the heap's, or a context the model follows that is not sound, stops
// the program at once.
TEST(PPMCodec, ABrokenHeapStopsABuildWithAssertions) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PPMSubAllocator memory;
    ASSERT_TRUE(memory.Start(1u << 20));
    const uint32_t unit = memory.AllocContext(); // the heap's last unit
    const struct {
        const char *what;
        uint32_t block;
    } foreign[] = {
        {"past the heap", 2u << 20},
        {"off a unit boundary", unit + 1},
        {"in the untouched area", unit - PPMSubAllocator::UnitSize},
        {"in the reserve held back", PPMSubAllocator::UnitSize},
        {"no block", 0},
    };
    for (const auto &f : foreign)
        EXPECT_DEATH(memory.FreeUnits(f.block, 1), "IsBlock") << f.what;

    // The heap written over under a model: the next symbol finds its
    // context unsound.
    PPMModel model(memory, 4, 100);
    std::vector<uint8_t> sink(256);
    PPMRangeCoder coder;
    coder.StartEncoding(sink.data(), sink.size());
    ASSERT_TRUE(model.EncodeBytes(coder, reinterpret_cast<const uint8_t *>("abcabc"), 6));
    std::memset(memory.Ptr(PPMSubAllocator::UnitSize), 0xFF, (1u << 20) - PPMSubAllocator::UnitSize);
    EXPECT_DEATH(model.Encode(coder, 'a'), "IsContext");
#endif
}

namespace {

struct Vector {
    QString input, name;
    int order = 0, mib = 0;
    // Input bytes after which the reference's model restarted.
    std::vector<long> restartsAfter;
};

std::vector<Vector> vectors() {
    std::vector<Vector> all;
    QFile f(VectorDir + "manifest.tsv");
    if (!f.open(QIODevice::ReadOnly))
        return all;
    f.readLine();
    while (!f.atEnd()) {
        const QStringList cols = QString::fromUtf8(f.readLine()).trimmed().split('\t');
        if (cols.size() < 3)
            continue;
        Vector v;
        v.input = cols[0];
        v.order = cols[1].toInt();
        v.mib = cols[2].toInt();
        v.name = v.input.chopped(4) + QStringLiteral(".o%1.m%2.ppm").arg(v.order).arg(v.mib);
        if (cols.size() > 11 && cols[11] != QStringLiteral("-"))
            for (const QString &k : cols[11].split(','))
                v.restartsAfter.push_back(k.toLong());
        all.push_back(v);
    }
    return all;
}

// Checks one vector; answers an empty string or what went wrong.
QString checkVector(const Vector &v) {
    const QByteArray input = readFile(VectorDir + "inputs/" + v.input);
    const QByteArray framed = readFile(VectorDir + "framed/" + v.name);
    const QByteArray raw = readFile(VectorDir + "raw/" + v.name);
    QString problems;
    if (framed.mid(4) != raw)
        problems += " framed differs from raw;";
    const QByteArray ours = compress(input, v.order, v.mib);
    const qsizetype diff = firstDifference(ours, framed);
    if (diff >= 0)
        problems += QStringLiteral(" encoder differs at byte %1 (ours %2 bytes, reference %3);")
                        .arg(diff)
                        .arg(ours.size())
                        .arg(framed.size());
    if (decompress(framed, input.size()) != input)
        problems += " reference stream not restored;";
    return problems;
}

} // namespace

TEST(PPMVectors, SumsMatch) {
    QFile sums(VectorDir + "SHA256SUMS");
    ASSERT_TRUE(sums.open(QIODevice::ReadOnly));
    int checked = 0;
    while (!sums.atEnd()) {
        const QList<QByteArray> parts = sums.readLine().trimmed().split(' ');
        if (parts.size() < 3)
            continue;
        const QByteArray file = readFile(VectorDir + QString::fromUtf8(parts.last()));
        EXPECT_EQ(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex(), parts.first())
            << parts.last().constData();
        ++checked;
    }
    EXPECT_EQ(checked, 1 + 9 + 75 + 75);
    EXPECT_EQ(vectors().size(), 75u);
}

// Where the model runs out of memory and starts afresh depends only on the
// contexts and symbol lists it keeps, not on the coded bytes: our restarts
// fall after exactly the bytes where the reference's do.
TEST(PPMVectors, RestartsFallWhereTheReferenceRestarts) {
    const QStringList cases = {"xorshift512k.o2.m2.ppm", "xorshift512k.o3.m3.ppm", "xorshift512k.o4.m7.ppm",
                               "xorshift64k.o16.m1.ppm", "mixed3m.o16.m1.ppm",     "mixed3m.o7.m22.ppm"};
    int checked = 0;
    for (const Vector &v : vectors()) {
        if (!cases.contains(v.name))
            continue;
        ASSERT_FALSE(v.restartsAfter.empty()) << v.name.toStdString();
        const QByteArray input = readFile(VectorDir + "inputs/" + v.input);
        PPMSubAllocator memory;
        ASSERT_TRUE(memory.Start(uint32_t(v.mib) << 20));
        PPMModel model(memory, v.order, input.size());
        std::vector<uint8_t> sink(PPMOutputBound(input.size()));
        PPMRangeCoder coder;
        coder.StartEncoding(sink.data(), sink.size());
        std::vector<long> ours;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const int before = model.Restarts();
            model.Encode(coder, static_cast<uint8_t>(input[i]));
            if (model.Restarts() != before)
                ours.push_back(static_cast<long>(i));
        }
        EXPECT_EQ(ours, v.restartsAfter) << v.name.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, cases.size());
}

// Every vector byte for byte, both ways: our encoder writes the reference's
// stream and our decoder restores the input from it.
TEST(PPMVectors, ExactOnEveryVector) {
    int checked = 0;
    for (const Vector &v : vectors()) {
        EXPECT_EQ(checkVector(v), QString()) << v.name.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 75);
}
