// The widget's print preview, page setup and Excel export dialogs, answered
// through the modal seam.
#include "CellPageSetupDialog.h"
#include "CellPreviewDialog.h"
#include "MessageBoxFlags.h"
#include "ScriptedAnswerer.h"
#include "TestHome.h"
#include "WidgetFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Pixels of exactly one colour on an image.
int pixelsOf(const QImage &img, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF) ? 1 : 0;
    return n;
}

// A workbook of two sheets, the second long enough for two pages, with a
// wide read-only cell on the first.
void fillTwoSheets(TCell &t) {
    // Leaves sheet 0 with a single column, made 200 wide below.
    t.DeleteCol(2, t.GetCols(0), 0);
    t.SetColWidth(1, 200, 1, 0);
    t.SetRowHeight(1, 60, 1, 0);
    t.S(1, 1, 0, QStringLiteral("只读"));
    t.SetCellInput(1, 1, 0, 5);
    t.InsertSheet(1, 1);
    // Rows are added to sheet 1 so it is tall enough to reach row 80, whose text makes the sheet
    // run onto a second page.
    t.InsertRow(t.GetRows(1), 60, 1);
    t.S(1, 80, 1, QStringLiteral("末行"));
    t.SetCurSheet(0);
}

class WidgetPrint : public ::testing::Test {
protected:
    void SetUp() override {
        folder = home.file(QStringLiteral("printed"));
        // Print jobs are directed into a folder inside the test home, where jobs() counts the PDF
        // files they produce.
        qputenv("PALVEN_PRINT_TO", folder.toLocal8Bit());
    }
    // The variable is removed again so a later test cannot write into this test's folder.
    void TearDown() override { qunsetenv("PALVEN_PRINT_TO"); }
    int jobs() const { return int(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size()); }

    TestHome home;
    QString folder;
};

} // namespace

TEST_F(WidgetPrint, PreviewShowsTheChosenSheetsInTheColoursSetNow) {
    TCell t;
    fillTwoSheets(t);
    ScriptedAnswerer answers;
    int pages[3] = {};
    int greyOnScreen = 0, greyPrinting = 0;
    auto look = [&](int slot) {
        // slot is copied into each callback while the counters are shared by reference. Each
        // callback reads the page count and the grey pixels of page 0 at 96 dpi, then rejects so
        // nothing prints.
        return [&, slot](CellPreviewDialog *d) {
            pages[slot] = d->pageCount();
            const int grey = pixelsOf(d->pageImage(0, 96), qRgb(0xEE, 0xEE, 0xEE));
            (slot == 0 ? greyOnScreen : greyPrinting) = grey;
            return int(QDialog::Rejected);
        };
    };
    answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm<CellPreviewDialog>(look(0));
    answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm<CellPreviewDialog>(look(1));
    answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm<CellPreviewDialog>(look(2));
    t.SetRdonlyCellColor(0xEEEEEE);
    EXPECT_EQ(t.PrintPreview(0, 0), 0); // sheet 0 alone; closed without printing
    t.SetRdonlyCellColor(0xFFFFFF);     // as the program does around a preview
    t.PrintPreview(1, 0);               // the whole workbook
    t.PrintPreview(0, 1);               // sheet 1 alone
    EXPECT_EQ(pages[0], 1);
    EXPECT_EQ(pages[2], 2);
    // The whole workbook must show exactly the pages of its two sheets together.
    EXPECT_EQ(pages[1], pages[0] + pages[2]);
    EXPECT_GT(greyOnScreen, 1000);
    EXPECT_EQ(greyPrinting, 0);
    // All three previews were rejected, so no PDF was written.
    EXPECT_EQ(jobs(), 0);
}

