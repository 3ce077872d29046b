// "目录": the table of contents of a hand-made branch of a project tree
// (folders, templates with and without worksheets, a folder of outside
// files), the shortening of "统表" codes, the format tool bar and the row
// menu.

#include "WorksheetTestSupport.h"

#include "DbTreeView.h"
#include "Gb18030.h"
#include "IWorksheetFactory.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformContentList.h"
#include "Utility.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// One row of the table: number, code, name.
struct Entry {
    QString number, code, name;
    bool operator==(const Entry &) const = default;
};

void PrintTo(const Entry &e, std::ostream *os) {
    *os << '[' << e.number.toStdString() << '|' << e.code.toStdString() << '|' << e.name.toStdString() << ']';
}

class ContentListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("目录"));
        // A branch of its own, below the project's library nodes:
        //   0100_地基与基础                     folder
        //     01_土方                           folder at depth 1
        //       统表2-0101_土方开挖分项          template with a worksheet
        //       01010101_土方开挖_检验批         template with two worksheets and
        //                                        a recycled one (two "_")
        //     02_地基                           folder at depth 1
        //       01020101_灰土地基               template without worksheets
        //       外部文件                         folder of outside files
        QTreeWidget *tree = project->treeView;
        root = Node(nullptr, QStringLiteral("0100_地基与基础"), ntFolder);
        tree->addTopLevelItem(root);
        QTreeWidgetItem *earth = Node(root, QStringLiteral("01_土方"), ntFolder);
        Node(Node(earth, QStringLiteral("统表2-0101_土方开挖分项"), ntTemplate), QStringLiteral("一段"), ntWorksheet);
        QTreeWidgetItem *lots = Node(earth, QStringLiteral("01010101_土方开挖_检验批"), ntTemplate);
        Node(lots, QStringLiteral("二段"), ntWorksheet);
        GetNodeRec(Node(lots, QStringLiteral("回收"), ntWorksheet))->Deleted = true;
        Node(lots, QStringLiteral("三段"), ntWorksheet);
        QTreeWidgetItem *ground = Node(root, QStringLiteral("02_地基"), ntFolder);
        empty = Node(ground, QStringLiteral("01020101_灰土地基"), ntTemplate);
        Node(ground, QStringLiteral("外部文件"), ntOutsideFolder);
    }

    QTreeWidgetItem *Node(QTreeWidgetItem *parent, const QString &title, qint16 type) {
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
        node->setText(0, title);
        auto *rec = new NodeRec;
        rec->Pt = 90000 + (++keys);
        rec->Type = type;
        SetNodeRec(node, rec);
        return node;
    }

    // The entry rows of a built table: every row below the heading.
    static QList<Entry> Entries(TCell *cell) {
        QList<Entry> rows;
        for (int r = HeadingRows + 1; r < cell->GetRows(0); ++r)
            rows.append({cell->GetCellString(1, r, 0), cell->GetCellString(2, r, 0), cell->GetCellString(3, r, 0)});
        return rows;
    }

    // The shipped list has two heading rows above its two entry rows.
    static constexpr int HeadingRows = 2;

    WorksheetEnvironment env;
    ProjectFile *project = nullptr;
    QTreeWidgetItem *root = nullptr, *empty = nullptr;
    int keys = 0;
};

// Each worksheet is listed under its own name with its template's code (a
// recycled one not); the ordinary table leaves out the template without
// worksheets and the empty folder of outside files, the complete one lists
// them by their own names; numbers run across
// folders; a blank row parts the folders at depth 1; names are indented by
// depth; codes split at the last "_" and a "统表" code is shortened.
TEST_F(ContentListTest, OrdinaryAndCompleteTables) {
    const Entry top{"", "0100", "地基与基础"}, earth{"", "01", "  土方"}, summary{"1", "统-0101", "    一段"},
        lot2{"2", "01010101_土方开挖", "    二段"}, lot3{"3", "01010101_土方开挖", "    三段"}, blank{},
        ground{"", "02", "  地基"};
    const struct {
        bool complete;
        QList<Entry> rows;
    } cases[] = {
        {false, {top, earth, summary, lot2, lot3, blank, ground}},
        {true, {top, earth, summary, lot2, lot3, blank, ground, {"4", "01020101", "    灰土地基"}, {"5", "", "    外部文件"}}},
    };
    project->treeView->setCurrentItem(root);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.complete);
        TformContentList form;
        ASSERT_TRUE(form.BuildContentList(c.complete));
        TCell *cell = form.cellContentList;
        EXPECT_EQ(Entries(cell), c.rows);
        // Folders in 黑体, every written row 1.5 times its best height.
        const int heiti = cell->FindFontIndex(QStringLiteral("黑体"), 0);
        for (int r = HeadingRows + 1; r < cell->GetRows(0); ++r) {
            if (cell->GetCellString(3, r, 0).isEmpty())
                continue;
            const bool folder = cell->GetCellString(1, r, 0).isEmpty();
            EXPECT_EQ(cell->GetCellFont(3, r, 0) == heiti, folder) << r;
            EXPECT_EQ(cell->GetRowHeight(r, 0), int(cell->GetRowBestHeight(r) * 1.5)) << r;
        }
        EXPECT_FALSE(cell->GetModified());
    }
}

