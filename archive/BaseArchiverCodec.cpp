// Entry data of the archive object: writing a source as blocks behind the
// 50-byte block header, and reading entry data back through the block path
// or the standard ZIP path. Reading is bounded by the entry's sizes from the
// directory and by the file; damaged data fails the entry, never more.

#include "BaseArchiver.h"

#include "KARCodec.h"
#include "KARStreamIO.h"
#include "ParallelFor.h"

#include <QThread>

#include <vector>

#include <zlib.h>

using namespace KAR;

namespace {

// The text that both InternalDecompressFile (bit 0 of the central flags) and DecompressBlocks (a
// cipher field other than -1) put in the refusal; ExtractItem throws a non-empty refusal with the
// entry's name instead of the plain failure.
QString encipheredRefusal() {
    return QStringLiteral("the entry is enciphered; enciphered entries are not supported");
}

// Largest block data a reader accepts for a block of `blockSize` bytes:
// stored, zlib and bzip2 data are never much larger than their input.
qint64 maxBlockData(quint32 blockSize) {
    // The division is integer division. For a 65536-byte block: 65536 + 4096 + 4096 = 73728 bytes.
    // DecompressBlocks fails any length prefix above this, so a damaged prefix cannot make it
    // allocate a huge buffer.
    return static_cast<qint64>(blockSize) + blockSize / 16 + 4096;
}

// Blocks of one source compressed at the same time, at most.
constexpr int MaxBlocksAtOnce = 4;

} // namespace

