#include "PictureTestSupport.h"

#include "CellPicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QVector>

namespace PictureTestSupport {

QColor quadrantColor(int q) {
    static const QColor colours[4] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                                      QColor(240, 220, 20)};
    return colours[q & 3];
}

QImage quadrants(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    const int hw = size.width() / 2, hh = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixelColor(x, y, quadrantColor((x >= hw ? 1 : 0) + (y >= hh ? 2 : 0)));
    return img;
}

QByteArray encodeWithQt(const QImage &image, const char *format, int quality) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    if (quality >= 0)
        w.setQuality(quality);
    w.write(image);
    return out;
}

QByteArray encodeGif(const QImage &image) {
    QVector<QRgb> palette;
    QVector<int> indexes;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            qsizetype i = palette.indexOf(c);
            if (i < 0) {
                palette.push_back(c);
                i = palette.size() - 1;
            }
            indexes.push_back(int(i));
        }
    while (palette.size() < 256)
        palette.push_back(0xFF000000u);
    QByteArray out("GIF89a");
    put16(out, image.width());
    put16(out, image.height());
    out.append(char(0xF7));  // global table of 256 colours
    out.append('\0');
    out.append('\0');
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, image.width());
    put16(out, image.height());
    out.append('\0');
    out.append(char(8));  // LZW minimum code size
    // Nine-bit codes; a clear code before the table would grow to ten bits.
    QByteArray bits;
    quint32 acc = 0;
    int nbits = 0;
    auto putCode = [&](int code) {
        acc |= quint32(code) << nbits;
        nbits += 9;
        while (nbits >= 8) {
            bits.append(char(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    };
    putCode(256);
    int sinceClear = 0;
    for (int i : indexes) {
        if (sinceClear == 250) {
            putCode(256);
            sinceClear = 0;
        }
        putCode(i);
        ++sinceClear;
    }
    putCode(257);
    if (nbits > 0)
        bits.append(char(acc & 0xFF));
    for (qsizetype i = 0; i < bits.size(); i += 255) {
        const QByteArray block = bits.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(';');
    return out;
}

QImage render(const CellPicture &picture, QSize size, bool antialias) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    picture.draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

double differingFraction(const QImage &a, const QImage &b, int threshold) {
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > threshold || std::abs(qGreen(p) - qGreen(q)) > threshold ||
                std::abs(qBlue(p) - qBlue(q)) > threshold)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

bool near(QColor c, QColor e, int tol) {
    return std::abs(c.red() - e.red()) <= tol && std::abs(c.green() - e.green()) <= tol &&
           std::abs(c.blue() - e.blue()) <= tol;
}

QRect inkBounds(const QImage &image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                r |= QRect(x, y, 1, 1);
    return r;
}

void put16(QByteArray &b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

WmfBuilder &WmfBuilder::rec(quint16 function, std::initializer_list<int> words) {
    QByteArray p;
    for (int w : words)
        put16(p, w);
    return recBytes(function, p);
}

WmfBuilder &WmfBuilder::recBytes(quint16 function, const QByteArray &params) {
    QByteArray p = params;
    if (p.size() & 1)
        p.append('\0');
    put32(records_, quint32(3 + p.size() / 2));
    put16(records_, function);
    records_.append(p);
    return *this;
}

QByteArray WmfBuilder::plain(int objects) const {
    QByteArray out;
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    put32(out, quint32((18 + records_.size() + 6) / 2));
    put16(out, objects);
    put32(out, 100);
    put16(out, 0);
    out.append(records_);
    put32(out, 3);
    put16(out, 0);
    return out;
}

QByteArray WmfBuilder::placeable(QRect bbox, int inch, int objects) const {
    QByteArray out;
    put32(out, 0x9AC6CDD7);
    put16(out, 0);
    put16(out, bbox.left());
    put16(out, bbox.top());
    put16(out, bbox.left() + bbox.width());
    put16(out, bbox.top() + bbox.height());
    put16(out, inch);
    put32(out, 0);
    put16(out, 0);
    return out + plain(objects);
}

EmfBuilder &EmfBuilder::rec(quint32 type, std::initializer_list<qint32> values) {
    QByteArray p;
    for (qint32 v : values)
        put32(p, quint32(v));
    return recBytes(type, p);
}

EmfBuilder &EmfBuilder::recBytes(quint32 type, const QByteArray &params) {
    QByteArray p = params;
    while (p.size() % 4)
        p.append('\0');
    put32(records_, type);
    put32(records_, quint32(8 + p.size()));
    records_.append(p);
    ++count_;
    return *this;
}

QByteArray EmfBuilder::build(QRect frame, QSize devicePx, QSize deviceMm) const {
    QByteArray eof;
    put32(eof, 14);
    put32(eof, 20);
    put32(eof, 0);
    put32(eof, 16);
    put32(eof, 20);
    QByteArray h;
    put32(h, 1);
    put32(h, 88);
    for (int v : {0, 0, 100, 100})
        put32(h, quint32(v));
    for (int v : {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()})
        put32(h, quint32(v));
    put32(h, 0x464D4520);
    put32(h, 0x10000);
    put32(h, quint32(88 + records_.size() + eof.size()));
    put32(h, count_ + 2);
    put16(h, 16);
    put16(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, quint32(devicePx.width()));
    put32(h, quint32(devicePx.height()));
    put32(h, quint32(deviceMm.width()));
    put32(h, quint32(deviceMm.height()));
    return h + records_ + eof;
}

} // namespace PictureTestSupport
