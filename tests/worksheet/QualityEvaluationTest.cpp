// The quality evaluation on worksheets made from the shipped evaluation
// templates: the seven scores, which worksheet counts, open windows,
// passwords of other projects, unreadable workbooks, and the score sheet.

#include "WorksheetTestSupport.h"

#include "CellEditor.h"
#include "CllCrypto.h"
#include "KeyTyping.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformDocument.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

using Cells = QList<QPair<QString, QString>>;

// Each test builds its own projects on the shipped evaluation templates, whose keys are the
// numbers passed to Sheet.
class QualityEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!env.ready())
            GTEST_SKIP() << "the build wrote no template library";
    }

    // The workbook path is the project's work folder, then the record's FileName field, then
    // ".cll".
    static QString WorkbookPath(ProjectFile *project, double pt) {
        return project->GetWorkFolder() + u'/' + RecordField(project, pt, QStringLiteral("FileName")).toString() +
               QStringLiteral(".cll");
    }

    // Writes texts (by cell label, sheet 0) into a worksheet's workbook file.
    static void Fill(ProjectFile *project, double pt, const Cells &cells) {
        const QString path = WorkbookPath(project, pt);
        const auto cell = ReadWorkbook(path, project->GetWorksheetPassword());
        for (const auto &[label, text] : cells) {
            int c = 0, r = 0;
            ASSERT_TRUE(cell->LabelToCell(label, c, r)) << label.toStdString();
            cell->SetCellString(c, r, 0, text);
        }
        cell->SetFilePassword(project->GetWorksheetPassword());
        ASSERT_GT(cell->SaveFile(path, 0), 0);
    }

    // A worksheet under templatePt with the given cells filled.
    double Sheet(ProjectFile *project, double templatePt, const Cells &cells = {}) {
        const double pt = env.AddWorksheet(project, templatePt, QStringLiteral("评价表"));
        Fill(project, pt, cells);
        return pt;
    }

    // n cells of a column range, from row first on, all holding text.
    static Cells Column(const QString &column, int first, int n, const QString &text) {
        Cells cells;
        for (int i = 0; i < n; ++i)
            cells.append({column + QString::number(first + i), text});
        return cells;
    }

    WorksheetEnvironment env;
};

TEST_F(QualityEvaluationTest, MeasuredValueTextsGiveTheirScores) {
    const struct {
        const char *text;
        const char *score;
    } cases[] = {{"96", "20"},   {"95%", "20"}, {"'95", "20"}, {"94.1", "19.5"},
                 {"90", "17.5"}, {"55", "0"},   {"54", "0"},   {"", "0"}};
    ProjectFile *project = env.NewProject(QStringLiteral("实测"));
    // One worksheet from template 3204 is reused: each case overwrites A19 and evaluates again.
    const double pt = Sheet(project, 3204);
    for (const auto &c : cases) {
        Fill(project, pt, {{QStringLiteral("A19"), QString::fromUtf8(c.text)}});
        project->AutoEvaluate();
        // A percent sign or a leading apostrophe still gives 20 for 95. For example, 94.1 gives
        // 19.5 and 90 gives 17.5, while 55 and below, or an empty cell, give 0.
        EXPECT_EQ(project->GetProperty(QStringLiteral("实测实量得分")), QString::fromUtf8(c.score)) << c.text;
    }
}