// Writes the source as a block header, then a 4-byte length and the data for each block. It then
// seeks back and rewrites the header with the real counts, sizes and CRC. It returns false only on
// cancel; a short read or a failed block throws at the size check below. With ZipSignatures set,
// nothing is written here and processed stays 0, so only an empty source passes that check.
bool TBaseArchiver::InternalCompressFile(QIODevice *source, QIODevice *dest, TDirItem &item) {
    // A stream source begins at SourceStreamStart and a file at 0. Everything from there to the
    // end is the entry. The size is clamped, so a start of 120 in a 100-byte stream gives size 0
    // rather than -20.
    const qint64 start = item.SourceStream ? item.SourceStreamStart : 0;
    const qint64 size = qMax<qint64>(0, source->size() - start);
    if (!source->seek(start))
        throw EKARException(34, {size, qint64(0)}, Name);
    const int mode = item.CompressionMode;
    const quint32 blockSize = BlockSizeForMode(mode);
    qint64 processed = 0;
    // The block header counts toward the stored size: a single block that compresses to 1000 bytes
    // gives TKARBlockHeader::Size + 4 + 1000.
    quint64 stored = TKARBlockHeader::Size;
    // The CRC-32 of the uncompressed input. It starts at all ones and is inverted once at the end,
    // as the header and the central directory expect.
    quint32 crc = 0xFFFFFFFFu;
    const QString progressName = item.SourceFileName.isEmpty() ? item.Name : item.SourceFileName;
    // Cleared first, so a failed or cancelled write leaves no stale stored CRC on the item.
    item.StoredCrc.reset();
    // Collects the CRC and the byte count of every length prefix and block, so they can later be
    // joined with the CRC of the final header.
    KARRunningCrc blocks; // the stored data behind the block header

    if (!ZipSignatures) {
        // Remembered so that, once the blocks are known, the header can be rewritten in place.
        const qint64 headerPos = dest->pos();
        TKARBlockHeader header;
        header.BlockSize = blockSize;
        header.Algorithm = static_cast<quint8>(CompressionAlgorithm);
        header.Mode = static_cast<quint8>(mode);
        // -1 marks the data as not enciphered; DecompressBlocks refuses any other value.
        header.Cipher = -1;
        // A placeholder with no counts, sizes or CRC yet. The same header is written again over it
        // at headerPos once all blocks are out.
        KARWriteAll(dest, header.toBytes());
        // Blocks are compressed each on its own, so those of a large source
        // are compressed several at a time and written in their order.
        const int atOnce = mode != 0 && size > blockSize &&
                                   (CompressionAlgorithm == caZLIB || CompressionAlgorithm == caBZIP)
                               ? qBound(1, QThread::idealThreadCount(), MaxBlocksAtOnce)
                               : 1;
        // One slice of the source. in may be longer than n, because buffers only grow. out holds
        // the compressed bytes, and compressed is CompressBuf's result.
        struct Block {
            QByteArray in, out;
            qint64 n = 0;
            bool compressed = false;
        };
        // With atOnce 1 (stored mode, a source of at most one block, or an algorithm other than
        // zlib or bzip2), each round reads, compresses and writes a single block.
        std::vector<Block> batch(static_cast<size_t>(atOnce));
        // The first block's room is kept between entries; no more of it than
        // the source fills: most entries are small.
        batch[0].in.swap(inBuffer_);
        batch[0].out.swap(outBuffer_);
        // Swaps the first block's buffers back into inBuffer_ and outBuffer_ on every exit, thrown
        // exceptions included, so the grown room is kept for the next entry. The other blocks'
        // buffers go away with batch.
        struct GiveBack {
            Block &first;
            QByteArray &in, &out;
            ~GiveBack() {
                in.swap(first.in);
                out.swap(first.out);
            }
        } giveBack{batch[0], inBuffer_, outBuffer_};
        // Set on cancel, on a short read or on a block that fails to compress. processed then
        // stays below size, which the check after the loop turns into a failure.
        bool stopped = false;
        while (processed < size && !stopped) {
            // Read: the blocks of this round, with their progress.
            int taken = 0;
            // Counts ahead of processed: processed advances only when a block is written.
            qint64 read = processed;
            while (taken < atOnce && read < size) {
                if (ReportProgress) {
                    // For example, 3 MiB read of a 4 MiB source reports 75.
                    DoOnFileProgress(progressName, static_cast<int>(read * 100 / size), item.Operation, ppProcess);
                    // Overall percent is (this file's fraction + files done) / tagged files × 100.
                    // Halfway through the third of four files gives (0.5 + 2) / 4 × 100 = 62.
                    if (TaggedCount > 0)
                        DoOnOverallProgress(static_cast<int>((static_cast<double>(read) / size + ProcessedCount) /
                                                             TaggedCount * 100),
                                            item.Operation, ppProcess);
                    if (Cancelled) {
                        stopped = true;
                        break;
                    }
                }
                Block &block = batch[static_cast<size_t>(taken)];
                // Only the last block is short. A 150000-byte source with 65536-byte blocks reads
                // 65536, 65536 and 18928 bytes.
                block.n = qMin<qint64>(blockSize, size - read);
                // Grows and never shrinks, so room from a larger earlier block is reused.
                block.in.resize(qMax(block.n, qint64(block.in.size())));
                if (!KARReadExact(source, block.in.data(), block.n)) {
                    stopped = true;
                    break;
                }
                // Blocks are read in source order, so the CRC runs over the input in order.
                crc = CRC32Update(crc, block.in.constData(), block.n);
                read += block.n;
                ++taken;
            }
            if (mode != 0)
                ParallelFor(taken, taken, [&](int k) {
                    Block &block = batch[static_cast<size_t>(k)];
                    block.compressed = CompressBuf(CompressionAlgorithm, mode, block.in.constData(), block.n, block.out);
                });
            // Written in order. A block that cannot be compressed ends the
            // writer; the entry then fails below instead of storing a wrong
            // block.
            for (int k = 0; k < taken; ++k) {
                const Block &block = batch[static_cast<size_t>(k)];
                if (mode != 0 && !block.compressed) {
                    stopped = true;
                    break;
                }
                const char *data = mode != 0 ? block.out.constData() : block.in.constData();
                // In stored mode only the first n bytes of in belong to this block.
                const qint64 length = mode != 0 ? block.out.size() : block.n;
                QByteArray len;
                // Written as the 4-byte length prefix that DecompressBlocks reads back with
                // ByteReader::u32.
                putU32(len, static_cast<quint32>(length));
                KARWriteAll(dest, len);
                KARWriteAll(dest, data, length);
                // The prefix and the data both go into the stored CRC, which covers every byte
                // after the block header.
                blocks.add(len.constData(), len.size());
                blocks.add(data, length);
                stored += 4 + static_cast<quint64>(length);
                processed += block.n;
                ++header.BlockCount;
            }
        }
        // The header's fields are 32 bits wide. The full 64-bit sizes still reach the directory
        // through setCompressedSize and setUncompressedSize below.
        header.StoredSize = static_cast<quint32>(stored & 0xFFFFFFFFu);
        header.UncompressedSize = static_cast<quint32>(static_cast<quint64>(size) & 0xFFFFFFFFu);
        header.Crc32 = ~crc;
        const qint64 end = dest->pos();
        // A seek failure throws rather than leaving the placeholder header in place.
        if (!dest->seek(headerPos))
            throw EKARException(46, Name);
        const QByteArray headerBytes = header.toBytes();
        KARWriteAll(dest, headerBytes);
        // Returns to the end of the data, so whatever follows is written after this entry.
        if (!dest->seek(end))
            throw EKARException(46, Name);
        KARRunningCrc whole;
        whole.add(headerBytes.constData(), headerBytes.size());
        // crc32_combine joins the header's CRC with the CRC of the blocks.length bytes behind it.
        // The result is the CRC of the whole stored data, without reading back what went to dest.
        item.StoredCrc = static_cast<quint32>(::crc32_combine(whole.crc, blocks.crc, static_cast<z_off_t>(blocks.length)));
    } else {
        stored = 0;
    }

    // A cancel returns false quietly. Any other shortfall (short read, failed block) throws with
    // the expected and the reached size.
    if (processed != size) {
        if (!Cancelled)
            throw EKARException(34, {size, processed}, Name);
        return false;
    }
    TKARZipCentralDir &c = item.CentralDir;
    // With zmAlways the setters are asked for ZIP64 sizes even for small entries.
    const bool always = Zip64Mode == zmAlways;
    item.setCompressedSize(stored, always);
    item.setUncompressedSize(static_cast<quint64>(size), always);
    c.Crc32 = ~crc;
    // Refuses an entry whose sizes need ZIP64 when ZIP64 is turned off.
    if (item.UseZip64 && Zip64Mode == zmDisabled)
        throw EKARException(41, {item.SourceFileName}, Name);
    // An empty source in ZIP mode is recorded with method 0.
    if (ZipSignatures && size == 0)
        c.Method = 0;
    return true;
}

