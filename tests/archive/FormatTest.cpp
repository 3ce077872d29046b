// Byte-exact layout of what the archive writes: end record, block header,
// local and central records, blocks per compression mode.

#include "ArchiveTestSupport.h"

#include <QBuffer>
#include <QDateTime>

#include <zlib.h>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

// Builds an archive in memory through a caller's stream.
QByteArray buildInMemory(const std::function<void(TKArchiver &)> &fill, int mode = 1) {
    // The buffer is opened for reading and writing before OpenArchive gets it. The true argument
    // is used here to create a new archive, while the reading tests pass false to open an existing
    // one.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TKArchiver a;
    // The mode is set before OpenArchive. The default of 1 is the mode that the zero-byte and
    // first block cases expect, with a 0x80000 block size.
    a.SetCompressionMode(mode);
    a.OpenArchive(&buffer, true);
    fill(a);
    // CloseArchive writes the directory and the 22-byte end record. The buffer is read only after
    // this, so the returned bytes end with that record.
    a.CloseArchive();
    return buffer.data();
}

// The entry data of the first entry: 50-byte header and blocks.
QByteArray firstEntryData(const QByteArray &archive) {
    // Entry data starts after the 30-byte local header, the name (length at offset 26) and the
    // extra field (length at offset 28). For example, the name "e" with no extra field gives 31.
    const qsizetype dataStart = 30 + u16(archive, 26) + u16(archive, 28);
    // This assumes the end record has no trailing comment, so it is exactly the last 22 bytes.
    const qsizetype end = archive.size() - 22;
    const qsizetype dirSize = u32(archive, end + 12);
    // The first central record starts at end minus the directory size (offset 12 of the end
    // record), and its compressed size is at offset 20. For one entry named "a.txt", the directory
    // is 46 + 5 = 51 bytes.
    const qsizetype compressed = u32(archive, end - dirSize + 20);
    // The compressed size counts the 50-byte block header as well as every block.
    return archive.mid(dataStart, compressed);
}

} // namespace

TEST(ArchiveFormat, EmptyArchiveIsTheEndRecordAlone) {
    // The expected archive is the end record's signature followed by 18 zero bytes: 22 bytes, with
    // no counts, size or offset.
    const QByteArray expected = QByteArray("\x41\x41\x05\x06", 4) + QByteArray(18, '\0');
    Folder f;
    TKArchiver a;
    a.FileName = f.path("empty.kpj");
    // Old content is written first, so equality with the 22 expected bytes shows that fmCreate
    // truncates the file instead of writing over its start.
    writeFile(a.FileName, "old content that the new archive replaces");
    a.OpenArchive(KAR::fmCreate);
    a.CloseArchive();
    EXPECT_EQ(readFile(a.FileName), expected);
    // The file path and the stream path must give the same bytes.
    EXPECT_EQ(buildInMemory([](TKArchiver &) {}), expected);

    TKArchiver reader;
    reader.FileName = a.FileName;
    reader.OpenArchive(KAR::fmOpenRead);
    EXPECT_EQ(reader.DirManager()->Items.GetCount(), 0);
    EXPECT_EQ(reader.DirManager()->StubSize, 0);
}

TEST(ArchiveFormat, ZeroByteEntryHasTheFiftyByteBlockHeaderAlone) {
    const QByteArray archive = buildInMemory([](TKArchiver &a) { a.AddFromString("e", QByteArray(), 0x20); });
    // Read little-endian, "00000800" is the block size 0x80000 of mode 1, and "32000000" is 50,
    // the header's own length. The uncompressed size and block count are zero, and byte 21 holds
    // mode 1.
    QByteArray expected = QByteArray::fromHex("00000800" "32000000" "00000000" "00000000" "00000000"
                                              "00" "01" "FFFF");
    // The 24 bytes above plus 26 zero bytes make the 50-byte header.
    expected += QByteArray(26, '\0');
    EXPECT_EQ(firstEntryData(archive), expected);
}

