// Printing from the project tree: a worksheet alone, a batch chosen in
// "选择打印", the preview and overlay printing. Every job lands as a PDF in
// a test folder (PALVEN_PRINT_TO); the sources never change and no copy
// stays behind.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CellPreviewDialog.h"
#include "CenterController.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "PdfInfo.h"
#include "PrintMargins.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformPrintSelect.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTreeWidget>

using namespace shelltest;

namespace {

QString Run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int Pages(const QString &pdf) { return ReadPdfInfo(pdf).pages; }

QString Text(const QString &pdf) { return Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}); }

// The digest of every file below a folder, by relative path.
QMap<QString, QByteArray> Digests(const QString &folder) {
    QMap<QString, QByteArray> digests;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            digests.insert(QDir(folder).relativeFilePath(file),
                           QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return digests;
}

QString WorkbookOf(ProjectFile *project, double pt) {
    return project->GetWorkFolder() + u'/' + RecordField(project, pt, QStringLiteral("FileName")).toString() +
           QStringLiteral(".cll");
}

int TCellSheets(const QString &file, const QString &password) {
    TCell cell;
    return cell.OpenFile(file, password) > 0 ? cell.GetTotalSheets() : -1;
}

class NavigatorPrint : public ::testing::Test {
protected:
    void SetUp() override {
        printTo = std::make_unique<ScopedEnv>("PALVEN_PRINT_TO", printed.path().toUtf8());
        project = bench.NewProject(QStringLiteral("打印"), 0x1);
        nav = bench.navigator();
    }

    QStringList Jobs() const {
        return QDir(printed.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    QString Job(int i) const { return QDir(printed.path()).filePath(Jobs().value(i)); }
    IDocumentWindow *WindowOf(double pt) const {
        IEditWindow *w = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
        return w ? w->AsDocument() : nullptr;
    }
    void CloseWindow(double pt) {
        ASSERT_TRUE(bench.Select(pt));
        nav->mnuCloseDocClick();
        ASSERT_EQ(WindowOf(pt), nullptr);
    }
    // The working folder and the library, to compare after printing.
    QMap<QString, QByteArray> Sources() const {
        QMap<QString, QByteArray> all = Digests(project->GetWorkFolder());
        all.insert(Digests(AppFolder() + QStringLiteral("lib")));
        return all;
    }
    // What the program's temporary folder holds.
    QStringList TempEntries() const {
        return QDir(GetTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // "选择打印" answered: the template node ticked (with its worksheets).
    void AnswerPrintSelect(ScriptedAnswerer &answers, bool exceptTemplate) {
        answers.expectForm(QStringLiteral("formPrintSelect")).withForm<TformPrintSelect>([exceptTemplate](TformPrintSelect *d) {
            d->tvProjectDocs->topLevelItem(0)->setCheckState(0, Qt::Checked);
            d->chkExceptTemplate->setChecked(exceptTemplate);
            return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
        });
    }

    Workbench bench;
    QTemporaryDir printed;
    std::unique_ptr<ScopedEnv> printTo;
    ProjectFile *project = nullptr;
    TformContent *nav = nullptr;
};

// A worksheet alone is one job holding each of its sheets once; the
// working folder and the library stay as they were, and no copy remains.
TEST_F(NavigatorPrint, SingleWorksheetIsOneJob) {
    const double one = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("单页"));
    const double three = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("三页"));
    TCell *cell = WindowOf(three)->GetDocCell();
    cell->InsertSheet(1, 2);
    cell->CopySheet(1, 0);
    cell->CopySheet(2, 0);
    ASSERT_EQ(cell->GetTotalSheets(), 3);
    WindowOf(three)->SetDocModified(true);
    WindowOf(three)->SaveDocument(false);
    ASSERT_EQ(TCellSheets(WorkbookOf(project, three), project->GetWorksheetPassword()), 3);
    CloseWindow(one);
    CloseWindow(three);
    const auto before = Sources();
    const QStringList temp = TempEntries();

    ASSERT_TRUE(bench.Select(one));
    nav->mnuPrintClick();
    ASSERT_EQ(Jobs().size(), 1);
    const int pages = Pages(Job(0));
    ASSERT_GT(pages, 0);
    EXPECT_EQ(ReadPdfInfo(Job(0)).title, QStringLiteral("单页"));
    ASSERT_TRUE(bench.Select(three));
    nav->mnuPrintClick();
    ASSERT_EQ(Jobs().size(), 2);
    EXPECT_EQ(Pages(Job(1)), 3 * pages);
    EXPECT_EQ(Sources(), before);
    EXPECT_EQ(TempEntries(), temp);
}

// A batch is one job with each gathered workbook once: the worksheets, and
// the template too when "不打印模板" is cleared. An open window's unsaved
// edit is what is printed; nothing is written anywhere.
TEST_F(NavigatorPrint, BatchIsOneJobOfTheTickedWorkbooks) {
    const double first = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一段"));
    const double second = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("二段"));
    CloseWindow(first);
    ASSERT_TRUE(bench.Select(first));
    nav->mnuPrintClick();
    ASSERT_EQ(Jobs().size(), 1);
    const int pages = Pages(Job(0));
    ASSERT_GT(pages, 0);
    // The second stays open with an edit not saved.
    TCell *cell = WindowOf(second)->GetDocCell();
    cell->SetCellString(1, 1, 0, QStringLiteral("未保存的修改"));
    WindowOf(second)->SetDocModified(true);
    const auto before = Sources();
    const QStringList temp = TempEntries();

    const struct {
        bool exceptTemplate;
        int workbooks;
    } cases[] = {{true, 2}, {false, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exceptTemplate);
        ScriptedAnswerer answers;
        AnswerPrintSelect(answers, c.exceptTemplate);
        const int jobs = int(Jobs().size());
        ASSERT_TRUE(bench.Select(ExcavationTemplate));
        nav->mnuPrintClick();
        ASSERT_EQ(Jobs().size(), jobs + 1);
        EXPECT_EQ(Pages(Job(jobs)), c.workbooks * pages);
        EXPECT_TRUE(Text(Job(jobs)).contains(QStringLiteral("未保存的修改")));
    }
    EXPECT_EQ(Sources(), before);
    EXPECT_EQ(TempEntries(), temp);
    EXPECT_TRUE(WindowOf(second)->IsDocModified());
    EXPECT_EQ(cell->GetCellString(1, 1, 0), QStringLiteral("未保存的修改"));
}

// A batch of more sheets than one workbook holds (three worksheets of 400
// sheets) is printed whole and in order, in as many jobs as it needs; a
// worksheet that does not fit the first job goes on in the next.
TEST_F(NavigatorPrint, ABatchPastTheSheetLimitIsPrintedWhole) {
    const QStringList names{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    QList<double> worksheets;
    for (const QString &name : names) {
        const double ws = bench.AddWorksheet(ExcavationTemplate, name);
        TCell *cell = WindowOf(ws)->GetDocCell();
        cell->InsertSheet(1, 399);
        ASSERT_EQ(cell->GetTotalSheets(), 400);
        cell->SetCellString(1, 1, 300, name + QStringLiteral("中页"));
        cell->SetCellString(1, 1, 399, name + QStringLiteral("末页"));
        WindowOf(ws)->SetDocModified(true);
        ASSERT_EQ(WindowOf(ws)->SaveDocument(false), 1);
        CloseWindow(ws);
        worksheets.append(ws);
    }
    ASSERT_TRUE(bench.Select(worksheets.first()));
    nav->mnuPrintClick();
    ASSERT_EQ(Jobs().size(), 1);
    const int pages = Pages(Job(0));
    ASSERT_GE(pages, 400);

    ScriptedAnswerer answers;
    AnswerPrintSelect(answers, true);
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->mnuPrintClick();
    EXPECT_EQ(answers.questions().size(), 1); // the selection only: nothing left out
    ASSERT_EQ(Jobs().size(), 3);
    EXPECT_EQ(Pages(Job(1)) + Pages(Job(2)), 3 * pages);
    const QString first = Text(Job(1)), second = Text(Job(2));
    for (const QString &name : names)
        EXPECT_EQ(first.count(name + QStringLiteral("末页")) + second.count(name + QStringLiteral("末页")), 1)
            << name.toStdString();
    // The third worksheet's middle is beyond the first job's 1,023 sheets.
    EXPECT_TRUE(first.contains(QStringLiteral("甲末页")));
    EXPECT_TRUE(second.contains(QStringLiteral("丙中页")));
    EXPECT_TRUE(second.contains(QStringLiteral("丙末页")));
}

// A job that could not be printed is never taken for printed: the person
// is told which worksheets are not on paper.
TEST_F(NavigatorPrint, ABatchThatFailsToPrintSaysWhat) {
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一段"));
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("二段"));
    const QString blocked = bench.home.file(QStringLiteral("不是文件夹"));
    ASSERT_TRUE(TestHome::writeBytes(blocked, "x"));
    const ScopedEnv nowhere("PALVEN_PRINT_TO", (blocked + QStringLiteral("/打印")).toUtf8());
    ScriptedAnswerer answers;
    AnswerPrintSelect(answers, true);
    answers.expectMessageDialog(QStringLiteral("打印没有完成，以下工作表没有全部打印。")).reply(mrOk);
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->mnuPrintClick();
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.questions().size(), 2);
    EXPECT_EQ(answers.questions().last().detail, QStringLiteral("一段\n二段"));
}

// "选择打印" of 地基与基础 with its templates: the summary forms (统表) and
// the inspection records of the folder, seven forms on seven A4 pages,
// no column of one on a page of its own; the job is named by the folder.
TEST_F(NavigatorPrint, BatchOfAFolderPrintsEachFormOnOnePage) {
    ScriptedAnswerer answers;
    AnswerPrintSelect(answers, false);
    ASSERT_TRUE(bench.Select(TjFolder));
    nav->mnuPrintClick();
    ASSERT_EQ(Jobs().size(), 1);
    const PdfInfo info = ReadPdfInfo(Job(0));
    EXPECT_EQ(info.title, QStringLiteral("地基与基础"));
    EXPECT_EQ(info.pages, 7);
    EXPECT_NEAR(info.width, 595.28, 1);
    EXPECT_NEAR(info.height, 841.89, 1);
}

// A batch that gathers nothing prints nothing and says so.
TEST_F(NavigatorPrint, EmptyBatchPrintsNothing) {
    ScriptedAnswerer answers;
    AnswerPrintSelect(answers, true);
    answers.expectMessageDialog(QStringLiteral("没有可以打印的工作表。")).reply(1);
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    nav->mnuPrintClick();
    EXPECT_TRUE(Jobs().isEmpty());
}

// Overlay printing leaves out cells marked "1" or "3" and, unmarked,
// read-only cells; "0" and "2" are printed. An open window's unsaved edit
// is printed too.
TEST_F(NavigatorPrint, OverlayPrintsOnlyTheFilledInCells) {
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("套打"));
    CloseWindow(ws);
    TCell fixture;
    const struct {
        const char *text, *visible;
        bool readOnly, printed;
    } cells[] = {{"零号值", "0", false, true},   {"一号值", "1", false, false}, {"二号值", "2", true, true},
                 {"三号值", "3", false, false}, {"只读值", "", true, false},  {"普通值", "", false, true}};
    for (int i = 0; i < int(std::size(cells)); ++i) {
        fixture.SetCellString(1, i + 1, 0, QString::fromUtf8(cells[i].text));
        if (*cells[i].visible)
            SetCellNoteValue(&fixture, 0, 1, i + 1, QStringLiteral("PrintVisible"), QString::fromUtf8(cells[i].visible));
        if (cells[i].readOnly)
            fixture.SetCellInput(1, i + 1, 0, 5);
    }
    fixture.SetFilePassword(project->GetWorksheetPassword());
    ASSERT_GT(fixture.SaveFile(WorkbookOf(project, ws), 0), 0);
    bench.home.setSetting(QStringLiteral("GlobalPrintSetup"), QStringLiteral("留装订线"), QStringLiteral("0"));
    const auto before = Sources();

    ASSERT_TRUE(bench.Select(ws));
    nav->mnuTaodaClick();
    ASSERT_EQ(Jobs().size(), 1);
    EXPECT_EQ(ReadPdfInfo(Job(0)).title, QStringLiteral("套打"));
    const QString text = Text(Job(0));
    for (const auto &c : cells)
        EXPECT_EQ(text.contains(QString::fromUtf8(c.text)), c.printed) << c.text;
    EXPECT_EQ(Sources(), before);

    nav->mnuEditDocClick();
    ASSERT_NE(WindowOf(ws), nullptr);
    WindowOf(ws)->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("窗口里的值"));
    nav->mnuTaodaClick();
    ASSERT_EQ(Jobs().size(), 2);
    EXPECT_TRUE(Text(Job(1)).contains(QStringLiteral("窗口里的值")));
    EXPECT_EQ(WindowOf(ws)->GetDocCell()->GetFileName(), WorkbookOf(project, ws));
}

