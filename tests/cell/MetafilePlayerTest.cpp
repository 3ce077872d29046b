// The metafile player: hand-built WMF and EMF records drawn to pixels, the
// mapping of window, viewport and frame, objects and saved states, arcs,
// Chinese text, the text helpers, and damaged and hostile files.

#include "CellPicture.h"
#include "MetafileRaster.h"
#include "MetafileText.h"
#include "PictureTestSupport.h"
#include "ProgramFont.h"
#include "ProcessorTime.h"
#include "SanitizedBuild.h"
#include "Gb18030.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace PictureTestSupport;

namespace {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

// Records shared by several WMF fixtures.
WmfBuilder &solidBrush(WmfBuilder &b, QColor c) {
    return b.rec(0x02FC, {0, lo(ref(c)), hi(ref(c)), 0});
}
WmfBuilder &nullPen(WmfBuilder &b) { return b.rec(0x02FA, {5, 0, 0, 0, 0}); }
WmfBuilder &select(WmfBuilder &b, int slot) { return b.rec(0x012D, {slot}); }
WmfBuilder &rectangle(WmfBuilder &b, int l, int t, int r, int bo) { return b.rec(0x041B, {bo, r, t, l}); }

QByteArray halfRedWmf() {
    WmfBuilder b;
    b.rec(0x0103, {8}).rec(0x020B, {0, 0}).rec(0x020C, {50, 100});
    solidBrush(b, kRed);
    select(b, 0);
    nullPen(b);
    select(b, 1);
    rectangle(b, 0, 0, 50, 50);
    return b.placeable(QRect(0, 0, 100, 50), 96);
}

TEST(MetafileWmf, PlaceableFrameMapsOntoTarget) {
    const CellPicture pic = CellPicture::fromData(halfRedWmf());
    ASSERT_FALSE(pic.isNull());
    EXPECT_EQ(pic.format(), CellPicture::Wmf);
    EXPECT_EQ(pic.naturalSize(), QSizeF(100, 50));
    const QImage same = render(pic, QSize(100, 50));
    EXPECT_EQ(same.pixelColor(25, 25), kRed);
    EXPECT_EQ(same.pixelColor(75, 25), kWhite);
    EXPECT_EQ(inkBounds(same), QRect(0, 0, 50, 50));
    const QImage twice = render(pic, QSize(200, 100));
    EXPECT_EQ(twice.pixelColor(90, 90), kRed);
    EXPECT_EQ(twice.pixelColor(110, 10), kWhite);
}

TEST(MetafileWmf, UnitsPerInchGiveNaturalSize) {
    WmfBuilder b;
    rectangle(b, 0, 0, 10, 10);
    const CellPicture pic = CellPicture::fromData(b.placeable(QRect(0, 0, 1440, 720), 1440));
    ASSERT_FALSE(pic.isNull());
    EXPECT_EQ(pic.naturalSize(), QSizeF(96, 48));
}

TEST(MetafileWmf, PlainFileTakesItsWindowOrItsDrawingAsFrame) {
    WmfBuilder windowed;
    windowed.rec(0x0103, {8}).rec(0x020B, {0, 0}).rec(0x020C, {40, 80});
    solidBrush(windowed, kBlue);
    select(windowed, 0);
    rectangle(windowed, 40, 0, 80, 40);
    const CellPicture a = CellPicture::fromData(windowed.plain());
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.naturalSize(), QSizeF(80, 40));
    EXPECT_EQ(render(a, QSize(80, 40)).pixelColor(60, 20), kBlue);

    WmfBuilder text;  // MM_TEXT, no window: the frame reaches from the origin to the drawing
    solidBrush(text, kBlue);
    select(text, 0);
    rectangle(text, 10, 10, 30, 20);
    const CellPicture b = CellPicture::fromData(text.plain());
    ASSERT_FALSE(b.isNull());
    EXPECT_NEAR(b.naturalSize().width(), 31, 1.5);
    EXPECT_NEAR(b.naturalSize().height(), 21, 1.5);
}

TEST(MetafileWmf, WindowWithUpwardYDrawsUpright) {
    WmfBuilder b;
    b.rec(0x0103, {8}).rec(0x020B, {100, 0}).rec(0x020C, {-100, 100});  // origin bottom-left, y up
    solidBrush(b, kRed);
    select(b, 0);
    nullPen(b);
    select(b, 1);
    rectangle(b, 0, 0, 50, 20);  // the bottom strip
    const QImage img = render(CellPicture::fromData(b.placeable(QRect(0, 0, 100, 100), 96)), QSize(100, 100));
    EXPECT_EQ(img.pixelColor(25, 90), kRed);
    EXPECT_EQ(img.pixelColor(25, 10), kWhite);
}

TEST(MetafileWmf, FixedMappingModeUsesUnitsPerInch) {
    // MM_LOMETRIC: 0.1 mm per unit, y up; 254 units are one inch = 96 pixels.
    WmfBuilder b;
    b.rec(0x0103, {2}).rec(0x020D, {0, 0});
    solidBrush(b, kRed);
    select(b, 0);
    nullPen(b);
    select(b, 1);
    rectangle(b, 0, 0, 254, -127);  // one inch wide, half an inch down
    const QImage img = render(CellPicture::fromData(b.placeable(QRect(0, 0, 192, 96), 96)), QSize(192, 96));
    const QRect ink = inkBounds(img);
    EXPECT_NEAR(ink.width(), 96, 2);
    EXPECT_NEAR(ink.height(), 48, 2);
}

TEST(MetafileWmf, SaveAndRestoreStateAndObjectSlots) {
    WmfBuilder b;
    b.rec(0x0103, {8}).rec(0x020B, {0, 0}).rec(0x020C, {10, 40});
    nullPen(b);           // slot 0
    select(b, 0);
    solidBrush(b, kRed);  // slot 1
    select(b, 1);
    b.rec(0x001E, {});    // SaveDC
    solidBrush(b, kBlue); // slot 2
    select(b, 2);
    b.rec(0x0127, {-1});  // RestoreDC: red again
    rectangle(b, 0, 0, 10, 10);
    b.rec(0x01F0, {0});   // delete slot 0; the next object takes it
    solidBrush(b, kBlue); // slot 0
    select(b, 0);
    rectangle(b, 10, 0, 20, 10);
    select(b, 1);         // red
    rectangle(b, 20, 0, 30, 10);
    b.rec(0x012D, {99});  // no such object: ignored
    rectangle(b, 30, 0, 40, 10);
    const QImage img = render(CellPicture::fromData(b.placeable(QRect(0, 0, 40, 10), 96)), QSize(40, 10));
    EXPECT_EQ(img.pixelColor(5, 5), kRed);
    EXPECT_EQ(img.pixelColor(15, 5), kBlue);
    EXPECT_EQ(img.pixelColor(25, 5), kRed);
    EXPECT_EQ(img.pixelColor(35, 5), kRed);
}

