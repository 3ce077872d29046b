#pragma once
// Reads what ByteWriter wrote. Every read checks the bytes that remain: past
// the end, the reader fails (ok() false) and answers zeros from then on, so
// a damaged payload can never be read outside its buffer.

#include <QByteArray>
#include <QString>
#include <cstring>

class ByteReader {
public:
    explicit ByteReader(const QByteArray &b)
        : p_(reinterpret_cast<const quint8 *>(b.constData())), end_(p_ + b.size()) {}
    // The reader points into the bytes it was given: a temporary would die
    // before the first read, so it is refused at compile time.
    explicit ByteReader(QByteArray &&) = delete;

    bool ok() const { return ok_; }
    void fail() { ok_ = false; p_ = end_; }
    qint64 remaining() const { return end_ - p_; }
    bool atEnd() const { return p_ == end_; }

    quint8 u8() {
        if (p_ >= end_) {
            fail();
            return 0;
        }
        return *p_++;
    }
    quint16 u16() {
        const quint16 a = u8();
        return quint16(a | (quint16(u8()) << 8));
    }
    quint32 u32() {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(u8()) << (8 * i);
        return v;
    }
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
    double f64() {
        const quint64 lo = u32();
        const quint64 v = lo | (quint64(u32()) << 32);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    QByteArray bytes() {
        const quint64 n = var();
        if (n > quint64(remaining())) {
            fail();
            return QByteArray();
        }
        QByteArray b(reinterpret_cast<const char *>(p_), qsizetype(n));
        p_ += n;
        return b;
    }
    QString str() {
        const quint64 n = var();
        if (n > quint64(remaining())) {
            fail();
            return QString();
        }
        QString s = QString::fromUtf8(reinterpret_cast<const char *>(p_), qsizetype(n));
        p_ += n;
        return s;
    }

private:
    const quint8 *p_;
    const quint8 *end_;
    bool ok_ = true;
};
