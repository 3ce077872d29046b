/*
 * Draws shape primitives on a QPainter from the pen, brush and font the canvas holds. These are
 * set on the painter just before each figure, because shapes change them freely between calls.
 * moveTo and lineTo keep the last point in position_. The font is set, and its ascent and line
 * height measured, only when name, size or style changed.
 */
#include "PainterCanvas.h"

#include "FontTextMetrics.h"
#include "ShapeColor.h"

#include <QFontMetrics>
#include <QPainter>

PainterCanvas::PainterCanvas(QPainter &painter) : painter_(painter) {
    // With antialiasing off, every figure sets whole pixels.
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PainterCanvas::usePen() {
    // Not-xor maps to the raster operation; every other mode draws normally. A width of 1 or less
    // becomes Qt's zero-width cosmetic pen, one pixel wide.
    painter_.setCompositionMode(pen.mode == ModeNotXor ? QPainter::RasterOp_NotSourceXorDestination
                                                       : QPainter::CompositionMode_SourceOver);
    if (pen.style == PenClear) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    painter_.setPen(QPen(ShapeColor::toQColor(pen.color), pen.width <= 1 ? 0 : pen.width,
                         pen.style == PenDot ? Qt::DotLine : Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
}

void PainterCanvas::apply() {
    usePen();
    painter_.setBrush(brush.solid ? QBrush(ShapeColor::toQColor(brush.color)) : QBrush(Qt::NoBrush));
}

void PainterCanvas::moveTo(QPoint p) {
    position_ = p;
}

void PainterCanvas::lineTo(QPoint p) {
    // A clear pen draws nothing but still moves the position, so the next segment starts at p.
    if (pen.style != PenClear) {
        usePen();
        painter_.drawLine(position_, p);
    }
    position_ = p;
}

void PainterCanvas::polyline(const QPoint *points, int count) {
    if (count < 1 || pen.style == PenClear)
        return;
    usePen();
    if (count == 1)
        painter_.drawPoint(points[0]);
    else
        painter_.drawPolyline(points, count);
}

void PainterCanvas::polygon(const QPoint *points, int count) {
    if (count < 1)
        return;
    apply();
    painter_.drawPolygon(points, count);
}

namespace {

// The pixel box a figure from p1 to p2 covers: an outlined one leaves out
// its right and bottom edges.
QRect box(QPoint p1, QPoint p2, bool outlined) {
    const int l = qMin(p1.x(), p2.x()), r = qMax(p1.x(), p2.x());
    const int t = qMin(p1.y(), p2.y()), b = qMax(p1.y(), p2.y());
    // From (0, 0) to (10, 5) both branches give a 10 by 5 box. When p1 and p2 share an x or y, an
    // outlined box is still one pixel across and a filled one is empty.
    if (outlined)
        return QRect(QPoint(l, t), QPoint(qMax(l, r - 1), qMax(t, b - 1)));
    return QRect(l, t, r - l, b - t);
}

} // namespace

void PainterCanvas::rectangle(QPoint p1, QPoint p2) {
    apply();
    painter_.drawRect(box(p1, p2, pen.style != PenClear));
}

void PainterCanvas::ellipse(QPoint p1, QPoint p2) {
    apply();
    painter_.drawEllipse(box(p1, p2, pen.style != PenClear));
}

void PainterCanvas::arc(QPoint center, double radius, int startAngle, int endAngle, bool closed) {
    const QRectF circle(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // Qt's angles grow counter-clockwise, in sixteenths of a degree.
    const int start = -16 * startAngle, span = -16 * (endAngle - startAngle);
    // A closed arc is a filled chord; an open one needs a pen, or nothing is drawn.
    if (closed) {
        apply();
        painter_.drawChord(circle, start, span);
    } else if (pen.style != PenClear) {
        usePen();
        painter_.drawArc(circle, start, span);
    }
}

void PainterCanvas::useFont() {
    // Colour and height are not compared, because the colour goes on through the pen in textOut.
    if (fontApplied_ && font.name == appliedFont_.name && font.size == appliedFont_.size &&
        font.style == appliedFont_.style)
        return;
    appliedFont_ = font;
    fontApplied_ = true;
    painter_.setFont(FontTextMetrics::qfont(font));
    const QFontMetrics fm = painter_.fontMetrics();
    ascent_ = fm.ascent();
    lineHeight_ = fm.height();
}

void PainterCanvas::textOut(QPoint p, const QString &text, bool opaque) {
    useFont();
    if (opaque) {
        // Opaque text first fills its advance width, one line height high, in the brush colour.
        painter_.fillRect(QRect(p.x(), p.y(), painter_.fontMetrics().horizontalAdvance(text), lineHeight_),
                          ShapeColor::toQColor(brush.color));
    }
    // Text always draws normally, even after a not-xor pen. p is the top-left corner, so the
    // baseline sits ascent below it.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setPen(ShapeColor::toQColor(font.color));
    painter_.drawText(QPoint(p.x(), p.y() + ascent_), text);
}

int PainterCanvas::textWidth(const QString &text) {
    useFont();
    return painter_.fontMetrics().horizontalAdvance(text);
}
