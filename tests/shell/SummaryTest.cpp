// "汇总(&H)" on the summary worksheets of the shipped library's 地基与基础
// folder, and the tables of contents of the navigator.
//
//   101 统表1-0100 (sub-division summary)   102 统表2-0101 (sub-item summary)
//   103 01010101 土方开挖                     104 统表2-0102
//   105 01010201 土方回填                     106 统表2-0103
//   107 01020101 灰土地基

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "KeyTyping.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformContentList.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>

using namespace shelltest;

namespace {

constexpr double DivisionSummary = 101, SubItemSummary = 102, LimeTemplate = 107;

class Summary : public ::testing::Test {
protected:
    void SetUp() override {
        project = bench.NewProject(QStringLiteral("汇总"), 0x1);
        nav = bench.navigator();
    }

    IDocumentWindow *WindowOf(double pt) const {
        IEditWindow *w = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
        return w ? w->AsDocument() : nullptr;
    }
    // A new summary worksheet under its template, its window open.
    TCell *NewTarget(double templatePt, double &pt) {
        pt = bench.AddWorksheet(templatePt, QStringLiteral("汇总表"));
        IDocumentWindow *window = WindowOf(pt);
        return window ? window->GetDocCell() : nullptr;
    }
    void Summarize(double pt) {
        ASSERT_TRUE(bench.Select(pt));
        nav->mnuGenerateSummaryClick();
    }

