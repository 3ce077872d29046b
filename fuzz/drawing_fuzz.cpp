// libFuzzer target for the drawing file: an accepted input is written,
// the written file must be accepted again, and writing that gives the same
// bytes (the writer is canonical).

#include "Drawing.h"
#include "DrawingFile.h"
#include "TextMetrics.h"

#include <cstdint>
#include <cstdlib>

namespace {

class FixedMetrics : public TextMetrics {
public:
    double textWidth(const ShapeFont &font, const QString &text) override { return 0.5 * font.size * text.size(); }
};

std::unique_ptr<Drawing> newDrawing() {
    auto d = std::make_unique<Drawing>();
    d->setTextMetrics(std::make_shared<FixedMetrics>());
    return d;
}

void apply(Drawing &d, DrawingFile::Contents &c) {
    d.surfaceLeft = c.left;
    d.surfaceTop = c.top;
    d.surfaceWidth = c.width;
    d.surfaceHeight = c.height;
    d.baseBounds = c.baseBounds;
    d.cropped = c.cropped;
    d.replaceShapes(std::move(c.shapes), c.pinnedCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    auto first = newDrawing();
    DrawingFile::Contents contents;
    QString why;
    if (!DrawingFile::Read(input, first.get(), contents, &why))
        return 0;
    apply(*first, contents);
    const QByteArray once = DrawingFile::Write(*first);

    auto second = newDrawing();
    DrawingFile::Contents again;
    if (!DrawingFile::Read(once, second.get(), again, &why))
        abort();  // the writer wrote what the reader refuses
    apply(*second, again);
    if (DrawingFile::Write(*second) != once)
        abort();  // not canonical
    return 0;
}
