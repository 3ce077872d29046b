// PPM entries through the archive object: written and read at every mode,
// blocks coded independently, damaged streams refused with native 8.

#include "ArchiveTestSupport.h"
#include "EKARException.h"
#include "KARCodec.h"
#include "PPMCodec.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

// The archive lives only in memory and holds one PPM entry at the given mode. Its bytes are taken
// after CloseArchive.
QByteArray ppmArchiveOf(const QString &name, const QByteArray &data, int mode) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TKArchiver a;
    a.OpenArchive(&buffer, true);
    a.CompressionAlgorithm = caPPM;
    a.SetCompressionMode(mode);
    a.AddFromString(name, data, 0x20);
    a.CloseArchive();
    return buffer.data();
}

// Start of entry i's data (its block header).
qsizetype dataOf(const QByteArray &bytes, int i) {
    Opened o(bytes);
    const TDirItem item = o.a.DirManager()->Items.GetItem(i);
    const qsizetype local = static_cast<qsizetype>(item.localHeaderOffset());
    // A local header has 30 fixed bytes, followed by the name and extra field, whose lengths sit
    // at offsets 26 and 28.
    return local + 30 + u16(bytes, local + 26) + u16(bytes, local + 28);
}

// How the damaging coder below spoils each block it writes.
enum class Damage { Flip, Cut, ExtraSymbols, Zlib, OrderOne };
// damagingCompress reads this, and the test sets it before each archive is written.
Damage damage = Damage::Flip;

// Each case yields a block the decoder must refuse. Flip XORs the middle byte with 0x21, Cut keeps
// half, ExtraSymbols codes 13 bytes more than the entry holds, Zlib writes a zlib block under the
// PPM label, and OrderOne overwrites the parameter word's first byte.
bool damagingCompress(int mode, const char *input, qsizetype length, QByteArray &out) {
    switch (damage) {
    case Damage::Flip:
        if (!PPMCompressBlock(mode, input, length, out))
            return false;
        out[out.size() / 2] = static_cast<char>(out[out.size() / 2] ^ 0x21);
        return true;
    case Damage::Cut:
        if (!PPMCompressBlock(mode, input, length, out))
            return false;
        out.truncate(out.size() / 2);
        return true;
    case Damage::ExtraSymbols: {
        const QByteArray longer = QByteArray(input, length) + "and some more";
        return PPMCompressBlock(mode, longer.constData(), longer.size(), out);
    }
    case Damage::Zlib: return ZLIBCompressBuf(input, length, out, 6);
    case Damage::OrderOne:
        if (!PPMCompressBlock(mode, input, length, out))
            return false;
        out[0] = 0x10;
        return true;
    }
    return false;
}

} // namespace

TEST(PPMArchive, EntriesAtEveryModeReadBack) {
    const QByteArray data = textBytes(70000, 21);
    for (int mode = 1; mode <= 9; ++mode) {
        const QByteArray bytes = ppmArchiveOf("doc.cll", data, mode);
        const qsizetype at = dataOf(bytes, 0);
        EXPECT_EQ(bytes[at + 20], char(caPPM)) << "mode " << mode;
        // Modes 1 to 9 index PPM_MO and PPM_SA at mode - 1. Offset 54 is the first block's first
        // four bytes, right after its length at offset 50.
        EXPECT_EQ(quint32(u32(bytes, at + 54)), PPMParameterWord(PPM_MO[mode - 1], PPM_SA[mode - 1]))
            << "mode " << mode;
        Opened o(bytes);
        EXPECT_EQ(extract(o.a, "doc.cll"), data) << "mode " << mode;
    }
}

TEST(PPMArchive, BlocksOfOneEntryAreIndependent) {
    // At mode 1 a block holds 0x80000 bytes, so the 50000 extra bytes form a second block.
    const QByteArray data = textBytes(0x80000 + 50000, 22); // two blocks at mode 1
    const QByteArray bytes = ppmArchiveOf("two", data, 1);
    const qsizetype header = dataOf(bytes, 0);
    EXPECT_EQ(u32(bytes, header + 16), 2u); // block count
    const qsizetype first = header + 50;
    const quint32 firstLength = u32(bytes, first);
    // Each block is a 4-byte length followed by that many bytes.
    const qsizetype second = first + 4 + firstLength;
    const quint32 secondLength = u32(bytes, second);
    const QByteArray a = bytes.mid(first + 4, firstLength), b = bytes.mid(second + 4, secondLength);
    EXPECT_EQ(a.left(4).toHex(), QByteArray("11600000"));
    EXPECT_EQ(b.left(4).toHex(), QByteArray("11600000"));
    QByteArray out;
    // The second block decodes before the first, so it needs no model state left over from the
    // first.
    ASSERT_TRUE(PPMDecompressBlock(b.constData(), b.size(), 50000, out));
    EXPECT_EQ(out, data.mid(0x80000));
    ASSERT_TRUE(PPMDecompressBlock(a.constData(), a.size(), 0x80000, out));
    EXPECT_EQ(out, data.left(0x80000));
    Opened o(bytes);
    EXPECT_EQ(extract(o.a, "two"), data);
}

TEST(PPMArchive, DamagedStreamsFailWithNative8) {
    const struct {
        const char *what;
        Damage kind;
    } cases[] = {
        {"a byte flipped in the middle", Damage::Flip},
        {"the stream cut in half", Damage::Cut},
        {"symbols after the expected length", Damage::ExtraSymbols},
        {"a zlib block labelled PPM", Damage::Zlib},
        {"a foreign word of order 1", Damage::OrderOne},
    };
    const QByteArray data = textBytes(20000, 23);
    for (const auto &c : cases) {
        damage = c.kind;
        // The damaging coder is installed only while writing and restored before extraction, so
        // the normal decoder meets each spoiled block.
        SetPPMCoder(damagingCompress, PPMDecompressBlock);
        const QByteArray bytes = ppmArchiveOf("bad", data, 3);
        SetPPMCoder(PPMCompressBlock, PPMDecompressBlock);
        EXPECT_EQ(extractNative(bytes, "bad"), 8) << c.what;
    }
}