TEST_F(QualityEvaluationTest, WithoutEvaluationWorksheetsSixScoresAreZero) {
    ProjectFile *project = env.NewProject(QStringLiteral("空"));
    // With no evaluation worksheets, six scores are 0 and 分部工程得分 is 10.
    project->AutoEvaluate();
    const char *zero[] = {"基本条件得分", "一般规定得分", "实测实量得分", "观感得分", "资料得分", "质量指标得分"};
    for (const char *name : zero)
        EXPECT_EQ(project->GetProperty(QString::fromUtf8(name)), QStringLiteral("0")) << name;
    EXPECT_EQ(project->GetProperty(QStringLiteral("分部工程得分")), QStringLiteral("10"));
    // Written in the order of the scores, after the project's own lines.
    const qsizetype first = project->properties.indexOf(QStringLiteral("基本条件得分=0"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(project->properties.at(first + 6), QStringLiteral("分部工程得分=10"));
}

TEST_F(QualityEvaluationTest, VerdictsMarksAndQualityIndexGiveTheirScores) {
    const QString ok = QStringLiteral("符合要求"), bad = QStringLiteral("不符合要求");
    const QString good = QStringLiteral("○"), cross = QStringLiteral("×"), fair = QStringLiteral("△");
    struct Worksheet {
        double templatePt;
        Cells cells;
    };
    const struct {
        const char *what;
        QList<Worksheet> sheets;
        const char *property;
        const char *score;
    } cases[] = {
        {"G5:G10 empty", {{3203, {}}}, "基本条件得分", "0"},
        {"one 符合要求", {{3203, {{"G7", ok}}}}, "基本条件得分", "5"},
        {"one 缺项", {{3203, {{"G5", ok}, {"G6", QStringLiteral("缺项")}}}}, "基本条件得分", "0"},
        {"一般规定 合格", {{3203.5, {{"F5", QStringLiteral("合格")}}}}, "一般规定得分", "5"},
        {"一般规定 不合格", {{3203.5, {{"F13", QStringLiteral("不合格")}}}}, "一般规定得分", "0"},
        {"9 of 10 good", {{3208, Column("E", 5, 9, good) + Cells{{"F5", fair}}}}, "观感得分", "20"},
        {"8 of 10 good", {{3208, Column("E", 5, 8, good) + Cells{{"F5", fair}, {"G17", fair}}}}, "观感得分", "15"},
        {"9 good, one bad", {{3208, Column("E", 5, 9, good) + Cells{{"N29", cross}}}}, "观感得分", "5"},
        {"3 documents missing",
         {{3207, Column("D", 4, 10, ok) + Cells{{"D21", bad}, {"D26", QStringLiteral("缺项")}, {"D42", bad}}}},
         "资料得分",
         "14"},
        {"12 documents missing", {{3207, Column("D", 4, 12, bad)}}, "资料得分", "0"},
        {"index 15 - 2 - 10", {{3211.5, {{"F4", bad}, {"F5", ok}}}, {3212, {{"F9", bad}}}}, "质量指标得分", "3"},
        {"index two failures in 3212",
         {{3211.5, {{"F4", bad}}}, {3212, {{"F4", bad}, {"F17", bad}}}},
         "质量指标得分",
         "0"},
        {"index without 3212", {{3211.5, {{"F4", ok}, {"F12", bad}}}}, "质量指标得分", "13"},
        {"index empty", {{3211.5, {}}}, "质量指标得分", "0"},
    };
    // Each case gets a new project so that worksheets from earlier cases do not count.
    for (const auto &c : cases) {
        ProjectFile *project = env.NewProject(QString::fromUtf8(c.what));
        for (const Worksheet &sheet : c.sheets)
            Sheet(project, sheet.templatePt, sheet.cells);
        project->AutoEvaluate();
        // Worked results from the table: template 3207 with three entries marked 不符合要求 or 缺项 gives
        // 14, and with twelve gives 0. One 不符合要求 in 3211.5 alone gives 13, and adding one in 3212
        // gives 3.
        EXPECT_EQ(project->GetProperty(QString::fromUtf8(c.property)), QString::fromUtf8(c.score)) << c.what;
    }
}

TEST_F(QualityEvaluationTest, OnlyTheWorksheetWithTheLowestKeyCounts) {
    ProjectFile *project = env.NewProject(QStringLiteral("两张"));
    const double a = Sheet(project, 3203);
    const double b = Sheet(project, 3203);
    // Both worksheets use template 3203. Only the one with the lower key counts, and its 缺项 makes
    // the score 0 although the other one is complete.
    Fill(project, std::min(a, b), {{QStringLiteral("G5"), QStringLiteral("缺项")}});
    Fill(project, std::max(a, b), {{QStringLiteral("G5"), QStringLiteral("符合要求")}});
    project->AutoEvaluate();
    EXPECT_EQ(project->GetProperty(QStringLiteral("基本条件得分")), QStringLiteral("0"));

    // Among 3204..3206 the lowest key decides, and its template names the cell.
    const double s3206 = Sheet(project, 3206, {{QStringLiteral("B31"), QStringLiteral("96")}});
    const double s3205 = Sheet(project, 3205, {{QStringLiteral("A36"), QStringLiteral("90")},
                                               {QStringLiteral("A19"), QStringLiteral("96")}});
    // 3205 has the lower key, so it decides. Its A36 value of 90 gives 17.5, and its A19 value of
    // 96 is not read.
    ASSERT_LT(s3205, s3206);
    project->AutoEvaluate();
    EXPECT_EQ(project->GetProperty(QStringLiteral("实测实量得分")), QStringLiteral("17.5"));
    // Adding a 3204 worksheet with a still lower key moves the score to its 94.1, which gives
    // 19.5.
    const double s3204 = Sheet(project, 3204, {{QStringLiteral("A19"), QStringLiteral("94.1")}});
    ASSERT_LT(s3204, s3205);
    project->AutoEvaluate();
    EXPECT_EQ(project->GetProperty(QStringLiteral("实测实量得分")), QStringLiteral("19.5"));

    // A recycled worksheet no longer counts; the project's table keeps its
    // filter and position.
    SetRecordField(project, s3204, QStringLiteral("Deleted"), true);
    project->table->SetFilter(QStringLiteral("Fpt=3206"));
    project->table->SetFiltered(true);
    // The filter and the current record, which is the 3206 worksheet under this filter, must both
    // survive the evaluation.
    project->table->First();
    project->AutoEvaluate();
    EXPECT_EQ(project->GetProperty(QStringLiteral("实测实量得分")), QStringLiteral("17.5"));
    EXPECT_TRUE(project->table->Filtered());
    EXPECT_EQ(project->table->Filter(), QStringLiteral("Fpt=3206"));
    EXPECT_EQ(project->table->FieldByName(QStringLiteral("Pt"))->AsFloat(), s3206);
    project->table->SetFiltered(false);
}

TEST_F(QualityEvaluationTest, AnOpenWindowCountsWithItsUnsavedEditsAndKeepsThem) {
    ProjectFile *project = env.NewProject(QStringLiteral("窗口"));
    const double pt = Sheet(project, 3203);
    const QString path = WorkbookPath(project, pt);
    TformDocument *doc = env.Open(project, pt);
    ASSERT_NE(doc, nullptr);
    doc->docCell->SetCurSheet(0);
    // The column comes first and both indexes start at 1, so (7, 5) is G5.
    doc->docCell->SetCellString(7, 5, 0, QStringLiteral("符合要求")); // G5
    doc->SetDocModified(true);

    project->AutoEvaluate();
    // The open window's unsaved G5 counts. The window stays modified and keeps its file, and the
    // file on disk still has G5 empty.
    EXPECT_EQ(project->GetProperty(QStringLiteral("基本条件得分")), QStringLiteral("5"));
    EXPECT_TRUE(doc->IsDocModified());
    EXPECT_EQ(doc->docCell->GetFileName(), path);
    EXPECT_EQ(ReadWorkbook(path, project->GetWorksheetPassword())->GetCellString(7, 5, 0), QString());

    // Only the document's own save writes G5 to disk.
    ASSERT_EQ(doc->SaveDocument(false), 1);
    EXPECT_EQ(ReadWorkbook(path, project->GetWorksheetPassword())->GetCellString(7, 5, 0), QStringLiteral("符合要求"));
}

// A cell still being typed in an open window is the person's: the
// evaluation counts the cell as it was and leaves the editor open.
TEST_F(QualityEvaluationTest, ACellBeingTypedIsNeitherCountedNorEnded) {
    // The main window must be shown and active so that typing reaches the cell editor.
    env.main.widget->show();
    QApplication::setActiveWindow(env.main.widget.get());
    ProjectFile *project = env.NewProject(QStringLiteral("输入中"));
    const double pt = Sheet(project, 3203);
    TformDocument *doc = env.Open(project, pt);
    ASSERT_NE(doc, nullptr);
    TCell *cell = doc->docCell;
    cell->SetCurSheet(0);
    cell->MoveToCell(7, 5); // G5
    // The first character starts the editor, and the rest is typed into the focused editor widget.
    TypeText(cell, QStringLiteral("符"));
    ASSERT_TRUE(cell->isEditing());
    TypeText(QApplication::focusWidget(), QStringLiteral("合要求"));

    project->AutoEvaluate();
    // The unfinished text is not counted. The editor stays open with all four characters and the
    // cursor after them, the cell is still empty and the document is not modified.
    EXPECT_EQ(project->GetProperty(QStringLiteral("基本条件得分")), QStringLiteral("0"));
    ASSERT_TRUE(cell->isEditing());
    const auto *editor = cell->findChild<CellEditor *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cellText(), QStringLiteral("符合要求"));
    EXPECT_EQ(editor->textCursor().position(), 4);
    EXPECT_EQ(cell->GetCellString(7, 5, 0), QString());
    EXPECT_FALSE(doc->IsDocModified());

    // Return commits the text to G5, and the next evaluation gives 5.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(cell->GetCellString(7, 5, 0), QStringLiteral("符合要求"));
    project->AutoEvaluate();
    EXPECT_EQ(project->GetProperty(QStringLiteral("基本条件得分")), QStringLiteral("5"));
}

TEST_F(QualityEvaluationTest, AProjectBehindAnotherPageOpensWithItsOwnPassword) {
    ProjectFile *protectedProject = env.NewProject(QStringLiteral("有密码"));
    const double pt = Sheet(protectedProject, 3203, {{QStringLiteral("G5"), QStringLiteral("符合要求")}});
    ProjectFile *active = env.NewProject(QStringLiteral("无密码"));
    active->SetSysProperty(QStringLiteral("HasPassword"), QString());
    // The second project is on the active page and has no worksheet password, while the first has
    // one. The first project's evaluation must still open its workbook with its own password.
    ASSERT_EQ(env.navigator.ActivePageIndex(), 1);
    ASSERT_FALSE(protectedProject->GetWorksheetPassword().isEmpty());
    ASSERT_TRUE(active->GetWorksheetPassword().isEmpty());
    ASSERT_GT(pt, 0);

    protectedProject->AutoEvaluate();
    EXPECT_EQ(protectedProject->GetProperty(QStringLiteral("基本条件得分")), QStringLiteral("5"));
    // The keys derived for the evaluation went with it.
    EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 0);
}