bool TBaseArchiver::InternalDecompressFile(QIODevice *archive, QIODevice *dest, const TDirItem &item,
                                           QString &refusal, std::optional<quint32> *storedCrc) {
    // readSize_ is set for the whole of an extract or test run, so the size is not asked for each
    // entry; outside such a run it is -1 and the device is asked.
    const qint64 fileSize = readSize_ >= 0 ? readSize_ : archive->size();
    const quint64 offset = item.localHeaderOffset();
    // The local header must lie inside the file. fileSize is checked first, so fileSize -
    // TKARZipFileHeader::Size cannot go negative.
    if (fileSize < TKARZipFileHeader::Size || offset > static_cast<quint64>(fileSize - TKARZipFileHeader::Size))
        return false;
    // Entries read in their order in the file start where the last one
    // ended: no seek.
    if (archive->pos() != static_cast<qint64>(offset) && !archive->seek(static_cast<qint64>(offset)))
        return false;
    char raw[TKARZipFileHeader::Size];
    if (!KARReadExact(archive, raw, TKARZipFileHeader::Size))
        return false;
    ByteReader rawReader(raw, TKARZipFileHeader::Size);
    // Only the name and extra-field lengths are taken from the local header. Method, sizes, flags
    // and CRC come from the central directory item.
    const auto local = TKARZipFileHeader::fromBytes(rawReader);
    if (!rawReader.ok())
        return false;
    const qint64 nameAndExtra = qint64(local.NameLength) + local.ExtraLength;
    const qint64 dataStart = static_cast<qint64>(offset) + TKARZipFileHeader::Size + nameAndExtra;
    const quint64 compressed = item.compressedSize();
    // dataStart is checked first, so fileSize - dataStart is never negative. A compressed size
    // larger than what is left of the file fails the entry before anything is read.
    if (dataStart > fileSize || compressed > static_cast<quint64>(fileSize - dataStart))
        return false;
    // The bounds are checked before this, so a truncated enciphered entry fails as damaged instead
    // of being refused.
    if (item.CentralDir.Flags & 0x0001) {
        refusal = encipheredRefusal();
        return false;
    }
    // The name and extra field are mostly in the device's buffer already.
    if (nameAndExtra > 0 && archive->skip(nameAndExtra) != nameAndExtra)
        return false;

    // Filled in by the decoder that runs, then checked against the directory's size and CRC below.
    quint32 crc = 0xFFFFFFFFu;
    quint64 produced = 0;
    bool ok = false;
    // The CRC and count of the stored bytes as they are read. This is compared with compressed
    // before it is reported through storedCrc.
    KARRunningCrc seen;
    const quint16 method = item.CentralDir.Method;
    // InflateZipEntry itself tells stored data from deflated data.
    if (method == MethodStored || method == MethodDeflate) {
        ok = InflateZipEntry(archive, static_cast<qint64>(compressed), dest, item, crc, produced, seen);
    } else if (method == MethodDeflate64) {
        // Throws instead of returning false, so this method never refuses the entry quietly.
        throw EKARException(55, Name);
    } else if (item.CentralDir.VersionNeeded > 10) {
        ok = DecompressBlocks(archive, static_cast<qint64>(compressed), dest, item, crc, produced, refusal, seen);
    }
    // Success needs the decoder's result, exactly the declared uncompressed size and a matching
    // CRC-32. For example, a block entry with zero blocks only passes when its declared size is 0.
    ok = ok && produced == item.uncompressedSize() && ~crc == item.CentralDir.Crc32;
    // Known only when every stored byte went through the check.
    if (ok && storedCrc && seen.length == compressed)
        *storedCrc = seen.crc;
    return ok;
}

