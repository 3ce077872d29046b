#pragma once
// Text measurement with the installed fonts (fontconfig fallback for faces
// that are not installed) at a fixed 96 dpi.

#include "TextMetrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <optional>

class FontTextMetrics : public TextMetrics {
public:
    double textWidth(const ShapeFont &font, const QString &text) override;

    // The Qt font a shape font paints with: pixel size from the point size.
    static QFont qfont(const ShapeFont &font);

private:
    ShapeFont lastFont_;
    std::optional<QFontMetricsF> metrics_;
};