// A folder of outside files that holds one is listed with its number in
// the ordinary table too, its files below it without numbers; recycled
// files are not listed, and a folder holding only those is left out.
TEST_F(ContentListTest, AFolderOfOutsideFilesIsListedWhenItHoldsFiles) {
    QTreeWidgetItem *outside = root->child(1)->child(1);
    ASSERT_EQ(outside->text(0), QStringLiteral("外部文件"));
    GetNodeRec(Node(outside, QStringLiteral("旧方案"), 51))->Deleted = true;
    project->treeView->setCurrentItem(outside);
    {
        TformContentList form;
        ASSERT_TRUE(form.BuildContentList(false));
        EXPECT_TRUE(Entries(form.cellContentList).isEmpty());
    }
    Node(outside, QStringLiteral("施工方案"), 51);
    project->treeView->setCurrentItem(root->child(1));
    TformContentList form;
    ASSERT_TRUE(form.BuildContentList(false));
    EXPECT_EQ(Entries(form.cellContentList),
              (QList<Entry>{{"", "02", "地基"}, {"1", "", "  外部文件"}, {"", "", "    施工方案"}}));
}

// The complete flag holds for the selected node too; a worksheet and no
// selection list nothing: only the spare and working rows go.
TEST_F(ContentListTest, SelectionsThatListNothing) {
    QTreeWidgetItem *worksheet = root->child(0)->child(0)->child(0);
    const struct {
        QTreeWidgetItem *selected;
        bool complete;
        int entries;
    } cases[] = {{empty, false, 0}, {empty, true, 1}, {worksheet, true, 0}, {nullptr, true, 0}};
    for (const auto &c : cases) {
        project->treeView->setCurrentItem(c.selected);
        TformContentList form;
        ASSERT_TRUE(form.BuildContentList(c.complete));
        EXPECT_EQ(form.cellContentList->GetRows(0), HeadingRows + 1 + c.entries);
    }
}

// A "统表" code keeps its first 2 and last 5 GB18030 bytes, never half a
// character; a code shorter than 5 bytes is its own tail.
TEST(ContentListCode, ShortenedToWholeCharacters) {
    const struct {
        const char *code, *shortened;
    } cases[] = {
        {"统表2-0101", "统-0101"},
        {"统表甲乙丙", "统乙丙"},        // the 5th byte from the end is half of 甲
        {"A统表12", "A表12"},            // the 2nd byte is half of 统
        {"统表1-\U00020000", "统-\U00020000"}, // a four-byte character
        {"统表", "统统表"},
    };
    for (const auto &c : cases) {
        const QString shortened = TformContentList::ShortenCode(QString::fromUtf8(c.code));
        EXPECT_EQ(shortened, QString::fromUtf8(c.shortened)) << c.code;
        EXPECT_FALSE(Gb18030::decode(Gb18030::encode(shortened)).contains(QChar(0xFFFD)));
    }
}

// A click shows the current cell's format: style 10 is bold and
// underline; an odd style leaves the three buttons alone.
TEST_F(ContentListTest, ClickShowsTheCellFormat) {
    TformContentList form;
    ASSERT_TRUE(form.BuildContentList(false));
    TCell *cell = form.cellContentList;
    // The heading row "序号 编号 名称 备注" holds single cells.
    cell->SetCellFontStyle(2, 2, 0, 10);
    cell->SetCellFontSize(2, 2, 0, 14.6);
    cell->SetCellAlign(2, 2, 0, 4 | 16);
    cell->SetCellTextStyle(2, 2, 0, 2);
    cell->SetCellFontStyle(3, 2, 0, 5);
    cell->SetCellFont(3, 2, 0, -1);
    cell->SetCellFontSize(3, 2, 0, 0);
    form.TB_FontStyleItalic->setChecked(true);

    cell->MoveToCell(2, 2);
    form.cellContentListMouseLClick(2, 2, 0);
    EXPECT_TRUE(form.TB_FontStyleBold->isChecked());
    EXPECT_FALSE(form.TB_FontStyleItalic->isChecked());
    EXPECT_TRUE(form.TB_FontStyleUnderline->isChecked());
    EXPECT_EQ(form.Combo_FontSize->currentText(), QStringLiteral("14"));
    EXPECT_TRUE(form.TB_FontAlignBet1->isChecked() && form.TB_FontAlignbottom->isChecked());
    EXPECT_FALSE(form.TB_FontAlignLeft->isChecked() || form.TB_FontAligntop->isChecked());
    EXPECT_TRUE(form.toolbtnCellWrap->isChecked());

    cell->MoveToCell(3, 2);
    form.cellContentListMouseLClick(3, 2, 0);
    EXPECT_TRUE(form.TB_FontStyleBold->isChecked());
    EXPECT_TRUE(form.TB_FontStyleUnderline->isChecked());
    EXPECT_EQ(form.Combo_FontName->currentText(), QStringLiteral("宋体"));
    EXPECT_EQ(form.Combo_FontSize->currentText(), QStringLiteral("10"));
}