// Overlay printing puts the sheet against the paper's left edge unless
// "留装订线" asks for the binding width, and leaves no right margin: a
// sheet 201 mm wide fits an A4 page only with both margins 0.
TEST_F(NavigatorPrint, OverlayMarginsFollowTheBindingLine) {
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("边距"));
    CloseWindow(ws);
    TCell fixture;
    fixture.SetCellString(1, 1, 0, QStringLiteral("边距值"));
    // Ten columns, 760 pixels at 96 dpi: 201 mm.
    fixture.SetColWidth(1, 760 - 9 * 64, 1, 0);
    fixture.PrintSetMargin(200, 200, 200, 200);
    fixture.SetFilePassword(project->GetWorksheetPassword());
    ASSERT_GT(fixture.SaveFile(WorkbookOf(project, ws), 0), 0);

    const struct {
        const char *binding;
        int pages;
    } cases[] = {{"0", 1}, {"1", 2}};
    bench.home.setSetting(QStringLiteral("GlobalPrintSetup"), QStringLiteral("装订宽度"), QStringLiteral("150"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.binding);
        bench.home.setSetting(QStringLiteral("GlobalPrintSetup"), QStringLiteral("留装订线"),
                              QString::fromLatin1(c.binding));
        const int jobs = int(Jobs().size());
        ASSERT_TRUE(bench.Select(ws));
        nav->mnuTaodaClick();
        ASSERT_EQ(Jobs().size(), jobs + 1);
        EXPECT_EQ(Pages(Job(jobs)), c.pages);
    }
}

