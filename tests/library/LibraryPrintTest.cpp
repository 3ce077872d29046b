// Every template of the shipped library prints each of its sheets on whole
// A4 pages as the program prints worksheets (at full size): all of a sheet's
// columns on every page, and the PDF holds exactly those pages.

#include "LibraryFixture.h"

#include "CellPrinter.h"
#include "DocumentPassword.h"
#include "PdfInfo.h"
#include "TCell.h"
#include "Workbook.h"

#include <QTemporaryDir>

#include <set>

class LibraryPrint : public LibraryFixture {};

TEST_F(LibraryPrint, EveryTemplateSheetPrintsAllItsColumnsOnEachPage) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    qputenv("PALVEN_PRINT_TO", out.path().toLocal8Bit());
    std::set<QString> files;
    for (const QString &table : {QStringLiteral("tarvelin.DB"), QStringLiteral("tarvelin_yx.DB")})
        for (const TreeRecord &r : treeRecords(table))
            if (r.type == 0)
                files.insert(r.fileName);
    ASSERT_GE(files.size(), 80u);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        TCell cell;
        ASSERT_EQ(cell.OpenFile(lib() + '/' + file + ".cll", GetDocumentPassword()), 1);
        const Workbook &book = cell.workbook();
        EXPECT_EQ(book.print.paper, 9) << "A4";
        EXPECT_EQ(book.print.scale, 1.0);
        QList<int> sheets;
        int expected = 0;
        for (int s = 0; s < book.sheetCount(); ++s) {
            sheets << s;
            const QVector<PrintPage> pages = CellPrinter::paginate(book, s);
            expected += int(pages.size());
            for (const PrintPage &p : pages)
                EXPECT_EQ(p.block, CellRange(1, p.block.r1, book.sheet(s)->cols() - 1, p.block.r2))
                    << "sheet " << s << " spills a column onto a page of its own";
        }
        const QString pdf = CellPrinter::nextPdfTarget();
        ASSERT_EQ(CellPrinter::print(book, sheets, RenderOptions(), file), expected);
        const PdfInfo info = ReadPdfInfo(pdf);
        EXPECT_EQ(info.pages, expected);
        EXPECT_NEAR(info.width, book.print.orientation == 1 ? 841.89 : 595.28, 1);
    }
    qunsetenv("PALVEN_PRINT_TO");
}
