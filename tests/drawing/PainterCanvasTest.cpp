#include "PainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A random wide outline of a box from p1 to p2 (exclusive), filled or not.
struct Outline {
    QPoint p1, p2;
    int width;
    bool filled;
};

Outline randomOutline(QRandomGenerator &rng, int maxSide, int maxWidth) {
    Outline o;
    o.p1 = QPoint(rng.bounded(-20, 150), rng.bounded(-20, 150));
    o.p2 = o.p1 + QPoint(rng.bounded(1, maxSide), rng.bounded(1, maxSide));
    o.width = 2 + rng.bounded(maxWidth - 1);
    o.filled = rng.bounded(2);
    return o;
}

// The outline through the canvas in solid red (filled in blue), clipped or not.
template <class Figure>
void paintOnCanvas(QImage &image, const Outline &o, const QRect *clip, Figure figure) {
    QPainter painter(&image);
    if (clip)
        painter.setClipRect(*clip);
    PainterCanvas canvas(painter);
    canvas.pen = {0xFF0000, o.width, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.brush = {o.filled, 0x0000FF};
    figure(canvas);
}

// Wide solid rectangle outlines are filled as frames: the pixels of Qt's
// stroke with flat caps and mitred joins, filled or not, cut by a clip or
// not, down to boxes thinner than the pen.
TEST(PainterCanvasTest, WideRectangleOutlinesHaveTheStrokersPixels) {
    QRandomGenerator rng(3);
    for (int i = 0; i < 1500; ++i) {
        const Outline o = randomOutline(rng, 100, 10);
        const auto [p1, p2, width, filled] = o;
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
        paintOnCanvas(framed, o, clipped ? &clip : nullptr, [&o](ShapeCanvas &c) { c.rectangle(o.p1, o.p2); });
        ASSERT_TRUE(stroked == framed) << p1.x() << "," << p1.y() << " to " << p2.x() << "," << p2.y() << " width "
                                       << width << (filled ? " filled" : "") << (clipped ? " clipped" : "");
    }
}

// Wide solid ellipse outlines are filled as one polygon ring: they cover
// Qt's curve-filled ring except for pixels on its edges (nothing across the
// ring, no lost inside), with or without a fill.
TEST(PainterCanvasTest, WideEllipseOutlinesFollowQtsCurves) {
    QRandomGenerator rng(7);
    for (int i = 0; i < 600; ++i) {
        const Outline o = randomOutline(rng, 150, 12);
        const auto [p1, p2, width, filled] = o;
        QImage curved(200, 200, QImage::Format_RGB32), ring(200, 200, QImage::Format_RGB32);
        curved.fill(Qt::white);
        ring.fill(Qt::white);
        {
            QPainter painter(&curved);
            const QRectF exact(p1.x(), p1.y(), p2.x() - p1.x(), p2.y() - p1.y());
            const double half = width / 2.0;
            painter.setPen(Qt::NoPen);
            if (filled) {
                painter.setBrush(Qt::red);
                painter.drawEllipse(exact);
            }
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            path.addEllipse(exact.adjusted(-half, -half, half, half));
            if (exact.width() > width && exact.height() > width)
                path.addEllipse(exact.adjusted(half, half, -half, -half));
            painter.setBrush(Qt::blue);
            painter.drawPath(path);
        }
        paintOnCanvas(ring, o, nullptr, [&o](ShapeCanvas &c) { c.ellipse(o.p1, o.p2); });
        int differing = 0, covered = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const QRgb want = curved.pixel(x, y);
                covered += want != qRgb(255, 255, 255);
                if (ring.pixel(x, y) == want)
                    continue;
                ++differing;
                // Distance from the pixel's centre to the outer and inner curves.
                const QPointF c((p1.x() + p2.x()) / 2.0, (p1.y() + p2.y()) / 2.0);
                const double rx = (p2.x() - p1.x()) / 2.0, ry = (p2.y() - p1.y()) / 2.0;
                double nearest = 1e9;
                for (double r : {width / 2.0, -width / 2.0}) {
                    for (int k = 0; k < 720; ++k) {
                        const double a = k * M_PI / 360;
                        const QPointF on(c.x() + (rx + r) * std::cos(a), c.y() + (ry + r) * std::sin(a));
                        nearest = std::min(nearest, std::hypot(x + 0.5 - on.x(), y + 0.5 - on.y()));
                    }
                }
                ASSERT_LE(nearest, 1.0) << "pixel " << x << "," << y << " of " << p1.x() << "," << p1.y() << " to "
                                        << p2.x() << "," << p2.y() << " width " << width;
            }
        }
        ASSERT_LE(differing, covered / 8 + 8) << p1.x() << "," << p1.y() << " to " << p2.x() << "," << p2.y();
    }
}

} // namespace
