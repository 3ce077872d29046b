#pragma once
// The print settings a workbook keeps: margins in tenths of a millimetre,
// scale, paper (9 = A4), copies, centring, sheet options and whether manual
// page breaks apply.

#include <array>

struct PrintSettings {
    enum SheetOpt { NoGridLines = 1, NoHeadings = 2 };

    std::array<int, 4> margin{200, 200, 200, 200}; // 0 left, 1 top, 2 right, 3 bottom
    double scale = 1.0;
    int paper = 9;
    int copies = 1;
    int alignH = 0;     // 1 centre the sheet horizontally on the page
    int alignV = 0;     // 1 centre it vertically
    int sheetOpt = NoGridLines | NoHeadings;
    int pageBreaks = 1; // 1 manual row breaks apply
    int orientation = 0; // 0 portrait, 1 landscape

    bool operator==(const PrintSettings &) const = default;
};