TEST(MetafileWmf, PieRunsCounterClockwiseFromStartToEnd) {
    WmfBuilder b;
    b.rec(0x0103, {8}).rec(0x020B, {0, 0}).rec(0x020C, {100, 100});
    solidBrush(b, kRed);
    select(b, 0);
    nullPen(b);
    select(b, 1);
    // From 3 o'clock to 12 o'clock: the top-right quarter.
    b.rec(0x081A, {0, 50, 50, 100, 100, 100, 0, 0});
    const QImage img = render(CellPicture::fromData(b.placeable(QRect(0, 0, 100, 100), 96)), QSize(100, 100));
    EXPECT_EQ(img.pixelColor(75, 30), kRed);
    EXPECT_EQ(img.pixelColor(25, 30), kWhite);
    EXPECT_EQ(img.pixelColor(75, 70), kWhite);
    EXPECT_EQ(img.pixelColor(25, 70), kWhite);
}

// A WMF that writes text in a GB2312 font: the bytes are GB18030/GBK.
QByteArray chineseTextWmf(const QString &text, int align, QPoint at, int charset = 134) {
    WmfBuilder b;
    b.rec(0x0103, {8}).rec(0x020B, {0, 0}).rec(0x020C, {60, 200});
    QByteArray font;
    put16(font, -40);  // character height
    put16(font, 0);
    put16(font, 0);
    put16(font, 0);
    put16(font, 400);
    font.append(char(0)).append(char(0)).append(char(0)).append(char(charset));
    font.append(QByteArray(4, '\0'));
    font.append(Gb18030::encode(QStringLiteral("宋体"))).append(QByteArray(28, '\0'));
    b.recBytes(0x02FB, font);
    select(b, 0);
    b.rec(0x0102, {1});  // transparent background
    b.rec(0x012E, {align});
    QByteArray t;
    const QByteArray bytes = MetafileText::encode(text, charset);
    put16(t, int(bytes.size()));
    t.append(bytes);
    if (bytes.size() & 1)
        t.append('\0');
    put16(t, at.y());
    put16(t, at.x());
    b.recBytes(0x0521, t);
    return b.placeable(QRect(0, 0, 200, 60), 96);
}

QImage directText(const QString &text, QPoint topLeft) {
    QImage img(200, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont f;
    f.setFamilies(ProgramFont::Families(QStringLiteral("宋体")));
    f.setPixelSize(40);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(f, &img).ascent()), text);
    return img;
}

TEST(MetafileWmf, ChineseTextInGbkFontMatchesDirectText) {
    const QString text = QStringLiteral("合格");
    const CellPicture pic = CellPicture::fromData(chineseTextWmf(text, 0, QPoint(10, 10)));
    ASSERT_FALSE(pic.isNull());
    const QImage played = render(pic, QSize(200, 60));
    const QImage direct = directText(text, QPoint(10, 10));
    ASSERT_FALSE(inkBounds(direct).isNull());
    EXPECT_LT(differingFraction(played, direct), 0.01);
    // The comparison tells texts apart: the bytes read as Latin-1 look different.
    const QImage wrong = directText(QString::fromLatin1(Gb18030::encode(text)), QPoint(10, 10));
    EXPECT_GT(differingFraction(played, wrong), 0.02);
}

TEST(MetafileWmf, TextAlignmentPlacesTheInk) {
    // TA_CENTER | TA_BOTTOM at (100, 55): centred on x = 100, ending above y = 55.
    const QImage img =
        render(CellPicture::fromData(chineseTextWmf(QStringLiteral("HHHH"), 6 | 8, QPoint(100, 55), 0)),
               QSize(200, 60));
    const QRect ink = inkBounds(img);
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.center().x(), 100, 3);
    EXPECT_LE(ink.bottom(), 55);
    EXPECT_GE(ink.bottom(), 40);
}

// ---- EMF ----

TEST(MetafileEmf, FrameWorldTransformAndShapes) {
    EmfBuilder b;
    b.rec(39, {1, 0, qint32(ref(kBlue)), 0});  // CREATEBRUSHINDIRECT
    b.rec(37, {1});
    b.rec(37, {qint32(0x80000008)});           // NULL_PEN
    QByteArray xf;                              // world transform: scale 2
    for (float v : {2.f, 0.f, 0.f, 2.f, 0.f, 0.f}) {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        put32(xf, bits);
    }
    b.recBytes(35, xf);
    b.rec(43, {0, 0, 25, 25});                  // RECTANGLE: 50 x 50 after the transform
    const QByteArray bytes = b.build(QRect(0, 0, 2646, 1323));  // 100 x 50 px in 0.01 mm
    EXPECT_EQ(CellPicture::detect(bytes), CellPicture::Emf);
    const CellPicture pic = CellPicture::fromData(bytes);
    ASSERT_FALSE(pic.isNull());
    EXPECT_NEAR(pic.naturalSize().width(), 100, 0.1);
    EXPECT_NEAR(pic.naturalSize().height(), 50, 0.1);
    const QImage img = render(pic, QSize(100, 50));
    EXPECT_EQ(img.pixelColor(45, 45), kBlue);
    EXPECT_EQ(img.pixelColor(55, 25), kWhite);
}

TEST(MetafileEmf, WideTextMatchesDirectText) {
    const QString text = QStringLiteral("合格");
    EmfBuilder b;
    b.recBytes(82, QByteArray("\x01\0\0\0", 4) + emfLogfont(-40, QStringLiteral("宋体"), 134));
    b.rec(37, {1});
    b.rec(18, {1});  // transparent
    b.recBytes(84, extTextOutW(QPoint(10, 10), text));
    const CellPicture pic = CellPicture::fromData(b.build(QRect(0, 0, 5292, 1588)));  // 200 x 60 px
    ASSERT_FALSE(pic.isNull());
    EXPECT_LT(differingFraction(render(pic, QSize(200, 60)), directText(text, QPoint(10, 10))), 0.01);
}

// ---- bitmaps inside metafiles ----

void expectQuadrants(const QImage &img) {
    const int w = img.width(), h = img.height();
    EXPECT_TRUE(near(img.pixelColor(w / 4, h / 4), quadrantColor(0), 2));
    EXPECT_TRUE(near(img.pixelColor(3 * w / 4, h / 4), quadrantColor(1), 2));
    EXPECT_TRUE(near(img.pixelColor(w / 4, 3 * h / 4), quadrantColor(2), 2));
    EXPECT_TRUE(near(img.pixelColor(3 * w / 4, 3 * h / 4), quadrantColor(3), 2));
}