    Workbench bench;
    ProjectFile *project = nullptr;
    TformContent *nav = nullptr;
};

bool IsNote(TCell *cell, int s, int c, int r, const char *value) {
    return GetCellNoteValue(cell, s, c, r, QStringLiteral("SummaryCol")) == QLatin1String(value);
}

// The name and count cells of the first data row of a sub-division summary.
struct Area {
    int nameCol = -1, countCol = -1, row = -1;
};
Area DataArea(TCell *cell) {
    for (int c = 0; c < cell->GetCols(0); ++c)
        for (int r = 0; r < cell->GetRows(0); ++r)
            if (IsNote(cell, 0, c, r, "name"))
                for (int c2 = c; c2 < cell->GetCols(0); ++c2)
                    if (IsNote(cell, 0, c2, r, "count"))
                        return {c, c2, r};
    return {};
}

// A sub-division summary with one data row on its page: the first template
// fills it, the next goes to the first data row of the next page, appended
// for the purpose. Templates whose worksheets are all recycled are left
// out. A next page laid out otherwise takes nothing.
TEST_F(Summary, SubDivisionContinuesOnTheNextPage) {
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖一"));
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖二"));
    bench.AddWorksheet(BackfillTemplate, QStringLiteral("回填一"));
    const double recycled = bench.AddWorksheet(LimeTemplate, QStringLiteral("灰土一"));
    GetNodeRec(NodeOf(bench.tree(), recycled))->Deleted = true;

    const struct {
        bool otherPage;  // a second sheet without data rows
        QString second;  // what the second page's first data row gets
    } cases[] = {{false, QStringLiteral("土方回填工程")}, {true, QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.otherPage);
        double pt = 0;
        TCell *cell = NewTarget(DivisionSummary, pt);
        ASSERT_NE(cell, nullptr);
        const Area area = DataArea(cell);
        ASSERT_GE(area.row, 0);
        // Only the first data row stays one.
        for (int r = area.row + 1; r < cell->GetRows(0); ++r)
            SetCellNoteValue(cell, 0, area.nameCol, r, QStringLiteral("SummaryCol"), QString());
        if (c.otherPage)
            cell->InsertSheet(1, 1);
        WindowOf(pt)->SetDocModified(false);

        Summarize(pt);
        EXPECT_EQ(cell->GetTotalSheets(), 2);
        EXPECT_EQ(cell->GetCellString(area.nameCol, area.row, 0), QStringLiteral("土方开挖工程"));
        EXPECT_EQ(cell->GetCellString(area.countCol, area.row, 0), QStringLiteral("2"));
        EXPECT_TRUE(cell->GetCellString(area.nameCol, area.row + 1, 0).isEmpty());
        EXPECT_EQ(cell->GetCellString(area.nameCol, area.row, 1), c.second);
        EXPECT_EQ(cell->GetCellString(area.countCol, area.row, 1), c.otherPage ? QString() : QStringLiteral("1"));
        // 灰土地基 has only a recycled worksheet.
        EXPECT_TRUE(cell->GetCellString(area.nameCol, area.row + 1, 1).isEmpty());
        EXPECT_TRUE(WindowOf(pt)->IsDocModified());
    }
}

// The inspection place of a worksheet: the cell right of "检验批部位".
void SetPlace(TCell *cell, const QString &place) {
    cell->SetCurSheet(0);
    for (int c = 1; c < cell->GetCols(0); ++c)
        for (int r = 1; r < cell->GetRows(0); ++r)
            if (cell->GetCellString(c, r, 0) == QStringLiteral("检验批部位")) {
                int c1, r1, c2, r2;
                cell->GetMergeRange(c, r, c1, r1, c2, r2);
                cell->SetCellString(c2 + 1, r, 0, place);
                return;
            }
    ADD_FAILURE() << "no 检验批部位";
}

// The heading "检验批部位、区段" of a sub-item summary.
bool Heading(TCell *cell, int &col, int &row) {
    for (col = 0; col < cell->GetCols(0); ++col)
        for (row = 0; row < cell->GetRows(0); ++row)
            if (cell->GetCellString(col, row, 0) == QStringLiteral("检验批部位、区段"))
                return true;
    return false;
}

// A sub-item summary lists the place of each worksheet of the following
// template, numbered, from open windows (unsaved edits) and from files. A
// full table goes on: a new page restarts at 1, an existing next page keeps
// counting, and the sheet's last row ends the table even when the cells
// below the heading are not merged.
TEST_F(Summary, SubItemPagesAndNumbers) {
    const QStringList places{QStringLiteral("一段"), QStringLiteral("二段"), QStringLiteral("三段")};
    for (int i = 0; i < places.size(); ++i) {
        const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖") + places[i]);
        IDocumentWindow *window = WindowOf(ws);
        ASSERT_NE(window, nullptr);
        SetPlace(window->GetDocCell(), places[i]);
        window->SetDocModified(true);
        if (i == 0)
            continue; // stays open, not saved
        window->SaveDocument(false);
        ASSERT_TRUE(bench.Select(ws));
        nav->mnuCloseDocClick();
    }

    enum Layout { TwoRows, TwoRowsAndNextPage, UnmergedToSheetEnd };
    const struct {
        Layout layout;
        QStringList numbers; // of the three entries
        QList<int> sheets;
    } cases[] = {
        {TwoRows, {"1", "2", "1"}, {0, 0, 1}},
        {TwoRowsAndNextPage, {"1", "2", "3"}, {0, 0, 1}},
        {UnmergedToSheetEnd, {"1", "2", "1"}, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.layout));
        double pt = 0;
        TCell *cell = NewTarget(SubItemSummary, pt);
        ASSERT_NE(cell, nullptr);
        int col = 0, row = 0;
        ASSERT_TRUE(Heading(cell, col, row));
        int c1, r1, c2, r2;
        cell->SetCurSheet(0);
        cell->GetMergeRange(col, row + 1, c1, r1, c2, r2);
        ASSERT_GT(c2, col) << "the rows below the heading are merged";
        if (c.layout == UnmergedToSheetEnd) {
            for (int r = row; r <= row + 2; ++r)
                cell->UnmergeCells(col, r, c2, r);
            cell->DeleteRow(row + 3, cell->GetRows(0) - row - 3, 0);
        } else {
            // The third row is merged otherwise: the table holds two.
            cell->UnmergeCells(col, row + 3, c2, row + 3);
        }
        if (c.layout == TwoRowsAndNextPage) {
            cell->InsertSheet(1, 1);
            cell->CopySheet(1, 0);
        }

        Summarize(pt);
        ASSERT_EQ(cell->GetTotalSheets(), 2);
        int offset = 0;
        for (int i = 0; i < places.size(); ++i) {
            offset = i > 0 && c.sheets[i] != c.sheets[i - 1] ? 1 : offset + 1;
            EXPECT_EQ(cell->GetCellString(col, row + offset, c.sheets[i]), places[i]) << i;
            EXPECT_EQ(cell->GetCellString(1, row + offset, c.sheets[i]), c.numbers[i]) << i;
        }
        EXPECT_TRUE(WindowOf(pt)->IsDocModified());
        EXPECT_EQ(bench.main->statusPanel0->text(), QStringLiteral("汇总结束"));
    }
}

