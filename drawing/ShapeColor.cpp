/*
 * Turns stored drawing colours into paintable RGB. A value with high byte 0x80 is looked up by its
 * low byte in a fixed table; any other value keeps its low three bytes. The complement and
 * selection colour both work on that converted RGB.
 */
#include "ShapeColor.h"

namespace {

// Default values of the system colours (0x80000000 + index), as 0x00BBGGRR.
constexpr quint32 systemColors[] = {
    0xC8C8C8, 0xA56E3A, 0x6A240A, 0x808080, 0xF0F0F0, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0,
};

} // namespace

quint32 ShapeColor::toRgb(quint32 color) {
    // Only the high byte decides: 0x80000005 reads table entry 5, and 0x12345678 becomes 0x345678.
    // An index past the table's end paints as 0, which is black.
    if ((color & 0xFF000000u) == 0x80000000u) {
        const quint32 index = color & 0xFFu;
        return index < std::size(systemColors) ? systemColors[index] : 0u;
    }
    return color & 0xFFFFFFu;
}

QColor ShapeColor::toQColor(quint32 color) {
    const quint32 rgb = toRgb(color);
    // The low byte of 0x00BBGGRR is red and the third byte is blue, so 0x1E140A gives QColor(10,
    // 20, 30).
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

quint32 ShapeColor::complement(quint32 color) {
    return ~toRgb(color) & 0xFFFFFFu;
}

quint32 ShapeColor::selectionColor(quint32 penColor, quint32 backColor) {
    // Both colours are converted first, so a system pen colour that paints like the paper still
    // counts as equal.
    return toRgb(penColor) == toRgb(backColor) ? complement(penColor) : penColor;
}