TEST(MetafileBitmap, StretchedDibRecordsDrawTheirPixels) {
    const QByteArray dib = dibOf(quadrants(QSize(4, 4)));
    QByteArray wmfParams;
    put32(wmfParams, 0x00CC0020);  // SRCCOPY
    put16(wmfParams, 0);
    for (int v : {4, 4, 0, 0, 40, 40, 0, 0})  // source h, w, y, x; destination h, w, y, x
        put16(wmfParams, v);
    WmfBuilder w;
    w.recBytes(0x0F43, wmfParams + dib);
    expectQuadrants(render(CellPicture::fromData(w.placeable(QRect(0, 0, 40, 40), 96)), QSize(40, 40)));

    QByteArray emfParams;
    for (int v : {0, 0, 40, 40, 0, 0, 0, 0, 4, 4})  // bounds; destination x, y; source x, y, w, h
        put32(emfParams, quint32(v));
    const quint32 cbBmi = 40;
    for (quint32 v : {80u, cbBmi, 80u + cbBmi, quint32(dib.size()) - cbBmi, 0u, 0x00CC0020u, 40u, 40u})
        put32(emfParams, v);
    EmfBuilder e;
    e.recBytes(81, emfParams + dib);
    expectQuadrants(render(CellPicture::fromData(e.build(QRect(0, 0, 1058, 1058))), QSize(40, 40)));
}

TEST(MetafileBitmap, DibClaimingMoreRowsThanItHoldsIsSkipped) {
    QByteArray dib = dibOf(quadrants(QSize(4, 4)));
    dib[4] = char(0x00);  // width 0x4000 0000 ... far more pixels than bytes
    dib[5] = char(0x40);
    dib[8] = char(0x00);
    dib[9] = char(0x40);
    QByteArray params;
    put32(params, 0x00CC0020);
    put16(params, 0);
    for (int v : {4, 4, 0, 0, 40, 40, 0, 0})
        put16(params, v);
    WmfBuilder w;
    w.recBytes(0x0F43, params + dib);
    const CellPicture pic = CellPicture::fromData(w.placeable(QRect(0, 0, 40, 40), 96));
    ASSERT_FALSE(pic.isNull());
    EXPECT_TRUE(inkBounds(render(pic, QSize(40, 40))).isNull());
}

// ---- damaged and hostile files ----

QByteArray sampleEmf() {
    EmfBuilder b;
    b.rec(39, {1, 0, qint32(ref(kRed)), 0});
    b.rec(37, {1});
    b.rec(42, {10, 10, 60, 40});
    b.recBytes(84, extTextOutW(QPoint(5, 5), QStringLiteral("AB")));
    return b.build(QRect(0, 0, 2646, 1323));
}

TEST(MetafileDamage, EveryTruncationIsNullAndNothingCrashes) {
    for (const QByteArray &good : {halfRedWmf(), chineseTextWmf(QStringLiteral("合格"), 0, QPoint(1, 1)), sampleEmf()}) {
        ASSERT_FALSE(CellPicture::fromData(good).isNull());
        for (qsizetype n = 0; n < good.size(); ++n) {
            const CellPicture pic = CellPicture::fromData(good.left(n));
            EXPECT_TRUE(pic.isNull()) << "cut to " << n << " of " << good.size();
        }
    }
}

TEST(MetafileDamage, BrokenRecordChainsAreNull) {
    QByteArray zeroSize = halfRedWmf();
    zeroSize[22 + 18] = 0;  // first record's size: 0 words
    zeroSize[22 + 19] = 0;
    EXPECT_TRUE(CellPicture::fromData(zeroSize).isNull());

    QByteArray overlong = sampleEmf();
    overlong[88 + 4] = char(0xF0);  // first record claims more bytes than there are
    overlong[88 + 5] = char(0xFF);
    EXPECT_TRUE(CellPicture::fromData(overlong).isNull());

    QByteArray wrongSignature = sampleEmf();
    wrongSignature[40] = 'X';
    EXPECT_TRUE(CellPicture::fromData(wrongSignature).isNull());
}

TEST(MetafileDamage, HostileParametersAreSkipped) {
    WmfBuilder b;
    b.rec(0x0103, {8}).rec(0x020B, {0, 0}).rec(0x020C, {20, 20});
    b.rec(0x0324, {30000, 1, 1, 5, 5});         // POLYGON claiming 30000 points
    b.rec(0x0538, {60000, 1, 1});               // POLYPOLYGON claiming 60000 polygons
    b.rec(0x020C, {0, 0});                      // zero extent: refused
    for (int i = 0; i < 10000; ++i)
        b.rec(0x001E, {});                      // SaveDC far deeper than any picture
    b.rec(0x0127, {-30000});
    QByteArray font;                            // a huge font
    put16(font, -32000);
    font.append(QByteArray(16, '\0'));
    b.recBytes(0x02FB, font);
    b.rec(0x012D, {0});
    b.rec(0x0521, {2, 0x4848, 0, 0});
    for (int i = 0; i < 300; ++i)               // more objects than the table holds
        solidBrush(b, kRed);
    solidBrush(b, kBlue);
    b.rec(0x012D, {1});
    rectangle(b, 0, 0, 20, 20);
    const CellPicture pic = CellPicture::fromData(b.placeable(QRect(0, 0, 20, 20), 96, 4));
    ASSERT_FALSE(pic.isNull());
    const QImage img = render(pic, QSize(20, 20));
    EXPECT_EQ(img.pixelColor(10, 15), kRed);  // slot 1 holds the first red brush; the table was full

    EmfBuilder e;
    e.rec(8, {0, 0, 0, 0, qint32(0x7FFFFFFF), qint32(0x7FFFFFFF)});  // POLYPOLYGON with absurd counts
    e.rec(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, qint32(0x7FFFFFFF), 76, 0, 0, 0, 0, 0, 0});  // text past the record
    e.rec(37, {qint32(0x7FFFFFFE)});
    e.rec(40, {-5});
    const qint32 big = 0x7FFFFFF0;
    e.rec(30, {-big, -big, big, big});                 // INTERSECTCLIPRECT far beyond any device
    for (int i = 0; i < 3000; ++i)
        e.rec(29, {i, i, i + 1, big});                 // EXCLUDECLIPRECT, thousands of slivers
    e.rec(95, {1, 0, 0, 0, 0, 0x10000, big, 0, 0, 0, 0});  // a pen wider than the world
    e.rec(37, {1});
    e.rec(42, {-big, -big, big, big});                 // and an ellipse to match
    e.rec(43, {-big, 0, big, 10});
    const CellPicture emf = CellPicture::fromData(e.build(QRect(0, 0, 1000, 1000)));
    ASSERT_FALSE(emf.isNull());
    render(emf, QSize(20, 20));
    render(emf, QSize(20, 20), true);
}

