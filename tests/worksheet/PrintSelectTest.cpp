// "选择打印": the tree below a folder of a project with check boxes, the
// spreading of a tick, the ticked records in tree order, the copies check
// and a table whose parents form a loop.

#include "WorksheetTestSupport.h"

#include "DbTreeView.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TTable.h"
#include "TformPrintSelect.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace worksheettest;

namespace {

QTreeWidgetItem *NodeOf(QTreeWidget *tree, double pt) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == pt)
            return *it;
    return nullptr;
}

QList<double> Keys(const QList<NodeRec *> &records) {
    QList<double> keys;
    for (const NodeRec *rec : records)
        keys.append(rec->Pt);
    return keys;
}

class PrintSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("打印选择"));
        templatePt = env.boundTemplate;
        first = env.AddWorksheet(project, templatePt, QStringLiteral("甲"));
        second = env.AddWorksheet(project, templatePt, QStringLiteral("乙"));
        // The second worksheet is in the recycle bin: it is listed all the same.
        SetRecordField(project, second, QStringLiteral("Deleted"), true);
        folder = RecordField(project, templatePt, QStringLiteral("fpt")).toDouble();
        top = RecordField(project, folder, QStringLiteral("fpt")).toDouble();
        ASSERT_GT(top, 0) << "the template lies two levels below a folder";
    }

    WorksheetEnvironment env;
    ProjectFile *project = nullptr;
    double templatePt = 0, first = 0, second = 0, folder = 0, top = 0;
};

// The folder, its sub-folder and the template nest as in the project; the
// worksheets follow in key order; a tick spreads down and never up; the
// ticked records come in tree order, worksheets alone unless all.
TEST_F(PrintSelectTest, TreeTicksAndOrder) {
    TformPrintSelect dialog;
    dialog.LoadPrintTree(project->table.get(), top);
    QTreeWidget *tree = dialog.tvProjectDocs;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(GetNodeRec(tree->topLevelItem(0))->Pt, top);
    QTreeWidgetItem *folderNode = NodeOf(tree, folder);
    QTreeWidgetItem *templateNode = NodeOf(tree, templatePt);
    ASSERT_TRUE(folderNode && templateNode);
    EXPECT_EQ(folderNode->parent(), tree->topLevelItem(0));
    EXPECT_EQ(templateNode->parent(), folderNode);
    // Siblings come in key order.
    const double low = std::min(first, second), high = std::max(first, second);
    ASSERT_EQ(templateNode->childCount(), 2);
    EXPECT_EQ(GetNodeRec(templateNode->child(0))->Pt, low);
    EXPECT_EQ(GetNodeRec(templateNode->child(1))->Pt, high);
    EXPECT_TRUE(GetNodeRec(NodeOf(tree, second))->Deleted);
    EXPECT_TRUE(dialog.chkExceptTemplate->isChecked());
    EXPECT_EQ(dialog.lbledtCount->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialog.GetCheckedDocuments(true).isEmpty());

    // A click on a label changes nothing.
    dialog.show();
    tree->scrollToItem(templateNode);
    const QRect label = tree->visualItemRect(templateNode);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(label.right() - 2, label.center().y()));
    EXPECT_FALSE(IsNodeChecked(templateNode));

    // A tick on the template spreads to its worksheets, not to its folder.
    templateNode->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(IsNodeChecked(templateNode->child(0)) && IsNodeChecked(templateNode->child(1)));
    EXPECT_FALSE(IsNodeChecked(folderNode));
    EXPECT_EQ(Keys(dialog.GetCheckedDocuments(false)), (QList<double>{low, high}));
    EXPECT_EQ(Keys(dialog.GetCheckedDocuments(true)), (QList<double>{templatePt, low, high}));

    // The top node ticks everything; unticking a worksheet leaves its parents.
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    templateNode->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(IsNodeChecked(templateNode) && IsNodeChecked(folderNode));
    const QList<double> all = Keys(dialog.GetCheckedDocuments(true));
    ASSERT_GE(all.size(), 4);
    EXPECT_EQ(all.first(), top);
    EXPECT_LT(all.indexOf(folder), all.indexOf(templatePt));
    EXPECT_LT(all.indexOf(templatePt), all.indexOf(high));
    EXPECT_FALSE(all.contains(low));
    EXPECT_EQ(Keys(dialog.GetCheckedDocuments(false)), QList<double>{high});
}

// The copies must be a whole number above 0.
TEST_F(PrintSelectTest, CopiesAreChecked) {
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {{"0", false}, {"", false}, {"-3", false}, {"二", false}, {"1", true}, {"12", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedAnswerer answers;
        if (!c.accepted)
            answers.expectMessageDialog(QStringLiteral("打印份数必需是大于0的数字！")).reply(1);
        TformPrintSelect dialog;
        dialog.lbledtCount->setText(QString::fromUtf8(c.text));
        dialog.btnOKClick();
        EXPECT_EQ(dialog.result(), c.accepted ? 1 : 0);
        EXPECT_EQ(dialog.Copies() > 0, c.accepted);
    }
}

// A record whose parent is its own descendant does not make the tree
// endless, and the table keeps the filter it had.
TEST_F(PrintSelectTest, ParentLoopEndsAndFilterIsKept) {
    SetRecordField(project, folder, QStringLiteral("fpt"), templatePt);
    TTable *table = project->table.get();
    table->SetFilter(QStringLiteral("Type=0"));
    table->SetFiltered(true);
    TformPrintSelect dialog;
    dialog.LoadPrintTree(table, folder);
    EXPECT_EQ(table->Filter(), QStringLiteral("Type=0"));
    EXPECT_TRUE(table->Filtered());
    table->SetFiltered(false);
    table->SetFilter(QString());
    QTreeWidgetItem *templateNode = NodeOf(dialog.tvProjectDocs, templatePt);
    ASSERT_NE(templateNode, nullptr);
    EXPECT_EQ(templateNode->childCount(), 2);
    int folders = 0;
    for (QTreeWidgetItemIterator it(dialog.tvProjectDocs); *it; ++it)
        folders += GetNodeRec(*it)->Pt == folder;
    EXPECT_EQ(folders, 1);
}

} // namespace
