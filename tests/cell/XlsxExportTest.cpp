#include "CellFixture.h"
#include "FileSizeLimit.h"
#include "MetafileRaster.h"
#include "PictureTestSupport.h"
#include "ProcessorTime.h"
#include "SanitizedBuild.h"
#include "TCell.h"
#include "TestHome.h"
#include "ZipEntries.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(XlsxExport, WritesTextsNumbersMergesSizesAndPictures) {
    TestHome home;
    TCell t;
    CellFixture::fillAllFeatures(t, home.path());
    const QString target = home.file(QStringLiteral("excel/报表.xls"));
    ASSERT_EQ(t.ExportExcelFile(target), 1);
    EXPECT_FALSE(QFileInfo::exists(target));
    QFile f(target + QLatin1Char('x'));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto parts = ZipEntries(f.readAll());
    ASSERT_TRUE(parts.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString sheet1 = QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(parts.value(QStringLiteral("xl/sharedStrings.xml")));
    const QString book = QString::fromUtf8(parts.value(QStringLiteral("xl/workbook.xml")));
    const QString styles = QString::fromUtf8(parts.value(QStringLiteral("xl/styles.xml")));
    EXPECT_TRUE(strings.contains(QStringLiteral("检验批质量验收记录")));
    EXPECT_TRUE(strings.contains(QStringLiteral("第一行\n第二行")));
    EXPECT_TRUE(strings.contains(QStringLiteral("附表内容")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<mergeCell ref=\"A1:D1\"/>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<mergeCell ref=\"F2:F4\"/>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<c r=\"B3\" s=\"")) && sheet1.contains(QStringLiteral("<v>3.25</v>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<f>SUM(B2:B4)*2</f><v>-7.5</v>")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("ht=\"30\""))); // 40 px rows
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"第1页\"")));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"附表\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("黑体")));
    EXPECT_TRUE(styles.contains(QStringLiteral("FFFF0000"))); // text colour 0x0000FF (BGR) is red
    EXPECT_TRUE(styles.contains(QStringLiteral("thick")));
    EXPECT_TRUE(parts.contains(QStringLiteral("xl/media/image1.png")));
    EXPECT_FALSE(sheet1.contains(QStringLiteral("工程名称"))); // notes stay private
    EXPECT_EQ(t.ExportExcelFile(home.file(QStringLiteral("plain.xlsx"))), 1);
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("plain.xlsx"))));
    EXPECT_EQ(QDir(home.file(QStringLiteral("excel"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(XlsxExport, NumberCellsStayNumbersWithTheDecimalsAndSignTheyShow) {
    TestHome home;
    TCell t;
    t.SetCellNumberText(1, 1, 0, 1.5, QStringLiteral("1.50"));
    t.SetCellNumberText(1, 2, 0, 5, QStringLiteral("+\r\n5.0"));
    t.SetCellNumberText(1, 3, 0, 120, QStringLiteral("120"));
    t.S(1, 4, 0, QStringLiteral("120"));
    t.S(1, 5, 0, QStringLiteral("=SUM(A1:A3)"));
    const QString target = home.file(QStringLiteral("numbers.xlsx"));
    ASSERT_EQ(t.ExportExcelFile(target), 1);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto parts = ZipEntries(f.readAll());
    const QString sheet1 = QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString styles = QString::fromUtf8(parts.value(QStringLiteral("xl/styles.xml")));
    auto value = [&](const char *ref) {
        const QRegularExpression re(QStringLiteral("<c r=\"%1\"([^>]*)><v>([^<]*)</v>").arg(QLatin1String(ref)));
        const QRegularExpressionMatch m = re.match(sheet1);
        return m.hasMatch() ? (m.captured(1).contains(QLatin1String("t=\"s\"")) ? QStringLiteral("text")
                                                                                  : m.captured(2))
                            : QStringLiteral("missing");
    };
    EXPECT_EQ(value("A1"), QStringLiteral("1.5"));
    EXPECT_EQ(value("A2"), QStringLiteral("5"));
    EXPECT_EQ(value("A3"), QStringLiteral("120"));
    EXPECT_EQ(value("A4"), QStringLiteral("text"));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<f>SUM(A1:A3)</f><v>126.5</v>"))) << sheet1.toStdString();
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"0.00\""))) << styles.toStdString();
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"+0.0;-0.0;0.0\"")));
}

