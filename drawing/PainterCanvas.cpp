#include "PainterCanvas.h"

#include "FontTextMetrics.h"
#include "ShapeColor.h"

#include <QFontMetrics>
#include <QPainter>

PainterCanvas::PainterCanvas(QPainter &painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PainterCanvas::apply(bool withBrush) {
    if (!penApplied_ || !(pen == appliedPen_)) {
        if (pen.style == PenClear) {
            painter_.setPen(Qt::NoPen);
        } else {
            QPen p(ShapeColor::toQColor(pen.color));
            p.setWidth(pen.width <= 1 ? 0 : pen.width);
            p.setStyle(pen.style == PenDot ? Qt::DotLine : Qt::SolidLine);
            p.setCapStyle(Qt::FlatCap);
            p.setJoinStyle(Qt::MiterJoin);
            painter_.setPen(p);
        }
        if (!penApplied_ || pen.mode != appliedPen_.mode)
            painter_.setCompositionMode(pen.mode == ModeNotXor ? QPainter::RasterOp_NotSourceXorDestination
                                                               : QPainter::CompositionMode_SourceOver);
        appliedPen_ = pen;
        penApplied_ = true;
    }
    const Brush wanted = withBrush ? brush : Brush{false, 0};
    if (!brushApplied_ || !(wanted == appliedBrush_)) {
        painter_.setBrush(wanted.solid ? QBrush(ShapeColor::toQColor(wanted.color)) : QBrush(Qt::NoBrush));
        appliedBrush_ = wanted;
        brushApplied_ = true;
    }
}

void PainterCanvas::moveTo(QPoint p) {
    position_ = p;
}

void PainterCanvas::lineTo(QPoint p) {
    apply(false);
    if (pen.style != PenClear)
        painter_.drawLine(position_, p);
    position_ = p;
}

// The points without repeats of the point before: the same figure, fewer
// segments (arcs of small circles repeat many of their points).
static int withoutRepeats(const QPoint *points, int count, std::vector<QPoint> &out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        if (out.empty() || out.back() != points[i])
            out.push_back(points[i]);
    }
    return int(out.size());
}

void PainterCanvas::polyline(const QPoint *points, int count) {
    if (count < 1)
        return;
    apply(false);
    if (pen.style != PenClear) {
        const int n = withoutRepeats(points, count, scratch_);
        if (n == 1)
            painter_.drawPoint(scratch_[0]);
        else
            painter_.drawPolyline(scratch_.data(), n);
    }
}

void PainterCanvas::polygon(const QPoint *points, int count) {
    if (count < 1)
        return;
    apply(true);
    const int n = withoutRepeats(points, count, scratch_);
    painter_.drawPolygon(scratch_.data(), n);
}

namespace {

// The pixel box a GDI figure from p1 to p2 covers, for the outline pen.
QRect gdiBox(QPoint p1, QPoint p2, bool outlined) {
    const int l = qMin(p1.x(), p2.x()), r = qMax(p1.x(), p2.x());
    const int t = qMin(p1.y(), p2.y()), b = qMax(p1.y(), p2.y());
    if (outlined)
        return QRect(QPoint(l, t), QPoint(qMax(l, r - 1), qMax(t, b - 1)));
    return QRect(l, t, r - l, b - t);
}

} // namespace

void PainterCanvas::rectangle(QPoint p1, QPoint p2) {
    apply(true);
    painter_.drawRect(gdiBox(p1, p2, pen.style != PenClear));
}

void PainterCanvas::ellipse(QPoint p1, QPoint p2) {
    apply(true);
    painter_.drawEllipse(gdiBox(p1, p2, pen.style != PenClear));
}

void PainterCanvas::useFont() {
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
        painter_.fillRect(QRect(p.x(), p.y(), painter_.fontMetrics().horizontalAdvance(text), lineHeight_),
                          ShapeColor::toQColor(brush.color));
    }
    if (pen.mode != ModeCopy)
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setPen(ShapeColor::toQColor(font.color));
    penApplied_ = false;  // the next figure sets its pen again
    painter_.drawText(QPoint(p.x(), p.y() + ascent_), text);
}

int PainterCanvas::textWidth(const QString &text) {
    useFont();
    return painter_.fontMetrics().horizontalAdvance(text);
}
