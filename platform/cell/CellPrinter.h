#pragma once
// Printing of workbooks: sheets are split into pages by the workbook's print
// settings (paper, orientation, margins in tenths of a millimetre, scale,
// centring, headings and grid-line options, manual row breaks), and the
// pages are painted with CellRenderer. A job goes to a QPrinter, or, when the
// environment variable PALVEN_PRINT_TO names a folder, to a new numbered PDF
// file there ("print-0001.pdf", ...).

#include "CellRange.h"
#include "CellRenderer.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVector>

class QPagedPaintDevice;
class Workbook;

struct PrintPage {
    int sheet = 0;
    CellRange block; // data cells on this page
};

namespace CellPrinter {

// The page layout of the workbook's print settings (paper 9 is A4), without margins.
QPageLayout pageLayout(const Workbook &book);
// The pages of one sheet, top to bottom, then left to right.
QVector<PrintPage> paginate(const Workbook &book, int sheet);
// Paints one page onto a device page already begun (the device covers the full paper).
void paintPage(QPainter &painter, const Workbook &book, const PrintPage &page, const RenderOptions &options);
// Prints the given sheets as one job, each sheet from a new page, the whole
// job repeated for the workbook's number of copies when the target cannot.
// Returns the number of pages printed, 0 when the job failed.
int print(const Workbook &book, const QList<int> &sheets, const RenderOptions &options,
          const QString &jobName = QString());
// The file the next job writes when PALVEN_PRINT_TO is set; empty otherwise.
QString nextPdfTarget();

} // namespace CellPrinter