// Ticks the check box captioned caption (the text right of it).
void Tick(TCell *cell, const QString &caption) {
    for (int c = 1; c < cell->GetCols(0); ++c)
        for (int r = 1; r < cell->GetRows(0); ++r)
            if (cell->GetCellType(c, r, 0) == 4) {
                int c1, r1, c2, r2;
                cell->SetCurSheet(0);
                cell->GetMergeRange(c, r, c1, r1, c2, r2);
                if (cell->GetCellString(c2 + 1, r, 0) == caption) {
                    cell->SetCellString(c, r, 0, QStringLiteral("1"));
                    return;
                }
            }
    ADD_FAILURE() << "no box " << caption.toStdString();
}

// The column of the first cell of row r that holds text.
int ColumnOf(TCell *cell, int r, const QString &text) {
    for (int c = 0; c < cell->GetCols(0); ++c)
        if (cell->GetCellString(c, r, 0) == text)
            return c;
    return -1;
}

// A filled project: three lots of 土方开挖 (passed and accepted, saved and
// closed; failed and refused, open and unsaved; undecided) and one of 土方
// 回填 (passed and accepted). The sub-item summary copies each lot's place
// and both verdicts and counts the lots in 检验批数; the sub-division
// summary gives each sub-item its number of lots and the verdicts of its
// lots together.
TEST_F(Summary, SummariesCopyPlacesVerdictsAndCounts) {
    const struct {
        double templatePt;
        QString title, place;
        QStringList ticks;
        bool saved;
    } lots[] = {
        {ExcavationTemplate, QStringLiteral("开挖一段"), QStringLiteral("1~3轴"), {"合格", "同意"}, true},
        {ExcavationTemplate, QStringLiteral("开挖二段"), QStringLiteral("4~6轴"), {"不合格", "不同意"}, false},
        {ExcavationTemplate, QStringLiteral("开挖三段"), QStringLiteral("7轴"), {}, true},
        {BackfillTemplate, QStringLiteral("回填"), QStringLiteral("全部"), {"合格", "同意"}, true},
    };
    for (const auto &lot : lots) {
        const double ws = bench.AddWorksheet(lot.templatePt, lot.title);
        IDocumentWindow *window = WindowOf(ws);
        ASSERT_NE(window, nullptr);
        SetPlace(window->GetDocCell(), lot.place);
        for (const QString &caption : lot.ticks)
            Tick(window->GetDocCell(), caption);
        window->SetDocModified(true);
        if (!lot.saved)
            continue;
        window->SaveDocument(false);
        ASSERT_TRUE(bench.Select(ws));
        nav->mnuCloseDocClick();
    }

    double pt = 0;
    TCell *items = NewTarget(SubItemSummary, pt);
    ASSERT_NE(items, nullptr);
    int col = 0, row = 0;
    ASSERT_TRUE(Heading(items, col, row));
    const int check = ColumnOf(items, row, QStringLiteral("施工单位检查评定结果"));
    const int accept = ColumnOf(items, row, QStringLiteral("监理（建设）单位验收结论"));
    ASSERT_GE(check, 0);
    ASSERT_GE(accept, 0);
    Summarize(pt);
    const QStringList expected[] = {{"1", "1~3轴", "符合要求", "合格"},
                                    {"2", "4~6轴", "不符合要求", "不合格"},
                                    {"3", "7轴", "", ""}};
    for (int i = 0; i < 3; ++i) {
        const int r = row + 1 + i;
        EXPECT_EQ((QStringList{items->GetCellString(1, r, 0), items->GetCellString(col, r, 0),
                               items->GetCellString(check, r, 0), items->GetCellString(accept, r, 0)}),
                  expected[i]);
    }
    EXPECT_TRUE(items->GetCellString(col, row + 4, 0).isEmpty());
    // 检验批数: the value right of its label.
    bool counted = false;
    for (int r = 1; r < row; ++r)
        if (const int c = ColumnOf(items, r, QStringLiteral("检验批数")); c >= 0) {
            int c1, r1, c2, r2;
            items->GetMergeRange(c, r, c1, r1, c2, r2);
            EXPECT_EQ(items->GetCellString(c2 + 1, r, 0), QStringLiteral("3"));
            counted = true;
        }
    EXPECT_TRUE(counted);

    TCell *division = NewTarget(DivisionSummary, pt);
    ASSERT_NE(division, nullptr);
    const Area area = DataArea(division);
    ASSERT_GE(area.row, 0);
    const int divisionCheck = ColumnOf(division, area.row - 1, QStringLiteral("施工单位检查评定"));
    const int divisionAccept = ColumnOf(division, area.row - 1, QStringLiteral("验收意见"));
    ASSERT_GE(divisionCheck, 0);
    ASSERT_GE(divisionAccept, 0);
    Summarize(pt);
    const QStringList rows[] = {{"土方开挖工程", "3", "不符合要求", "不合格"}, {"土方回填工程", "1", "符合要求", "合格"}};
    for (int i = 0; i < 2; ++i) {
        const int r = area.row + i;
        EXPECT_EQ((QStringList{division->GetCellString(area.nameCol, r, 0), division->GetCellString(area.countCol, r, 0),
                               division->GetCellString(divisionCheck, r, 0),
                               division->GetCellString(divisionAccept, r, 0)}),
                  rows[i]);
    }
}