TEST(MetafileDamage, ShapesReachingFarBeyondThePictureDrawTheirVisiblePart) {
    // Coordinates a billion pixels out: cut down before rasterizing, the
    // part inside the picture still drawn exactly.
    const qint32 far = 1000000000;
    EmfBuilder b;
    b.rec(39, {1, 0, qint32(ref(kBlue)), 0});
    b.rec(37, {1});
    b.rec(37, {qint32(0x80000008)});  // NULL_PEN
    b.rec(3, {0, 0, 0, 0, 4, -far, -far, far, -far, far, 50, -far, 50});  // POLYGON: the top half and far more
    b.rec(38, {2, 0, 3, 0, qint32(ref(kRed))});               // CREATEPEN 3 px red
    b.rec(37, {2});
    b.rec(27, {-far, 80});                                     // MOVETO / LINETO across the picture
    b.rec(54, {far, 80});
    const QImage img = render(CellPicture::fromData(b.build(QRect(0, 0, 2646, 2646))), QSize(100, 100));
    EXPECT_EQ(img.pixelColor(50, 10), kBlue);
    EXPECT_EQ(img.pixelColor(5, 40), kBlue);
    EXPECT_EQ(img.pixelColor(50, 80), kRed);
    EXPECT_EQ(img.pixelColor(2, 80), kRed);
    EXPECT_EQ(img.pixelColor(50, 65), kWhite);
}

TEST(MetafileDamage, HostileClipsStayBoundedInTimeAndMemory) {
    // A zero-width clip path four billion units high (scan-converted, every
    // row would be visited), then the clip moved by some 5e36 device units.
    const qint32 far = 2000000000;
    const qint32 huge = std::bit_cast<qint32>(1e30f), one = std::bit_cast<qint32>(1.0f);
    EmfBuilder e;
    e.rec(39, {1, 0, qint32(ref(kBlue)), 0});
    e.rec(37, {1});
    e.rec(59, {});                                          // BEGINPATH
    e.rec(3, {0, 0, 0, 0, 3, 10, -far, 10, far, 10, 0});    // POLYGON of width 0
    e.rec(60, {});                                          // ENDPATH
    e.rec(67, {5});                                         // SELECTCLIPPATH, copy
    e.rec(30, {0, 0, 50, 50});                              // INTERSECTCLIPRECT
    e.rec(35, {huge, 0, 0, huge, 0, 0});                    // SETWORLDTRANSFORM
    e.rec(26, {5000000, -5000000});                         // OFFSETCLIPRGN
    e.rec(35, {one, 0, 0, one, 0, 0});
    e.rec(42, {0, 0, 100, 100});                            // ELLIPSE
    const CellPicture emf = CellPicture::fromData(e.build(QRect(0, 0, 2646, 2646)));
    ASSERT_FALSE(emf.isNull());
    const QImage img = render(emf, QSize(100, 100));
    EXPECT_EQ(img.pixelColor(50, 50), kWhite);  // nothing of the clip is left
}

TEST(MetafileEmf, ClipPathOfSeveralFiguresClipsToEachOfThem) {
    EmfBuilder e;
    e.rec(59, {});                                        // BEGINPATH
    e.rec(43, {10, 10, 40, 40});                          // RECTANGLE
    e.rec(43, {60, 60, 90, 90});
    e.rec(3, {0, 0, 0, 0, 3, 60, 40, 90, 40, 75, 10});   // POLYGON, a triangle pointing up
    e.rec(60, {});                                        // ENDPATH
    e.rec(67, {5});                                       // SELECTCLIPPATH, copy
    e.rec(39, {1, 0, qint32(ref(kBlue)), 0});
    e.rec(37, {1});
    e.rec(37, {qint32(0x80000008)});                      // NULL_PEN
    e.rec(43, {0, 0, 100, 100});
    const QImage img = render(CellPicture::fromData(e.build(QRect(0, 0, 2646, 2646))), QSize(100, 100));
    for (const QPoint inside : {QPoint(25, 25), QPoint(75, 75), QPoint(75, 35)})
        EXPECT_EQ(img.pixelColor(inside), kBlue) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(50, 50), QPoint(25, 75), QPoint(62, 15), QPoint(5, 5)})
        EXPECT_EQ(img.pixelColor(outside), kWhite) << outside.x() << "," << outside.y();
}

// Draws once with draw(): its processor milliseconds, and the work each
// playing it made admitted added to plays.
qint64 timedPlays(const std::function<void()> &draw, std::vector<MetafileWork> &plays) {
    MetafileWorkLog log;
    const qint64 millis = processorMillis(draw);
    plays.insert(plays.end(), log.plays().begin(), log.plays().end());
    return millis;
}

// A playing admits, whatever the machine, at most 40 times its target's
// pixels painted, 12 times crossed by edges and glyphs and 3 times of fill
// work (each 8 Mi more on a small target), and 200,000 calls. The meter
// lets it spend 32, 8 and 2 times and some 147,000 calls at 1200 x 900.
// Its clips flatten paths of at most 1,024 elements and scan-convert
// polygons of at most 1,024 edges, which cross 64,000 rows all told: the
// meter lets them cross 32,000, and a whole row more for each edge may be
// rounded in.
void expectBoundedWork(const std::vector<MetafileWork> &plays, const std::string &way) {
    EXPECT_FALSE(plays.empty()) << way << " played nothing";
    for (const MetafileWork &w : plays) {
        const auto within = [&w](double work, double times) { return work <= times * w.targetPixels + (1 << 23); };
        EXPECT_TRUE(within(w.pixels, 40)) << way << ": " << w.pixels / w.targetPixels << " times the target painted";
        EXPECT_TRUE(within(w.cells, 12)) << way << ": " << w.cells / w.targetPixels << " times the target crossed";
        EXPECT_TRUE(within(w.fillWork, 3)) << way << ": " << w.fillWork / w.targetPixels
                                           << " times the target of fill work";
        EXPECT_LE(w.calls, 200000) << way << ": " << w.calls << " calls";
        EXPECT_LE(w.mostClipPathElements, 1024) << way << ": a clip path of " << w.mostClipPathElements
                                                << " elements flattened";
        EXPECT_LE(w.mostClipEdges, 1024) << way << ": a clip polygon of " << w.mostClipEdges
                                         << " edges scan-converted";
        EXPECT_LE(w.clipRows, 64000) << way << ": " << w.clipRows << " rows crossed by clip polygons";
    }
}

