// The worksheet window's context menu, its sheet commands (clone, delete,
// rename), formatted copy and paste and the reference pairs.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TParams.h"
#include "TQuery.h"
#include "TformDocument.h"
#include "Utility.h"
#include "WorksheetDialogs.h"

#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace worksheettest;

namespace {

// Name under which the answerer sees the cell control's popup menu; its question text holds one
// "id\tcaption" line per entry, as the tab test below shows.
const QString MenuQuestion = QStringLiteral("TCell.PopupMenu");

class DocumentMenuTest : public BlankWorksheetTest {
protected:
    void SetUp() override {
        OpenWorksheet(true);
        if (HasFatalFailure())
            return;
    }
    // Dialog hooks that tests replace are put back, so the next test starts with the defaults.
    void TearDown() override { WorksheetDialogs::Reset(); }

    // Midpoint of the cell's rectangle in control coordinates: left 40 and right 100 give x 70.
    QPoint CellCentre(TCell *on, int c, int r) {
        int left, top, right, bottom;
        on->GetCellRect(c, r, left, top, right, bottom);
        return QPoint((left + right) / 2, (top + bottom) / 2);
    }

    // Right-clicks at p, cancels the menu and gives its captions.
    QStringList MenuAt(TCell *on, QPoint p) {
        // The expectation is set before the click and cancelled, so no command runs; if no menu
        // appeared it stays pending, and a marker caption makes the comparison fail visibly.
        answers.expect(Modal::Kind::Custom).named(MenuQuestion).cancel();
        QTest::mouseClick(on, Qt::RightButton, Qt::NoModifier, p);
        if (answers.pending() != 0)
            return {QStringLiteral("(no menu)")};
        QStringList captions;
        // Keeps the text after the tab of each line; separator lines give an empty caption.
        for (const QString &line : answers.questions().last().text.split(u'\n'))
            captions << line.section(u'\t', 1);
        return captions;
    }