TEST_F(QualityEvaluationTest, AWorksheetThatDoesNotOpenKeepsItsScore) {
    ProjectFile *project = env.NewProject(QStringLiteral("损坏"));
    project->SetProperty(QStringLiteral("基本条件得分"), QStringLiteral("5"));
    project->SetProperty(QStringLiteral("资料得分"), QStringLiteral("18"));
    const double damaged = Sheet(project, 3203);
    const double missing = Sheet(project, 3207);
    // One workbook is overwritten with bytes that are not a workbook, and another file is removed.
    QFile file(WorkbookPath(project, damaged));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a workbook");
    file.close();
    ASSERT_TRUE(QFile::remove(WorkbookPath(project, missing)));

    project->AutoEvaluate();
    // The scores from the templates of those two worksheets keep their earlier values. The others
    // are computed as for an empty project.
    EXPECT_EQ(project->GetProperty(QStringLiteral("基本条件得分")), QStringLiteral("5"));
    EXPECT_EQ(project->GetProperty(QStringLiteral("资料得分")), QStringLiteral("18"));
    EXPECT_EQ(project->GetProperty(QStringLiteral("一般规定得分")), QStringLiteral("0"));
    EXPECT_EQ(project->GetProperty(QStringLiteral("分部工程得分")), QStringLiteral("10"));
}

