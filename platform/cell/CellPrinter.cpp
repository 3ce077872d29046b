/*
 * Splits sheets into blocks of cells that each fit one sheet of paper, and paints those blocks
 * through CellRenderer onto paged devices. printableSize turns paper, margins (tenths of a
 * millimetre) and scale into room measured in 96-dpi layout pixels. paginate cuts columns and rows
 * into runs with splitRuns and crosses them into pages. paintPage maps layout pixels onto device
 * units and places the block by margins and centring, painting the headings first. print collects
 * the pages of every sheet, opens either a numbered PDF file or a printer, and starts a new device
 * page before each page but the first.
 */
#include "CellPrinter.h"

#include "SheetLayout.h"
#include "Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <functional>
#include <memory>
#include <set>

namespace CellPrinter {

namespace {

// Any code not listed here gives A4.
QPageSize::PageSizeId paperSize(int paper) {
    switch (paper) {
    case 1: return QPageSize::Letter;
    case 5: return QPageSize::Legal;
    case 8: return QPageSize::A3;
    case 11: return QPageSize::A5;
    case 12: return QPageSize::B4;
    case 13: return QPageSize::B5;
    default: return QPageSize::A4;
    }
}

// Layout pixels are 96 per inch, about 3.78 per millimetre.
constexpr double PxPerMm = 96.0 / 25.4;

bool printsHeadings(const Workbook &book) { return !(book.print.sheetOpt & PrintSettings::NoHeadings); }

// Printable area of a page in layout pixels (scale applied).
QSizeF printableSize(const Workbook &book) {
    const QSizeF mm = pageLayout(book).fullRect(QPageLayout::Millimeter).size();
    const auto &m = book.print.margin;
    // Left plus right margin, in tenths of a millimetre; for example 210 mm paper with margins of
    // 200 and 200 leaves 170 mm.
    const double w = mm.width() - (m[0] + m[2]) / 10.0;
    const double h = mm.height() - (m[1] + m[3]) / 10.0;
    const double scale = book.print.scale > 0 ? book.print.scale : 1.0;
    // At least 10 mm is kept on each axis. A scale of 2 halves the room in layout pixels, because
    // the content is drawn twice as large.
    return QSizeF(std::max(w, 10.0) * PxPerMm / scale, std::max(h, 10.0) * PxPerMm / scale);
}

// Splits lines 1..count-1 of given sizes into runs that fit `room`; a
// break after a line (breaks) ends a run early.
QVector<QPair<int, int>> splitRuns(int count, const std::function<int(int)> &size, double room,
                                   const std::set<int> *breaks) {
    QVector<QPair<int, int>> runs;
    // Index 0 is the heading line, so runs start at 1.
    int start = 1;
    double used = 0;
    for (int i = 1; i < count; ++i) {
        const int s = size(i);
        // The i > start test keeps at least one line in every run, even a line wider than room.
        // With room 100 and sizes 40, 40, 40 the runs are [1,2] and [3,3].
        if (i > start && used + s > room) {
            runs.push_back({start, i - 1});
            start = i;
            used = 0;
        }
        used += s;
        // A break after the last line would leave an empty run, so it is ignored.
        if (breaks && breaks->count(i) && i + 1 < count) {
            runs.push_back({start, i});
            start = i + 1;
            used = 0;
        }
    }
    // A count of 1 or less yields no runs.
    if (start < count)
        runs.push_back({start, count - 1});
    return runs;
}

} // namespace

QPageLayout pageLayout(const Workbook &book) {
    return QPageLayout(QPageSize(paperSize(book.print.paper)),
                       book.print.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QVector<PrintPage> paginate(const Workbook &book, int s) {
    QVector<PrintPage> pages;
    const Sheet *sheet = book.sheet(s);
    // At least one data column and one data row beyond the headings is needed.
    if (!sheet || sheet->cols() < 2 || sheet->rows() < 2)
        return pages;
    const QSizeF room = printableSize(book);
    const bool headings = printsHeadings(book);
    // When headings print, the heading column and heading row take room from every page.
    const double roomW = room.width() - (headings ? sheet->colWidth(0) : 0);
    const double roomH = room.height() - (headings ? sheet->rowHeight(0) : 0);
    const auto colRuns = splitRuns(sheet->cols(), [&](int c) { return sheet->colWidth(c); }, roomW, nullptr);
    // Only rows take manual breaks, and only when the print settings enable them.
    const auto rowRuns = splitRuns(sheet->rows(), [&](int r) { return sheet->rowHeight(r); }, roomH,
                                   book.print.pageBreaks ? &sheet->rowBreaks() : nullptr);
    // Columns form the outer loop, so pages run down first and then across; the page count is
    // column runs times row runs.
    for (const auto &cr : colRuns)
        for (const auto &rr : rowRuns)
            pages.push_back({s, CellRange(cr.first, rr.first, cr.second, rr.second)});
    return pages;
}

void paintPage(QPainter &painter, const Workbook &book, const PrintPage &page, const RenderOptions &options) {
    const Sheet *sheet = book.sheet(page.sheet);
    if (!sheet)
        return;
    const bool headings = printsHeadings(book);
    const SheetLayout layout(*sheet, headings, headings);
    const QPaintDevice *dev = painter.device();
    const double dpm = (dev ? dev->logicalDpiX() : 96) / 25.4; // device units per millimetre
    const double scale = book.print.scale > 0 ? book.print.scale : 1.0;
    // For example, on a 300 dpi device at scale 1: 11.81 / 3.78 is 3.125 device units per layout
    // pixel.
    const double k = dpm / PxPerMm * scale; // device units per layout pixel
    const QRect block = layout.rangeRect(page.block);
    const int hw = headings ? layout.width(0) : 0, hh = headings ? layout.height(0) : 0;
    const QSizeF room = printableSize(book);
    // Margins are converted outside the scale, so they keep their size on paper whatever the
    // scale.
    double left = book.print.margin[0] / 10.0 * dpm, top = book.print.margin[1] / 10.0 * dpm;
    if (book.print.alignH)
        left += std::max(0.0, (room.width() - block.width() - hw) * k / 2);
    if (book.print.alignV)
        top += std::max(0.0, (room.height() - block.height() - hh) * k / 2);
    painter.save();
    painter.translate(left, top);
    painter.scale(k, k);
    if (headings) {
        painter.save();
        // Moves the block's first column to just right of the heading column, with the headings
        // themselves at y 0.
        painter.translate(hw - block.left(), -layout.y(0));
        CellRenderer::paintColumnHeadings(painter, layout, page.block.c1, page.block.c2, 0, hh);
        painter.restore();
        painter.save();
        painter.translate(-layout.x(0), hh - block.top());
        CellRenderer::paintRowHeadings(painter, layout, page.block.r1, page.block.r2, 0, hw);
        painter.restore();
    }
    painter.translate(hw - block.left(), hh - block.top());
    RenderOptions o = options;
    // Printing hides printHide cells and drop markers. Grid lines follow the print setting, not
    // the caller's options.
    o.printing = true;
    o.gridLines = !(book.print.sheetOpt & PrintSettings::NoGridLines);
    CellRenderer::paint(painter, book, page.sheet, layout, page.block, o);
    painter.restore();
}

QString nextPdfTarget() {
    const QString folder = qEnvironmentVariable("PALVEN_PRINT_TO");
    if (folder.isEmpty())
        return QString();
    QDir dir(folder);
    // Creates the folder when it is missing; if that fails there is no target.
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return QString();
    int highest = 0;
    const QStringList existing = dir.entryList({QStringLiteral("print-*.pdf")}, QDir::Files);
    for (const QString &name : existing)
        highest = std::max(highest, name.mid(6, name.size() - 10).toInt());
    return dir.filePath(QStringLiteral("print-%1.pdf").arg(highest + 1, 4, 10, QLatin1Char('0')));
}

int print(const Workbook &book, const QList<int> &sheets, const RenderOptions &options, const QString &jobName) {
    QVector<PrintPage> pages;
    for (int s : sheets)
        pages += paginate(book, s);
    if (pages.isEmpty())
        return 0;
    const QPageLayout layout = pageLayout(book);
    std::unique_ptr<QPagedPaintDevice> device;
    int repeat = 1;
    if (!qEnvironmentVariableIsEmpty("PALVEN_PRINT_TO")) {
        const QString target = nextPdfTarget();
        if (target.isEmpty())
            return 0;
        auto pdf = std::make_unique<QPdfWriter>(target);
        pdf->setResolution(300);
        pdf->setPageLayout(layout);
        pdf->setTitle(jobName);
        pdf->setCreator(QStringLiteral("palven"));
        device = std::move(pdf);
        // The PDF writer gets no copy count, so the whole job is repeated instead; for a printer,
        // repeat stays 1 and the copy count is set.
        repeat = std::max(1, book.print.copies);
    } else {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!printer->isValid())
            return 0;
        // With a full page the device origin is the paper's corner, which matches paintPage adding
        // the margins itself.
        printer->setFullPage(true);
        printer->setPageLayout(layout);
        printer->setCopyCount(std::max(1, book.print.copies));
        printer->setDocName(jobName);
        device = std::move(printer);
    }
    QPainter painter;
    if (!painter.begin(device.get()))
        return 0;
    int printed = 0;
    for (int copy = 0; copy < repeat; ++copy)
        for (const PrintPage &page : pages) {
            // begin() opens the first page, so each later page, including those of repeated
            // copies, needs newPage.
            if (printed > 0 && !device->newPage())
                return 0;
            paintPage(painter, book, page, options);
            ++printed;
        }
    // With repeats the count includes every copy: 3 pages and 2 copies return 6.
    return painter.end() ? printed : 0;
}

} // namespace CellPrinter
