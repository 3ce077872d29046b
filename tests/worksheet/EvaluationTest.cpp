// Judging measured values: limits, colours, marks, the qualified notes, the
// worksheet's flag and tree image, the warning question, borrowed limits,
// failing drop-down answers, the evaluation marks of a workbook and the
// cell-sample table of odd workbooks.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformDocument.h"
#include "Utility.h"
#include "FindRowLimits.h"
#include "Sheet.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Two different colour values that SetUp gives the document as its borderline and fail colours.
// The cases compare a cell's text colour with Color() of these same values.
constexpr int Green = 0x00FF00, Red = 0x0000FF;

// Each test gets a freshly opened worksheet with a blank sheet made current, known borderline and
// fail colours, and no verdict anywhere. The ScriptedAnswerer holds the dialogs a test expects and
// records the questions actually asked.
class EvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion in SetUp skips the test body, so no test runs against a missing
        // template library.
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        // A blank sheet of its own, made current: no template cell is in the way.
        const BlankWorksheet blank = OpenBlankWorksheet(env);
        // The fields are copied only after the document is known to exist.
        ASSERT_NE(blank.doc, nullptr);
        project = blank.project;
        worksheet = blank.pt;
        doc = blank.doc;
        cell = blank.cell;
        S = blank.sheet;
        // These are set before any evaluation, so the 'b' and 'f' letters of the cases map to
        // these two colours.
        doc->borderlineColor = Green;
        doc->failColor = Red;
        // Opening may leave verdicts behind, so every test starts with no verdict and with
        // doc->qualified true.
        ClearVerdicts();
    }

    // No cell of the workbook carries a verdict yet.
    void ClearVerdicts() {
        // Walks every cell of every sheet and removes only the "qualified" entry of each note,
        // leaving limits and other entries in place. The contains check is case-insensitive, but
        // the removal uses the exact key.
        for (int s = 0; s < cell->GetTotalSheets(); ++s)
            for (int c = 0; c < cell->GetCols(s); ++c)
                for (int r = 0; r < cell->GetRows(s); ++r)
                    if (cell->GetCellNote(c, r, s).contains(QStringLiteral("qualified"), Qt::CaseInsensitive))
                        DeleteCellNoteValue(cell, s, c, r, QStringLiteral("qualified"));
        // Resetting the flag matches the cleared state: with no failed cell left, the worksheet
        // counts as qualified.
        doc->qualified = true;
    }

    // Turns an RGB value into the colour index the cell control uses, which is the form
    // GetCellTextColor returns.
    int Color(int rgb) { return cell->FindColorIndex(rgb, 1); }
    // Reads the "qualified" note value of a cell on sheet S; it is empty when the cell carries no
    // verdict.
    QString Verdict(int c, int r) { return GetCellNoteValue(cell, S, c, r, QStringLiteral("qualified")); }
    // Image index of the document's own tree node. The tests expect 11 after a failed value and 2
    // once the worksheet is qualified again.
    int TreeImage() { return NodeImageIndex(doc->OwnTreeNode()); }
    // A picture of the user's (not one of the two marks).
    int UserPicture() { return cell->AddImage(AppFolder() + QStringLiteral("img/circle1.wmf")); }

    WorksheetEnvironment env;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    // The worksheet's identifier within the project, handed back to env.Open when a test reopens
    // it.
    double worksheet = 0;
    TformDocument *doc = nullptr;
    TCell *cell = nullptr;
    // S is the index of the blank sheet made current in SetUp.
    int S = 0;
};

// What a judged cell looks like afterwards.
struct JudgeCase {
    // Note text placed on the judged cell: limit lines in the form key=[expression], joined by
    // CRLF.
    const char *note;
    const char *value;
    char color;      // 'k' black, 'b' borderline, 'f' failed, '-' untouched
    char mark;       // 'c' circle, 't' triangle, '-' none
    // Expected "qualified" note value: "true", "false", or empty when nothing is judged. It also
    // decides the expected doc->qualified.
    const char *verdict;
};