// A project whose worksheets carry no password ("HasPassword" not set)
// still prints templates in a batch.
TEST_F(NavigatorPrint, TemplateInAProjectWithoutWorksheetPassword) {
    project->SetSysProperty(QStringLiteral("HasPassword"), QString());
    ASSERT_TRUE(project->GetWorksheetPassword().isEmpty());
    ScriptedAnswerer answers;
    AnswerPrintSelect(answers, false);
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    nav->mnuPrintClick();
    ASSERT_EQ(Jobs().size(), 1);
    EXPECT_GT(Pages(Job(0)), 0);
    EXPECT_TRUE(Text(Job(0)).contains(QStringLiteral("土方回填")));
}

// The preview of a template shows its whole workbook from the library; a
// worksheet's preview comes from its file.
TEST_F(NavigatorPrint, PreviewOfTemplateAndWorksheet) {
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("预览"));
    CloseWindow(ws);
    const auto before = Sources();
    QList<int> pages;
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("CellPreviewDialog")).times(2).withForm<CellPreviewDialog>([&pages](CellPreviewDialog *d) {
        pages.append(d->pageCount());
        return 0;
    });
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->mnuPrintPreviewClick();
    ASSERT_TRUE(bench.Select(ws));
    nav->mnuPrintPreviewClick();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_GT(pages.at(0), 0);
    EXPECT_EQ(pages.at(0), pages.at(1));
    EXPECT_EQ(Sources(), before);
}

// Each side takes the smallest margin gathered (0: not yet set); the
// binding width is then shared between left and right.
TEST(PrintMarginsTest, SmallestMarginsAndBinding) {
    const struct {
        QList<int> lefts;
        int right, binding;
        int left, rightAfter;
    } cases[] = {
        {{100}, 100, 150, 175, 25},
        {{20}, 30, 150, 50, 0},
        {{120, 0, 150}, 0, -1, 150, 0},
        {{120, 80}, 0, -1, 80, 0},
    };
    for (const auto &c : cases) {
        PrintMargins margins;
        for (int left : c.lefts)
            margins.Take({left, 10, c.right, 10});
        if (c.binding >= 0)
            margins.Bind(c.binding);
        EXPECT_EQ(margins.left(), c.left);
        EXPECT_EQ(margins.right(), c.rightAfter);
        EXPECT_EQ(margins.top(), 10);
    }
}

} // namespace