TEST(ArchiveFormat, OneEntryArchiveRecords) {
    Folder f;
    const QByteArray content = textBytes(3000, 1);
    writeFile(f.path("src/a.txt"), content);
    const QDateTime when(QDate(2023, 4, 5), QTime(6, 7, 8));
    {
        QFile file(f.path("src/a.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file is opened in its own scope, so it is closed with the new time set before
        // AddFiles reads it.
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }
    TKArchiver a;
    a.FileName = f.path("one.kpj");
    a.BaseDir = f.path("src");
    a.OpenArchive(KAR::fmCreate);
    a.AddFiles("a.txt", KAR::AllFilesAttr, QString());
    a.CloseArchive();
    const QByteArray b = readFile(a.FileName);
    // In the records, the low 16 bits of the DOS value go at offset 10 and the high 16 bits at
    // offset 12.
    const quint32 dos = KAR::DateTimeToDos(when);

    // Local header.
    EXPECT_EQ(b.left(4), QByteArray("\x61\x5C\x04\x05", 4));
    EXPECT_EQ(u16(b, 4), 0x4114);
    EXPECT_EQ(u16(b, 6), 0);
    // 0x00FE marks compressed blocks; stored mode 0 writes 0x00FF instead (see the cases table
    // below).
    EXPECT_EQ(u16(b, 8), 0x00FE);
    EXPECT_EQ(u16(b, 10), dos & 0xFFFF);
    EXPECT_EQ(u16(b, 12), dos >> 16);
    // The CRC starts at 0xFFFFFFFF and is inverted at the end. This gives the value zlib's crc32
    // computes, as a test below checks.
    EXPECT_EQ(u32(b, 14), CRC32Update(0xFFFFFFFF, content.constData(), content.size()) ^ 0xFFFFFFFFu);
    EXPECT_EQ(u16(b, 26), 5);
    EXPECT_EQ(u16(b, 28), 0);
    EXPECT_EQ(b.mid(30, 5), QByteArray("a.txt"));
    const quint32 compressed = u32(b, 18);
    EXPECT_EQ(u32(b, 22), static_cast<quint32>(content.size()));

    // Central entry right after the entry data, then the end record.
    const qsizetype central = 35 + compressed;
    // The central record begins at 35 + compressed: 30 header bytes, the 5-byte name, then the
    // entry data.
    EXPECT_EQ(b.mid(central, 4), QByteArray("\x61\x5C\x02\x03", 4));
    EXPECT_EQ(u16(b, central + 4), 0x4114);
    EXPECT_EQ(u16(b, central + 6), 0x4114);
    EXPECT_EQ(u16(b, central + 10), 0x00FE);
    EXPECT_EQ(u32(b, central + 16), u32(b, 14));
    EXPECT_EQ(u32(b, central + 20), compressed);
    // The external attributes sit at offset 38, and the local header offset at 42 is 0 for the
    // first entry.
    EXPECT_EQ(u32(b, central + 38), 0x20u);
    EXPECT_EQ(u32(b, central + 42), 0u);
    // The central record is 46 fixed bytes plus the 5-byte name, so the end record starts 51 bytes
    // after it.
    const qsizetype end = central + 46 + 5;
    ASSERT_EQ(b.size(), end + 22);
    EXPECT_EQ(b.mid(end, 4), QByteArray("\x41\x41\x05\x06", 4));
    EXPECT_EQ(u16(b, end + 8), 1);
    EXPECT_EQ(u16(b, end + 10), 1);
    // The directory size is 51, and the offset at 16 points back to the central record.
    EXPECT_EQ(u32(b, end + 12), 51u);
    EXPECT_EQ(u32(b, end + 16), static_cast<quint32>(central));
}

// Blocks are the size rounded up to whole blocks. For example, 0x280001 / 0x80000 is 5 with 1 byte
// left over, so there are 6 blocks.
TEST(ArchiveFormat, BlocksPerCompressionMode) {
    struct Case {
        int mode;
        qsizetype size;
        quint16 method;
        quint32 blockSize;
        int blocks;
    } cases[] = {
        {1, 0x80001, 0x00FE, 0x80000, 2},   // second block holds one byte
        {0, 0x100001, 0x00FF, 0x100000, 2}, // stored blocks
        {5, 0x100000, 0x00FE, 0x100000, 1}, // mode 5 uses 1 MiB blocks
        {9, 0x180001, 0x00FE, 0x180000, 2},
        {1, 0x280001, 0x00FE, 0x80000, 6}, // more blocks than are compressed at once
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The random content is seeded by the mode, so each case has different, incompressible
        // data.
        const QByteArray content = randomBytes(c.size, static_cast<unsigned>(c.mode));
        const QByteArray archive =
            buildInMemory([&](TKArchiver &a) { a.AddFromString("x", content, 0x20); }, c.mode);
        EXPECT_EQ(u16(archive, 8), c.method);
        const QByteArray data = firstEntryData(archive);
        EXPECT_EQ(u32(data, 0), c.blockSize);
        // Offset 4 holds the length of the whole entry data, header included, and offset 8 the
        // uncompressed size.
        EXPECT_EQ(u32(data, 4), static_cast<quint32>(data.size()));
        EXPECT_EQ(u32(data, 8), static_cast<quint32>(c.size));
        EXPECT_EQ(static_cast<int>(u32(data, 16)), c.blocks);
        EXPECT_EQ(static_cast<int>(data.at(21)), c.mode);
        // Blocks start right after the 50-byte header. Each is a 4-byte length followed by that
        // many bytes.
        qsizetype at = 50, total = 0;
        for (int i = 0; i < c.blocks; ++i) {
            const quint32 len = u32(data, at);
            // Only the last block is shorter. With mode 1 and 0x80001 bytes, block 0 holds 0x80000
            // bytes and block 1 holds 1 byte.
            const qsizetype expected = qMin<qsizetype>(c.blockSize, c.size - total);
            // Stored blocks hold the raw bytes, so their length equals the slice length.
            if (c.mode == 0) {
                EXPECT_EQ(len, static_cast<quint32>(expected));
            } else {
                QByteArray out;
                ASSERT_TRUE(ZLIBDecompressBuf(data.constData() + at + 4, len, expected, out));
                EXPECT_EQ(out, content.mid(total, expected));
            }
            total += expected;
            at += 4 + len;
        }
        // The blocks must fill the entry data exactly, with nothing after the last one.
        EXPECT_EQ(at, data.size());
    }
}

TEST(ArchiveFormat, FolderEntryRecords) {
    Folder f;
    QDir().mkpath(f.path("src/T/sub"));
    writeFile(f.path("src/T/sub/x.txt"), "x");
    TKArchiver a;
    a.FileName = f.path("folders.kpj");
    a.BaseDir = f.path("src");
    a.OpenArchive(KAR::fmCreate);
    // The pattern is given with a backslash, but the stored names use slashes. The folder "T/sub/"
    // gets its own entry before its file, with a trailing slash.
    a.AddFiles("T\\*.*", KAR::AllFilesAttr, QString());
    ASSERT_EQ(entryNames(a), QStringList({"T/sub/", "T/sub/x.txt"}));
    // The item is copied before CloseArchive, so its fields are read after the directory is gone.
    const TDirItem folder = a.DirManager()->Items.GetItem(0);
    a.CloseArchive();
    EXPECT_EQ(folder.CentralDir.Method, 0);
    EXPECT_EQ(folder.CentralDir.Crc32, 0u);
    // The folder carries flags 0x0002 in the central record, but 0 in its local record (checked
    // below).
    EXPECT_EQ(folder.CentralDir.Flags, 0x0002);
    EXPECT_EQ(folder.CentralDir.CompressedSize, 0u);
    EXPECT_EQ(folder.CentralDir.UncompressedSize, 0u);
    // 0x10 is the DOS directory attribute.
    EXPECT_TRUE(folder.CentralDir.ExternalAttributes & 0x10);
    const QByteArray b = readFile(a.FileName);
    EXPECT_EQ(u16(b, 6), 0);     // local flags of the folder
    EXPECT_EQ(u32(b, 18), 0u);   // no entry data
    EXPECT_EQ(b.mid(30, 6), QByteArray("T/sub/"));
    // The 6-byte name ends at offset 36, and the next local header follows with no entry data.
    EXPECT_EQ(b.mid(36, 4), QByteArray("\x61\x5C\x04\x05", 4)); // next local header follows at once
}

TEST(ArchiveFormat, BackslashesInStoredNamesReadAsSlashes) {
    QByteArray archive = buildInMemory([](TKArchiver &a) { a.AddFromString("a/b.txt", "data", 0x20); });
    // Both the local and central records hold the name, and replace changes every occurrence. The
    // length stays 7 bytes, so no offset moves.
    archive.replace("a/b.txt", "a\\b.txt");
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadWrite);
    TKArchiver a;
    a.OpenArchive(&buffer, false);
    EXPECT_EQ(entryNames(a), QStringList({"a/b.txt"}));
    EXPECT_EQ(extract(a, "a/b.txt"), QByteArray("data"));
}

TEST(ArchiveFormat, CodecTables) {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(CRC32Update(0xFFFFFFFF, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
    EXPECT_EQ(CRC32_TABLE()[1], 0x77073096u);
    const int modes[] = {0, 1, 3, 4, 6, 7, 9, 12};
    // Mode 12 lies beyond the modes listed and is expected to give 0x100000 and clNone.
    const quint32 sizes[] = {0x100000, 0x80000, 0x80000, 0x100000, 0x100000, 0x180000, 0x180000, 0x100000};
    const TKARCompressionLevel levels[] = {clNone, clFastest, clFastest, clNormal, clNormal, clMax, clMax, clNone};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(BlockSizeForMode(modes[i]), sizes[i]) << modes[i];
        EXPECT_EQ(ModeToLevel(modes[i]), levels[i]) << modes[i];
    }
    EXPECT_EQ(LevelToMode(clNone), 0);
    EXPECT_EQ(LevelToMode(clFastest), 1);
    EXPECT_EQ(LevelToMode(clNormal), 6);
    EXPECT_EQ(LevelToMode(clMax), 9);
    // The table is indexed by level from 0 to 10. Level 10 is expected to give 0.
    const quint16 headers[] = {0xDA78, 0x0178, 0x0178, 0x5E78, 0x5E78, 0x9C78, 0x9C78, 0xDA78, 0xDA78, 0xDA78, 0};
    for (int level = 0; level <= 10; ++level)
        EXPECT_EQ(ZlibHeaderForLevel(level), headers[level]) << level;
    QByteArray out;
    // Empty input counts as a failure, and algorithm 3 is not one of the known ones.
    EXPECT_FALSE(CompressBuf(caZLIB, 1, "", 0, out));
    EXPECT_FALSE(CompressBuf(3, 1, "abc", 3, out));
    ASSERT_TRUE(CompressBuf(caBZIP, 9, "abcabcabc", 9, out));
    QByteArray back;
    EXPECT_TRUE(DecompressBuf(caBZIP, out.constData(), out.size(), 9, back));
    EXPECT_EQ(back, QByteArray("abcabcabc"));
    // The real output is 9 bytes, so a limit of 8 must fail rather than truncate.
    EXPECT_FALSE(DecompressBuf(caBZIP, out.constData(), out.size(), 8, back)); // never more than expected
}

TEST(ArchiveFormat, Zip64ValuesWhenAlwaysAsked) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TKArchiver a;
        // zmAlways writes 0xFFFFFFFF markers in the central fields even for an 11-byte entry at
        // offset 0, and keeps the real values in the extra field.
        a.Zip64Mode = zmAlways;
        a.OpenArchive(&buffer, true);
        a.AddFromString("z.txt", "zip64 entry", 0x20);
        const TDirItem item = a.DirManager()->Items.GetItem(0);
        EXPECT_EQ(item.CentralDir.VersionNeeded, 0x412D);
        EXPECT_EQ(item.CentralDir.CompressedSize, 0xFFFFFFFFu);
        EXPECT_EQ(item.CentralDir.UncompressedSize, 0xFFFFFFFFu);
        EXPECT_EQ(item.CentralDir.LocalHeaderOffset, 0xFFFFFFFFu);
        a.CloseArchive();
    }
    const QByteArray b = buffer.data();
    // The local extra length is 20. Its header ID follows the 5-byte name at offset 35.
    EXPECT_EQ(u16(b, 28), 20);      // local Zip64 extra
    EXPECT_EQ(u16(b, 30 + 5), 1);   // its header ID
    TKArchiver reader;
    // The buffer is rewound after the writer's use, so the reader starts from the beginning.
    buffer.seek(0);
    reader.OpenArchive(&buffer, false);
    const TDirItem item = reader.DirManager()->Items.GetItem(0);
    // The accessors return the real values from the extra field, not the 0xFFFFFFFF markers.
    EXPECT_EQ(item.uncompressedSize(), 11u);
    EXPECT_EQ(item.localHeaderOffset(), 0u);
    EXPECT_EQ(extract(reader, "z.txt"), QByteArray("zip64 entry"));
}