// Each case judges cell (2,5) from the same reset state. Against max=[10], the value 10 equals the
// limit and gives the borderline colour, a circle and "true"; 12 gives the fail colour, a triangle
// and "false"; 9.5 gives black with no mark. The quoted "'10" and the split "1\r\n0" still read as
// 10, and the limit 9.5+0.5 is evaluated to 10.
TEST_F(EvaluationTest, ValuesAgainstTheirLimits) {
    const JudgeCase cases[] = {
        {"max=[10]", "10", 'b', 'c', "true"},
        {"max=[10]", "12", 'f', 't', "false"},
        {"max=[10]", "9.5", 'k', '-', "true"},
        {"max=[0]", "5", 'f', 't', "false"},
        {"max=[-5]", "5", 'f', 't', "false"},
        {"min=[5]", "5", 'b', 'c', "true"},
        {"min=[5]", "4", 'f', 't', "false"},
        {"min=[5]", "6", 'k', '-', "true"},
        {"max=[10]\r\nmin=[5]", "5", 'b', 'c', "true"},
        {"max=[10]\r\nmin=[5]", "7", 'k', '-', "true"},
        {"max=[10]", "'10", 'b', 'c', "true"},
        {"max=[10]", "1\r\n0", 'b', 'c', "true"},
        {"max=[9.5+0.5]", "10", 'b', 'c', "true"},
        // Limits and values that are not numbers judge nothing.
        {"max=[abc]", "10", '-', '-', ""},
        {"max=[", "10", '-', '-', ""},
        {"max=10", "10", '-', '-', ""},
        {"max=[10]", "合格", '-', '-', ""},
        {"Type=x", "10", '-', '-', ""},
    };
    // An arbitrary colour written before each case, so a case that judges nothing shows up as an
    // unchanged colour.
    const int untouched = Color(0x123456);
    for (const JudgeCase &k : cases) {
        SCOPED_TRACE(k.note + std::string(" / ") + k.value);
        cell->SetCellNote(2, 5, S, QString::fromUtf8(k.note));
        // Resets colour, image and flag so that no case inherits the result of the one before it.
        cell->SetCellTextColor(2, 5, S, untouched);
        cell->SetCellImage(2, 5, S, -1, 0, 0, 0);
        doc->qualified = true;
        doc->EvaluateCellValue(2, 5, S, QString::fromUtf8(k.value), false);
        // Turns the expected letter into a colour index; '-' means the untouched colour must
        // remain.
        const int expected = k.color == 'k' ? Color(0) : k.color == 'b' ? Color(Green) : k.color == 'f' ? Color(Red)
                                                                                                       : untouched;
        EXPECT_EQ(cell->GetCellTextColor(2, 5, S), expected);
        const int mark = k.mark == 'c' ? doc->circleImageIndex : k.mark == 't' ? doc->triangleImageIndex : -1;
        EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), mark);
        EXPECT_EQ(Verdict(2, 5), QString::fromUtf8(k.verdict));
        // Only a "false" verdict clears doc->qualified; cases that judge nothing leave it true.
        EXPECT_EQ(doc->qualified, QString::fromUtf8(k.verdict) != QLatin1String("false"));
        // Removing the verdict keeps the next case from seeing this one's result.
        DeleteCellNoteValue(cell, S, 2, 5, QStringLiteral("qualified"));
    }
    // No case asks the warning question: for example, 12 stays below 1.5 × 10 = 15.
    EXPECT_EQ(answers.questions().size(), 0);
}

// The first value fails and sets tree image 11. The later value 8 on the same cell, which is the
// only failed one, restores qualified and image 2.
TEST_F(EvaluationTest, AFailedValueMarksTheWorksheetAndItsTreeNode) {
    ASSERT_NE(doc->OwnTreeNode(), nullptr);
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("12"), false);
    EXPECT_FALSE(doc->qualified);
    EXPECT_EQ(TreeImage(), 11);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("8"), false);
    EXPECT_TRUE(doc->qualified);
    EXPECT_EQ(TreeImage(), 2);
}

