#pragma once
// Measures text for the text shapes' hit boxes. The default measures with the
// installed fonts; tests and the fuzz target use fixed stubs.

#include "ShapeFont.h"

#include <QString>

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width in pixels of text drawn in font.
    virtual double textWidth(const ShapeFont &font, const QString &text) = 0;
};
