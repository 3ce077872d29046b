#pragma once
// The one way bytes from outside the program (a file, a record of one, a
// payload) are read: a little-endian cursor that checks every read against
// the bytes that remain. Past the end the reader fails once and stays
// failed: ok() turns false, it stands at the end and answers zeros from then
// on, so a damaged input can never be read outside its buffer, and a caller
// can read a whole record and test once whether it was complete.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstring>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const char *data, qsizetype size) : data_(data), size_(qMax<qsizetype>(size, 0)) {}
    explicit ByteReader(const QByteArray &b) : data_(b.constData()), size_(b.size()) {}
    // The reader points into the bytes it was given: a temporary would die
    // before the first read, so it is refused at compile time.
    explicit ByteReader(QByteArray &&) = delete;

    bool ok() const { return ok_; }
    void fail() {
        ok_ = false;
        pos_ = size_;
    }
    qsizetype pos() const { return pos_; }
    qsizetype size() const { return size_; }
    qsizetype remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    // Whether n more bytes can be read.
    bool has(qint64 n) const { return n >= 0 && n <= qint64(size_ - pos_); }
    const char *current() const { return data_ + pos_; }

    quint8 u8() {
        if (pos_ >= size_) {
            fail();
            return 0;
        }
        return quint8(data_[pos_++]);
    }
    quint16 u16() { return quint16(fixed(2)); }
    qint16 i16() { return qint16(u16()); }
    quint32 u32() { return quint32(fixed(4)); }
    qint32 i32() { return qint32(u32()); }
    quint64 u64() { return fixed(8); }
    float f32() {
        const quint32 bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double f64() {
        const quint64 bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A variable-length integer, seven bits a byte, low bits first.
    quint64 var() {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = u8();
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        fail();
        return 0;
    }
    qint64 svar() {
        const quint64 v = var();
        return qint64(v >> 1) ^ -qint64(v & 1);
    }
    // A signed value that must lie in [lo, hi]; anything else fails the reader.
    int intIn(int lo, int hi) {
        const qint64 v = svar();
        if (v < lo || v > hi) {
            fail();
            return lo;
        }
        return int(v);
    }
    // A count of items each taking at least minBytes, checked against what remains.
    int count(int max, int minBytes = 1) {
        const quint64 v = var();
        if (v > quint64(max) || qint64(v) * minBytes > remaining()) {
            fail();
            return 0;
        }
        return int(v);
    }

    // The next n bytes (fewer when the input ends first, which fails the reader).
    QByteArray bytes(qint64 n) {
        n = qMax<qint64>(n, 0);
        const qsizetype take = qsizetype(qMin<qint64>(n, remaining()));
        QByteArray out(data_ + pos_, take);
        pos_ += take;
        if (take < n)
            ok_ = false;
        return out;
    }
    // Bytes behind their length as a variable-length integer.
    QByteArray bytes() {
        const quint64 n = var();
        if (n > quint64(remaining())) {
            fail();
            return QByteArray();
        }
        return bytes(qint64(n));
    }
    // A UTF-8 text behind its length as a variable-length integer.
    QString str() {
        const quint64 n = var();
        if (n > quint64(remaining())) {
            fail();
            return QString();
        }
        QString s = QString::fromUtf8(data_ + pos_, qsizetype(n));
        pos_ += qsizetype(n);
        return s;
    }
    // Copies the next n bytes into out; zeros and a failed reader when they
    // are not all there.
    void copy(char *out, qsizetype n) {
        if (!has(n)) {
            fail();
            std::memset(out, 0, size_t(qMax<qsizetype>(n, 0)));
            return;
        }
        std::memcpy(out, data_ + pos_, size_t(n));
        pos_ += n;
    }

    // Moves forward n bytes; moving past the end fails the reader.
    void skip(qint64 n) {
        if (!has(n)) {
            fail();
            return;
        }
        pos_ += qsizetype(n);
    }
    // Moves to an offset from the start; an offset outside the bytes fails
    // the reader, and a failed reader stays at the end.
    void seek(qint64 offset) {
        if (!ok_ || offset < 0 || offset > qint64(size_)) {
            fail();
            return;
        }
        pos_ = qsizetype(offset);
    }
    // A reader over the next n bytes (empty and failed when they are not all
    // there); this one moves past them.
    ByteReader sub(qint64 n) {
        if (!has(n)) {
            fail();
            ByteReader failed;
            failed.ok_ = false;
            return failed;
        }
        ByteReader part(data_ + pos_, qsizetype(n));
        pos_ += qsizetype(n);
        return part;
    }

private:
    // An unsigned little-endian integer of n bytes.
    quint64 fixed(int n) {
        if (!has(n)) {
            fail();
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v |= quint64(quint8(data_[pos_ + i])) << (8 * i);
        pos_ += n;
        return v;
    }

    const char *data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype pos_ = 0;
    bool ok_ = true;
};