// The question comes at 1.5 times the maximum: 15 = 1.5 × 10 is asked, while 14 is not.
TEST_F(EvaluationTest, AValueFarAboveTheMaximumIsQuestioned) {
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    *doc->editAllowed = 1;
    answers.expectMessageDialog(QStringLiteral("你输入的数字15超过最大值10 1.5倍，是否确定录入？"))
        .caption(QStringLiteral("警告"))
        .reply(mrNo);
    // After a No the value is not judged: no verdict, no mark, and doc->qualified stays as it was.
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("15"), false);
    EXPECT_EQ(*doc->editAllowed, 0);
    EXPECT_EQ(Verdict(2, 5), QString());
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), -1);
    EXPECT_TRUE(doc->qualified);

    // After a Yes, 30 is judged normally and fails with a triangle.
    answers.expectMessageDialog(QStringLiteral("你输入的数字30超过最大值10 1.5倍，是否确定录入？")).reply(mrYes);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("30"), false);
    EXPECT_EQ(Verdict(2, 5), QStringLiteral("false"));
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), doc->triangleImageIndex);

    // Never asked when silent, below the multiple, or for a maximum of 0.
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("15"), true);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("14"), false);
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[0]"));
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("100"), false);
    // Only the two scripted questions were asked: silent mode, 14 below 15, and a maximum of 0
    // each skip the question.
    EXPECT_EQ(answers.questions().size(), 2);
}

// The window is closed and destroyed from inside the question handler. CloseWindow refuses and the
// object survives until pending deletes run, so the judging can still write its "false" verdict.
TEST_F(EvaluationTest, AWindowClosedDuringTheQuestionStaysUntilTheJudgingIsDone) {
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    // A QPointer becomes null when its object is deleted, so isNull shows whether the window has
    // been freed.
    QPointer<TformDocument> window = doc;
    answers.expectMessageDialog(QStringLiteral("你输入的数字15超过最大值10 1.5倍，是否确定录入？"))
        .handle([&](const Modal::Question &) {
            EXPECT_FALSE(window->CloseWindow());
            window->DestroyWindow();
            EXPECT_FALSE(window.isNull());
            Modal::Answer answer;
            answer.result = mrYes;
            return answer;
        });
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("15"), false);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(Verdict(2, 5), QStringLiteral("false"));
    // Pending deletes run only here, and only then is the window gone.
    WorksheetEnvironment::FlushDeletes();
    EXPECT_TRUE(window.isNull());
}

// The warning is switched off in the settings file, and the document is then reopened so it reads
// the setting. With warnMultiple at or below 0, even 1000 against a maximum of 10 fails without a
// question.
TEST_F(EvaluationTest, WarningSwitchedOffNeverAsks) {
    TIniFile ini(AppFolder::settingsFile());
    ini.WriteBool(QStringLiteral("自动评估"), QStringLiteral("警告限制"), false);
    doc->CloseWindow();
    WorksheetEnvironment::FlushDeletes();
    doc = env.Open(project, worksheet);
    cell = doc->docCell;
    // Inserts one sheet at index S and makes it current, like the blank sheet of SetUp.
    cell->InsertSheet(S, 1);
    cell->SetCurSheet(S);
    EXPECT_LE(doc->warnMultiple, 0);
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("1000"), false);
    EXPECT_EQ(Verdict(2, 5), QStringLiteral("false"));
    EXPECT_EQ(answers.questions().size(), 0);
}

// With both marks at -1, evaluation changes nothing: colour, image, verdict and qualified all stay
// as they were.
TEST_F(EvaluationTest, NoMarksMeansNoEvaluation) {
    doc->qualifiedMark = -1;
    doc->unqualifiedMark = -1;
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    const int color = cell->GetCellTextColor(2, 5, S);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("12"), false);
    EXPECT_EQ(cell->GetCellTextColor(2, 5, S), color);
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), -1);
    EXPECT_EQ(Verdict(2, 5), QString());
    EXPECT_TRUE(doc->qualified);
}

