// Printing a worksheet to PDF with the binding margin of "GlobalPrintSetup",
// the print preview, and the Excel export with its dialog.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformDocument.h"
#include "TformExportExcel.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

using namespace worksheettest;

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

// The left edge (points) of the leftmost word on the first page of a PDF.
double LeftmostWord(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    double left = std::numeric_limits<double>::max();
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\""));
    for (auto it = word.globalMatch(html); it.hasNext();)
        left = std::min(left, it.next().captured(1).toDouble());
    return left == std::numeric_limits<double>::max() ? -1 : left;
}

class DocumentPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
    }
    QStringList Jobs() const { return printed.Jobs(); }

    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    PrintFolder printed;
    ProjectFile *project = nullptr;
    double worksheet = 0;
};

TEST_F(DocumentPrintTest, PrintingLeavesTheBindingMarginOnTheLeft) {
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    const int top = cell->PrintGetMargin(1), bottom = cell->PrintGetMargin(3);
    TIniFile ini(AppFolder::settingsFile());
    ini.WriteBool(QStringLiteral("GlobalPrintSetup"), QStringLiteral("留装订线"), true);
    ini.WriteInteger(QStringLiteral("GlobalPrintSetup"), QStringLiteral("装订宽度"), 300);

    doc->docPrintActionExecute(nullptr);
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("print-0001.pdf")});
    EXPECT_EQ(cell->PrintGetMargin(0), 300);
    EXPECT_EQ(cell->PrintGetMargin(2), 0);
    EXPECT_EQ(cell->PrintGetMargin(1), top);
    EXPECT_EQ(cell->PrintGetMargin(3), bottom);
    EXPECT_EQ(cell->RdonlyCellColor(), 0xEEEEEE);

    ini.WriteBool(QStringLiteral("GlobalPrintSetup"), QStringLiteral("留装订线"), false);
    doc->docPrintActionExecute(nullptr);
    ASSERT_EQ(Jobs().size(), 2);
    EXPECT_EQ(cell->PrintGetMargin(0), 0);
    EXPECT_EQ(cell->PrintGetMargin(2), 0);

    const double withBinding = LeftmostWord(printed.Job(0));
    const double without = LeftmostWord(printed.Job(1));
    ASSERT_GT(withBinding, 0) << "no text in the printed page";
    ASSERT_GT(without, 0);
    // Nothing is printed into the 30 mm binding strip: the sheet is centred
    // in what is left of the page, just right of the strip. Without the strip
    // it is centred on the whole page, half the strip further left.
    EXPECT_GE(withBinding, 30 * PointsPerMm);
    EXPECT_LT(withBinding, 38 * PointsPerMm);
    EXPECT_NEAR(without, withBinding - 15 * PointsPerMm, 1);
}

TEST_F(DocumentPrintTest, TheDefaultBindingIsFifteenMillimetres) {
    TformDocument *doc = env.Open(project, worksheet);
    doc->docPrintActionExecute(nullptr);
    EXPECT_EQ(doc->docCell->PrintGetMargin(0), 150);
    EXPECT_EQ(doc->docCell->PrintGetMargin(2), 0);
    EXPECT_EQ(Jobs().size(), 1);
}

TEST_F(DocumentPrintTest, ThePreviewShowsReadOnlyCellsWhiteAtThePrintZoom) {
    TformDocument *doc = env.Open(project, worksheet);
    doc->SetPrintZoom(0.8);
    answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm([&](QDialog *) {
        EXPECT_EQ(doc->docCell->RdonlyCellColor(), 0xFFFFFF);
        EXPECT_DOUBLE_EQ(doc->docCell->workbook().print.scale, 0.8);
        return 0;
    });
    doc->docPrintPreviewExecute(nullptr);
    EXPECT_EQ(doc->docCell->RdonlyCellColor(), 0xEEEEEE);

    // A preview window paints its cells: white during the preview, grey after.
    TformDocument *preview = env.Preview(project, 3, worksheet);
    answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm([&](QDialog *) {
        EXPECT_EQ(preview->docCell->GetColor(preview->docCell->GetCellBackColor(1, 1, 0)), 0xFFFFFF);
        return 0;
    });
    preview->docPrintPreviewExecute(nullptr);
    EXPECT_EQ(preview->docCell->GetColor(preview->docCell->GetCellBackColor(1, 1, 0)), 0xEEEEEE);
    // Nothing of that is a step to undo in a read-only preview.
    EXPECT_EQ(preview->docCell->GetUndoState(), 0);
    EXPECT_TRUE(Jobs().isEmpty());
}