TEST_F(WidgetPrint, PreviewPrintsAndPages) {
    TCell t;
    fillTwoSheets(t);
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm<CellPreviewDialog>([](CellPreviewDialog *d) {
        EXPECT_EQ(d->currentPage(), 0);
        ScriptedAnswerer::click(d, QStringLiteral("btnNext"));
        EXPECT_EQ(d->currentPage(), 1);
        // Next on the last page leaves the page at 1.
        ScriptedAnswerer::click(d, QStringLiteral("btnNext")); // already the last
        EXPECT_EQ(d->currentPage(), 1);
        d->setZoom(2.0);
        EXPECT_TRUE(ScriptedAnswerer::click(d, QStringLiteral("btnPrint")));
        // The dialog's result is handed back to PrintPreview, which the test expects to return 2
        // after the print.
        return d->result();
    });
    EXPECT_EQ(t.PrintPreview(0, 1), 2);
    EXPECT_EQ(jobs(), 1);

    // A print that cannot be written says so and the preview stays.
    qputenv("PALVEN_PRINT_TO", QFile::encodeName(home.file(QStringLiteral("blocked/sub"))));
    QFile blocker(home.file(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm<CellPreviewDialog>([](CellPreviewDialog *d) {
        ScriptedAnswerer::click(d, QStringLiteral("btnPrint"));
        // After the failed print the preview is still open; the error message box is answered from
        // the queue.
        EXPECT_TRUE(d->isVisible());
        return int(QDialog::Rejected);
    });
    answers.expectMessageBox(QStringLiteral("打印失败：没有可用的打印机，或打印文件无法写入。")).reply(IDOK);
    EXPECT_EQ(t.PrintPreview(0, 0), 0);
}

// A bordered table fills its sheet; the preview, at every zoom a person
// picks, shows all four of its outer borders where the print settings put
// them on the paper: none is cut off at the table's edge.
TEST_F(WidgetPrint, PreviewShowsEveryOuterBorderOfTheTableAtEveryZoom) {
    // Column widths sum to 356 layout pixels and row heights to 207, the table's width and height
    // at scale 1.
    const int widths[] = {83, 117, 61, 95}, heights[] = {27, 31, 22, 40, 25, 33, 29};
    const int cols = int(std::size(widths)), rows = int(std::size(heights));
    const struct {
        int left, top; // margins, tenths of a millimetre
        double scale;
        int border;
    } cases[] = {{200, 200, 1.0, 2}, {191, 253, 1.0, 2}, {157, 118, 0.9, 2}, {200, 200, 1.0, 3}};
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "margins " << k.left << "/" << k.top << ", scale " << k.scale
                                        << ", border " << k.border);
        TCell t;
        // Trims sheet 0 to exactly the 4 columns and 7 rows of the table, so its edge is the last
        // column and row.
        t.DeleteCol(cols + 1, t.GetCols(0), 0);
        t.DeleteRow(rows + 1, t.GetRows(0), 0);
        double width = 0, height = 0; // layout pixels
        for (int c = 1; c <= cols; ++c) {
            t.SetColWidth(0, widths[c - 1], c, 0);
            width += widths[c - 1];
        }
        for (int r = 1; r <= rows; ++r) {
            t.SetRowHeight(0, heights[r - 1], r, 0);
            height += heights[r - 1];
        }
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                for (int side = 0; side < 4; ++side) {
                    // Sides 0 to 3 are left, top, right and bottom; a side is outer only on the
                    // first or last column or row, and every inner side gets style 2.
                    const bool outer = (side == 0 && c == 1) || (side == 1 && r == 1) ||
                                       (side == 2 && c == cols) || (side == 3 && r == rows);
                    t.SetCellBorder(c, r, 0, side, outer ? k.border : 2);
                }
        // Top comes before left here; the right and bottom margins stay at 200.
        t.PrintSetMargin(k.top, k.left, 200, 200);
        t.PrintSetScale(k.scale);
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm<CellPreviewDialog>([&](CellPreviewDialog *d) {
            auto *zoom = d->findChild<QComboBox *>(QStringLiteral("cboZoom"));
            auto *page = qobject_cast<QLabel *>(d->findChild<QScrollArea *>()->widget());
            EXPECT_NE(page, nullptr);
            for (int i = 0; page && i < zoom->count(); ++i) {
                zoom->setCurrentIndex(i);
                SCOPED_TRACE(zoom->currentText().toStdString());
                const QImage img = page->pixmap().toImage();
                // Maps millimetres and layout pixels to preview pixels at this zoom; at zoom 1.0
                // with left 200 and scale 1.0, x1 is 20 mm times 96 / 25.4, about 75.6 and so 76,
                // and x2 is 75.6 + 356 = 431.6, so 432.
                const double dpi = 96 * zoom->currentData().toDouble(), perMm = dpi / 25.4;
                const double perPixel = k.scale * dpi / 96;
                const int x1 = int(std::lround(k.left / 10.0 * perMm)), y1 = int(std::lround(k.top / 10.0 * perMm));
                const int x2 = int(std::lround(k.left / 10.0 * perMm + width * perPixel));
                const int y2 = int(std::lround(k.top / 10.0 * perMm + height * perPixel));
                // Pixels outside the image count as light, so a border drawn beyond the pixmap is
                // reported as missing.
                const auto dark = [&](int x, int y) { return img.valid(x, y) && qGray(img.pixel(x, y)) < 160; };
                // A line along the side near its place, dark over nearly all of the table's span.
                const auto line = [&](bool across, int at, int from, int to) {
                    // Tries the five rows or columns from at - 2 to at + 2. A side passes when one
                    // of them is dark on at least 95 percent of the span less 2 pixels at each
                    // end.
                    for (int d = -2; d <= 2; ++d) {
                        int n = 0;
                        for (int i = from + 2; i <= to - 2; ++i)
                            n += across ? dark(i, at + d) : dark(at + d, i);
                        if (n >= (to - from - 3) * 95 / 100)
                            return true;
                    }
                    return false;
                };
                EXPECT_TRUE(line(false, x1, y1, y2)) << "left";
                EXPECT_TRUE(line(true, y1, x1, x2)) << "top";
                EXPECT_TRUE(line(false, x2, y1, y2)) << "right";
                EXPECT_TRUE(line(true, y2, x1, x2)) << "bottom";
            }
            return int(QDialog::Rejected);
        });
        t.PrintPreview(0, 0);
    }
}