// Both cells fail, and then (3,5) gets a user picture in place of its triangle. An empty value
// removes only the verdict and the evaluation mark. qualified stays false while (3,5) still fails,
// and turns true, with tree image 2, once it is cleared.
TEST_F(EvaluationTest, ClearingACellDropsItsVerdictAndMarkButNotAUsersPicture) {
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    cell->SetCellNote(3, 5, S, QStringLiteral("max=[10]"));
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("12"), false);
    doc->EvaluateCellValue(3, 5, S, QStringLiteral("12"), false);
    const int picture = UserPicture();
    cell->SetCellImage(3, 5, S, picture, 1, 1, 1);

    doc->EvaluateCellValue(2, 5, S, QString(), false);
    EXPECT_EQ(Verdict(2, 5), QString());
    EXPECT_FALSE(cell->GetCellNote(2, 5, S).contains(QStringLiteral("qualified")));
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), -1);
    EXPECT_FALSE(doc->qualified) << "another failed cell remains";

    doc->EvaluateCellValue(3, 5, S, QString(), false);
    EXPECT_EQ(cell->GetCellImageIndex(3, 5, S), picture);
    EXPECT_TRUE(doc->qualified);
    EXPECT_EQ(TreeImage(), 2);
}

// A value inside the limits keeps the user picture. The borderline 10 replaces it with a circle,
// and going back to 7 removes the circle without bringing the picture back.
TEST_F(EvaluationTest, AUsersPictureSurvivesAValueInsideTheLimits) {
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]\r\nmin=[5]"));
    const int picture = UserPicture();
    cell->SetCellImage(2, 5, S, picture, 1, 1, 1);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("7"), false);
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), picture);
    // A mark goes when the value comes back inside.
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("10"), false);
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), doc->circleImageIndex);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("7"), false);
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), -1);
}

// Silent judging of (2,5) while (4,7) is current writes nothing into (4,7)'s note. A passing value
// afterwards returns qualified to true.
TEST_F(EvaluationTest, ACellJudgedElsewhereLeavesTheCurrentCellAlone) {
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    cell->MoveToCell(4, 7);
    ASSERT_EQ(cell->GetCurrentCol(), 4);
    const QString before = cell->GetCellNote(4, 7, S);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("12"), true);
    EXPECT_EQ(cell->GetCellNote(4, 7, S), before);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("8"), true);
    EXPECT_EQ(cell->GetCellNote(4, 7, S), before);
    EXPECT_TRUE(doc->qualified) << "the worksheet does not stay failed for good";
}

// Cell references inside brackets are replaced and the expression evaluated: $C3 is cell (3,3),
// holding 9, so 9+1 gives "[10.00000]". An empty string and text without brackets come back as
// they are.
TEST_F(EvaluationTest, LimitsReferToCells) {
    cell->SetCellString(3, 3, S, QStringLiteral("9"));
    EXPECT_EQ(doc->EvalLimitExpr(QStringLiteral("[$C3+1]")), QStringLiteral("[10.00000]"));
    EXPECT_EQ(doc->EvalLimitExpr(QString()), QString());
    EXPECT_EQ(doc->EvalLimitExpr(QStringLiteral("x")), QStringLiteral("x"));

    // A cell whose text refers to itself ends.
    cell->SetCellString(1, 1, S, QStringLiteral("$A1"));
    // A reference that keeps leading back to its own text returns the expression unchanged and
    // leaves readable true.
    bool readable = true;
    EXPECT_EQ(doc->EvalLimitExpr(QStringLiteral("[$A1]"), &readable), QStringLiteral("[$A1]"));
    EXPECT_TRUE(readable);

    // A label the control cannot read leaves the limit unreadable: no change.
    EXPECT_EQ(doc->EvalLimitExpr(QStringLiteral("[$ZZZZ99999999]"), &readable), QString());
    EXPECT_FALSE(readable);
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[$ZZZZ99999999]"));
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("12"), false);
    EXPECT_EQ(Verdict(2, 5), QString());

    // $C3+1 evaluates to 10, so the value 10 sits on the limit and draws a circle.
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[$C3+1]"));
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("10"), false);
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, S), doc->circleImageIndex);
}