TEST_F(DocumentPrintTest, ExportWritesAnExcelFileIntoTheExportFolder) {
    TformDocument *doc = env.Open(project, worksheet);
    answers.expectForm(QStringLiteral("TformExportExcel")).withForm<TformExportExcel>([](TformExportExcel *form) {
        form->lbledtTargetFile->setText(QStringLiteral("报表"));
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    doc->docExportExcelActionExecute(nullptr);
    EXPECT_TRUE(QFileInfo::exists(AppFolder() + QStringLiteral("excel/报表.xlsx")));
    // The status bar names the file written, with its folder.
    EXPECT_EQ(env.main.progress.value(env.main.progress.size() - 1),
              QStringLiteral("0 已导出Excel文件“%1”。")
                  .arg(QDir::toNativeSeparators(AppFolder() + QStringLiteral("excel/报表.xlsx"))));

    // An empty target is refused and the dialog stays.
    answers.expectForm(QStringLiteral("TformExportExcel")).withForm<TformExportExcel>([](TformExportExcel *form) {
        form->lbledtTargetFile->setText(QStringLiteral("  "));
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        EXPECT_EQ(form->result(), 0);
        return 2;
    });
    answers.expectMessageDialog(QStringLiteral("Excel目标文件名不能为空！")).caption(QStringLiteral("错误")).reply(mrOk);
    doc->docExportExcelActionExecute(nullptr);
}

// An Excel file marked read-only is never replaced, as a project file is
// not: the dialog asks for another name, and the writer refuses it on every
// road (the cell's own export too); the file keeps its bytes and its mark.
TEST_F(DocumentPrintTest, AReadOnlyExcelFileIsNeverReplaced) {
    TformDocument *doc = env.Open(project, worksheet);
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("只读.xlsx"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    }
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto untouched = [&target] {
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old"));
        EXPECT_FALSE(QFile::permissions(target) & QFileDevice::WriteOwner);
    };

    answers.expectForm(QStringLiteral("TformExportExcel")).withForm<TformExportExcel>([&target](TformExportExcel *form) {
        form->lbledtTargetFile->setText(target);
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        EXPECT_EQ(form->result(), 0); // the dialog stays for another name
        return 2;
    });
    answers.expectMessageDialog(QStringLiteral("文件“%1”是只读文件，请指定其他文件名。").arg(target))
        .caption(QStringLiteral("错误"))
        .reply(mrOk);
    doc->docExportExcelActionExecute(nullptr);
    EXPECT_EQ(answers.pending(), 0);
    untouched();

    EXPECT_EQ(doc->docCell->ExportExcelFile(target), 0);
    EXPECT_EQ(doc->docCell->SaveErrorText(),
              QStringLiteral("文件“%1”是只读文件，不能替换。").arg(QDir::toNativeSeparators(target)));
    untouched();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("只读.xlsx")});
}

TEST_F(DocumentPrintTest, TheExportDialogCompletesTheTargetAndRemembersTheFolder) {
    TIniFile ini(AppFolder::settingsFile());
    QTemporaryDir out;
    struct Case {
        QString typed, setting, expected;
    };
    const QList<Case> cases{
        {QStringLiteral("报表"), QString(), AppFolder() + QStringLiteral("excel/报表.xlsx")},
        {QStringLiteral("报表.xlsx"), QStringLiteral("导出"), AppFolder() + QStringLiteral("导出/报表.xlsx")},
        {QStringLiteral("报表"), out.path(), out.filePath(QStringLiteral("报表.xlsx"))},
        {out.filePath(QStringLiteral("a/报表")), QString(), out.filePath(QStringLiteral("a/报表.xlsx"))},
        // a typed ".xls" shows the name of the file really written
        {QStringLiteral("报表.xls"), out.path(), out.filePath(QStringLiteral("报表.xlsx"))},
    };
    for (const Case &c : cases) {
        if (c.setting.isEmpty())
            ini.DeleteKey(QStringLiteral("SysProperty"), QStringLiteral("默认Excel路径"));
        else
            ini.WriteString(QStringLiteral("SysProperty"), QStringLiteral("默认Excel路径"), c.setting);
        TformExportExcel form;
        form.lbledtTargetFile->setText(c.typed);
        form.btnOKClick();
        EXPECT_EQ(form.result(), 1);
        EXPECT_EQ(form.lbledtTargetFile->text(), c.expected) << c.typed.toStdString();
    }

    ini.WriteString(QStringLiteral("SysProperty"), QStringLiteral("默认Excel路径"), out.path());
    TformExportExcel form;
    form.SetTargetFileName(QStringLiteral("土方开挖一段"));
    answers.expectSaveFile().replyFile(out.filePath(QStringLiteral("b/表.xls")));
    form.btnBrowseClick();
    EXPECT_EQ(answers.questions().value(0).value, out.filePath(QStringLiteral("土方开挖一段.xlsx")));
    EXPECT_EQ(form.lbledtTargetFile->text(), out.filePath(QStringLiteral("b/表.xlsx")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("SysProperty"), QStringLiteral("LastExcelDir"), QString()),
              out.filePath(QStringLiteral("b")));

    // Settings that cannot be written: the chosen file stands, the failure is reported.
    ASSERT_TRUE(QFile::remove(AppFolder::settingsFile()));
    ASSERT_TRUE(QDir().mkdir(AppFolder::settingsFile()));
    answers.expectSaveFile().replyFile(out.filePath(QStringLiteral("c/表.xls")));
    answers.expectMessageDialog(QStringLiteral("导出文件夹没有记入设置。")).reply(mrOk);
    form.btnBrowseClick();
    EXPECT_EQ(form.lbledtTargetFile->text(), out.filePath(QStringLiteral("c/表.xlsx")));
    QDir().rmdir(AppFolder::settingsFile());
}

} // namespace
