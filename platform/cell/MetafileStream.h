#pragma once
// A bounds-checked little-endian cursor over the bytes of one metafile record
// (or of a whole file). Every read past the end yields zero and clears ok(),
// so a player can read a whole record and test once whether it was complete.

#include <QByteArray>
#include <cstdint>

class MetafileStream {
public:
    MetafileStream() = default;
    MetafileStream(const char *data, qsizetype size) : data_(data), size_(size) {}
    explicit MetafileStream(const QByteArray &bytes) : data_(bytes.constData()), size_(bytes.size()) {}

    bool ok() const { return ok_; }
    qsizetype pos() const { return pos_; }
    qsizetype size() const { return size_; }
    qsizetype remaining() const { return size_ - pos_; }
    // Whether n more bytes can be read.
    bool has(qsizetype n) const { return n >= 0 && n <= size_ - pos_; }

    quint8 u8();
    quint16 u16();
    qint16 i16() { return qint16(u16()); }
    quint32 u32();
    qint32 i32() { return qint32(u32()); }
    float f32();
    // n raw bytes (fewer when the stream ends first, which clears ok()).
    QByteArray bytes(qsizetype n);
    // Moves forward n bytes; moving past the end clears ok() and stops at the end.
    void skip(qsizetype n);
    // Moves to an absolute offset; an offset outside the data clears ok().
    void seek(qsizetype offset);
    // A stream over n bytes from the current position (empty and failed when
    // they are not all there); this stream moves past them.
    MetafileStream sub(qsizetype n);
    const char *current() const { return data_ + pos_; }

private:
    const char *data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype pos_ = 0;
    bool ok_ = true;
};