// In the 宜兴 library a folder's division summary comes last: a summary
// worksheet keyed between 380 and 520 takes the templates from the
// folder's first child on.
TEST(SummaryYixing, DivisionSummaryLastInItsFolder) {
    Workbench bench([](ShellHome &home) {
        home.setSetting(QStringLiteral("SysProperty"), QStringLiteral("地区"), QStringLiteral("宜兴"));
    });
    ProjectFile *project = bench.NewProject(QStringLiteral("宜兴汇总"), 0x1);
    // 建筑屋面: 402 统表2, 403 找坡层和找平层, 404 统表2, 405 板状材料保温层,
    // 406 统表2, 407 卷材防水层, 408 统表1.
    bench.AddWorksheet(403, QStringLiteral("找坡"));
    bench.AddWorksheet(407, QStringLiteral("防水"));
    const double pt = bench.AddWorksheet(408, QStringLiteral("屋面分部"));
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
    ASSERT_NE(window, nullptr);
    TCell *cell = window->AsDocument()->GetDocCell();
    const Area area = DataArea(cell);
    ASSERT_GE(area.row, 0);
    // New worksheets are keyed after the library's records: the node
    // stands for one keyed 450 while the summary runs.
    QTreeWidgetItem *node = NodeOf(bench.tree(), pt);
    ASSERT_NE(node, nullptr);
    GetNodeRec(node)->Pt = 450;
    bench.navigator()->SummarizeSubDivisions(window->AsDocument(), cell, node, false);
    GetNodeRec(node)->Pt = pt;
    const QStringList written{cell->GetCellString(area.nameCol, area.row, 0),
                              cell->GetCellString(area.countCol, area.row, 0),
                              cell->GetCellString(area.nameCol, area.row + 1, 0),
                              cell->GetCellString(area.countCol, area.row + 1, 0),
                              cell->GetCellString(area.nameCol, area.row + 2, 0)};
    EXPECT_EQ(written, (QStringList{QStringLiteral("找坡层和找平层"), QStringLiteral("1"),
                                    QStringLiteral("卷材防水层"), QStringLiteral("1"), QString()}));
}

