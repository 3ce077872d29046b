#include "CellFixture.h"
#include "CellRenderCache.h"
#include "CellRenderer.h"
#include "EmfWriter.h"
#include "MetafilePaintDevice.h"
#include "SheetLayout.h"
#include "TCell.h"
#include "TestHome.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Paints sheet 0 of t without headings onto a white image at 96 dpi.
QImage render(const TCell &t, const RenderOptions &options) {
    const Sheet &sh = *t.workbook().sheet(0);
    const SheetLayout layout(sh, false, false);
    QImage img(layout.totalWidth() + 2, layout.totalHeight() + 2, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    QPainter p(&img);
    CellRenderer::paint(p, t.workbook(), 0, layout, CellRange(1, 1, sh.cols() - 1, sh.rows() - 1), options);
    return img;
}

// The centre of cell (c, r) in the image render paints.
QPoint imageCentre(const TCell &t, int c, int r) {
    const SheetLayout layout(*t.workbook().sheet(0), false, false);
    return layout.cellRect(c, r).center();
}

int darkPixels(const QImage &img, const QRect &area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
    return n;
}

} // namespace

TEST(Renderer, PaintsColoursBordersMergesPicturesAndText) {
    TestHome home;
    TCell t;
    t.SetCellBackColor(1, 1, 0, t.FindColorIndex(0x00FF00, 1));
    t.SetCellInput(2, 1, 0, 5);
    t.SetCellInput(3, 1, 0, 5);
    t.SetCellBackColor(3, 1, 0, t.FindColorIndex(0xFF0000, 1)); // its own colour wins
    t.SetCellBorder(2, 2, 0, 3, 4);
    t.MergeCells(1, 3, 2, 3);
    t.SetRowHeight(1, 40, 4, 0);
    const int pic = t.AddImage(CellFixture::writePicture(home.path(), QStringLiteral("r.png"), 10, 10, 0xFF0000, "PNG"));
    t.SetCellImage(3, 4, 0, pic, 1, 1, 1);
    t.SetCellFontSize(1, 4, 0, 20);
    t.S(1, 4, 0, QStringLiteral("中文"));
    RenderOptions o;
    o.rdonlyColor = 0xEEEEEE;
    const QImage img = render(t, o);
    EXPECT_EQ(QColor(img.pixel(imageCentre(t, 1, 1))), QColor(0, 255, 0));
    EXPECT_EQ(QColor(img.pixel(imageCentre(t, 2, 1))), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(QColor(img.pixel(imageCentre(t, 3, 1))), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(imageCentre(t, 3, 4))), QColor(255, 0, 0)); // fitted picture fills the cell
    const SheetLayout layout(*t.workbook().sheet(0), false, false);
    const QRect b2 = layout.cellRect(2, 2);
    EXPECT_EQ(QColor(img.pixel(b2.center().x(), b2.bottom() + 1)), QColor(Qt::black)); // thick bottom line
    const QRect a3 = layout.cellRect(1, 3);
    EXPECT_EQ(QColor(img.pixel(a3.right() + 1, a3.center().y())), QColor(Qt::white)); // no grid inside a merge
    const QRect c3 = layout.cellRect(3, 3);
    EXPECT_NE(QColor(img.pixel(c3.right() + 1, c3.center().y())), QColor(Qt::white)); // grid elsewhere
    EXPECT_GT(darkPixels(img, layout.cellRect(1, 4)), 20);
    EXPECT_EQ(darkPixels(img, layout.cellRect(2, 4)), 0);

    // Printing leaves print-hidden cells out; without a read-only colour none is painted.
    t.SetCellPrintHide(1, 1, 0, 1);
    t.SetCellPrintHide(1, 4, 0, 1);
    RenderOptions print;
    print.printing = true;
    print.gridLines = false;
    const QImage paper = render(t, print);
    EXPECT_EQ(QColor(paper.pixel(imageCentre(t, 1, 1))), QColor(Qt::white));
    EXPECT_EQ(QColor(paper.pixel(imageCentre(t, 2, 1))), QColor(Qt::white));
    EXPECT_EQ(darkPixels(paper, layout.cellRect(1, 4)), 0);
    EXPECT_EQ(QColor(paper.pixel(c3.right() + 1, c3.center().y())), QColor(Qt::white));
}

TEST(Renderer, CheckBoxesShowTheirStateAndCutOffTextStaysInItsCell) {
    TCell t;
    t.SetCellType(1, 1, 0, 4);
    t.S(1, 1, 0, QStringLiteral("1"));
    t.SetCellType(2, 1, 0, 4);
    t.S(2, 1, 0, QStringLiteral("0"));
    t.S(1, 2, 0, QStringLiteral("一段很长很长很长很长的文字"));
    t.SetCellTextStyle(1, 2, 0, 3);
    const QImage img = render(t, RenderOptions());
    const SheetLayout layout(*t.workbook().sheet(0), false, false);
    EXPECT_GT(darkPixels(img, layout.cellRect(1, 1)), darkPixels(img, layout.cellRect(2, 1)));
    EXPECT_GT(darkPixels(img, layout.cellRect(2, 1)), 0); // the empty box
    EXPECT_GT(darkPixels(img, layout.cellRect(1, 2)), 0);
    EXPECT_EQ(darkPixels(img, layout.cellRect(2, 2).adjusted(2, 0, 0, 0)), 0); // nothing spills over
}

// On screen a picture goes through the cache pixel for pixel: a one-pixel
// line of a metafile whose frame is a hair off whole pixels, centred in a
// cell at half a pixel, stays visible.
TEST(Renderer, CachedPicturesKeepThinLines) {
    TestHome home;
    EmfWriter writer(QSize(71, 11));
    {
        MetafilePaintDevice device(writer);
        QPainter p(&device);
        p.fillRect(QRect(0, 0, 71, 11), Qt::white);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(4, 5, 66, 5);
    }
    const QString file = home.file(QStringLiteral("line.emf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(writer.data());
    out.close();
    TCell t;
    t.SetColWidth(1, 200, 1, 0);
    t.SetRowHeight(1, 40, 1, 0);
    const int pic = t.AddImage(file);
    ASSERT_GE(pic, 0);
    t.SetCellImage(1, 1, 0, pic, 0, 2, 2);
    CellRenderCache cache;
    RenderOptions o;
    o.cache = &cache;
    const SheetLayout layout(*t.workbook().sheet(0), false, false);
    const QImage img = render(t, o);
    EXPECT_GT(darkPixels(img, layout.cellRect(1, 1).adjusted(2, 2, -2, -2)), 50);
}

// A sheet with no cells beside its headings (one column or one row, as a
// damaged workbook may hold) paints nothing and reads no cell outside it.
TEST(Renderer, ASheetWithNoCellsBesideItsHeadingsPaintsNothing) {
    for (const QSize size : {QSize(1, 5), QSize(5, 1), QSize(1, 1)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        Workbook book;
        ASSERT_TRUE(book.sheet(0)->resize(size.width(), size.height()));
        const SheetLayout layout(*book.sheet(0), true, true);
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        RenderOptions options;
        options.printing = true;
        CellRenderer::paint(p, book, 0, layout, CellRange(1, 1, 12, 24), options);
        p.end();
        EXPECT_EQ(darkPixels(img, img.rect()), 0);
    }
}
