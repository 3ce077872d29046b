#pragma once
// Painting shapes onto an image in horizontal bands on worker threads, with
// the pixels one PainterCanvas over the whole image would give.

#include "ShapeCanvas.h"

#include <vector>

class OGLShape;
class QImage;

namespace BandedPaint {

enum Call : quint8 { Draw, DrawSelected, DrawToBitmap };
struct Item {
    OGLShape *shape;
    Call call;
};

// Paints the items in order as one PainterCanvas over the whole image would:
// the pen, brush and font in force before the first item come from state
// (a new canvas's when null), which is left holding those after the last.
// bands: how many (0: one per processor); a few items are painted in one
// pass on the calling thread.
void paint(QImage &image, const std::vector<Item> &items, ShapeCanvas *state = nullptr, int bands = 0);

} // namespace BandedPaint
