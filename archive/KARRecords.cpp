/*
 * Serializes the archive's fixed-size records. Each record's field order is written once as a
 * generic layout lambda, and the same lambda drives a writer, a reader and a compile-time byte
 * counter. FieldWriter stores integers low byte first into room that appendRecord has already
 * sized to Record::Size. FieldReader pulls fields from a ByteReader by width, and FieldCounter
 * sums the widths so that static_asserts tie each layout to its Size constant. The records'
 * toBytes, appendTo and fromBytes only forward to these templates.
 */
#include "KARRecords.h"

#include <cstring>
#include <type_traits>

namespace KAR {

// Low byte first: putU32 with 0x12345678 appends 78 56 34 12, since each wider helper writes its
// lower half first.
void putU16(QByteArray &b, quint16 v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void putU32(QByteArray &b, quint32 v) {
    putU16(b, static_cast<quint16>(v & 0xFFFF));
    putU16(b, static_cast<quint16>(v >> 16));
}

void putU64(QByteArray &b, quint64 v) {
    putU32(b, static_cast<quint32>(v & 0xFFFFFFFFu));
    putU32(b, static_cast<quint32>(v >> 32));
}

} // namespace KAR

namespace {

// Writes fields little-endian, in the order a layout visits them, into
// room the record's size.
struct FieldWriter {
    char *at;

    template <class T>
        requires std::is_integral_v<T>
    void operator()(T value) {
        // The cast to the unsigned type makes the right shifts bring in zero bits. sizeof(T) bytes
        // are stored low first, so a qint16 Cipher of -1 becomes FF FF.
        const auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            *at++ = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    template <size_t N>
    void operator()(const char (&block)[N]) {
        std::memcpy(at, block, N);
        at += N;
    }
    void reserved(int n) {
        // Reserved bytes are always written as zeros.
        std::memset(at, 0, size_t(n));
        at += n;
    }
};

// Reads fields little-endian from the reader, in the same order.
struct FieldReader {
    ByteReader &r;

    template <class T>
        requires std::is_integral_v<T>
    void operator()(T &value) {
        // The field's width picks the read call, and signed fields come back through the unsigned
        // read and a cast: FF FF read into a qint16 gives -1.
        if constexpr (sizeof(T) == 1)
            value = static_cast<T>(r.u8());
        else if constexpr (sizeof(T) == 2)
            value = static_cast<T>(r.u16());
        else if constexpr (sizeof(T) == 4)
            value = static_cast<T>(r.u32());
        else
            value = static_cast<T>(r.u64());
    }
    template <size_t N>
    void operator()(char (&block)[N]) {
        r.copy(block, N);
    }
    // Reserved bytes are skipped, and their contents are ignored.
    void reserved(int n) { r.skip(n); }
};

// Counts the bytes a layout visits, so that each layout is checked against
// its record's size when the program is compiled.
struct FieldCounter {
    int size = 0;