// A worksheet under a template that is no summary gets nothing.
// The summary reads an open source window without disturbing it: the sheet
// it shows, its current cell and selection, its scroll and an edit being
// typed there stay as they were, the edit uncommitted.
TEST_F(Summary, AnOpenSourceWindowIsReadUndisturbed) {
    double pt = 0;
    TCell *items = NewTarget(SubItemSummary, pt);
    ASSERT_NE(items, nullptr);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖一段"));
    IDocumentWindow *window = WindowOf(ws);
    ASSERT_NE(window, nullptr);
    TCell *source = window->GetDocCell();
    SetPlace(source, QStringLiteral("1~3轴"));
    window->SetDocModified(true);
    bench.main->show();
    QApplication::setActiveWindow(bench.main.get());
    // A second page shown, scrolled down, a block selected and "12" being typed.
    source->InsertSheet(1, 1);
    source->SetCurSheet(1);
    const int last = source->GetRows(1) - 1;
    source->MoveToCell(2, last);
    source->SetSelectRange(2, last - 2, 3, last);
    source->setFocus();
    TypeText(source, QStringLiteral("12"));
    ASSERT_TRUE(source->isEditing());
    auto *scroll = source->findChild<QScrollBar *>(QStringLiteral("cellVScroll"));
    ASSERT_NE(scroll, nullptr);
    const int scrolled = scroll->value();
    ASSERT_GT(scrolled, 0);

    ASSERT_TRUE(bench.Select(pt));
    nav->mnuGenerateSummaryClick();
    int col = 0, row = 0;
    ASSERT_TRUE(Heading(items, col, row));
    EXPECT_EQ(items->GetCellString(col, row + 1, 0), QStringLiteral("1~3轴"));
    EXPECT_EQ(source->GetCurSheet(), 1);
    EXPECT_EQ(source->GetCurrentCol(), 2);
    EXPECT_EQ(source->GetCurrentRow(), last);
    EXPECT_EQ(scroll->value(), scrolled);
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    source->GetSelectRange(c1, r1, c2, r2);
    EXPECT_EQ(QRect(QPoint(c1, r1), QPoint(c2, r2)), QRect(QPoint(2, last - 2), QPoint(3, last)));
    EXPECT_TRUE(source->isEditing());
    EXPECT_TRUE(source->GetCellString(2, last, 1).isEmpty());
}

TEST_F(Summary, OtherWorksheetsGetNothing) {
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖"));
    WindowOf(ws)->SetDocModified(false);
    Summarize(ws);
    EXPECT_FALSE(WindowOf(ws)->IsDocModified());
}

// The navigator's two tables of contents of a folder: a worksheet by its own
// name, templates without worksheets only in the complete one, numbered
// over the whole table.
TEST_F(Summary, TablesOfContentsOfAFolder) {
    bench.AddWorksheet(BackfillTemplate, QStringLiteral("回填"));
    ASSERT_TRUE(bench.Select(TjFolder));
    nav->projectPopupPopup();
    ASSERT_TRUE(nav->mnuGenContentList->isVisible() && nav->mnuGenContentList->isEnabled());
    ASSERT_TRUE(nav->mnuGenTotalContentList->isVisible() && nav->mnuGenTotalContentList->isEnabled());

    const struct {
        QAction *item;
        QStringList rows;
    } cases[] = {
        {nav->mnuGenContentList, {"||地基与基础", "1|01010201|  回填"}},
        {nav->mnuGenTotalContentList,
         {"||地基与基础", "1|统-0100|  地基与基础分部工程质量验收记录", "2|统-0101|  土方开挖分项工程质量验收记录",
          "3|01010101|  土方开挖工程检验批质量验收记录", "4|统-0102|  土方回填分项工程质量验收记录",
          "5|01010201|  回填", "6|统-0103|  灰土地基分项工程质量验收记录",
          "7|01020101|  灰土地基检验批质量验收记录"}},
    };
    for (const auto &c : cases) {
        QStringList rows;
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("formContentList")).withForm<TformContentList>([&rows](TformContentList *f) {
            TCell *cell = f->cellContentList;
            for (int r = 3; r < cell->GetRows(0); ++r)
                rows.append(cell->GetCellString(1, r, 0) + u'|' + cell->GetCellString(2, r, 0) + u'|' +
                            cell->GetCellString(3, r, 0));
            return 2;
        });
        c.item->trigger();
        EXPECT_EQ(rows, c.rows);
    }
}

} // namespace