bool TBaseArchiver::DecompressBlocks(QIODevice *archive, qint64 compressedSize, QIODevice *dest,
                                     const TDirItem &item, quint32 &crc, quint64 &produced,
                                     QString &refusal, KARRunningCrc &seen) {
    // The block header alone must fit in the entry's compressed size.
    if (compressedSize < TKARBlockHeader::Size)
        return false;
    QByteArray raw(TKARBlockHeader::Size, Qt::Uninitialized);
    if (!KARReadExact(archive, raw.data(), TKARBlockHeader::Size))
        return false;
    // The header bytes go into seen, as they did into the stored CRC when the entry was written.
    seen.add(raw.constData(), raw.size());
    ByteReader rawReader(raw);
    const TKARBlockHeader header = TKARBlockHeader::fromBytes(rawReader);
    if (header.Cipher != -1) {
        refusal = encipheredRefusal();
        return false;
    }
    // Stored blocks (mode 0) need no coder, so such a PPM entry can still be read without one.
    if (header.Mode != 0 && header.Algorithm == caPPM && !HasPPMCoder()) {
        refusal = QStringLiteral("the PPM compression method is not supported");
        return false;
    }
    if (header.BlockCount < 0)
        return false;
    // No blocks: nothing is written, and InternalDecompressFile then requires a declared size of
    // 0.
    if (header.BlockCount == 0)
        return true;
    // Bounds the block size, which limits both the expected output per block and maxBlockData.
    if (header.BlockSize == 0 || header.BlockSize > MaxBlockSize)
        return false;
    const quint64 total = item.uncompressedSize();
    // The bytes left for prefixes and blocks. Each read below must fit in them, so the entry never
    // reads past its compressed size.
    qint64 remaining = compressedSize - TKARBlockHeader::Size;
    const QString name = item.Name;
    for (qint32 b = 0; b < header.BlockCount; ++b) {
        if (ReportProgress && total > 0) {
            // For example, 131072 bytes produced of 150000 reports 87.
            DoOnFileProgress(name, static_cast<int>(produced * 100 / total), poExtract, ppProcess);
            if (Cancelled)
                return false;
        }
        if (remaining < 4)
            return false;
        char lenBytes[4];
        if (!KARReadExact(archive, lenBytes, 4))
            return false;
        seen.add(lenBytes, 4);
        remaining -= 4;
        // The prefix is read as an unsigned 32-bit value, so length is never negative.
        const qint64 length = ByteReader(lenBytes, 4).u32();
        // For a 65536-byte block size, a prefix above 73728 fails, as does any prefix larger than
        // the bytes still left in the entry.
        if (length > remaining || length > maxBlockData(header.BlockSize))
            return false;
        inBuffer_.resize(length);
        if (!KARReadExact(archive, inBuffer_.data(), length))
            return false;
        seen.add(inBuffer_.constData(), length);
        remaining -= length;
        const bool last = b + 1 == header.BlockCount;
        const quint64 left = total - produced;
        // Every block but the last must give exactly BlockSize bytes; the last gives what is left.
        // With a total of 150000 and 65536-byte blocks in 3 blocks: 65536, 65536, 18928. If 200000
        // is declared, the last expects 68928 > BlockSize and the entry fails.
        const quint64 expected = last ? left : header.BlockSize;
        // Since expected never exceeds left, produced never passes total and total - produced
        // never wraps.
        if (expected == 0 || expected > header.BlockSize || expected > left)
            return false;
        const char *out = inBuffer_.constData();
        if (header.Mode != 0) {
            // The decoder is told the exact output size, so outBuffer_ is sized by the declared
            // data and not by what the compressed bytes claim.
            if (!DecompressBuf(header.Algorithm, inBuffer_.constData(), length,
                               static_cast<qsizetype>(expected), outBuffer_))
                return false;
            out = outBuffer_.constData();
        } else if (static_cast<quint64>(length) != expected) {
            return false;
        }
        // The CRC is taken over the uncompressed output, which is what the directory records.
        crc = CRC32Update(crc, out, static_cast<qint64>(expected));
        KARWriteAll(dest, out, static_cast<qint64>(expected));
        produced += expected;
    }
    return true;
}