// The processor time a drawing may take: far above the some 100 ms each
// takes, so that a busy machine does not fail it; the work bound is what
// catches a playing the meter does not hold.
const qint64 kDrawLimit = SanitizedBuild ? 30000 : 5000;

// A path of one PolyBezier through points scattered over 8000 device units,
// made the clip: its fill has thousands of edges crossing every row.
QByteArray scatteredBezierClipEmf(int points) {
    quint32 seed = 7;
    QByteArray params;
    for (int v : {0, 0, 8000, 8000, points})
        put32(params, quint32(v));
    for (int i = 0; i < 2 * points; ++i) {
        seed = seed * 1103515245u + 12345u;
        put32(params, (seed >> 8) % 8000);
    }
    EmfBuilder e;
    e.rec(59, {});           // BEGINPATH
    e.recBytes(2, params);   // POLYBEZIER
    e.rec(60, {});           // ENDPATH
    e.rec(67, {5});          // SELECTCLIPPATH, copy
    return e.build(QRect(0, 0, 211667, 211667));
}

// `paths` clip paths one after another, each one EMR_POLYGON (or another
// record of points, such as EMR_POLYBEZIER 2) through points, in device
// units.
QByteArray clipPolygonsEmf(const QList<QPoint> &points, int paths, int type = 3) {
    QByteArray params;
    for (int v : {0, 0, 8000, 8000, int(points.size())})
        put32(params, quint32(v));
    for (const QPoint p : points) {
        put32(params, quint32(p.x()));
        put32(params, quint32(p.y()));
    }
    EmfBuilder e;
    for (int i = 0; i < paths; ++i) {
        e.rec(59, {});           // BEGINPATH
        e.recBytes(type, params);
        e.rec(60, {});           // ENDPATH
        e.rec(67, {5});          // SELECTCLIPPATH, copy
    }
    return e.build(QRect(0, 0, 211667, 211667));
}

// A clip path is flattened only while it has few elements, and its polygon
// scan-converted only while it has few edges crossing few rows, within the
// playing's rows; beyond that its box stands in. The scattered paths
// flatten to thousands of edges, each crossing thousands of rows: their
// regions, built as they stood, took seconds. A comb has few edges, but
// every row crosses all of them; a flat coil of few curves flattens to many
// edges crossing few rows; diamonds, each within the rows of one clip,
// exceed the playing's. The work admitted is counted, and does not depend
// on the machine or the target's size.
TEST(MetafileDamage, ClipPathsOfManyEdgesAreBoundedBeforeTheyAreBuilt) {
    const QByteArray seed = scatteredBezierClipEmf(100);
    EXPECT_EQ(seed.size(), 964);
    QList<QPoint> comb;
    for (int tooth = 0; tooth < 200; ++tooth)
        comb << QPoint(20 * tooth, 0) << QPoint(20 * tooth + 10, 8000);
    QList<QPoint> coil{{0, 0}};
    for (int turn = 0; turn < 150; ++turn)
        coil << QPoint(4000, 4 * turn + 1) << QPoint(-4000, 4 * turn + 3) << QPoint(0, 4 * turn + 4);
    const QList<QPoint> diamond{{950, 0}, {1900, 950}, {950, 1900}, {0, 950}};
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"100 scattered points", seed},
        {"400 scattered points", scatteredBezierClipEmf(400)},
        {"1000 scattered points", scatteredBezierClipEmf(1000)},
        {"4000 scattered points", scatteredBezierClipEmf(4000)},
        {"a comb of 200 teeth", clipPolygonsEmf(comb, 1)},
        {"a coil of 150 turns", clipPolygonsEmf(coil, 1, 2)},
        {"40 diamonds", clipPolygonsEmf(diamond, 40)},
    };
    for (const auto &c : cases) {
        const CellPicture pic = CellPicture::fromData(c.bytes);
        ASSERT_FALSE(pic.isNull()) << c.name;
        for (const QSize size : {QSize(120, 90), QSize(1600, 1200)})
            for (const bool antialias : {false, true}) {
                const std::string way = std::string(c.name) + " at " + std::to_string(size.width()) +
                                        " px, antialias " + std::to_string(antialias);
                std::vector<MetafileWork> plays;
                EXPECT_LT(timedPlays([&] { render(pic, size, antialias); }, plays), kDrawLimit) << way;
                expectBoundedWork(plays, way);
            }
    }
}

// ---- records of many edges ----

// Points scattered over w x h by a fixed generator: the edges between them
// cross a good part of the rows, and one another, many times.
QList<QPoint> scattered(int points, int w, int h) {
    quint32 seed = 11;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(range));
    };
    QList<QPoint> pts;
    for (int i = 0; i < points; ++i) {
        const int x = next(w);
        pts.append(QPoint(x, next(h)));
    }
    return pts;
}

// An EMF of 1200 x 900 pixels: a red brush, no pen, and one EMR_POLYGON of
// `points` scattered points (30,000: 240 KB). Or, as outlined, no brush and
// a thin red pen.
QByteArray manyEdgedPolygonEmf(int points, bool outlined = false) {
    EmfBuilder e;
    if (outlined) {
        e.rec(38, {1, 0, 0, 0, qint32(ref(kRed))});  // CREATEPEN, width 0
        e.rec(37, {1});
        e.rec(37, {qint32(0x80000005)});             // NULL_BRUSH
    } else {
        e.rec(39, {1, 0, qint32(ref(kRed)), 0});     // CREATEBRUSHINDIRECT
        e.rec(37, {1});
        e.rec(37, {qint32(0x80000008)});             // NULL_PEN
    }
    QByteArray params;
    for (int v : {0, 0, 1199, 899, points})
        put32(params, quint32(v));
    for (const QPoint p : scattered(points, 1200, 900)) {
        put32(params, quint32(p.x()));
        put32(params, quint32(p.y()));
    }
    e.recBytes(3, params);
    return e.build(QRect(0, 0, 31750, 23813));
}

