/*
 * Maps a shape font onto a QFont and measures text with it, caching one metrics object for the
 * last font measured.
 */
#include "FontTextMetrics.h"

QFont FontTextMetrics::qfont(const ShapeFont &font) {
    QFont f(font.name.isEmpty() ? QStringLiteral("arial") : font.name);
    f.setPixelSize(qMax(1, font.pixelSize()));
    f.setBold(font.style & ShapeFont::Bold);
    f.setItalic(font.style & ShapeFont::Italic);
    f.setUnderline(font.style & ShapeFont::Underline);
    f.setStrikeOut(font.style & ShapeFont::StrikeOut);
    return f;
}

double FontTextMetrics::textWidth(const ShapeFont &font, const QString &text) {
    // The cache key is name, size and style only; two fonts that match in these three share the
    // old metrics.
    if (!metrics_ || !(font.name == lastFont_.name && font.size == lastFont_.size && font.style == lastFont_.style)) {
        lastFont_ = font;
        metrics_.emplace(qfont(font));
    }
    return metrics_->horizontalAdvance(text);
}
