#pragma once
// Colours of the drawing as the drawing file stores them: 0x00BBGGRR, or a
// system colour when the high byte is 0x80 (painted through a fixed table).

#include <QColor>
#include <QtGlobal>

class ShapeColor {
public:
    // The RGB value a stored colour paints as.
    static QColor toQColor(quint32 color);
    // The same as 0x00BBGGRR.
    static quint32 toRgb(quint32 color);
    // The colour a selected shape's outline is drawn in: the RGB complement
    // when the pen's RGB equals the background's, the pen colour otherwise.
    static quint32 selectionColor(quint32 penColor, quint32 backColor);
    // 255 minus each of red, green and blue.
    static quint32 complement(quint32 color);
    // 0xFFFFFF minus the value, as the handles and inverse text use it.
    static quint32 inverse(quint32 color) { return 0xFFFFFFu - color; }
};