// The same frame, and `records` EMR_POLYGON records of `points` scattered
// points each, filled red and outlined by a black pen `penWidth` pixels wide.
QByteArray busyRecordsEmf(int records, int points, int penWidth) {
    EmfBuilder e;
    e.rec(38, {1, 0, penWidth, 0, 0});  // CREATEPEN
    e.rec(37, {1});
    e.rec(39, {2, 0, qint32(ref(kRed)), 0});
    e.rec(37, {2});
    QByteArray params;
    for (int v : {0, 0, 1199, 899, points})
        put32(params, quint32(v));
    for (const QPoint p : scattered(points, 1200, 900)) {
        put32(params, quint32(p.x()));
        put32(params, quint32(p.y()));
    }
    for (int i = 0; i < records; ++i)
        e.recBytes(3, params);
    return e.build(QRect(0, 0, 31750, 23813));
}

// The same frame, the stock pen and brush, and one EMR_POLYPOLYGON of
// `triangles` triangles of scattered corners.
QByteArray manyTrianglesEmf(int triangles) {
    EmfBuilder e;
    QByteArray params;
    for (int v : {0, 0, 1199, 899, triangles, 3 * triangles})
        put32(params, quint32(v));
    for (int i = 0; i < triangles; ++i)
        put32(params, 3);
    for (const QPoint p : scattered(3 * triangles, 1200, 900)) {
        put32(params, quint32(p.x()));
        put32(params, quint32(p.y()));
    }
    e.recBytes(8, params);
    return e.build(QRect(0, 0, 31750, 23813));
}

// A placeable WMF of 1200 x 900 units at 96 per inch, one META_POLYGON of
// `points` scattered points (16,000: 64 KB) in the default pen and brush.
QByteArray manyEdgedPolygonWmf(int points) {
    WmfBuilder b;
    QByteArray params;
    put16(params, points);
    for (const QPoint p : scattered(points, 1200, 900)) {
        put16(params, p.x());
        put16(params, p.y());
    }
    b.recBytes(0x0324, params);
    return b.placeable(QRect(0, 0, 1200, 900), 96);
}

// The same frame and one EMR_EXTTEXTOUTW of `characters` characters in a
// font of 300 pixels, each advancing the next by nothing: all of them land
// in the picture.
QByteArray manyCharactersEmf(int characters) {
    EmfBuilder e;
    e.recBytes(82, QByteArray("\x01\0\0\0", 4) + emfLogfont(-300, QStringLiteral("宋体"), 134));
    e.rec(37, {1});
    QByteArray text = extTextOutW(QPoint(100, 100), QStringLiteral("合格").repeated(characters / 2));
    const quint32 offDx = quint32(8 + text.size() + 3) & ~3u;  // from the record's start
    text.append(QByteArray(int(offDx - 8) - text.size(), '\0'));
    QByteArray field;
    put32(field, offDx);
    text.replace(64, 4, field);  // offDx
    text.append(QByteArray(4 * characters, '\0'));
    e.recBytes(84, text);
    return e.build(QRect(0, 0, 31750, 23813));
}