TEST_F(WidgetPrint, PageSetupChangesThePrintSettingsOnlyWhenConfirmed) {
    TCell t;
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("CellPageSetupDialog"))
        .withForm<CellPageSetupDialog>([](CellPageSetupDialog *d) {
            // Index 1 is the paper the test expects to be stored as 8.
            d->findChild<QComboBox *>(QStringLiteral("cboPaper"))->setCurrentIndex(1); // A3
            d->findChild<QRadioButton *>(QStringLiteral("rbLandscape"))->setChecked(true);
            d->findChild<QDoubleSpinBox *>(QStringLiteral("spnLeft"))->setValue(25.5);
            d->findChild<QDoubleSpinBox *>(QStringLiteral("spnTop"))->setValue(10);
            d->findChild<QSpinBox *>(QStringLiteral("spnScale"))->setValue(85);
            d->findChild<QCheckBox *>(QStringLiteral("chkCenterH"))->setChecked(true);
            d->findChild<QCheckBox *>(QStringLiteral("chkGridLines"))->setChecked(true);
            ScriptedAnswerer::click(d, QStringLiteral("btnOK"));
            return d->result();
        });
    EXPECT_EQ(t.PrintPageSetup(), 1);
    const PrintSettings &ps = t.workbook().print;
    EXPECT_EQ(ps.paper, 8);
    EXPECT_EQ(ps.orientation, 1);
    // Millimetre spin values are stored in tenths of a millimetre, so 25.5 becomes 255 and 10
    // becomes 100.
    EXPECT_EQ(t.PrintGetMargin(0), 255);
    EXPECT_EQ(t.PrintGetMargin(1), 100);
    // The percent value 85 is stored as the factor 0.85.
    EXPECT_DOUBLE_EQ(ps.scale, 0.85);
    EXPECT_EQ(ps.alignH, 1);
    // Ticking grid lines clears the NoGridLines bit, while the NoHeadings bit is expected to be
    // set.
    EXPECT_EQ(ps.sheetOpt & PrintSettings::NoGridLines, 0);
    EXPECT_NE(ps.sheetOpt & PrintSettings::NoHeadings, 0);
    EXPECT_EQ(t.GetModified(), 1);

    // Margins that leave no paper are refused and the dialog stays; cancel keeps all.
    t.SetModified(0);
    answers.expectForm(QStringLiteral("CellPageSetupDialog"))
        .withForm<CellPageSetupDialog>([](CellPageSetupDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("cboPaper"))->setCurrentIndex(2); // A5
            d->findChild<QRadioButton *>(QStringLiteral("rbPortrait"))->setChecked(true);
            // 70 mm on both the left and the right is refused here; the message box below answers
            // the refusal.
            d->findChild<QDoubleSpinBox *>(QStringLiteral("spnLeft"))->setValue(70);
            d->findChild<QDoubleSpinBox *>(QStringLiteral("spnRight"))->setValue(70);
            ScriptedAnswerer::click(d, QStringLiteral("btnOK"));
            EXPECT_TRUE(d->isVisible());
            ScriptedAnswerer::click(d, QStringLiteral("btnCancel"));
            return d->result();
        });
    answers.expectMessageBox(QStringLiteral("页边距太大，纸上没有留下可以打印的地方。")).reply(IDOK);
    EXPECT_EQ(t.PrintPageSetup(), 0);
    // The paper from the first, confirmed dialog survives the cancel, and the modified flag set to
    // 0 is not raised again.
    EXPECT_EQ(t.workbook().print.paper, 8);
    EXPECT_EQ(t.GetModified(), 0);
}

TEST_F(WidgetPrint, ExportDialogWritesTheChosenTarget) {
    TCell t;
    t.S(1, 1, 0, QStringLiteral("导出"));
    // Saving first gives the workbook a file name, which the export dialog uses to propose a
    // target with the same base name in the same folder.
    ASSERT_GT(t.SaveFile(home.file(QStringLiteral("表.cll")), 0), 0);
    ScriptedAnswerer answers;
    answers.expectSaveFile().replyFile(home.file(QStringLiteral("表.xlsx")));
    EXPECT_EQ(t.ExportExcelDlg(), 1);
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("表.xlsx"))));
    EXPECT_EQ(answers.questions().first().value, home.file(QStringLiteral("表.xlsx"))); // proposed beside the file

    answers.expectSaveFile().cancel();
    // A cancelled file question writes nothing and returns 0.
    EXPECT_EQ(t.ExportExcelDlg(), 0);

    QFile blocker(home.file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder would have to be
    blocker.close();
    const QString target = home.file(QStringLiteral("blocker/x.xlsx"));
    answers.expectSaveFile().replyFile(target);
    // A plain file stands where the target's folder would be; the message names the target with
    // native separators.
    answers.expectMessageBox(QStringLiteral("文件夹不存在，不能写入“%1”。").arg(QDir::toNativeSeparators(target))).reply(IDOK);
    EXPECT_EQ(t.ExportExcelDlg(), 0);
}