// ComEvaluate=1 makes (4,6) use the limit at column 2 of its own row, but only once a cell of
// column 2 holds a ticked text. After that, 4 > 3 fails and 3 = 3 passes.
TEST_F(EvaluationTest, ACellBorrowsTheLimitsOfItsRow) {
    cell->SetCellNote(4, 6, S, QStringLiteral("ComEvaluate=1"));
    cell->SetCellNote(2, 6, S, QStringLiteral("max=[3]"));
    // Without a tick in the column the search goes further left and finds nothing.
    doc->EvaluateCellValue(4, 6, S, QStringLiteral("5"), false);
    EXPECT_EQ(Verdict(4, 6), QString());
    QString max, min;
    EXPECT_FALSE(FindRowLimits(cell, max, min, S, 4, 6));

    cell->SetCellString(2, 2, S, QStringLiteral("检查√"));
    ASSERT_TRUE(FindRowLimits(cell, max, min, S, 4, 6));
    EXPECT_EQ(max, QStringLiteral("[3]"));
    doc->EvaluateCellValue(4, 6, S, QStringLiteral("4"), false);
    EXPECT_EQ(Verdict(4, 6), QStringLiteral("false"));
    doc->EvaluateCellValue(4, 6, S, QStringLiteral("3"), false);
    EXPECT_EQ(Verdict(4, 6), QStringLiteral("true"));
}

// CheckUnqualifiedWords judges the current cell, hence the move to (2,5). It returns 0 for a
// listed word, marking the cell and the worksheet failed, and 1 otherwise. A leading space stops "
// 差" from matching.
TEST_F(EvaluationTest, FailingWordsOfADropDownCell) {
    cell->SetCellNote(2, 5, S, QStringLiteral("UnQualifiedWords=差,不合格"));
    cell->MoveToCell(2, 5);
    EXPECT_EQ(doc->CheckUnqualifiedWords(QStringLiteral("不合格")), 0);
    EXPECT_FALSE(doc->qualified);
    EXPECT_EQ(TreeImage(), 11);
    EXPECT_EQ(Verdict(2, 5), QStringLiteral("false"));
    EXPECT_EQ(doc->CheckUnqualifiedWords(QStringLiteral("合格")), 1);
    EXPECT_TRUE(doc->qualified);
    EXPECT_EQ(doc->CheckUnqualifiedWords(QStringLiteral(" 差")), 1) << "spaces count";
}

// qualified covers every sheet: the failed cell on sheet 0 keeps it false even though the cell on
// S passes.
TEST_F(EvaluationTest, AFailedCellOnAnotherSheetKeepsTheWorksheetFailed) {
    cell->SetCellNote(2, 5, 0, QStringLiteral("max=[10]"));
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    cell->SetCurSheet(0);
    doc->EvaluateCellValue(2, 5, 0, QStringLiteral("12"), false);
    cell->SetCurSheet(S);
    doc->EvaluateCellValue(2, 5, S, QStringLiteral("8"), false);
    EXPECT_FALSE(doc->qualified);
    EXPECT_EQ(Verdict(2, 5), QStringLiteral("true"));
}

// --- Marks and the sample table ----------------------------------------------------------------------------

class EvaluationMarksTest : public ::testing::Test {
protected:
    // Each test gets a new project holding one worksheet made from the bound template. file is
    // that worksheet's workbook path, which the tests rewrite before opening.
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
        file = coretest::WorksheetFile(project, worksheet);
    }

    WorksheetEnvironment env;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    double worksheet = 0;
    QString file;
};

