// Fuzz target: opens an archive from arbitrary bytes, extracts every entry
// into memory, then appends an entry and checks that the committed archive
// opens again. Damaged input may raise EKARException; it must never crash,
// hang or allocate without bound. Everything stays in memory: the archive is
// a memory stream, and so is the archive its commit writes.

#include "KARCodec.h"
#include "KArchiver.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Entries claiming more than this are not extracted, nor more entries than
// fit into the second bound, so that a tiny input (a bomb of many records)
// cannot make a run decode megabytes: the runs stay quick, and a run's
// time follows its input's size.
constexpr quint64 MaxExtracted = 64 * 1024;
constexpr quint64 MaxExtractedPerRun = 256 * 1024;

// The PPM model's memory is the stream's own choice, up to 256 MiB; getting
// and freeing that much for every block would be most of every run. Blocks
// are decoded with at most this much (a stream asking for more decodes
// otherwise, and its entry then fails its checksum).
constexpr quint32 MaxModelMiB = 1;

bool DecompressSmallModel(const char *input, qsizetype length, qsizetype expected, QByteArray &out) {
    QByteArray stream(input, length);
    if (stream.size() >= 2 && quint32((quint8(stream[0]) >> 4) | ((quint8(stream[1]) & 0x0F) << 4)) >= MaxModelMiB) {
        // Memory (MiB) - 1 in bits 4..11 of the parameter word.
        stream[0] = char((quint8(stream[0]) & 0x0F) | (((MaxModelMiB - 1) & 0x0F) << 4));
        stream[1] = char((quint8(stream[1]) & 0xF0) | ((MaxModelMiB - 1) >> 4));
    }
    return PPMDecompressBlock(stream.constData(), stream.size(), expected, out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    SetPPMCoder(PPMCompressBlock, DecompressSmallModel);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TKArchiver a;
    try {
        a.OpenArchive(&buffer, false);
    } catch (const EKARException &) {
        return 0;
    }
    const int count = a.DirManager()->Items.GetCount();
    quint64 extracted = 0;
    for (int i = 0; i < count; ++i) {
        const quint64 size = a.DirManager()->Items.GetItemPtr(i)->uncompressedSize();
        if (size > MaxExtracted || extracted + size > MaxExtractedPerRun)
            continue;
        extracted += size;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        try {
            a.ExtractItem(i, &out);
        } catch (const EKARException &) {
        }
    }
    TKARArchiveItem item;
    try {
        for (bool found = a.FindFirst("*.*", item, 0x3F, QString()); found; found = a.FindNext(item)) {
        }
    } catch (const EKARException &) {
    }

    bool committed = false;
    try {
        a.AddFromString("fuzz.txt", "appended", 0x20);
        committed = true;
    } catch (const EKARException &) {
    }
    try {
        a.CloseArchive();
    } catch (const EKARException &) {
    }
    if (committed) {
        // What a successful commit wrote must open again and hold the entry.
        buffer.seek(0);
        TKArchiver again;
        try {
            again.OpenArchive(&buffer, false);
            QByteArray text;
            again.ExtractToString("fuzz.txt", text);
            if (text != "appended")
                std::abort();
        } catch (const EKARException &e) {
            fprintf(stderr, "committed archive does not open: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
