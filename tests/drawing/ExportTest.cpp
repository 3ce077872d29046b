/*
 * Exports small drawings to metafiles and bitmaps and checks the bytes and pixels that come out.
 * The EMF is inspected by walking its records with little-endian reads, and bitmaps are loaded
 * back through QImage. pickedAndDeleted builds the shared drawing: one deleted line, one picked
 * line and a zoom of 2. This lets the tests also check that exporting leaves the zoom and the
 * zoomed coordinates as they were.
 */
#include "DrawingTestSupport.h"
#include "OGLLine.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

quint32 u32At(const QByteArray &b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Colours of the cosmetic pens an EMF creates.
std::vector<quint32> emfPenColours(const QByteArray &emf) {
    std::vector<quint32> colours;
    // The walk moves by each record's own size field. A size below 8 could not get past the record
    // header, so the walk stops there instead of looping or running short.
    for (int at = 0; at + 8 <= emf.size();) {
        const quint32 type = u32At(emf, at), size = u32At(emf, at + 4);
        if (size < 8)
            break;
        // Only records of type 38 are collected, and the colour word is read 24 bytes into each
        // one.
        if (type == 38)
            colours.push_back(u32At(emf, at + 24));
        at += int(size);
    }
    return colours;
}

// A drawing with a deleted red line and a picked blue line, at zoom 2.
std::unique_ptr<Drawing> pickedAndDeleted() {
    auto d = testDrawing();
    d->backColor = 0xFFFFFF;
    d->SetBaseBounds({0, 0, 120.9, 80.2});
    // Colours here put red in the low byte, so 0x0000FF is the red line and 0xFF0000 the blue one,
    // the reverse of the QRgb values checked in the bitmap.
    OGLLine *red = d->CreateLine({10, 10}, {110, 10}, 0x0000FF, 1.0f);
    d->CreateLine({10, 40}, {110, 40}, 0xFF0000, 1.0f);
    red->selected = true;
    // Only the red line is selected, so the blue line at y 40 is the one live line left.
    d->DeleteSelected();
    d->MarkShapesAt(50, 40);
    EXPECT_TRUE(d->PickLine(1));
    // The zoom is set last, so every export below runs while the view is zoomed and must still
    // produce base-scale output.
    d->SetZoomFactor(2.0);
    return d;
}

TEST(ExportTest, PictureSizeAndKindByName) {
    QTemporaryDir dir;
    auto d = pickedAndDeleted();
    // "b.tmp" checks that any name not ending in .wmf gives an EMF, and "c.WMF" checks that the
    // extension match ignores case.
    for (const char *name : {"a.emf", "b.tmp", "c.WMF", "d.wmf"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(d->SaveToMetafile(path, &error)) << error.toStdString();
        const QByteArray bytes = readFile(path);
        const bool wmf = QString::fromLatin1(name).endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive);
        if (wmf) {
            EXPECT_EQ(u32At(bytes, 0), 0x9AC6CDD7u) << name;
        } else {
            EXPECT_EQ(u32At(bytes, 0), 1u) << name;
            EXPECT_EQ(u32At(bytes, 40), 0x464D4520u) << name;
            // The base bounds of 120.9 x 80.2 come out as 120 x 80 pixels, so the inclusive right
            // and bottom edges are 119 and 79.
            EXPECT_EQ(u32At(bytes, 16), 119u);  // inclusive bounds of 120 x 80
            EXPECT_EQ(u32At(bytes, 20), 79u);
        }
    }
    EXPECT_EQ(d->GetZoomFactor(), 2.0);
    // The blue line's first point (10, 40), at zoom 2, stays at (20, 80) after four exports.
    EXPECT_EQ(d->lastLine->pt1, QPoint(20, 80));
}

TEST(ExportTest, DeletedShapesNeverAppearAndThePickedOneDoes) {
    QTemporaryDir dir;
    auto d = pickedAndDeleted();
    const QString emf = dir.filePath(QStringLiteral("p.emf"));
    ASSERT_TRUE(d->SaveToMetafile(emf));
    const std::vector<quint32> pens = emfPenColours(readFile(emf));
    // The live blue line's colour, 0xFF0000 in drawing order, must be among the pens, and the
    // deleted red one must not.
    EXPECT_NE(std::find(pens.begin(), pens.end(), 0xFF0000u), pens.end());
    EXPECT_EQ(std::find(pens.begin(), pens.end(), 0x0000FFu), pens.end());

    const QString bmp = dir.filePath(QStringLiteral("p.bmp"));
    QString error;
    ASSERT_TRUE(d->SaveToBitmap(bmp, &error)) << error.toStdString();
    QImage image(bmp, "BMP");
    ASSERT_FALSE(image.isNull());
    // The bitmap has the base size even at zoom 2, so (50, 40) lies on the blue line in base
    // coordinates.
    EXPECT_EQ(image.size(), QSize(120, 80));
    EXPECT_EQ(image.pixel(50, 40) & 0xFFFFFF, 0x0000FFu);  // the blue picked line (QRgb)
    EXPECT_EQ(image.pixel(50, 10) & 0xFFFFFF, 0xFFFFFFu);  // the deleted red line is absent
    EXPECT_EQ(image.pixel(50, 60) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(d->GetZoomFactor(), 2.0);
}

TEST(ExportTest, WideOutlinesAreDrawnWhole) {
    QTemporaryDir dir;
    auto d = testDrawing();
    d->SetBaseBounds({0, 0, 200, 100});
    // The diameter runs from (20, 80) to (100, 80), so the centre is (60, 80), the radius is 40
    // and the top is at (60, 40).
    d->CreateSemiEllipse({20, 80}, {100, 80}, 0, 0x0000FF, 0, 4.0f);      // red arc, bulging up
    d->CreateEllipse({120, 20}, {180, 80}, 0, 0xFF0000, 0, 4.0f);         // blue ring
    const QString bmp = dir.filePath(QStringLiteral("w.bmp"));
    ASSERT_TRUE(d->SaveToBitmap(bmp));
    const QImage image(bmp, "BMP");
    auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    for (int dy = -1; dy <= 1; ++dy) {
        // With a 4-pixel pen, the rows one above and one below each outline point must also be
        // coloured.
        EXPECT_EQ(rgb(60, 40 + dy), 0xFF0000u) << dy;   // the arc's top, 4 px wide
        EXPECT_EQ(rgb(20 + dy, 79), 0xFF0000u) << dy;   // its left end
        EXPECT_EQ(rgb(150, 20 + dy), 0x0000FFu) << dy;  // the ring's top
        EXPECT_EQ(rgb(180 + dy, 50), 0x0000FFu) << dy;  // its right side
    }
    EXPECT_EQ(rgb(60, 60), 0xFFFFFFu);   // inside the arc
    EXPECT_EQ(rgb(60, 90), 0xFFFFFFu);   // below the diameter (not drawn)
    EXPECT_EQ(rgb(140, 50), 0xFFFFFFu);  // inside the ring, off the cross
}

TEST(ExportTest, FailedExportReportsTheError) {
    QTemporaryDir dir;
    auto d = pickedAndDeleted();
    // The "missing" subdirectory is never created, so both saves must fail and fill in the error
    // text.
    const QString inside = dir.filePath(QStringLiteral("missing/p.emf"));
    QString error;
    EXPECT_FALSE(d->SaveToMetafile(inside, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(d->SaveToBitmap(dir.filePath(QStringLiteral("missing/p.bmp")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
