/*
 * Turns the canvas calls into metafile records. Each figure first selects the canvas pen into the
 * target, and also the brush for closed figures, then writes its record. Text selects a font built
 * from the shape font, the text colour and the background before output. Its alignment is set once
 * to left-top, so the given point is the text's top-left corner. Widths are measured with Qt
 * metrics of the matching QFont.
 */
#include "MetafileCanvas.h"

#include "FontTextMetrics.h"
#include "ShapeColor.h"
#include "MetafileTarget.h"

#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>
#include <cmath>

MetafileCanvas::MetafileCanvas(MetafileTarget &target) : target_(target) {
    target_.setTextAlign(MetafileTarget::AlignLeft | MetafileTarget::AlignTop);
}

void MetafileCanvas::apply(bool withBrush) {
    MetafileTarget::Pen p;
    p.color = ShapeColor::toQColor(pen.color);
    // Widths up to 1 are written as 0; a width of 3 stays 3.
    p.width = pen.width <= 1 ? 0 : pen.width;
    // Only the clear and dot styles get their own Qt styles; any other pen style is written solid.
    p.style = pen.style == PenClear ? Qt::NoPen : pen.style == PenDot ? Qt::DotLine : Qt::SolidLine;
    target_.setPen(p);
    MetafileTarget::Brush b;
    b.color = ShapeColor::toQColor(brush.color);
    b.style = withBrush && brush.solid ? Qt::SolidPattern : Qt::NoBrush;
    target_.setBrush(b);
}

void MetafileCanvas::moveTo(QPoint p) {
    target_.moveTo(p);
}

void MetafileCanvas::lineTo(QPoint p) {
    apply(false);
    target_.lineTo(p);
}

void MetafileCanvas::polyline(const QPoint *points, int count) {
    if (count < 1)
        return;
    apply(false);
    target_.polyline(QPolygon(QList<QPoint>(points, points + count)));
}

void MetafileCanvas::polygon(const QPoint *points, int count) {
    if (count < 1)
        return;
    apply(true);
    target_.polygon(QPolygon(QList<QPoint>(points, points + count)));
}

namespace {

QRect box(QPoint p1, QPoint p2) {
    const int l = qMin(p1.x(), p2.x()), t = qMin(p1.y(), p2.y());
    return QRect(l, t, qMax(p1.x(), p2.x()) - l, qMax(p1.y(), p2.y()) - t);
}

} // namespace

void MetafileCanvas::rectangle(QPoint p1, QPoint p2) {
    apply(true);
    target_.rectangle(box(p1, p2));
}

void MetafileCanvas::ellipse(QPoint p1, QPoint p2) {
    apply(true);
    target_.ellipse(box(p1, p2));
}

void MetafileCanvas::arc(QPoint center, double radius, int startAngle, int endAngle, bool closed) {
    QPolygon points;
    // One point per whole degree from startAngle to endAngle inclusive, so 0 to 90 gives 91
    // points; when endAngle is below startAngle only the start point is made.
    for (int d = startAngle; d <= std::max(startAngle, endAngle); ++d) {
        const double a = d * M_PI / 180;
        points << QPoint(int(std::cos(a) * radius + center.x()), int(std::sin(a) * radius + center.y()));
    }
    apply(closed);
    if (closed)
        target_.polygon(points);
    else
        target_.polyline(points);
}

void MetafileCanvas::textOut(QPoint p, const QString &text, bool opaque) {
    MetafileTarget::Font f;
    f.family = font.name.isEmpty() ? QStringLiteral("arial") : font.name;
    // A negative height asks for the character height, not the cell height, as in a GDI LOGFONT;
    // it is at least one pixel.
    f.height = -qMax(1, font.pixelSize());
    f.weight = (font.style & ShapeFont::Bold) ? 700 : 400;
    f.italic = font.style & ShapeFont::Italic;
    f.underline = font.style & ShapeFont::Underline;
    f.strikeOut = font.style & ShapeFont::StrikeOut;
    f.charset = font.charset;
    target_.setFont(f);
    target_.setTextColor(ShapeColor::toQColor(font.color));
    target_.setBackground(opaque, ShapeColor::toQColor(brush.color));
    target_.textOut(p, text);
}

int MetafileCanvas::textWidth(const QString &text) {
    // A fresh QFontMetrics on each call, in whole pixels, unlike the cached floating-point metrics
    // of FontTextMetrics.
    return QFontMetrics(FontTextMetrics::qfont(font)).horizontalAdvance(text);
}