TEST(ArchiveFormat, Crc32MatchesZlibForEveryLengthAndSplit) {
    const QByteArray data = randomBytes(5000, 42);
    for (qsizetype offset : {0, 1, 7}) {
        // Every length up to 300 is checked, then every 97th, with start offsets 0, 1 and 7.
        for (qsizetype length = 0; length + offset <= data.size(); length += length < 300 ? 1 : 97) {
            const char *p = data.constData() + offset;
            const quint32 expected = static_cast<quint32>(
                crc32(0, reinterpret_cast<const Bytef *>(p), static_cast<uInt>(length)));
            ASSERT_EQ(CRC32Update(0xFFFFFFFF, p, length) ^ 0xFFFFFFFFu, expected) << offset << " " << length;
            // The same value when the running CRC is carried across two calls.
            const qsizetype half = length / 3;
            // The running CRC from the first call, not inverted, seeds the second call. Only the
            // final result is inverted.
            const quint32 split = CRC32Update(CRC32Update(0xFFFFFFFF, p, half), p + half, length - half);
            ASSERT_EQ(split ^ 0xFFFFFFFFu, expected) << offset << " " << length;
        }
    }
}

TEST(ArchiveFormat, Adler32MatchesZlibForEveryLengthAndSplit) {
    const QByteArray data = randomBytes(20000, 43);
    // All 0xFF: the largest sums, where a missed reduction would overflow.
    const QByteArray high(20000, '\xFF');
    for (const QByteArray &bytes : {data, high}) {
        for (qsizetype offset : {0, 1, 7}) {
            // Lengths step by 1 up to 300, then by 397, across random and all-0xFF data.
            for (qsizetype length = 0; length + offset <= bytes.size(); length += length < 300 ? 1 : 397) {
                const char *p = bytes.constData() + offset;
                const quint32 expected = static_cast<quint32>(
                    adler32(1, reinterpret_cast<const Bytef *>(p), static_cast<uInt>(length)));
                // Adler-32 starts from 1, as zlib's adler32 does.
                ASSERT_EQ(Adler32Update(1, p, length), expected) << offset << " " << length;
                const qsizetype third = length / 3;
                ASSERT_EQ(Adler32Update(Adler32Update(1, p, third), p + third, length - third), expected)
                    << offset << " " << length;
            }
        }
    }
}

