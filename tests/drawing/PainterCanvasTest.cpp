#include "PainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Wide solid rectangle outlines are filled as frames: the pixels of Qt's
// stroke with flat caps and mitred joins, filled or not, cut by a clip or
// not, down to boxes thinner than the pen.
TEST(PainterCanvasTest, WideRectangleOutlinesHaveTheStrokersPixels) {
    QRandomGenerator rng(3);
    for (int i = 0; i < 1500; ++i) {
        const QPoint p1(rng.bounded(-20, 150), rng.bounded(-20, 150));
        const QPoint p2 = p1 + QPoint(rng.bounded(1, 100), rng.bounded(1, 100));
        const int width = 2 + rng.bounded(9);
        const bool filled = rng.bounded(2);
        const QRect clip(0, rng.bounded(0, 150), 160, rng.bounded(1, 160));
        const bool clipped = rng.bounded(2);
        QImage stroked(160, 160, QImage::Format_RGB32), framed(160, 160, QImage::Format_RGB32);
        stroked.fill(Qt::white);
        framed.fill(Qt::white);
        {
            QPainter painter(&stroked);
            if (clipped)
                painter.setClipRect(clip);
            QPen pen(Qt::blue);
            pen.setWidth(width);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(filled ? QBrush(Qt::red) : QBrush(Qt::NoBrush));
            painter.drawRect(QRect(p1, p2 - QPoint(1, 1)));
        }
        {
            QPainter painter(&framed);
            if (clipped)
                painter.setClipRect(clip);
            PainterCanvas canvas(painter);
            canvas.pen = {0xFF0000, width, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
            canvas.brush = {filled, 0x0000FF};
            canvas.rectangle(p1, p2);
        }
        ASSERT_TRUE(stroked == framed) << p1.x() << "," << p1.y() << " to " << p2.x() << "," << p2.y() << " width "
                                       << width << (filled ? " filled" : "") << (clipped ? " clipped" : "");
    }
}

} // namespace
