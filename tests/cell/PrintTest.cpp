#include "CellPrinter.h"
#include "PdfInfo.h"
#include "TCell.h"
#include "TestHome.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every print job of a test lands as a numbered PDF in its own folder.
class PrintToFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = home.file(QStringLiteral("printed"));
        qputenv("PALVEN_PRINT_TO", folder.toLocal8Bit());
    }
    void TearDown() override { qunsetenv("PALVEN_PRINT_TO"); }
    QStringList jobs() const {
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    PdfInfo job(int i) const { return ReadPdfInfo(QDir(folder).filePath(jobs().value(i))); }

    TestHome home;
    QString folder;
};

constexpr double A4W = 595.28, A4H = 841.89;

} // namespace

TEST_F(PrintToFolder, PrintSheetArgumentsChooseWorkbookOrOneSheet) {
    TCell t;
    t.InsertSheet(1, 2);
    for (int s = 0; s < 3; ++s)
        t.S(1, 1, s, QStringLiteral("第%1页").arg(s + 1));
    const struct {
        int a, s, pages;
    } cases[] = {{0, 0, 3}, {1, 0, 1}, {0, 2, 1}, {1, 1, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(t.PrintSheet(c.a, c.s), c.pages) << c.a << "," << c.s;
    EXPECT_EQ(t.PrintSheet(1, 7), 0);
    EXPECT_EQ(t.PrintSheet(1, -1), 0);
    ASSERT_EQ(jobs(), QStringList({"print-0001.pdf", "print-0002.pdf", "print-0003.pdf", "print-0004.pdf"}));
    for (int i = 0; i < 4; ++i) {
        const PdfInfo info = job(i);
        EXPECT_EQ(info.pages, cases[i].pages) << i;
        EXPECT_NEAR(info.width, A4W, 1);
        EXPECT_NEAR(info.height, A4H, 1);
    }
}

// A job is named by the print title; without one, by the tab of its first
// sheet, never by the workbook's file.
TEST_F(PrintToFolder, JobsAreNamedByThePrintTitleElseByTheFirstTab) {
    TCell t;
    t.InsertSheet(1, 1);
    t.SetSheetLabel(0, QStringLiteral("检验批"));
    t.SetSheetLabel(1, QStringLiteral("附页"));
    ASSERT_GT(t.SaveFile(home.file(QStringLiteral("XLWWRSWG.cll")), 1), 0);
    t.PrintSheet(0, 0);
    t.PrintSheet(1, 1);
    t.SetPrintTitle(QStringLiteral("土方开挖一段"));
    t.PrintSheet(1, 1);
    ASSERT_EQ(jobs().size(), 3);
    EXPECT_EQ(job(0).title, QStringLiteral("检验批"));
    EXPECT_EQ(job(1).title, QStringLiteral("附页"));
    EXPECT_EQ(job(2).title, QStringLiteral("土方开挖一段"));
}

TEST_F(PrintToFolder, LongSheetsBreakIntoPagesAndManualBreaksApply) {
    TCell t;
    t.InsertRow(t.GetRows(0), 70, 0); // 100 rows of 20 px: 48 rows on a page
    for (int r = 1; r < t.GetRows(0); ++r)
        t.D(1, r, 0, r);
    EXPECT_EQ(t.PrintSheet(1, 0), 3);
    t.SetRowPageBreak(2, 1);
    EXPECT_EQ(t.PrintSheet(1, 0), 4);
    t.PrintPageBreak(0);
    EXPECT_EQ(t.PrintSheet(1, 0), 3);
    t.PrintSetPrintCopies(2);
    EXPECT_EQ(t.PrintSheet(1, 0), 6);
    t.PrintSetPrintCopies(1);
    t.PrintSetScale(0.5);
    EXPECT_EQ(t.PrintSheet(1, 0), 2);
    t.PrintSetPaper(8); // A3
    t.PrintSetScale(1.0);
    EXPECT_EQ(t.PrintSheet(1, 0), 2);
    ASSERT_EQ(jobs().size(), 6);
    const int expected[] = {3, 4, 3, 6, 2, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(job(i).pages, expected[i]) << i;
    EXPECT_NEAR(job(5).width, 841.89, 1);
    EXPECT_NEAR(job(5).height, 1190.55, 1);
}

TEST_F(PrintToFolder, ReadOnlyColourPrintsAsSetAndHiddenCellsStayBlank) {
    // Render the printed page back with pdftoppm and look at two cells.
    TCell t;
    t.SetColWidth(1, 300, 1, 0);
    t.SetRowHeight(1, 200, 1, 0);
    t.SetColWidth(1, 300, 2, 0);
    t.DeleteCol(3, 8, 0);
    t.SetCellInput(1, 1, 0, 5);
    t.SetCellBackColor(2, 1, 0, t.FindColorIndex(0x0000FF, 1)); // red
    t.PrintSetMargin(0, 0, 0, 0);
    auto sample = [&](int job, int x, int y) {
        const QString png = home.file(QStringLiteral("page%1").arg(job));
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                 QDir(folder).filePath(jobs().value(job)), png});
        EXPECT_TRUE(p.waitForFinished(20000));
        const QImage img(png + QStringLiteral(".png"));
        EXPECT_FALSE(img.isNull());
        // Layout pixels are 1/96 inch; the page is rendered at 48 dpi.
        return img.pixelColor(x / 2, y / 2);
    };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    t.SetRdonlyCellColor(0xEEEEEE);
    ASSERT_EQ(t.PrintSheet(1, 0), 1);
    t.SetRdonlyCellColor(0xFFFFFF);
    ASSERT_EQ(t.PrintSheet(1, 0), 1);
    t.SetCellPrintHide(2, 1, 0, 1);
    ASSERT_EQ(t.PrintSheet(1, 0), 1);
    EXPECT_TRUE(near(sample(0, 150, 100), QColor(0xEE, 0xEE, 0xEE)));
    EXPECT_TRUE(near(sample(0, 450, 100), QColor(0xFF, 0, 0)));
    EXPECT_TRUE(near(sample(1, 150, 100), QColor(Qt::white)));
    EXPECT_TRUE(near(sample(2, 450, 100), QColor(Qt::white)));
}

TEST(PrintLayout, MarginsScaleAndCentringPlaceTheSheet) {
    qunsetenv("PALVEN_PRINT_TO");
    TCell t;
    t.PrintSetMargin(100, 300, 100, 100); // top 10 mm, left 30 mm
    const PrintPage page = CellPrinter::paginate(t.workbook(), 0).value(0);
    EXPECT_EQ(page.block, CellRange(1, 1, t.GetCols(0) - 1, t.GetRows(0) - 1));
    // A page image at 96 dpi: 1 mm = 96 / 25.4 px.
    QImage img(794, 1123, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    t.SetCellBackColor(1, 1, 0, t.FindColorIndex(0x000000, 1));
    auto firstDark = [&](const RenderOptions &o) {
        img.fill(Qt::white);
        QPainter p(&img);
        CellPrinter::paintPage(p, t.workbook(), page, o);
        p.end();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 50)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QPoint plain = firstDark(RenderOptions());
    EXPECT_NEAR(plain.x(), 30 * 96 / 25.4, 1.5);
    EXPECT_NEAR(plain.y(), 10 * 96 / 25.4, 1.5);
    const double sheetW = 10 * Sheet::DefaultColWidth, sheetH = 30 * Sheet::DefaultRowHeight;
    // (1, 1): centred across, laid from the top margin as paper records are.
    t.PrintSetAlign(1, 1);
    const QPoint across = firstDark(RenderOptions());
    EXPECT_NEAR(across.x(), 30 * 96 / 25.4 + (210 - 40) * 96 / 25.4 / 2 - sheetW / 2, 2);
    EXPECT_NEAR(across.y(), 10 * 96 / 25.4, 1.5);
    // (1, 2): centred both ways.
    t.PrintSetAlign(1, 2);
    const QPoint centred = firstDark(RenderOptions());
    EXPECT_NEAR(centred.x(), across.x(), 1);
    EXPECT_NEAR(centred.y(), 10 * 96 / 25.4 + (297 - 20) * 96 / 25.4 / 2 - sheetH / 2, 2);
}

// Text whose lines fit its row at one em each is printed whole, also when
// the font's own line spacing (the fallback font's tall ascent and descent)
// is larger than the row: every word's box lies inside its cell on the page.
TEST_F(PrintToFolder, TextThatFitsItsRowIsNeverClipped) {
    TCell t;
    t.SetColWidth(1, 300, 1, 0);
    t.DeleteCol(2, 9, 0);
    t.DeleteRow(2, 29, 0);
    const double em = 9 * 96.0 / 72; // a 9-point font in 96-dpi layout pixels
    const int rowHeight = int(std::ceil(2 * em)) + 2;
    t.SetRowHeight(1, rowHeight, 1, 0);
    t.SetCellFontSize(1, 1, 0, 9);
    t.SetCellAlign(1, 1, 0, 4 | 32); // centred both ways, as template labels are
    t.S(1, 1, 0, QStringLiteral("分部（子分部）\r\n工程名称"));
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    ASSERT_GT(2 * QFontMetricsF(font).height(), rowHeight - 2) << "the font's lines would fit anyway";
    t.PrintSetMargin(0, 0, 0, 0);
    t.PrintSetAlign(0, 0);
    ASSERT_EQ(t.PrintSheet(1, 0), 1);

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QDir(folder).filePath(jobs().value(0)), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\" yMax=\"(-?[\\d.]+)\">([^<]*)</word>"));
    const QRectF cell(0, 0, 300 * 0.75, rowHeight * 0.75); // points
    QStringList words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        words.append(m.captured(5));
        // The box is the font's (taller than its glyphs); the glyphs of a
        // Chinese font fill one em about the box's middle.
        const double ink = 9 / 2.0;
        EXPECT_GE(box.center().y() - ink, cell.top() - 0.25) << m.captured(5).toStdString();
        EXPECT_LE(box.center().y() + ink, cell.bottom() + 0.25) << m.captured(5).toStdString();
        EXPECT_LE(box.right(), cell.right()) << m.captured(5).toStdString();
    }
    EXPECT_EQ(words, QStringList({QStringLiteral("分部（子分部）"), QStringLiteral("工程名称")}));
}
