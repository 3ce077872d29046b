#pragma once
// The look of a cell: font, colours, alignment, text layout, borders and
// diagonal lines. Styles are interned in a workbook's StyleTable, so a cell
// carries only a small index and equal looks share one entry.

#include <QHash>
#include <QVector>
#include <array>

struct CellStyle {
    int font = -1;          // font palette index, -1 default (宋体)
    double fontSize = 0;    // points, 0 default (10)
    int fontStyle = 0;      // bits 2 bold, 4 italic, 8 underline
    int textColor = -1;     // colour palette index, -1 default (black)
    int backColor = -1;     // colour palette index, -1 none
    int align = 0;          // horizontal 1 left, 4 centre, 2 right; vertical 8 top, 32 centre, 16 bottom
    int textStyle = 0;      // 0 default, 1 single line, 2 wrap, 3 cut off with "..."
    int orientation = 0;    // 0 default, 1 horizontal, 2 vertical up, 3 vertical down
    std::array<int, 4> border{};       // per side (0 left, 1 top, 2 right, 3 bottom): 0 unset, 1 none, 2..8 line styles
    std::array<int, 4> borderColor{-1, -1, -1, -1};
    std::array<int, 2> diag{};         // 0 slash "/", 1 backslash "\": 0 none, 2..8 line styles
    std::array<int, 2> diagColor{-1, -1};

    bool operator==(const CellStyle &o) const = default;
};

size_t qHash(const CellStyle &s, size_t seed = 0);

class StyleTable {
public:
    StyleTable();
    // Index of an equal style, added when missing. Index 0 is the default style.
    int intern(const CellStyle &style);
    // The style at index; the default style for an index out of range.
    const CellStyle &at(int index) const;
    int size() const { return int(styles_.size()); }
    void clear();

private:
    QVector<CellStyle> styles_;
    QHash<CellStyle, int> index_;
};
