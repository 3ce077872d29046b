// The byte cursor every reader of outside bytes uses: little-endian values,
// and a read past the end that fails once and for all.

#include "ByteReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const QByteArray Sample("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);

TEST(ByteReaderTest, ReadsLittleEndianValuesInOrder) {
    ByteReader r(Sample);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0302);
    EXPECT_EQ(r.u32(), 0x07060504u);
    EXPECT_EQ(r.pos(), 7);
    r.seek(4);
    EXPECT_EQ(r.u64(), 0x0c0b0a0908070605ull);
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(r.ok());

    const QByteArray negative("\xfe\xff\xff\xff\x00\x00\xc0\x3f\x00\x00\x00\x00\x00\x00\xf8\x7f", 16);
    ByteReader s(negative);
    EXPECT_EQ(s.i32(), -2);
    EXPECT_EQ(s.f32(), 1.5f);
    EXPECT_TRUE(std::isnan(s.f64()));
    EXPECT_TRUE(s.ok());
}

// Every kind of read that runs past the end leaves the reader failed, at
// the end, answering zeros, also for reads that would fit again.
TEST(ByteReaderTest, AReadPastTheEndFailsForGood) {
    const std::function<void(ByteReader &)> overruns[] = {
        [](ByteReader &r) { r.u64(); r.u64(); },
        [](ByteReader &r) { r.skip(13); },
        [](ByteReader &r) { r.seek(13); },
        [](ByteReader &r) { r.seek(-1); },
        [](ByteReader &r) { r.sub(20); },
        [](ByteReader &r) { EXPECT_EQ(r.bytes(15), Sample); },
        [](ByteReader &r) { char block[16]; r.copy(block, 16); EXPECT_EQ(block[0], 0); },
        [](ByteReader &r) { r.skip(11); r.u16(); },
    };
    for (size_t i = 0; i < std::size(overruns); ++i) {
        SCOPED_TRACE(i);
        ByteReader r(Sample);
        overruns[i](r);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(r.u8(), 0);
        r.seek(0);
        EXPECT_EQ(r.u32(), 0u);
        EXPECT_FALSE(r.ok());
    }
}

TEST(ByteReaderTest, PartsAreReadersOfTheirOwn) {
    ByteReader r(Sample);
    r.skip(2);
    ByteReader part = r.sub(4);
    EXPECT_EQ(r.pos(), 6);
    EXPECT_EQ(part.size(), 4);
    EXPECT_EQ(part.u32(), 0x06050403u);
    EXPECT_EQ(part.u8(), 0);
    EXPECT_FALSE(part.ok());
    EXPECT_TRUE(r.ok());  // the part's failure is its own

    ByteReader empty = r.sub(0);
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(r.bytes(0), QByteArray());
    EXPECT_TRUE(r.has(6));
    EXPECT_FALSE(r.has(7));
    EXPECT_FALSE(r.has(-1));
}

TEST(ByteReaderTest, CountsAndLengthsAreCheckedAgainstWhatRemains) {
    // var 3, then "abc"; var 5 with only 2 bytes behind it.
    const QByteArray lengths = QByteArrayLiteral("\x03" "abc" "\x05" "de");
    ByteReader r(lengths);
    EXPECT_EQ(r.bytes(), QByteArray("abc"));
    EXPECT_EQ(r.str(), QString());
    EXPECT_FALSE(r.ok());

    const QByteArray two = QByteArrayLiteral("\x02" "xy");
    ByteReader counts(two);
    EXPECT_EQ(counts.count(10, 2), 0);  // two items of two bytes need four
    EXPECT_FALSE(counts.ok());

    // Ten continuation bytes are more than 64 bits.
    const QByteArray tooLong = QByteArray(10, '\x80') + '\x01';
    ByteReader endless(tooLong);
    EXPECT_EQ(endless.var(), 0u);
    EXPECT_FALSE(endless.ok());
}

} // namespace