// With the triangle file moved aside, opening reports the problem, installs only the circle and
// records no triangle index. After the file is restored and the document reopened, the triangle is
// installed next to the saved user picture and its index is recorded in the note of cell (0,0) on
// sheet 0.
TEST_F(EvaluationMarksTest, AMissingMarkFileIsReportedAndInstalledLater) {
    const QString triangle = AppFolder() + QStringLiteral("img/sanjiao3.wmf");
    const QString aside = triangle + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(triangle, aside));
    answers.expectMessageDialog(QStringLiteral("评估标记图片无法读取，评估结果将不画标记。"))
        .reply(mrOk);
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    EXPECT_GE(doc->circleImageIndex, 0);
    EXPECT_EQ(doc->triangleImageIndex, -1);
    EXPECT_EQ(GetCellNoteValue(cell, 0, 0, 0, QStringLiteral("ImageIndexTrangle")), QString());
    EXPECT_FALSE(cell->GetCellNote(0, 0, 0).contains(QStringLiteral("-1")));
    const int circle = doc->circleImageIndex;
    // Picture count taken before the user picture is added, so the later check counts both new
    // pictures.
    const int pictures = int(cell->workbook().pictures().size());

    // A failed value draws no mark and removes no picture of the user's.
    const int picture = cell->AddImage(AppFolder() + QStringLiteral("img/circle1.wmf"));
    cell->SetCellImage(2, 5, 0, picture, 1, 1, 1);
    cell->SetCellNote(2, 5, 0, QStringLiteral("max=[10]"));
    doc->EvaluateCellValue(2, 5, 0, QStringLiteral("12"), false);
    EXPECT_EQ(cell->GetCellImageIndex(2, 5, 0), picture);
    EXPECT_EQ(GetCellNoteValue(cell, 0, 2, 5, QStringLiteral("qualified")), QStringLiteral("false"));
    doc->SetDocModified(true);
    // Marking the document modified makes the save write the verdict and the user picture; 1 is
    // the success result asserted here.
    ASSERT_EQ(doc->SaveDocument(false), 1);
    doc->CloseWindow();
    WorksheetEnvironment::FlushDeletes();

    ASSERT_TRUE(QFile::rename(aside, triangle));
    doc = env.Open(project, worksheet);
    cell = doc->docCell;
    EXPECT_EQ(doc->circleImageIndex, circle);
    EXPECT_GE(doc->triangleImageIndex, 0);
    EXPECT_EQ(int(cell->workbook().pictures().size()), pictures + 2) << "the user's picture and the triangle";
    EXPECT_EQ(GetCellNoteValue(cell, 0, 0, 0, QStringLiteral("ImageIndexTrangle")),
              QString::number(doc->triangleImageIndex));
}

// A note at (0,0) on sheet 0 records both mark indexes as -1. Opening treats that as not installed
// and installs both marks.
TEST_F(EvaluationMarksTest, MarksRecordedAsNoPictureAreInstalledAgain) {
    {
        // A block of its own makes the workbook object go out of scope before the document opens
        // the same file.
        auto cell = ReadWorkbook(file, GetDocumentPassword());
        cell->SetCellNote(0, 0, 0, QStringLiteral("ImageIndexCircle=-1\r\nImageIndexTrangle=-1\r\n"));
        cell->SetFilePassword(GetDocumentPassword());
        ASSERT_GT(cell->SaveFile(file, 0), 0);
    }
    TformDocument *doc = env.Open(project, worksheet);
    EXPECT_GE(doc->circleImageIndex, 0);
    EXPECT_GE(doc->triangleImageIndex, 0);
}

// Appends 1002 sheets and reshapes one of them to 1024 by 4 and the next to 4 by 65536. The
// worksheet must still load, and SampleFlag at indexes 1000, 1023 and 65535 must answer false.
TEST_F(EvaluationMarksTest, OddlyShapedWorkbooksLoad) {
    {
        auto cell = ReadWorkbook(file, GetDocumentPassword());
        const int first = cell->GetTotalSheets();
        cell->InsertSheet(first, 1002);
        ASSERT_TRUE(cell->workbook().sheet(first)->resize(1024, 4));
        ASSERT_TRUE(cell->workbook().sheet(first + 1)->resize(4, 65536));
        cell->SetFilePassword(GetDocumentPassword());
        ASSERT_GT(cell->SaveFile(file, 0), 0);
    }
    TformDocument *doc = env.Open(project, worksheet);
    ASSERT_TRUE(doc->loaded);
    EXPECT_GE(doc->docCell->GetTotalSheets(), 1003);
    EXPECT_FALSE(doc->SampleFlag(1000, 1023, 65535));
}

} // namespace