    // The x of the tab of sheet s (not the first) of a shown control: left
    // clicks along the tab row from the first sheet until s is current.
    static int TabX(TCell *on, int s) {
        // Starts from sheet 0, so the first x whose click makes s current is on s's tab.
        on->SetCurSheet(0);
        const int y = TabY(on);
        // Steps 4 px from x 34 across the width; -1 means no click reached sheet s.
        for (int x = 34; x < on->width(); x += 4) {
            QTest::mouseClick(on, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
            if (on->GetCurSheet() == s)
                return x;
        }
        return -1;
    }
    // Halfway between the viewport's bottom and the control's bottom, where the tab row lies.
    static int TabY(TCell *on) { return (on->viewGeometry().viewport().bottom() + on->height()) / 2; }

};

// --- Context menu ----------------------------------------------------------------------------------------------

TEST_F(DocumentMenuTest, CellEntriesFollowTheModeAndTheCurrentCell) {
    // Input mode 5 makes (2,2) read-only; the cases use it as the read-only current cell and (3,3)
    // as a writable one.
    cell->SetCellInput(2, 2, S, 5);
    // Entries that end every menu; the empty string stands for a separator.
    const QStringList tail = {QStringLiteral("定义为参照区域(&R)..."), QString(), QStringLiteral("打印选择区域(&T)..."),
                              QStringLiteral("设置专用评语(&Z)..."), QStringLiteral("单元格示范内容(&Y)...")};
    const QStringList cellCommands = {QString(),
                                      QStringLiteral("单元格字体(&C)..."),
                                      QStringLiteral("对齐方式(&A)..."),
                                      QStringLiteral("背景颜色(&B)..."),
                                      QStringLiteral("引入图片(&G)..."),
                                      QStringLiteral("即时作图(&I)..."),
                                      QStringLiteral("插入特殊符号(&H)..."),
                                      QStringLiteral("常用词语(&W)..."),
                                      QStringLiteral("引入资料(&L)..."),
                                      QStringLiteral("锁定(&K)"),
                                      QStringLiteral("解除锁定(&U)"),
                                      QStringLiteral("设置为工程属性(&R)..."),
                                      QStringLiteral("插入评语(&P)...")};
    // Without a drawing editor the sketch entry is left out.
    QStringList withoutSketch = cellCommands;
    withoutSketch.removeAll(QStringLiteral("即时作图(&I)..."));
    const QString copy = QStringLiteral("复制(&C)"), fill = QStringLiteral("自动填写样板数据(&F)");
    const QString cut = QStringLiteral("剪切(&U)"), paste = QStringLiteral("粘贴(&P)");
    const struct {
        const char *what;
        bool full, drawing;
        QPoint current;
        QStringList menu;
    } cases[] = {
        {"read-only, limited editing", false, true, {2, 2}, QStringList{copy, fill} + tail},
        {"read-only, full editing", true, true, {2, 2}, QStringList{copy, QStringLiteral("取消只读(&R)"), fill} + tail},
        {"writable, limited editing", false, true, {3, 3}, QStringList{copy, cut, paste, fill} + cellCommands + tail},
        {"writable, full editing", true, true, {3, 3},
         QStringList{copy, cut, paste, QStringLiteral("设置只读(&R)"), fill} + cellCommands + tail},
        {"writable, no drawing editor", false, false, {3, 3},
         QStringList{copy, cut, paste, fill} + withoutSketch + tail},
    };
    // Each case sets the mode and whether a drawing editor exists, selects from the current cell
    // to (5,5) and right-clicks (5,5), inside the selection.
    for (const auto &c : cases) {
        env.main.fullEdit = c.full;
        WorksheetDialogs::SetDrawingEditorPresent(c.drawing);
        cell->MoveToCell(c.current.x(), c.current.y());
        cell->SetSelectRange(c.current.x(), c.current.y(), 5, 5);
        // The click is on another cell of the selection: the current one decides.
        EXPECT_EQ(MenuAt(cell, CellCentre(cell, 5, 5)), c.menu) << c.what;
        // A click inside the selection leaves the current cell where it was.
        EXPECT_EQ(QPoint(cell->GetCurrentCol(), cell->GetCurrentRow()), c.current) << c.what;
    }
}

// A right click outside the selection, or with no current cell at all,
// makes the clicked cell current first: the menu is about that cell.
TEST_F(DocumentMenuTest, AClickOutsideTheSelectionTakesTheClickedCell) {
    cell->SetCellInput(2, 2, S, 5);
    const QString cut = QStringLiteral("剪切(&U)");
    // (-1,-1) leaves no current cell.
    cell->MoveToCell(-1, -1);
    ASSERT_LT(cell->GetCurrentCol(), 1);
    // The click makes read-only (2,2) current, so 剪切 is missing.
    EXPECT_FALSE(MenuAt(cell, CellCentre(cell, 2, 2)).contains(cut));
    EXPECT_EQ(QPoint(cell->GetCurrentCol(), cell->GetCurrentRow()), QPoint(2, 2));
    // Clicking writable (4,3), away from (2,2), makes it current and brings 剪切 back.
    EXPECT_TRUE(MenuAt(cell, CellCentre(cell, 4, 3)).contains(cut));
    EXPECT_EQ(QPoint(cell->GetCurrentCol(), cell->GetCurrentRow()), QPoint(4, 3));
}

TEST_F(DocumentMenuTest, EntriesRunTheirCommands) {
    cell->MoveToCell(3, 3);
    cell->SetCellString(3, 3, S, QStringLiteral("基层"));
    QString offered = QStringLiteral("已验收");
    // Puts offered into the word and returns 1, or 2 when offered is empty; with 2 the cell is
    // left unchanged.
    WorksheetDialogs::SetFrequentWords([&](QWidget *, QString &word) {
        word = offered;
        return offered.isEmpty() ? 2 : 1;
    });
    doc->modified = false;
    // 1207 appends the chosen word to the cell text: 基层 plus 已验收.
    doc->docCellMenuCommand(cell, 3, 3, 1207);
    EXPECT_EQ(cell->GetCellString(3, 3, S), QStringLiteral("基层已验收"));
    EXPECT_TRUE(doc->modified);
    offered.clear();
    // With no word offered the text stays as it was.
    doc->docCellMenuCommand(cell, 3, 3, 1207);
    EXPECT_EQ(cell->GetCellString(3, 3, S), QStringLiteral("基层已验收"));

    // An action runs only while enabled; a handler runs regardless.
    doc->actionCut->setEnabled(false);
    doc->docCellMenuCommand(cell, 3, 3, 1000);
    EXPECT_EQ(cell->GetCellString(3, 3, S), QStringLiteral("基层已验收"));
    doc->actionCut->setEnabled(true);
    doc->docCellMenuCommand(cell, 3, 3, 1000);
    EXPECT_TRUE(cell->GetCellString(3, 3, S).isEmpty());
    int remarks = 0;
    // Counts only calls that receive this window.
    WorksheetDialogs::SetSpecRemarks([&](TformDocument *window) { remarks += window == doc; });
    doc->docCellMenuCommand(cell, 3, 3, 1500);
    // 4242 matches no entry and runs nothing, so the count stays 1.
    doc->docCellMenuCommand(cell, 3, 3, 4242);
    EXPECT_EQ(remarks, 1);
}

TEST_F(DocumentMenuTest, APreviewOffersCopyAndTheCommonEntriesAndNoSheetEntries) {
    TformDocument *preview = env.Preview(project, 3, worksheet);
    ASSERT_NE(preview, nullptr);
    TCell *p = preview->docCell;
    // An extra sheet gives the preview a second tab to click.
    p->InsertSheet(p->GetTotalSheets(), 1);
    p->SetCurSheet(0);
    p->MoveToCell(2, 2);
    EXPECT_EQ(MenuAt(p, CellCentre(p, 2, 2)),
              (QStringList{QStringLiteral("复制(&C)"), QStringLiteral("定义为参照区域(&R)..."), QString(),
                           QStringLiteral("打印选择区域(&T)..."), QStringLiteral("设置专用评语(&Z)..."),
                           QStringLiteral("单元格示范内容(&Y)...")}));
    // A right-click on a tab only makes its sheet current.
    const int x = TabX(p, 1);
    ASSERT_GT(x, 0);
    p->SetCurSheet(0);
    QTest::mouseClick(p, Qt::RightButton, Qt::NoModifier, QPoint(x, TabY(p))); // any menu would fail the test
    EXPECT_EQ(p->GetCurSheet(), 1);
}

TEST_F(DocumentMenuTest, ATabRightClickMakesItsSheetCurrentAndOffersTheSheetCommands) {
    cell->SetSheetLabel(S, QStringLiteral("空白页"));
    const int x = TabX(cell, S);
    ASSERT_GT(x, 0);
    cell->SetCurSheet(0);
    // The menu is answered with 1044, the rename id in the menu text below, and the input query
    // with 附页.
    answers.expect(Modal::Kind::Custom).named(MenuQuestion).reply(1044);
    answers.expectInputQuery(QStringLiteral("输入页签")).replyText(QStringLiteral("附页"));
    QTest::mouseClick(cell, Qt::RightButton, Qt::NoModifier, QPoint(x, TabY(cell)));
    // Both expectations must have been used.
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(answers.questions().first().text,
              QStringLiteral("1042\t追加表页(&A)...\n1045\t克隆表页(&C)...\n1041\t删除表页(&D)...\n"
                             "1044\t重命名(&R)...\n1046\t打印本页(&P)..."));
    // The right-click made the sheet current before the menu ran.
    EXPECT_EQ(cell->GetCurSheet(), S);
    EXPECT_EQ(cell->GetSheetLabel(S), QStringLiteral("附页"));
    EXPECT_TRUE(doc->modified);
}

// --- Sheets --------------------------------------------------------------------------------------------------------

TEST_F(DocumentMenuTest, CloneCopiesTheCurrentSheetUnderItsLabelWithKlon) {
    cell->SetCurSheet(0);
    cell->SetSheetLabel(0, QStringLiteral("第1页"));
    cell->SetCellString(3, 3, 0, QStringLiteral("原页内容"));
    doc->modified = false;
    const int sheets = cell->GetTotalSheets();
    // The clone is appended after the last sheet, at index sheets, with 克隆 added to the label.
    doc->mnuCloneSheet->trigger();
    ASSERT_EQ(cell->GetTotalSheets(), sheets + 1);
    EXPECT_EQ(cell->GetSheetLabel(sheets), QStringLiteral("第1页克隆"));
    EXPECT_EQ(cell->GetCellString(3, 3, sheets), QStringLiteral("原页内容"));
    // The new copy becomes the current sheet.
    EXPECT_EQ(cell->GetCurSheet(), sheets);
    EXPECT_TRUE(doc->modified);
}

TEST_F(DocumentMenuTest, DeleteRefusesTheOnlySheetAndAsksForAnyOther) {
    // A new worksheet from the same template has a single sheet, unlike the fixture's.
    TformDocument *single = env.Open(project, env.AddWorksheet(project, env.boundTemplate, QStringLiteral("单页")));
    ASSERT_EQ(single->docCell->GetTotalSheets(), 1);
    answers.expectMessageDialog(QStringLiteral("本页已经是此工作表最后一页，不能被删除。"))
        .caption(QStringLiteral("错误"))
        .reply(mrOk);
    // Refused with an error: nothing changes and the window stays unmodified.
    single->mnuDeleteSheet->trigger();
    EXPECT_EQ(single->docCell->GetTotalSheets(), 1);
    EXPECT_FALSE(single->modified);

    // Three sheets, the second current.
    while (cell->GetTotalSheets() < 3)
        cell->InsertSheet(cell->GetTotalSheets(), 1);
    cell->SetSheetLabel(2, QStringLiteral("第三页"));
    cell->SetCurSheet(1);
    doc->modified = false;
    // The question names the one-based page: current index 1 gives 第2页.
    const QString question = QStringLiteral("将要删除本工作表的第2页，是否继续？");
    // No leaves all three sheets; yes deletes, and the third sheet moves to index 1.
    answers.expectMessageDialog(question).caption(QStringLiteral("警告")).buttons(mbYes | mbNo).reply(mrNo);
    doc->mnuDeleteSheet->trigger();
    EXPECT_EQ(cell->GetTotalSheets(), 3);
    EXPECT_FALSE(doc->modified);
    answers.expectMessageDialog(question).reply(mrYes);
    doc->mnuDeleteSheet->trigger();
    ASSERT_EQ(cell->GetTotalSheets(), 2);
    EXPECT_EQ(cell->GetSheetLabel(1), QStringLiteral("第三页"));
    EXPECT_TRUE(doc->modified);
}

TEST_F(DocumentMenuTest, RenameTakesAnEmptyLabel) {
    cell->SetSheetLabel(S, QStringLiteral("附页"));
    doc->modified = false;
    // An empty answer is taken: the label becomes empty and the window is modified.
    answers.expectInputQuery(QStringLiteral("输入页签")).text(QStringLiteral("请输入新的页签")).replyText(QString());
    doc->mnuRenameSheet->trigger();
    EXPECT_EQ(cell->GetSheetLabel(S), QString());
    EXPECT_TRUE(doc->modified);

    // A cancelled query leaves the label and the modified flag alone.
    answers.expectInputQuery(QStringLiteral("输入页签")).cancel();
    cell->SetSheetLabel(S, QStringLiteral("附页"));
    doc->modified = false;
    doc->mnuRenameSheet->trigger();
    EXPECT_EQ(cell->GetSheetLabel(S), QStringLiteral("附页"));
    EXPECT_FALSE(doc->modified);
}

TEST_F(DocumentMenuTest, SampleFlagsEqualAFreshLoadAfterEveryChangeOfTheSheets) {
    // The worksheet's template has a cell sample at C4 of its first three sheets.
    const double templatePt = RecordField(project, worksheet, QStringLiteral("Fpt")).toDouble();
    TQuery insert;
    insert.SetDatabaseName(AppFolder() + LibFolderName);
    insert.SQL().Add(QStringLiteral("insert into CellSampleIndex.db (TemplateId, Sheet, Col, Row, SampleId) "
                                    "values (:t, :s, 3, 4, 1)"));
    // Sample rows at column 3, row 4 of sheets 0, 1 and 2.
    for (int s = 0; s < 3; ++s) {
        insert.ParamByName(QStringLiteral("t"))->SetAsFloat(templatePt);
        insert.ParamByName(QStringLiteral("s"))->SetAsInteger(s);
        insert.ExecSQL();
    }
    TformDocument *fresh = env.Open(project, env.AddWorksheet(project, env.boundTemplate, QStringLiteral("二段")));
    TCell *c = fresh->docCell;
    ASSERT_EQ(c->GetTotalSheets(), 1);
    using Flags = std::set<std::tuple<int, int, int>>;
    // Flags a fresh load of n sheets would give: (s,3,4) for each s below min(n,3); n 4 gives
    // sheets 0 to 2.
    const auto firstSheets = [](int n) {
        Flags flags;
        for (int s = 0; s < std::min(n, 3); ++s)
            flags.insert({s, 3, 4});
        return flags;
    };
    ASSERT_EQ(fresh->sampleFlags, firstSheets(1));

    // Appending adds sheet 1, so two flags.
    fresh->mnuAppendSheetClick(nullptr);
    EXPECT_EQ(fresh->sampleFlags, firstSheets(2)) << "append";
    c->SetCurSheet(0);
    fresh->mnuCloneSheet->trigger();
    EXPECT_EQ(fresh->sampleFlags, firstSheets(3)) << "clone";
    // A fourth sheet, index 3, has no sample row, so the flags stay at three.
    fresh->mnuCloneSheet->trigger();
    EXPECT_EQ(fresh->sampleFlags, firstSheets(4)) << "clone past the samples";
    c->SetCurSheet(1);
    // Sheet 1 is deleted twice, 4 sheets to 2; index 1 stays current, so both questions name 第2页,
    // and the flags must match a fresh load of two sheets.
    answers.expectMessageDialog(QStringLiteral("将要删除本工作表的第2页，是否继续？")).reply(mrYes).times(2);
    fresh->mnuDeleteSheet->trigger();
    fresh->mnuDeleteSheet->trigger();
    EXPECT_EQ(fresh->sampleFlags, firstSheets(2)) << "delete";
}

TEST_F(DocumentMenuTest, DeletingTheFirstSheetKeepsTheMarkPictures) {
    ASSERT_GE(doc->circleImageIndex, 0);
    ASSERT_GE(doc->triangleImageIndex, 0);
    // Sheet S carries no mark note at (0,0); the indexes are kept only in sheet 0's corner note.
    ASSERT_TRUE(GetCellNoteValue(cell, S, 0, 0, QStringLiteral("ImageIndexCircle")).isEmpty());
    ASSERT_EQ(cell->GetTotalSheets(), 2);
    cell->SetCurSheet(0);
    answers.expectMessageDialog(QStringLiteral("将要删除本工作表的第1页，是否继续？")).reply(mrYes);
    // Deleting sheet 0 removes the sheet holding that note, so the indexes must be written onto
    // the new first sheet.
    doc->mnuDeleteSheet->trigger();
    ASSERT_EQ(cell->GetTotalSheets(), 1);
    // The saved workbook records both marks, so the next load adds no picture.
    ASSERT_EQ(doc->SaveDocument(false), 1);
    // Read back with the project's worksheet password.
    const std::unique_ptr<TCell> saved = ReadWorkbook(doc->documentPath, project->GetWorksheetPassword());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(GetCellNoteValue(saved.get(), 0, 0, 0, QStringLiteral("ImageIndexCircle")),
              QString::number(doc->circleImageIndex));
    EXPECT_EQ(GetCellNoteValue(saved.get(), 0, 0, 0, QStringLiteral("ImageIndexTrangle")),
              QString::number(doc->triangleImageIndex));
}

// --- Reference pairs --------------------------------------------------------------------------------------------

TEST_F(DocumentMenuTest, ReferencePairsTakeReadOnlyNamesAndTheirWritableNeighbours) {
    CenterController *controller = env.controller.get();
    // Existing pairs; names match without regard to case, so AREA is replaced in place by Area, 监理
    // stays, and new names are appended.
    controller->cellRefContents = {QStringLiteral("AREA=旧值"), QStringLiteral("监理=某监理")};
    // A read-only name in column 1 and a writable value merged over columns 2 to 4.
    const auto row = [&](int r, const QString &name, const QString &value) {
        cell->SetCellString(1, r, S, name);
        cell->SetCellInput(1, r, S, 5);
        cell->MergeCells(2, r, 4, r);
        cell->SetCellString(2, r, S, value);
    };
    // Spaces and line breaks are dropped from names and values: " 工程\r\n名称 " gives 工程名称, and "三百
    // 平方米" gives 三百平方米.
    row(2, QStringLiteral(" 工程\r\n名称 "), QStringLiteral("某某楼"));
    // A name containing = gives no pair.
    row(3, QStringLiteral("a=b"), QStringLiteral("不能保存"));
    row(4, QStringLiteral("Area"), QStringLiteral("三百 平方米"));
    row(5, QStringLiteral("施工单位"), QStringLiteral("一建"));
    // A read-only neighbour gives no pair.
    cell->SetCellInput(2, 5, S, 5);
    // The cell just after the merge on row 5 is read-only as well.
    cell->SetCellInput(5, 5, S, 5);
    cell->MoveToCell(1, 2);
    cell->SetSelectRange(1, 2, 4, 5);
    // 1208 collects the pairs from the selection, columns 1 to 4 and rows 2 to 5.
    doc->docCellMenuCommand(cell, 1, 2, 1208);
    EXPECT_EQ(controller->cellRefContents,
              (QStringList{QStringLiteral("Area=三百平方米"), QStringLiteral("监理=某监理"),
                           QStringLiteral("工程名称=某某楼")}));

    // Running it again updates the pair in place, so the count stays 3.
    cell->SetCellString(2, 2, S, QStringLiteral("某某楼二期"));
    doc->docCellMenuCommand(cell, 1, 2, 1208);
    EXPECT_EQ(NameValueLines::Value(controller->cellRefContents, QStringLiteral("工程名称")),
              QStringLiteral("某某楼二期"));
    EXPECT_EQ(controller->cellRefContents.size(), 3);
}

// --- Formatted copy and paste ---------------------------------------------------------------------------------

TEST_F(DocumentMenuTest, FormattedPasteOverReadOnlyCellsIsRefusedInLimitedEditing) {
    // The paste item follows the current cell.
    cell->SetCellInput(6, 1, S, 5);
    // Formatted paste is enabled only on a writable current cell: mode 5 disables it, mode 1
    // enables it again.
    cell->MoveToCell(6, 1);
    EXPECT_FALSE(doc->mnuFormattedPaste->isEnabled());
    cell->SetCellInput(6, 1, S, 1);
    cell->SetCellString(1, 1, S, QStringLiteral("甲"));
    cell->SetCellString(2, 1, S, QStringLiteral("乙"));
    cell->MoveToCell(1, 1);
    // The copied block, 甲 and 乙, is two cells wide and one high.
    cell->SetSelectRange(1, 1, 2, 1);
    EXPECT_TRUE(doc->mnuFormattedPaste->isEnabled());
    doc->mnuFormattedCopy->trigger();

    // A read-only cell under the block, and a read-only label merged over
    // D6:D7 whose lower half the block would cover.
    cell->SetCellString(5, 4, S, QStringLiteral("标签"));
    cell->SetCellInput(5, 4, S, 5);
    cell->MergeCells(4, 6, 4, 7);
    cell->SetCellInput(4, 6, S, 5);
    const struct {
        QPoint target;
        QString detail;
    } refusals[] = {
        {{4, 4}, QStringLiteral("目标区域范围：(4,4),(5,4),当前检测到只读单元格:(5,4)")},
        {{3, 7}, QStringLiteral("目标区域范围：(3,7),(4,7),当前检测到只读单元格:(4,6)")},
    };
    doc->modified = false;
    for (const auto &r : refusals) {
        cell->MoveToCell(r.target.x(), r.target.y());
        answers.expectMessageDialog(QStringLiteral("你的目标区域包含只读区域，不能在这个区域内格式粘贴。\n\r"
                                                   "如果需要在只读区域内格式粘贴，必须选择完全编辑模式。"))
            .reply(mrOk);
        doc->mnuFormattedPaste->trigger();
        // The dialog must have come, or the detail check would read an earlier question.
        ASSERT_EQ(answers.pending(), 0);
        EXPECT_EQ(answers.questions().last().detail, r.detail);
    }
    // After the refusals the label, its read-only state, the blank (4,4), the merge and the
    // unmodified flag are all unchanged.
    EXPECT_EQ(cell->GetCellString(5, 4, S), QStringLiteral("标签"));
    EXPECT_TRUE(IsCellReadOnly(cell, S, 5, 4));
    EXPECT_TRUE(cell->GetCellString(4, 4, S).isEmpty());
    int c1, r1, c2, r2;
    cell->GetMergeRange(4, 7, c1, r1, c2, r2);
    EXPECT_EQ(QRect(QPoint(c1, r1), QPoint(c2, r2)), QRect(QPoint(4, 6), QPoint(4, 7)));
    EXPECT_FALSE(doc->modified);

    // Writable cells take the paste; so does everything in full editing.
    cell->MoveToCell(1, 9);
    // (1,9) and (2,9) are writable, so the paste goes through.
    doc->mnuFormattedPaste->trigger();
    EXPECT_EQ(cell->GetCellString(2, 9, S), QStringLiteral("乙"));
    EXPECT_TRUE(doc->modified);
    // In full editing the paste covers the read-only (5,4) too.
    env.main.fullEdit = true;
    cell->MoveToCell(4, 4);
    doc->mnuFormattedPaste->trigger();
    EXPECT_EQ(cell->GetCellString(4, 4, S), QStringLiteral("甲"));
    EXPECT_EQ(cell->GetCellString(5, 4, S), QStringLiteral("乙"));
}

} // namespace