QByteArray seedFile(const char *name) {
    QFile f(QStringLiteral(PALVEN_SOURCE_DIR "/fuzz/seeds/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One record of tens of thousands of edges crossing the picture took
// Qt's rasterizer 5 to 50 seconds and more to fill at 1200 x 900 (the
// antialiased path most), and one of tens of thousands of large characters
// seconds to write, while the play's time limit is checked only between
// records. Each record now has a bounded share of raster work, and the
// playing a bounded total: such a fill or wide pen is drawn as a hairline
// outline, or left out when that too is beyond it, and characters beyond it
// are left out.
TEST(MetafileDamage, RecordsOfManyEdgesOrCharactersDrawInBoundedTime) {
    const struct {
        const char *seed;
        QByteArray bytes;
    } pictures[] = {
        {"emf/many-edged-polygon.emf", manyEdgedPolygonEmf(30000)},
        {"emf/many-triangles.emf", manyTrianglesEmf(10000)},
        {"wmf/many-edged-polygon.wmf", manyEdgedPolygonWmf(16000)},
        {nullptr, manyCharactersEmf(60000)},
        {nullptr, busyRecordsEmf(1, 30000, 5)},
        {nullptr, busyRecordsEmf(300, 60, 0)},
        {nullptr, busyRecordsEmf(300, 60, 3)},
    };
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.seed ? p.seed : "crafted " + std::to_string(&p - pictures));
        if (p.seed) {
            EXPECT_EQ(seedFile(p.seed), p.bytes);  // the fuzz targets start from these
        }
        const CellPicture pic = CellPicture::fromData(p.bytes);
        ASSERT_FALSE(pic.isNull());
        std::vector<MetafileWork> plays;
        EXPECT_LT(timedPlays([&] { pic.toImage(QSize(1200, 900)); }, plays), kDrawLimit) << "raster copy";
        expectBoundedWork(plays, "raster copy");
        for (const bool antialias : {false, true}) {
            plays.clear();
            EXPECT_LT(timedPlays([&] { render(pic, QSize(1200, 900), antialias); }, plays), kDrawLimit)
                << "antialias " << antialias;
            expectBoundedWork(plays, antialias ? "antialiased" : "plain");
        }
    }
}

// A fill beyond its record's share shows its outline in the brush's colour;
// a fill of a shape a person draws, however large, is drawn as ever.
TEST(MetafileDamage, AFillBeyondItsShareShowsItsOutline) {
    const CellPicture busy = CellPicture::fromData(manyEdgedPolygonEmf(1000));
    const CellPicture outline = CellPicture::fromData(manyEdgedPolygonEmf(1000, true));
    ASSERT_FALSE(busy.isNull());
    for (const bool antialias : {false, true}) {
        const QImage drawn = render(busy, QSize(1200, 900), antialias);
        EXPECT_EQ(drawn, render(outline, QSize(1200, 900), antialias)) << "antialias " << antialias;
        EXPECT_NE(drawn, render(CellPicture(), QSize(1200, 900), antialias)) << "antialias " << antialias;
    }

    EmfBuilder e;  // a 360-sided polygon filling the whole picture
    e.rec(39, {1, 0, qint32(ref(kRed)), 0});
    e.rec(37, {1});
    e.rec(37, {qint32(0x80000008)});
    QByteArray params;
    for (int v : {0, 0, 1199, 899, 360})
        put32(params, quint32(v));
    for (int i = 0; i < 360; ++i) {
        put32(params, quint32(qRound(600 + 599 * std::cos(i * M_PI / 180))));
        put32(params, quint32(qRound(450 + 449 * std::sin(i * M_PI / 180))));
    }
    e.recBytes(3, params);
    const CellPicture round = CellPicture::fromData(e.build(QRect(0, 0, 31750, 23813)));
    for (const QSize size : {QSize(1200, 900), QSize(2400, 1800)}) {
        const QImage img = round.toImage(size);
        EXPECT_EQ(img.pixelColor(size.width() / 2, size.height() / 2), kRed) << size.width();
        EXPECT_EQ(img.pixelColor(size.width() / 10, size.height() * 3 / 10), kRed) << size.width();
    }
}

// ---- records that each do much work ----

// The milliseconds of processor time each way of drawing a picture at
// 1200 x 900 device pixels takes, and the work its playings admitted: the
// raster copy (the .xlsx export), the window paint with and without
// antialiasing, and print (a PDF at 300 dpi).
struct DrawTimes {
    qint64 copy, plain, antialiased, print;
    std::vector<MetafileWork> copyPlays, plainPlays, antialiasedPlays, printPlays;
    qint64 most() const { return std::max({copy, plain, antialiased, print}); }
    void expectWorkBounded() const {
        expectBoundedWork(copyPlays, "raster copy");
        expectBoundedWork(plainPlays, "plain");
        expectBoundedWork(antialiasedPlays, "antialiased");
        expectBoundedWork(printPlays, "print");
    }
};

DrawTimes drawTimes(const CellPicture &pic) {
    DrawTimes t{};
    t.copy = timedPlays([&] { pic.toImage(QSize(1200, 900)); }, t.copyPlays);
    t.plain = timedPlays([&] { render(pic, QSize(1200, 900), false); }, t.plainPlays);
    t.antialiased = timedPlays([&] { render(pic, QSize(1200, 900), true); }, t.antialiasedPlays);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    t.print = timedPlays(
        [&] {
            QPainter painter(&writer);
            pic.draw(painter, QRectF(100, 100, 1200, 900));
        },
        t.printPlays);
    return t;
}

// Records that each do much work, by the thousand, took up to the three
// seconds a playing may take, for each copy of the picture drawn (300
// stretched bitmaps, 3,000 hatched fills, 20,000 dotted ellipses or opaque
// text boxes, 100,000 clip slivers, a million pixels in print), and the
// saved paths some 800 MB. Everything a record paints now passes one meter,
// charged by the device pixels it covers, and the work on clips and saved
// paths is charged there too. The small forms are fuzz seeds.
TEST(MetafileDamage, RecordsOfMuchWorkDrawInBoundedTime) {
    const struct {
        BusyRecord kind;
        bool emf;
        const char *seed;
        int seedCount, count;
    } cases[] = {
        {BusyRecord::StretchedBitmap, false, "wmf/stretched-bitmaps.wmf", 20, 20000},
        {BusyRecord::StretchedBitmap, true, "emf/stretched-bitmaps.emf", 20, 20000},
        {BusyRecord::TurnedBitmap, true, "emf/turned-bitmaps.emf", 20, 3000},
        {BusyRecord::HatchedPatBlt, false, "wmf/hatched-patblt.wmf", 30, 20000},
        {BusyRecord::HatchedPatBlt, true, "emf/hatched-patblt.emf", 30, 20000},
        {BusyRecord::Pixel, false, "wmf/pixels.wmf", 50, 1000000},
        {BusyRecord::Pixel, true, "emf/pixels.emf", 50, 1000000},
        {BusyRecord::DottedEllipse, false, "wmf/dotted-ellipses.wmf", 30, 20000},
        {BusyRecord::DottedEllipse, true, "emf/dotted-ellipses.emf", 30, 20000},
        {BusyRecord::OpaqueTextBox, false, "wmf/opaque-text-boxes.wmf", 30, 20000},
        {BusyRecord::OpaqueTextBox, true, "emf/opaque-text-boxes.emf", 30, 20000},
        {BusyRecord::ClipSliver, false, "wmf/clip-slivers.wmf", 50, 100000},
        {BusyRecord::ClipSliver, true, "emf/clip-slivers.emf", 50, 100000},
        {BusyRecord::SavedPath, true, nullptr, 0, 500000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.emf ? "EMF of " : "WMF of ") + std::to_string(c.count) + " records of kind " +
                     std::to_string(int(c.kind)));
        const auto make = [&](int count) { return c.emf ? busyEmf(c.kind, count) : busyWmf(c.kind, count); };
        if (c.seed) {
            EXPECT_EQ(seedFile(c.seed), make(c.seedCount)) << c.seed;  // the fuzz targets start from these
        }
        const CellPicture pic = CellPicture::fromData(make(c.count));
        ASSERT_FALSE(pic.isNull());
        const DrawTimes t = drawTimes(pic);
        t.expectWorkBounded();
        EXPECT_LT(t.most(), kDrawLimit) << "raster copy " << t.copy << " ms, plain " << t.plain
                                        << " ms, antialiased " << t.antialiased << " ms, print " << t.print << " ms";
    }
}

// An EMF of 1200 x 900 pixels whose clip is cut into 500 slivers, then
// `records` EMR_EXTTEXTOUTW records of 100 characters, each clipped to the
// picture. With a tiny font the text is a quarter of a pixel high; without,
// it is 300 pixels high, so that the first records spend what text may
// paint and the rest have nothing left to draw.
QByteArray clippedTextEmf(int records, bool tiny) {
    EmfBuilder e;
    for (int x = 0; x < 500; ++x)
        e.rec(29, {x, x, x + 1, 1 << 30});  // EXCLUDECLIPRECT
    e.recBytes(82, QByteArray("\x01\0\0\0", 4) + emfLogfont(tiny ? -1 : -300, QStringLiteral("宋体"), 134));
    e.rec(37, {1});
    if (tiny) {  // SETWORLDTRANSFORM, a quarter of the size
        const qint32 quarter = std::bit_cast<qint32>(0.25f);
        e.rec(35, {quarter, 0, 0, quarter, 0, 0});
    }
    QByteArray text = extTextOutW(QPoint(100, 100), QStringLiteral("合格").repeated(50));
    QByteArray clipped;
    for (int v : {4, 0, 0, 1200, 900})  // ETO_CLIPPED and its rectangle
        put32(clipped, quint32(v));
    text.replace(44, clipped.size(), clipped);
    for (int i = 0; i < records; ++i)
        e.recBytes(84, text);
    return e.build(QRect(0, 0, 31750, 23813));
}

// Text records that paint nothing (beyond what text may paint, or too
// small to see) still laid out their characters and clipped to their box,
// uncharged: thousands of them took the three seconds a playing may take.
TEST(MetafileDamage, TextThatPaintsNothingDrawsInBoundedTime) {
    for (const bool tiny : {false, true}) {
        SCOPED_TRACE(tiny ? "tiny font" : "text beyond its share");
        const CellPicture pic = CellPicture::fromData(clippedTextEmf(40000, tiny));
        ASSERT_FALSE(pic.isNull());
        const DrawTimes t = drawTimes(pic);
        t.expectWorkBounded();
        EXPECT_LT(t.most(), kDrawLimit) << "raster copy " << t.copy << " ms, plain " << t.plain
                                        << " ms, antialiased " << t.antialiased << " ms, print " << t.print << " ms";
    }
}