bool TBaseArchiver::InflateZipEntry(QIODevice *archive, qint64 compressedSize, QIODevice *dest,
                                    const TDirItem &item, quint32 &crc, quint64 &produced,
                                    KARRunningCrc &seen) {
    // Input and output are handled in 1 MiB pieces, which bounds both buffers whatever the entry's
    // size.
    constexpr qint64 Chunk = 0x100000;
    const quint64 total = item.uncompressedSize();
    if (item.CentralDir.Method == MethodStored) {
        // Stored data must be exactly as long as the declared uncompressed size.
        if (static_cast<quint64>(compressedSize) != total)
            return false;
        // The buffer is no larger than the data: a 10-byte entry gets 10 bytes.
        inBuffer_.resize(qMin(compressedSize, Chunk));
        qint64 left = compressedSize;
        while (left > 0) {
            const qint64 n = qMin(left, Chunk);
            if (!KARReadExact(archive, inBuffer_.data(), n))
                return false;
            seen.add(inBuffer_.constData(), n);
            crc = CRC32Update(crc, inBuffer_.constData(), n);
            KARWriteAll(dest, inBuffer_.constData(), n);
            produced += static_cast<quint64>(n);
            left -= n;
        }
        return true;
    }
    // Zero-initialised, so zlib uses its default allocator. A negative window size means raw
    // deflate data with no zlib header, as ZIP stores it.
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    // Frees the inflate state on every return path after a successful init.
    struct Guard {
        z_stream *z;
        ~Guard() { inflateEnd(z); }
    } guard{&zs};
    // The input buffer gets at least one byte, even for an empty compressed size.
    inBuffer_.resize(qMin(qMax<qint64>(compressedSize, 1), Chunk));
    // One byte more than the declared size, so output beyond it shows up. A 10-byte entry gets an
    // 11-byte buffer.
    outBuffer_.resize(static_cast<qsizetype>(qMin<quint64>(static_cast<quint64>(Chunk), total + 1)));
    qint64 left = compressedSize;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            // Input ran out before the end of the deflate stream, so the entry is truncated.
            if (left == 0)
                return false;
            const qint64 n = qMin(left, Chunk);
            if (!KARReadExact(archive, inBuffer_.data(), n))
                return false;
            seen.add(inBuffer_.constData(), n);
            left -= n;
            zs.next_in = reinterpret_cast<Bytef *>(inBuffer_.data());
            zs.avail_in = static_cast<uInt>(n);
        }
        // Never more than the entry's size: a bomb stops at its declared size.
        const quint64 room = qMin<quint64>(static_cast<quint64>(Chunk), total - produced + 1);
        zs.next_out = reinterpret_cast<Bytef *>(outBuffer_.data());
        // For a 10-byte entry with 4 already produced, room is 7. One byte more than the 6 still
        // allowed lets an overrun be caught.
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            return false;
        // If all 7 bytes of that room are filled, produced + got is 11 > 10 and the entry fails.
        const quint64 got = room - zs.avail_out;
        if (produced + got > total)
            return false;
        crc = CRC32Update(crc, outBuffer_.constData(), static_cast<qint64>(got));
        KARWriteAll(dest, outBuffer_.constData(), static_cast<qint64>(got));
        produced += got;
        // No output, no input left and no stream end: the data can never finish, so the loop stops
        // instead of spinning.
        if (rc == Z_OK && got == 0 && zs.avail_in == 0 && left == 0)
            return false;
    }
    return true;
}

