#pragma once
// Fixtures for the picture and metafile tests: small generated pictures in
// every format, hand-built metafile records, and pixel comparison.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <initializer_list>

class CellPicture;

namespace PictureTestSupport {

// A picture of four coloured quadrants (red, green / blue, yellow).
QImage quadrants(QSize size);
// The colour expected in quadrant q (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
QColor quadrantColor(int q);

QByteArray encodeWithQt(const QImage &image, const char *format, int quality = -1);
// An uncompressed (literal codes only) GIF of an image with few colours.
QByteArray encodeGif(const QImage &image);

// The picture drawn into a white image of the given size.
QImage render(const CellPicture &picture, QSize size, bool antialias = false);
// Share of pixels whose channels differ by more than threshold.
double differingFraction(const QImage &a, const QImage &b, int threshold = 48);
// Whether c is within tolerance of the expected colour in every channel.
bool near(QColor c, QColor expected, int tolerance = 40);
// The bounding box of pixels that are not white.
QRect inkBounds(const QImage &image);

// A packed DIB (what follows the BMP file header).
QByteArray dibOf(const QImage &img);
// A COLORREF (0x00BBGGRR), and its low and high words.
quint32 ref(QColor c);
int lo(quint32 v);
int hi(quint32 v);

void put16(QByteArray &b, int v);
void put32(QByteArray &b, quint32 v);

// Records of a Windows metafile, assembled into a placeable or plain file.
class WmfBuilder {
public:
    WmfBuilder &rec(quint16 function, std::initializer_list<int> words);
    WmfBuilder &recBytes(quint16 function, const QByteArray &params);
    QByteArray placeable(QRect bbox, int inch, int objects = 8) const;
    QByteArray plain(int objects = 8) const;
    const QByteArray &records() const { return records_; }

private:
    QByteArray records_;
};

// Records of an enhanced metafile, assembled behind a header.
class EmfBuilder {
public:
    EmfBuilder &rec(quint32 type, std::initializer_list<qint32> values);
    EmfBuilder &recBytes(quint32 type, const QByteArray &params);
    // frame in 0.01 mm; a 96 dpi reference device unless given.
    QByteArray build(QRect frame, QSize devicePx = QSize(1920, 1440), QSize deviceMm = QSize(508, 381)) const;

private:
    QByteArray records_;
    quint32 count_ = 0;
};

// Kinds of records that each make the painter, or the clip, work hard: a
// bitmap of 1 x 1 pixels stretched over a picture of 1200 x 900 pixels (in
// an EMF also turned, and half transparent), a hatched pattern fill of the
// picture (PatBlt), pixels set one by one, ellipses of a dotted pen 400
// pixels wide, empty texts whose opaque box covers the picture, slivers cut
// out of the clip in steps (up to the most rectangles a clip may have),
// and states saved while a path is open (an EMF only: a WMF has no paths).
enum class BusyRecord {
    StretchedBitmap, TurnedBitmap, HatchedPatBlt, Pixel, DottedEllipse, OpaqueTextBox, ClipSliver, SavedPath
};
// Where the i-th of many small records lands: spread over 1200 x 900.
QPoint spreadSpot(int i);
// A placeable WMF of 1200 x 900 units at 96 per inch of `count` records of
// a kind, and an EMF of 1200 x 900 reference pixels (for SavedPath a path of
// `count` points, then 4,096 saved states).
QByteArray busyWmf(BusyRecord kind, int count);
QByteArray busyEmf(BusyRecord kind, int count);

// The parameters of an EMF font (a LOGFONTW of height, face and charset)
// and of an EXTTEXTOUTW record of text at a point, without advances.
QByteArray emfLogfont(int height, const QString &face, int charset);
QByteArray extTextOutW(QPoint at, const QString &text);

} // namespace PictureTestSupport
