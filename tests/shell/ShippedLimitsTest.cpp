// Measured values typed into worksheets of the shipped library are judged
// against the limits their requirements state: a value outside gets its
// mark and the worksheet's node turns unqualified, one inside neither; a
// limit that follows from a design value typed into the requirement cell
// (with the formula of the standard) judges likewise.

#include "ShellTestSupport.h"

#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "NodeRec.h"
#include "TCell.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace shelltest;

namespace {

constexpr int ItemCol = 3, RequirementCol = 4, FirstMeasuredCol = 5;
constexpr int QualifiedImage = 2, FailedImage = 11;

// The key of the template whose title holds code.
double TemplateKey(QTreeWidget *tree, const QString &code) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Type == ntTemplate && (*it)->text(0).contains(code))
            return rec->Pt;
    return 0;
}

// The row of the first sheet whose item cell reads item; -1 when none does.
int ItemRow(TCell *cell, const QString &item) {
    for (int r = 1; r < cell->GetRows(0); ++r)
        if (cell->GetCellString(ItemCol, r, 0) == item)
            return r;
    return -1;
}

class ShippedLimits : public ::testing::Test {
protected:
    // A new worksheet of the template code, its window active and shown.
    void Open(const QString &code) {
        project = bench.NewProject(QStringLiteral("限值"), 0x1 | 0x2);
        ASSERT_NE(project, nullptr);
        const double templatePt = TemplateKey(bench.tree(), code);
        ASSERT_GT(templatePt, 0) << code.toStdString();
        ws = bench.AddWorksheet(templatePt, QStringLiteral("一段"));
        ASSERT_GT(ws, 0);
        doc = WindowOf(bench, ws);
        ASSERT_NE(doc, nullptr);
        cell = doc->GetDocCell();
        bench.main->show();
        QApplication::setActiveWindow(bench.main.get());
        for (QMdiSubWindow *sub : bench.main->mdiArea->subWindowList())
            if (sub == doc->GetWindow() || sub->widget() == doc->GetWindow())
                bench.main->mdiArea->setActiveSubWindow(sub);
        cell->setFocus();
    }
    int NodeImage() { return NodeImageIndex(NodeOf(bench.tree(), ws)); }
    bool Marked(int c, int r) { return cell->GetCellImageIndex(c, r, 0) == doc->TriangleMarkIndex(); }

    Workbench bench;
    ProjectFile *project = nullptr;
    double ws = 0;
    IDocumentWindow *doc = nullptr;
    TCell *cell = nullptr;
};

// 接地极顶面埋设深度 "≥0.6": 0.45 is marked and fails the worksheet; 0.7
// beside it passes, and with 0.45 replaced by 0.6 the worksheet is qualified.
TEST_F(ShippedLimits, ADepthBelowTheLeastIsMarkedAndFailsTheWorksheet) {
    Open(QStringLiteral("07070101"));
    const int r = ItemRow(cell, QStringLiteral("接地极顶面埋设深度（m）"));
    ASSERT_GT(r, 0);
    EXPECT_EQ(cell->GetCellString(RequirementCol, r, 0), QStringLiteral("≥0.6"));
    TypeIntoCell(cell, FirstMeasuredCol, r, QStringLiteral("0.45"));
    EXPECT_TRUE(Marked(FirstMeasuredCol, r));
    EXPECT_EQ(NodeImage(), FailedImage);
    TypeIntoCell(cell, FirstMeasuredCol + 1, r, QStringLiteral("0.7"));
    EXPECT_FALSE(Marked(FirstMeasuredCol + 1, r));
    EXPECT_EQ(NodeImage(), FailedImage) << "0.45 still fails it";
    TypeIntoCell(cell, FirstMeasuredCol, r, QStringLiteral("0.65"));
    EXPECT_FALSE(Marked(FirstMeasuredCol, r));
    EXPECT_EQ(NodeImage(), QualifiedImage);
}

// A row that reads "≤5%": the value past the limit is marked, the one
// inside is not.
TEST_F(ShippedLimits, PercentLimitsJudgeBothWays) {
    Open(QStringLiteral("01020101"));
    const int r = ItemRow(cell, QStringLiteral("土料有机质含量"));
    ASSERT_GT(r, 0);
    TypeIntoCell(cell, FirstMeasuredCol, r, QStringLiteral("4"));
    TypeIntoCell(cell, FirstMeasuredCol + 1, r, QStringLiteral("6"));
    EXPECT_FALSE(Marked(FirstMeasuredCol, r));
    EXPECT_TRUE(Marked(FirstMeasuredCol + 1, r));
    EXPECT_EQ(NodeImage(), FailedImage);
}

// 保温层厚度: the negative deviation is 5 % of the design thickness and at
// most 4 mm. 50 mm designed: 47 fails, 48 passes; 100 mm designed: 95.5
// fails, 96.5 passes.
TEST_F(ShippedLimits, ADesignValueSetsTheLimitByTheStandardsFormula) {
    Open(QStringLiteral("04020101"));
    const int r = ItemRow(cell, QStringLiteral("保温层厚度（设计值，负偏差5%且≤4mm）"));
    ASSERT_GT(r, 0);
    const struct {
        const char *design, *fails, *passes;
    } cases[] = {{"50", "47", "48"}, {"100", "95.5", "96.5"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.design);
        TypeIntoCell(cell, RequirementCol, r, QString::fromUtf8(k.design));
        TypeIntoCell(cell, FirstMeasuredCol, r, QString::fromUtf8(k.fails));
        TypeIntoCell(cell, FirstMeasuredCol + 1, r, QString::fromUtf8(k.passes));
        EXPECT_TRUE(Marked(FirstMeasuredCol, r));
        EXPECT_FALSE(Marked(FirstMeasuredCol + 1, r));
    }
}

} // namespace
