#pragma once
// Appends little-endian integers, variable-length integers, doubles, UTF-8
// texts and byte blocks to a buffer (the ".cll" payload writer).

#include <QByteArray>
#include <QString>
#include <cstring>

class ByteWriter {
public:
    QByteArray &buffer() { return buf_; }

    void u8(quint8 v) { buf_.append(char(v)); }
    void u16(quint16 v) {
        u8(quint8(v));
        u8(quint8(v >> 8));
    }
    void u32(quint32 v) {
        for (int i = 0; i < 4; ++i)
            u8(quint8(v >> (8 * i)));
    }
    void var(quint64 v) {
        while (v >= 0x80) {
            u8(quint8(v | 0x80));
            v >>= 7;
        }
        u8(quint8(v));
    }
    // Signed values as zigzag variable-length integers (-1 costs one byte).
    void svar(qint64 v) { var((quint64(v) << 1) ^ quint64(v >> 63)); }
    void f64(double d) {
        quint64 v;
        std::memcpy(&v, &d, 8);
        u32(quint32(v));
        u32(quint32(v >> 32));
    }
    void bytes(const QByteArray &b) {
        var(quint64(b.size()));
        buf_.append(b);
    }
    void str(const QString &s) { bytes(s.toUtf8()); }

private:
    QByteArray buf_;
};