bool TBaseArchiver::ExtractItem(int index, QIODevice *stream) {
    // Checks the archive is open before using its directory.
    CheckInactive();
    TKARDirArray &items = dirManager_->Items;
    if (index < 0 || index >= items.GetCount())
        throw EKARException(16, Name);
    // A copy of the directory entry is what gets decoded.
    const TDirItem item = items.GetItem(index);
    QString refusal;
    // Cleared before decoding, so a skip left from an earlier entry does not apply here.
    SkipFile = false;
    std::optional<quint32> storedCrc;
    const bool ok = InternalDecompressFile(stream_, stream, item, refusal, &storedCrc);
    // Records the stored CRC on the directory item itself, not on the copy.
    if (storedCrc)
        items.GetItemPtr(index)->StoredCrc = storedCrc;
    // A refusal (enciphered entry, missing PPM coder) always throws, even when damaged files are
    // to be extracted anyway.
    if (!ok && !refusal.isEmpty())
        throw EKARException(8, {}, Name, QStringLiteral("\"%1\": %2").arg(item.Name, refusal));
    // Other failures throw unless the run was cancelled, damaged files are to be kept, or the
    // entry is being skipped; in those cases false is returned.
    if (!ok && !Cancelled && !ExtractCorruptedFiles && !SkipFile)
        throw EKARException(8, Name);
    return ok;
}