// A busy picture of the kind people make still draws to its last record at
// any size: a background, a photograph, scores of thin slanted bars and
// long lines across the picture (whose boxes each cover most of it, while
// they paint little), a thousand small shapes and texts, and a red square
// drawn last in the corner.
TEST(MetafileDamage, BusyOrdinaryPicturesDrawToTheirLastRecord) {
    EmfBuilder e;
    e.rec(39, {1, 0, qint32(ref(QColor(250, 250, 240))), 0});  // brushes 1-3, pens 4-5, font 6
    e.rec(39, {2, 0, qint32(ref(QColor(0, 120, 0))), 0});
    e.rec(39, {3, 0, qint32(ref(kRed)), 0});
    e.rec(38, {4, 0, 2, 0, qint32(ref(kBlue))});
    e.rec(38, {5, 0, 1, 0, 0});
    e.recBytes(82, QByteArray("\x06\0\0\0", 4) + emfLogfont(-14, QStringLiteral("宋体"), 134));
    e.rec(37, {1});
    e.rec(37, {qint32(0x80000008)});  // NULL_PEN
    e.rec(43, {0, 0, 1200, 900});
    const QByteArray dib = dibOf(quadrants(QSize(64, 48)));
    QByteArray bitmap;
    for (int v : {0, 0, 1199, 899, 100, 100, 0, 0, 64, 48})
        put32(bitmap, quint32(v));
    for (quint32 v : {80u, 40u, 120u, quint32(dib.size()) - 40u, 0u, 0x00CC0020u, 1000u, 700u})
        put32(bitmap, v);
    e.recBytes(81, bitmap + dib);
    e.rec(37, {2});
    for (int i = 0; i < 60; ++i) {  // bars 4 pixels wide from the top edge to the bottom one
        const int x0 = i * 19, x1 = 1195 - x0;
        e.rec(3, {0, 0, 1199, 899, 4, x0, 0, x0 + 4, 0, x1 + 4, 899, x1, 899});
    }
    e.rec(37, {4});
    for (int i = 0; i < 60; ++i) {  // lines 2 pixels wide from the left edge to the right one
        e.rec(27, {0, i * 15});
        e.rec(54, {1199, 899 - i * 15});
    }
    e.rec(37, {5});
    e.rec(37, {6});
    for (int i = 0; i < 1000; ++i) {
        const QPoint at = spreadSpot(i);
        e.rec(i % 2 ? 42 : 43, {at.x(), at.y(), at.x() + 30, at.y() + 20});
        if (i % 10 == 0)
            e.recBytes(84, extTextOutW(at, QStringLiteral("合格 %1").arg(i)));
    }
    e.rec(37, {3});
    e.rec(37, {qint32(0x80000008)});
    e.rec(43, {1170, 870, 1200, 900});
    const CellPicture pic = CellPicture::fromData(e.build(QRect(0, 0, 31750, 23813)));
    ASSERT_FALSE(pic.isNull());
    for (const QSize size : {QSize(120, 90), QSize(1200, 900)}) {
        const QImage copy = pic.toImage(size);
        EXPECT_EQ(copy.pixelColor(copy.width() - 2, copy.height() - 2), kRed) << size.width();
        for (const bool antialias : {false, true})
            EXPECT_EQ(render(pic, size, antialias).pixelColor(size.width() - 2, size.height() - 2), kRed)
                << size.width() << " " << antialias;
    }
}

TEST(MetafileDamage, TextUnderAnExtremeStretchIsHarmless) {
    // A window one unit wide and ten thousand high: text stretched ten
    // thousandfold across, a pixel high.
    WmfBuilder b;
    b.rec(0x0103, {8}).rec(0x020B, {0, 0}).rec(0x020C, {10000, 1});
    QByteArray font;
    put16(font, -100);
    font.append(QByteArray(16, '\0'));
    b.recBytes(0x02FB, font);
    b.rec(0x012D, {0});
    for (int h : {1, 30, 99})
        b.rec(0x0521, {2, 0x4848, h * 100, 0});
    const CellPicture pic = CellPicture::fromData(b.placeable(QRect(0, 0, 100, 100), 96));
    ASSERT_FALSE(pic.isNull());
    render(pic, QSize(100, 100), true);
    render(pic, QSize(100, 100), false);
}

TEST(MetafileDamage, RandomMutationsNeverCrash) {
    const QByteArray samples[] = {halfRedWmf(), chineseTextWmf(QStringLiteral("合格"), 14, QPoint(100, 50)),
                                  sampleEmf()};
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int drawn = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = samples[round % 3];
        const int edits = 1 + int(next() % 6);
        for (int e = 0; e < edits; ++e)
            bytes[qsizetype(next() % quint32(bytes.size()))] = char(next() & 0xFF);
        const CellPicture pic = CellPicture::fromData(bytes);
        if (!pic.isNull()) {
            render(pic, QSize(24, 24));
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 0);
}

// ---- text helpers ----

TEST(MetafileText, DecodesByCharsetWithAdvancesPerCharacter) {
    struct Case {
        QByteArray bytes;
        int charset;
        QString text;
        QVector<double> byteDx, charDx;
    } cases[] = {
        {Gb18030::encode(QStringLiteral("合格A")), 134, QStringLiteral("合格A"), {10, 2, 10, 2, 5}, {12, 12, 5}},
        {Gb18030::encode(QStringLiteral("合")), 1, QStringLiteral("合"), {7, 7}, {14}},
        {QByteArray("caf\xE9"), 0, QStringLiteral("café"), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {QByteArray("\x95\x32\x82\x36", 4), 134, QString::fromUcs4(U"\U00020000"), {1, 1, 1, 1}, {4}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MetafileText::decode(c.bytes, c.charset), c.text);
        QVector<double> dx;
        EXPECT_EQ(MetafileText::decode(c.bytes, c.charset, &c.byteDx, &dx), c.text);
        EXPECT_EQ(dx, c.charDx);
    }
    EXPECT_EQ(MetafileText::encode(QStringLiteral("合格"), 134), Gb18030::encode(QStringLiteral("合格")));
    EXPECT_EQ(MetafileText::encode(QStringLiteral("a合"), 0), QByteArray("a?"));
}

} // namespace