// A sheet without a usable label is named as the program names sheets
// elsewhere, "第N页"; names stay unique.
TEST(XlsxExport, UnlabelledSheetsAreNamedByTheirPage) {
    TestHome home;
    TCell t;
    t.InsertSheet(1, 3);
    ASSERT_EQ(t.GetTotalSheets(), 4);
    t.SetSheetLabel(0, QString());
    t.SetSheetLabel(1, QStringLiteral("附表"));
    t.SetSheetLabel(2, QStringLiteral(" [?] "));
    t.SetSheetLabel(3, QStringLiteral("第1页"));
    const QString target = home.file(QStringLiteral("pages.xlsx"));
    ASSERT_EQ(t.ExportExcelFile(target), 1);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString book = QString::fromUtf8(ZipEntries(f.readAll()).value(QStringLiteral("xl/workbook.xml")));
    QStringList names;
    static const QRegularExpression name(QStringLiteral("<sheet name=\"([^\"]*)\""));
    for (auto it = name.globalMatch(book); it.hasNext();)
        names << it.next().captured(1);
    EXPECT_EQ(names, (QStringList{QStringLiteral("第1页"), QStringLiteral("附表"), QStringLiteral("第3页"),
                                  QStringLiteral("第1页(2)")}));
}

namespace {

QByteArray contentOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The library writes each part through a temporary file and does not see
// that file's write errors: under a file size limit a sheet's part, or the
// package itself, was cut short while the export reported success and the
// cut copy replaced the good file. Now the export fails with the reason and
// the old file stays as it was, with nothing else left beside it.
TEST(XlsxExport, AFileSizeLimitFailsTheExportAndKeepsTheOldFile) {
    TestHome home;
    TCell t;
    CellFixture::fillAllFeatures(t, home.path());
    // Some 2000 rows of numbers and texts: the sheet's part is far larger
    // than the package that holds it packed.
    t.InsertRow(10, 2000 - t.GetRows(0), 0);
    ASSERT_EQ(t.GetRows(0), 2000);
    for (int r = 10; r < 2000; ++r) {
        t.D(2, r, 0, r * 1.25);
        t.S(3, r, 0, QStringLiteral("检验批第%1项").arg(r));
    }
    const QString folder = home.file(QStringLiteral("excel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/报表.xlsx");
    ASSERT_EQ(t.ExportExcelFile(target), 1);
    const QByteArray complete = contentOf(target);
    const qint64 sheetPart = ZipEntries(complete).value(QStringLiteral("xl/worksheets/sheet1.xml")).size();
    ASSERT_GT(sheetPart, 4 * complete.size());

    const QByteArray good("a good workbook the clerk made earlier");
    const struct {
        const char *what;
        qint64 limit;
    } cases[] = {
        {"the sheet's part is cut, the package would fit", (sheetPart + complete.size()) / 2},
        {"the package itself is cut", complete.size() / 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(good);
        }
        int written;
        {
            const FileSizeLimit limit(rlim_t(c.limit));
            written = t.ExportExcelFile(target);
        }
        EXPECT_EQ(written, 0);
        EXPECT_TRUE(t.SaveErrorText().contains(QStringLiteral("文件太大"))) << t.SaveErrorText().toStdString();
        EXPECT_TRUE(t.SaveErrorText().contains(QStringLiteral("报表.xlsx")));
        EXPECT_EQ(contentOf(target), good);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("报表.xlsx")});
    }
    // Without the limit the same export is whole again.
    ASSERT_EQ(t.ExportExcelFile(target), 1);
    EXPECT_EQ(ZipEntries(contentOf(target)).value(QStringLiteral("xl/worksheets/sheet1.xml")).size(), sheetPart);
}

// A picture in many cells of one size is drawn once for the export: a
// picture of records that each do much work, in 400 cells, took its share
// of work 400 times over. The playings are counted; the time bound is far
// above the some 100 ms the export takes.
TEST(XlsxExport, APictureInManyCellsIsDrawnOnce) {
    TestHome home;
    const QString file = home.file(QStringLiteral("busy.wmf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PictureTestSupport::busyWmf(PictureTestSupport::BusyRecord::DottedEllipse, 20000));
    }
    TCell t;
    const int picture = t.AddImage(file);
    ASSERT_GE(picture, 0);
    for (int r = 1; r <= 20; ++r)
        for (int c = 1; c <= 20; ++c)
            t.SetCellImage(c, r, 0, picture, 1, 1, 1);
    const long long limit = SanitizedBuild ? 30000 : 5000;
    int written = 0;
    MetafileWorkLog log;
    EXPECT_LT(processorMillis([&] { written = t.ExportExcelFile(home.file(QStringLiteral("busy.xlsx"))); }), limit);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(log.plays().size(), 1u) << "playings of the picture";
    QFile f(home.file(QStringLiteral("busy.xlsx")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ZipEntries(f.readAll()).contains(QStringLiteral("xl/media/image1.png")));
}
