/*
 * Reads little-endian integers and floats from a byte range by advancing a cursor. A read past the
 * end clears ok_, moves the cursor to the end and returns zero, or for bytes whatever was left.
 * Every later read then fails as well, so a caller can check ok() once after a run of reads.
 */
#include "MetafileStream.h"

#include <cstring>

quint8 MetafileStream::u8() {
    if (!has(1)) {
        ok_ = false;
        pos_ = size_;
        return 0;
    }
    return quint8(data_[pos_++]);
}

quint16 MetafileStream::u16() {
    if (!has(2)) {
        ok_ = false;
        pos_ = size_;
        return 0;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(data_ + pos_);
    pos_ += 2;
    return quint16(p[0] | (p[1] << 8));
}

quint32 MetafileStream::u32() {
    if (!has(4)) {
        ok_ = false;
        pos_ = size_;
        return 0;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(data_ + pos_);
    pos_ += 4;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

float MetafileStream::f32() {
    const quint32 bits = u32();
    float f;
    // The bits are copied into the float rather than cast, and a short read gives the float whose
    // bits are all zero.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QByteArray MetafileStream::bytes(qsizetype n) {
    if (n < 0)
        n = 0;
    const qsizetype take = qMin(n, remaining());
    QByteArray out(data_ + pos_, take);
    pos_ += take;
    if (take < n)
        ok_ = false;
    return out;
}

void MetafileStream::skip(qsizetype n) {
    if (!has(n)) {
        ok_ = false;
        pos_ = size_;
        return;
    }
    pos_ += n;
}

void MetafileStream::seek(qsizetype offset) {
    if (offset < 0 || offset > size_) {
        ok_ = false;
        pos_ = size_;
        return;
    }
    pos_ = offset;
}

// On failure the parent is moved to its end and the sub-stream returned is already marked as
// failed.
MetafileStream MetafileStream::sub(qsizetype n) {
    if (!has(n)) {
        ok_ = false;
        pos_ = size_;
        MetafileStream failed;
        failed.ok_ = false;
        return failed;
    }
    MetafileStream s(data_ + pos_, n);
    pos_ += n;
    return s;
}