// The format buttons apply to every selected cell, one alignment button
// down per group; a size that is not a whole number changes nothing.
TEST_F(ContentListTest, FormatAppliesToTheSelection) {
    TformContentList form;
    ASSERT_TRUE(form.BuildContentList(false));
    TCell *cell = form.cellContentList;
    const int style = cell->GetCellFontStyle(3, 2, 0);
    const double size = cell->GetCellFontSize(1, 2, 0);
    cell->MoveToCell(1, 2);
    cell->SetSelectRange(1, 2, 2, 2);
    form.TB_FontStyleItalic->setChecked(true);
    form.TB_FontStyleBoldClick(form.TB_FontStyleItalic);
    form.TB_FontAlignRight->setChecked(true);
    form.TB_FontAlignLeftClick(form.TB_FontAlignRight);
    form.TB_FontAlignBet1->setChecked(true);
    form.TB_FontAlignLeftClick(form.TB_FontAlignBet1);
    form.Combo_FontSize->setCurrentText(QStringLiteral("12.5"));
    form.Combo_FontSizeChange();
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(cell->GetCellFontStyle(c, 2, 0), 4);
        EXPECT_EQ(cell->GetCellAlign(c, 2, 0), 4);
        EXPECT_EQ(cell->GetCellFontSize(c, 2, 0), size);
    }
    EXPECT_FALSE(form.TB_FontAlignRight->isChecked());
    EXPECT_EQ(cell->GetCellFontStyle(3, 2, 0), style);
    form.Combo_FontSize->setCurrentText(QStringLiteral("16"));
    form.Combo_FontSizeChange();
    EXPECT_EQ(cell->GetCellFontSize(2, 2, 0), 16.0);
}

// Row and column menu: the items of the headings; deleting asks first.
TEST_F(ContentListTest, RowAndColumnMenu) {
    TformContentList form;
    ASSERT_TRUE(form.BuildContentList(false));
    TCell *cell = form.cellContentList;
    const int rows = cell->GetRows(0), cols = cell->GetCols(0);
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("是否删除当前行?")).reply(2);
    answers.expectMessageDialog(QStringLiteral("是否删除当前行?")).reply(6);
    answers.expectMessageDialog(QStringLiteral("是否删除当前列?")).reply(6);
    form.cellContentListMenuCommand(0, 1, 2003);
    ASSERT_EQ(cell->GetRows(0), rows + 1);
    form.cellContentListMenuCommand(0, rows, 2002);
    EXPECT_EQ(cell->GetRows(0), rows + 1);
    form.cellContentListMenuCommand(0, rows, 2002);
    EXPECT_EQ(cell->GetRows(0), rows);
    EXPECT_EQ(cell->GetCellString(1, 2, 0), QStringLiteral("序号"));
    form.cellContentListMenuCommand(1, 0, 3003);
    form.cellContentListMenuCommand(1, 0, 3001);
    EXPECT_EQ(cell->GetCols(0), cols + 2);
    form.cellContentListMenuCommand(1, 0, 3002);
    EXPECT_EQ(cell->GetCols(0), cols + 1);
}

// The factory shows the window modally, built from the selected node.
TEST_F(ContentListTest, FactoryShowsTheTable) {
    project->treeView->setCurrentItem(root);
    QList<Entry> shown;
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("formContentList")).withForm<TformContentList>([&shown](TformContentList *f) {
        shown = Entries(f->cellContentList);
        return 2;
    });
    EXPECT_EQ(ProgramGlobals::worksheets()->ExecContentList(true), 2);
    EXPECT_EQ(shown.size(), 9);
}

// Without its template the table is not shown; the user is told why.
TEST_F(ContentListTest, MissingTemplateIsReported) {
    ASSERT_TRUE(QFile::remove(AppFolder() + QStringLiteral("lib/ContentList.cll")));
    project->treeView->setCurrentItem(root);
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("不能打开目录模板。")).reply(1);
    EXPECT_EQ(ProgramGlobals::worksheets()->ExecContentList(false), 2);
}

// "打印(&P)" prints the table as one job; the workbook is never saved.
TEST_F(ContentListTest, PrintWritesTheTable) {
    QTemporaryDir printed;
    const QByteArray oldTarget = qgetenv("PALVEN_PRINT_TO");
    qputenv("PALVEN_PRINT_TO", printed.path().toUtf8());
    project->treeView->setCurrentItem(root);
    const auto bytes = [] {
        QFile file(AppFolder() + QStringLiteral("lib/ContentList.cll"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    {
        TformContentList form;
        ASSERT_TRUE(form.BuildContentList(true));
        form.btnPrint->click();
        form.btnClose->click();
    }
    EXPECT_EQ(bytes(), before);
    if (oldTarget.isNull())
        qunsetenv("PALVEN_PRINT_TO");
    else
        qputenv("PALVEN_PRINT_TO", oldTarget);
    const QStringList jobs = QDir(printed.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(jobs.size(), 1);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QDir(printed.path()).filePath(jobs.first()), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("灰土地基"))) << out.toStdString();
}

} // namespace