    template <class T>
    constexpr void operator()(const T &) {
        size += static_cast<int>(sizeof(T));
    }
    constexpr void reserved(int n) { size += n; }
};

template <class Record, class Layout>
constexpr int layoutSize(Layout layout) {
    // A value-initialized record gives the lambda real members to visit; only their sizes are
    // used.
    Record r{};
    FieldCounter counter;
    layout(r, counter);
    return counter.size;
}

template <class Record, class Layout>
void appendRecord(QByteArray &bytes, const Record &r, Layout layout) {
    const qsizetype at = bytes.size();
    // The buffer grows by Record::Size before the writer runs. The writer has no bound of its own,
    // so only the static_asserts below keep it inside those bytes.
    bytes.resize(at + Record::Size);
    FieldWriter writer{bytes.data() + at};
    layout(r, writer);
}

template <class Record, class Layout>
QByteArray writeRecord(const Record &r, Layout layout) {
    QByteArray b;
    appendRecord(b, r, layout);
    return b;
}

template <class Record, class Layout>
Record readRecord(ByteReader &bytes, Layout layout) {
    // The fields start from the struct's default member values before the reader fills them.
    Record r;
    FieldReader reader{bytes};
    layout(r, reader);
    return r;
}

// The field order of each record: the one place its byte image is stated,
// for writing and reading alike.

constexpr auto fileHeaderLayout = [](auto &h, auto &io) {
    // Each layout takes the record as auto&, so it binds a const record when writing and a mutable
    // one when reading. The visiting order is the byte order on disk, here Time before Date.
    io(h.Signature);
    io(h.VersionNeeded);
    io(h.Flags);
    io(h.Method);
    io(h.Time);
    io(h.Date);
    io(h.Crc32);
    io(h.CompressedSize);
    io(h.UncompressedSize);
    io(h.NameLength);
    io(h.ExtraLength);
};

constexpr auto centralDirLayout = [](auto &c, auto &io) {
    io(c.Signature);
    io(c.VersionMadeBy);
    io(c.VersionNeeded);
    io(c.Flags);
    io(c.Method);
    io(c.Time);
    io(c.Date);
    io(c.Crc32);
    io(c.CompressedSize);
    io(c.UncompressedSize);
    io(c.NameLength);
    io(c.ExtraLength);
    io(c.CommentLength);
    io(c.DiskNumberStart);
    io(c.InternalAttributes);
    io(c.ExternalAttributes);
    io(c.LocalHeaderOffset);
};

constexpr auto centralDirEndLayout = [](auto &e, auto &io) {
    io(e.Signature);
    io(e.DiskNumber);
    io(e.StartDiskNumber);
    io(e.EntriesOnDisk);
    io(e.TotalEntries);
    io(e.DirectorySize);
    io(e.DirectoryOffset);
    io(e.CommentLength);
};

constexpr auto zip64EndLayout = [](auto &e, auto &io) {
    io(e.Signature);
    io(e.RecordSize);
    io(e.VersionMadeBy);
    io(e.VersionNeeded);
    io(e.DiskNumber);
    io(e.StartDiskNumber);
    io(e.EntriesOnDisk);
    io(e.TotalEntries);
    io(e.DirectorySize);
    io(e.DirectoryOffset);
};

constexpr auto zip64LocatorLayout = [](auto &l, auto &io) {
    io(l.Signature);
    io(l.Zip64EndDisk);
    io(l.Zip64EndOffset);
    io(l.TotalDisks);
};

constexpr auto dataDescriptorLayout = [](auto &d, auto &io) {
    io(d.Signature);
    io(d.Crc32);
    io(d.CompressedSize);
    io(d.UncompressedSize);
};

constexpr auto blockHeaderLayout = [](auto &h, auto &io) {
    io(h.BlockSize);
    io(h.StoredSize);
    io(h.UncompressedSize);
    io(h.Crc32);
    io(h.BlockCount);
    io(h.Algorithm);
    io(h.Mode);
    io(h.Cipher);
    io(h.PasswordCheck);
    io(h.RandomBlock);
    // The 50 bytes are five 4-byte fields, two 1-byte fields, a 2-byte and a 4-byte field, the
    // 16-byte block and these 6 reserved bytes.
    io.reserved(6);
};

// A field added to a struct but not to its layout, or the reverse, changes the count and fails the
// build here.
static_assert(layoutSize<TKARZipFileHeader>(fileHeaderLayout) == TKARZipFileHeader::Size);
static_assert(layoutSize<TKARZipCentralDir>(centralDirLayout) == TKARZipCentralDir::Size);
static_assert(layoutSize<TKARZipCentralDirEnd>(centralDirEndLayout) == TKARZipCentralDirEnd::Size);
static_assert(layoutSize<TKARZip64CentralDirEnd>(zip64EndLayout) == TKARZip64CentralDirEnd::Size);
static_assert(layoutSize<TKARZip64CentralDirEndLocator>(zip64LocatorLayout) ==
              TKARZip64CentralDirEndLocator::Size);
static_assert(layoutSize<TKARZipDataDescriptor>(dataDescriptorLayout) == TKARZipDataDescriptor::Size);
static_assert(layoutSize<TKARBlockHeader>(blockHeaderLayout) == TKARBlockHeader::Size);

} // namespace

QByteArray TKARZipFileHeader::toBytes() const { return writeRecord(*this, fileHeaderLayout); }

TKARZipFileHeader TKARZipFileHeader::fromBytes(ByteReader &r) {
    return readRecord<TKARZipFileHeader>(r, fileHeaderLayout);
}

QByteArray TKARZipCentralDir::toBytes() const { return writeRecord(*this, centralDirLayout); }

void TKARZipCentralDir::appendTo(QByteArray &bytes) const { appendRecord(bytes, *this, centralDirLayout); }

TKARZipCentralDir TKARZipCentralDir::fromBytes(ByteReader &r) {
    return readRecord<TKARZipCentralDir>(r, centralDirLayout);
}

QByteArray TKARZipCentralDirEnd::toBytes() const { return writeRecord(*this, centralDirEndLayout); }

TKARZipCentralDirEnd TKARZipCentralDirEnd::fromBytes(ByteReader &r) {
    return readRecord<TKARZipCentralDirEnd>(r, centralDirEndLayout);
}

QByteArray TKARZip64CentralDirEnd::toBytes() const { return writeRecord(*this, zip64EndLayout); }

TKARZip64CentralDirEnd TKARZip64CentralDirEnd::fromBytes(ByteReader &r) {
    return readRecord<TKARZip64CentralDirEnd>(r, zip64EndLayout);
}

QByteArray TKARZip64CentralDirEndLocator::toBytes() const { return writeRecord(*this, zip64LocatorLayout); }

TKARZip64CentralDirEndLocator TKARZip64CentralDirEndLocator::fromBytes(ByteReader &r) {
    return readRecord<TKARZip64CentralDirEndLocator>(r, zip64LocatorLayout);
}

// The data descriptor has only a reader.
TKARZipDataDescriptor TKARZipDataDescriptor::fromBytes(ByteReader &r) {
    return readRecord<TKARZipDataDescriptor>(r, dataDescriptorLayout);
}

QByteArray TKARBlockHeader::toBytes() const { return writeRecord(*this, blockHeaderLayout); }

TKARBlockHeader TKARBlockHeader::fromBytes(ByteReader &r) {
    return readRecord<TKARBlockHeader>(r, blockHeaderLayout);
}
