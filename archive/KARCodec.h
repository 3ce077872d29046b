#pragma once
// The block codec of the archive format: CRC-32, block sizes per compression
// mode, and the compression of one block with zlib, bzip2 or a PPM coder.

#include "KARTypes.h"

#include <QByteArray>

// Running CRC-32 (start 0xFFFFFFFF, final NOT by the caller): the standard
// reflected polynomial 0xEDB88320.
quint32 CRC32Update(quint32 running, const char *buffer, qsizetype length);
// Running Adler-32 as zlib's adler32 computes it (start 1), the checksum
// of the zlib streams of compressed blocks.
quint32 Adler32Update(quint32 adler, const char *buffer, qsizetype length);
// The 256-entry table behind CRC32Update.
const quint32 *CRC32_TABLE();

// Uncompressed bytes per block for a compression mode.
quint32 BlockSizeForMode(int mode);
TKARCompressionLevel ModeToLevel(int mode);
int LevelToMode(TKARCompressionLevel level);
// The two zlib header bytes for a deflate level as a little-endian u16.
quint16 ZlibHeaderForLevel(int level);

// One block. `out` receives the block data; false for an empty input, an
// unknown algorithm or a library failure. A true answer has out non-empty.
bool CompressBuf(int algorithm, int mode, const char *input, qsizetype length, QByteArray &out);
// Decodes one block into exactly `expected` bytes; never produces more.
// False when the data is damaged or does not give exactly `expected` bytes.
bool DecompressBuf(int algorithm, const char *input, qsizetype length, qsizetype expected,
                   QByteArray &out);

bool ZLIBCompressBuf(const char *input, qsizetype length, QByteArray &out, int level);
// A zlib stream whose Adler-32 is not checked (the caller checks the data's
// CRC-32); false for a damaged header or deflate data, or a missing trailer.
bool ZLIBDecompressBuf(const char *input, qsizetype length, qsizetype expected, QByteArray &out);
bool BZCompressBuf(const char *input, qsizetype length, QByteArray &out, int blockSize100k);
bool BZDecompressBuf(const char *input, qsizetype length, qsizetype expected, QByteArray &out);

// Seam for the PPM method. PPMd variant G (PPMCompressBlock and
// PPMDecompressBlock) is installed from the start; with no coder installed,
// blocks of algorithm 2 can be neither written nor read.
using PPMCompressFn = bool (*)(int mode, const char *input, qsizetype length, QByteArray &out);
using PPMDecompressFn = bool (*)(const char *input, qsizetype length, qsizetype expected,
                                 QByteArray &out);
void SetPPMCoder(PPMCompressFn compress, PPMDecompressFn decompress);
bool HasPPMCoder();
// The default PPM coder: mode 1..9 picks the order and memory of PPM_MO and
// PPM_SA; false for another mode, when the memory cannot be had or when the
// stream would exceed n + n/20 + 50 bytes.
bool PPMCompressBlock(int mode, const char *input, qsizetype length, QByteArray &out);
// Decodes exactly `expected` bytes followed by the end marker, else false.
bool PPMDecompressBlock(const char *input, qsizetype length, qsizetype expected, QByteArray &out);