TEST_F(QualityEvaluationTest, TheScoreSheetShowsScoresFromFilledShippedWorksheets) {
    ProjectFile *project = env.NewProject(QStringLiteral("优质工程"));
    Sheet(project, 3203, Column("G", 5, 6, QStringLiteral("符合要求")));
    // The measured cell is the template's formula over the points checked
    // (E) and passed (F).
    Sheet(project, 3204, {{QStringLiteral("E5"), QStringLiteral("10")}, {QStringLiteral("F5"), QStringLiteral("9")}});
    Sheet(project, 3207, {{QStringLiteral("D4"), QStringLiteral("符合要求")}, {QStringLiteral("D31"), QStringLiteral("缺项")}});
    Sheet(project, 3208, Column("E", 5, 9, QStringLiteral("○")) + Cells{{"F5", QStringLiteral("△")}});
    Sheet(project, 3211.5, {{QStringLiteral("F4"), QStringLiteral("符合要求")}});
    Sheet(project, 3212, {{QStringLiteral("F4"), QStringLiteral("不符合要求")}});
    const double scores = Sheet(project, 3209);
    TformDocument *scoreSheet = env.Open(project, scores);
    ASSERT_NE(scoreSheet, nullptr);
    // No AutoEvaluate call comes before these checks; the scores are already set once the
    // worksheets are added and the score sheet is opened.
    EXPECT_EQ(project->GetProperty(QStringLiteral("基本条件得分")), QStringLiteral("5"));
    EXPECT_EQ(project->GetProperty(QStringLiteral("实测实量得分")), QStringLiteral("17.5"));

    const auto shown = [&](const QString &name) {
        for (const BoundCell &b : BoundCells(scoreSheet->docCell))
            if (b.name == name)
                return scoreSheet->docCell->GetCellString(b.col, b.row, b.sheet);
        return QStringLiteral("(not bound)");
    };
    EXPECT_EQ(shown(QStringLiteral("基本条件得分")), QStringLiteral("5"));
    EXPECT_EQ(shown(QStringLiteral("实测实量得分")), QStringLiteral("17.5"));
    // One 缺项 among the 3207 entries gives 18.
    EXPECT_EQ(shown(QStringLiteral("资料得分")), QStringLiteral("18"));
    EXPECT_EQ(shown(QStringLiteral("观感得分")), QStringLiteral("20"));
    // One 符合要求 in 3211.5 and one 不符合要求 in 3212 give 5.
    EXPECT_EQ(shown(QStringLiteral("质量指标得分")), QStringLiteral("5"));
    EXPECT_EQ(shown(QStringLiteral("分部工程得分")), QStringLiteral("10"));

    // Saving a filled worksheet re-evaluates and refreshes the open score sheet.
    const double general = Sheet(project, 3203.5);
    TformDocument *doc = env.Open(project, general);
    ASSERT_NE(doc, nullptr);
    // (6, 5) is F5.
    doc->docCell->SetCellString(6, 5, 0, QStringLiteral("合格")); // F5
    doc->SetDocModified(true);
    ASSERT_EQ(doc->SaveDocument(false), 1);
    // Saving alone updates the open score sheet; no AutoEvaluate call is made in this test.
    EXPECT_EQ(shown(QStringLiteral("一般规定得分")), QStringLiteral("5"));
}

} // namespace