// A block is the very zlib stream zlib itself makes at that level, and it
// reads back; a stream without its header or its checksum bytes is refused.
TEST(ArchiveFormat, ZlibBlocksAreZlibsOwnStreams) {
    const QByteArray text = QByteArray("检验批质量验收记录 <cell r=\"12\"/> ").repeated(3000);
    // The inputs are a compressible repeated text, incompressible random bytes and a single byte.
    for (const QByteArray &input : {text, randomBytes(70000, 44), QByteArray("x")}) {
        for (int level = 0; level <= 9; ++level) {
            SCOPED_TRACE(level);
            uLongf length = compressBound(static_cast<uLong>(input.size()));
            // compressBound sizes the buffer for compress2, and the buffer is shrunk to the
            // returned length afterwards.
            QByteArray expected(static_cast<qsizetype>(length), Qt::Uninitialized);
            ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(expected.data()), &length,
                                reinterpret_cast<const Bytef *>(input.constData()), static_cast<uLong>(input.size()),
                                level),
                      Z_OK);
            expected.resize(static_cast<qsizetype>(length));
            QByteArray block;
            ASSERT_TRUE(ZLIBCompressBuf(input.constData(), input.size(), block, level));
            // The block must equal compress2's output at the same level, byte for byte.
            EXPECT_EQ(block, expected);
            QByteArray back;
            ASSERT_TRUE(ZLIBDecompressBuf(block.constData(), block.size(), input.size(), back));
            EXPECT_EQ(back, input);
            // Dropping the last byte cuts the checksum trailer, so decompression must fail.
            EXPECT_FALSE(ZLIBDecompressBuf(block.constData(), block.size() - 1, input.size(), back));
            QByteArray noHeader = block;
            // Changing the first byte breaks the stream header, which must be refused.
            noHeader[0] = '\x79';
            EXPECT_FALSE(ZLIBDecompressBuf(noHeader.constData(), noHeader.size(), input.size(), back));
        }
    }
}
