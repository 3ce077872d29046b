// Tree tables as trees: building in passes, the recycle-bin switch, the
// incomplete-data node, fresh keys between neighbours, level-by-level
// building, and the project's speciality filter and flat list.

#include "CoreTestSupport.h"

#include "DbTreeView.h"
#include "KeyText.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "Specialities.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"
#include "TestHome.h"

#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

struct Rec {
    double pt;
    double fpt;
    QString title;
    int type;
    bool jj = true;
    bool deleted = false;
};

class TreeBuildingTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateTable();
        ShowRecycledDocs = false;
    }
    void TearDown() override {
        FreeTreeData(&tree);
        ShowRecycledDocs = false;
    }

    void CreateTable() {
        table.Close();
        lookup.Close();
        TTable maker;
        maker.SetDatabaseName(dir.path());
        maker.SetTableName(QStringLiteral("TREE%1.DB").arg(++tables));
        DefineTreeTable(maker);
        maker.CreateTable();
        for (TTable *t : {&table, &lookup}) {
            t->SetDatabaseName(dir.path());
            t->SetTableName(maker.TableName());
            t->SetIndexFieldNames(QStringLiteral("Pt"));
            t->Open();
        }
    }

    void Fill(const QList<Rec> &records) {
        CreateTable();
        for (const Rec &r : records) {
            table.Append();
            table.FieldByName("Pt")->SetAsFloat(r.pt);
            table.FieldByName("Fpt")->SetAsFloat(r.fpt);
            table.FieldByName("Title")->SetAsString(r.title);
            table.FieldByName("Type")->SetAsInteger(r.type);
            table.FieldByName("Jj")->SetAsBoolean(r.jj);
            table.FieldByName("Deleted")->SetAsBoolean(r.deleted);
            table.FieldByName("OriginPt")->SetAsFloat(r.pt);
            table.Post();
        }
    }

    void Build(quint8 mode = 0) {
        FreeTreeData(&tree);
        BuildTreeFromTable(&tree, &table, &lookup, QStringLiteral("Title"), mode);
    }

    int TempIdOf(double pt) {
        table.SetFiltered(false);
        EXPECT_TRUE(table.FindKey({pt}));
        return table.FieldByName("TempId")->IsNull() ? 0 : table.FieldByName("TempId")->AsInteger();
    }

    // Selects the node of pt and inserts after it; the new key.
    double InsertAfter(double pt, bool asChild, int type = ntWorksheet) {
        tree.setCurrentItem(FindNode(&tree, pt));
        double key = 0;
        EXPECT_NE(InsertNodeRecord(&tree, &table, asChild, QStringLiteral("Title"), QStringLiteral("新"), key, type, -1),
                  nullptr);
        return key;
    }

    TestHome home;
    ScriptedAnswerer answers;
    QTemporaryDir dir;
    int tables = 0;
    TTable table, lookup;
    QTreeWidget tree;
};

// Records whose parents sort after them are placed in later passes; siblings
// keep key order within a pass; every shown record's slot lands in TempId.
TEST_F(TreeBuildingTest, ChildrenBelowTheirParentsKeyArePlacedInALaterPass) {
    Fill({{5, 0, "根", ntFolder},
          {1, 7, "早子", ntWorksheet},
          {6, 5, "模板", ntTemplate},
          {7, 5, "目录", ntFolder},
          {8, 6, "表", ntWorksheet, false},
          {9, 7, "晚子", ntWorksheet}});
    Build();
    EXPECT_EQ(TreeOutline(&tree), (QStringList{"根", "  模板", "    表", "  目录", "    晚子", "    早子"}));
    // Slots: shown records in key order.
    EXPECT_EQ(TempIdOf(1), 1);
    EXPECT_EQ(TempIdOf(5), 2);
    EXPECT_EQ(TempIdOf(9), 6);
    // Images by type and qualification; the records carry the key fields.
    EXPECT_EQ(NodeImageIndex(FindNode(&tree, 5)), 0);
    EXPECT_EQ(NodeImageIndex(FindNode(&tree, 6)), 4);
    EXPECT_EQ(NodeImageIndex(FindNode(&tree, 8)), 11);
    EXPECT_EQ(NodeImageIndex(FindNode(&tree, 9)), 2);
    const NodeRec *rec = GetNodeRec(FindNode(&tree, 8));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Fpt, 6);
    EXPECT_EQ(rec->Type, ntWorksheet);
    EXPECT_FALSE(rec->Jj);
    EXPECT_EQ(rec->OriginPt, 8);
}

TEST_F(TreeBuildingTest, ParentLoopsAndMissingParentsGiveTheIncompleteDataNode) {
    const QList<QList<Rec>> broken = {
        {{1, 0, "根", ntFolder}, {2, 3, "甲", ntFolder}, {3, 2, "乙", ntFolder}},
        {{1, 0, "根", ntFolder}, {4, 4, "自己", ntFolder}},
        {{1, 0, "根", ntFolder}, {2, 99, "孤儿", ntWorksheet}},
    };
    for (const QList<Rec> &records : broken) {
        Fill(records);
        Build();
        ASSERT_EQ(tree.topLevelItemCount(), 1);
        QTreeWidgetItem *node = tree.topLevelItem(0);
        EXPECT_EQ(node->text(0), QStringLiteral("数据不完整"));
        EXPECT_EQ(node->childCount(), 0);
        EXPECT_EQ(NodeImageIndex(node), -1);
        ASSERT_NE(GetNodeRec(node), nullptr);
        EXPECT_EQ(GetNodeRec(node)->Pt, 0);
    }
    // A parent that is in the recycle bin (and so not shown) strands its
    // children the same way.
    Fill({{1, 0, "根", ntFolder}, {2, 1, "删", ntWorksheet, true, true}, {3, 2, "下", ntWorksheet}});
    Build();
    EXPECT_EQ(TreeOutline(&tree), QStringList{"数据不完整"});
}

TEST_F(TreeBuildingTest, RecycledRecordsFollowModeAndSwitch) {
    Fill({{1, 0, "根", ntFolder}, {2, 1, "留", ntWorksheet}, {3, 1, "删", ntWorksheet, true, true}});
    struct Case {
        quint8 mode;
        bool show;
        bool expected;
    };
    for (const Case c : {Case{0, false, false}, Case{0, true, true}, Case{1, false, true}, Case{2, true, false}}) {
        ShowRecycledDocs = c.show;
        Build(c.mode);
        QTreeWidgetItem *recycled = FindNode(&tree, 3);
        EXPECT_EQ(recycled != nullptr, c.expected) << int(c.mode) << c.show;
        if (recycled) {
            EXPECT_EQ(NodeImageIndex(recycled), 6);
            EXPECT_TRUE(GetNodeRec(recycled)->Deleted);
        } else {
            EXPECT_EQ(TempIdOf(3), 0); // a record left out takes no slot
        }
    }
}

TEST_F(TreeBuildingTest, BuildingIgnoresAFilterLeftOnTheTableAndSortsOnRequest) {
    Fill({{1, 0, "乙根", ntFolder}, {2, 1, "b", ntWorksheet}, {3, 1, "a", ntWorksheet}, {4, 0, "甲根", ntFolder}});
    table.SetFilter(QStringLiteral("fpt=1"));
    table.SetFiltered(true);
    Build();
    EXPECT_EQ(TreeOutline(&tree), (QStringList{"乙根", "  b", "  a", "甲根"}));
    EXPECT_TRUE(table.Filtered());
    EXPECT_EQ(table.Filter(), QStringLiteral("fpt=1"));

    CoreEnvironment env;
    env.main.alphaSort = true;
    Build();
    EXPECT_EQ(TreeOutline(&tree).mid(1, 2), (QStringList{"  a", "  b"}));
}

TEST_F(TreeBuildingTest, ImagesByType) {
    const struct {
        int type;
        bool jj, deleted;
        int image;
    } cases[] = {{ntWorksheet, true, false, 2},  {ntWorksheet, false, false, 11}, {ntWorksheet, false, true, 6},
                 {ntFolder, true, false, 0},     {ntTemplate, true, false, 4},    {ntOutsideFolder, true, false, -1},
                 {50, true, false, 7},           {51, true, false, 7},            {53, true, false, 8},
                 {54, true, false, 9},           {57, true, false, 10},           {58, true, false, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(ImageIndexFor(c.type, c.jj, c.deleted), c.image) << c.type;
}

TEST_F(TreeBuildingTest, NewKeysLieBetweenTheNeighbours) {
    Fill({{12, 0, "根", ntFolder}, {3203, 12, "模板甲", ntTemplate}, {3203.5, 12, "模板乙", ntTemplate}});
    Build();
    // Between 3203 and 3203.5: from 3203 + 0.5 x 6553/32767 on, never
    // either neighbour.
    const double between = InsertAfter(3203, true);
    EXPECT_GT(between, 3203.0999);
    EXPECT_LT(between, 3203.5);
    EXPECT_EQ(between, RoundKey(between));
    // Each further child of 3203 goes right after it, before the earlier ones.
    double previous = between;
    for (int i = 0; i < 10; ++i) {
        const double next = InsertAfter(3203, true);
        EXPECT_GT(next, 3203);
        EXPECT_LT(next, previous);
        previous = next;
    }
    // After the largest key: up to 1 above it.
    for (int i = 0; i < 20; ++i) {
        table.Last();
        const double last = table.FieldByName("Pt")->AsFloat();
        const double after = InsertAfter(last, false);
        EXPECT_GE(after, last + 6553.0 / 32767 - 1e-9);
        EXPECT_LE(after, last + 1);
        EXPECT_EQ(after, RoundKey(after));
    }
    // The new node and record.
    QTreeWidgetItem *node = tree.currentItem();
    const NodeRec *rec = GetNodeRec(node);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(NodeImageIndex(node), 2);
    EXPECT_TRUE(rec->Jj);
    EXPECT_EQ(rec->OriginPt, -1);
    ASSERT_TRUE(table.FindKey({rec->Pt}));
    EXPECT_TRUE(table.FieldByName("Jj")->AsBoolean());
    EXPECT_FALSE(table.FieldByName("Deleted")->AsBoolean());
    EXPECT_EQ(table.FieldByName("OriginPt")->AsFloat(), rec->Pt); // no origin: its own key
    EXPECT_EQ(table.FieldByName("Fpt")->AsFloat(), 12);
    EXPECT_EQ(node->parent(), FindNode(&tree, 12));
    // Rebuilt, the children of 3203 stand in key order: the latest first.
    Build();
    QTreeWidgetItem *parent = FindNode(&tree, 3203);
    ASSERT_EQ(parent->childCount(), 11);
    EXPECT_EQ(GetNodeRec(parent->child(0))->Pt, previous);
    EXPECT_EQ(GetNodeRec(parent->child(10))->Pt, between);
}

// A new node stands at once where a rebuilt tree puts it: a sibling inserted
// after a middle sibling (a clone beside its source), a child before the
// children keyed higher, a node after the last of a parent with children
// keyed below it, and a root after the largest key.
TEST_F(TreeBuildingTest, ANewNodeStandsWhereARebuiltTreePutsIt) {
    const struct {
        const char *name;
        double selected;
        bool asChild;
    } cases[] = {{"sibling after the first", 3203, false},
                 {"sibling after the middle", 3204, false},
                 {"first child", 12, true},
                 {"child of a parent with early children", 40, true},
                 {"after a late child", 41, false},
                 {"after an early child", 2, false},
                 {"root after the largest key", 50, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fill({{2, 40, "早子", ntWorksheet},
              {12, 0, "根", ntFolder},
              {3203, 12, "甲", ntWorksheet},
              {3204, 12, "乙", ntWorksheet},
              {3205, 12, "丙", ntWorksheet},
              {40, 0, "目录", ntFolder},
              {41, 40, "晚子", ntWorksheet},
              {50, 0, "末", ntFolder}});
        Build();
        const double key = InsertAfter(c.selected, c.asChild);
        const QStringList inserted = TreeOutline(&tree);
        EXPECT_EQ(GetNodeRec(tree.currentItem())->Pt, key);
        Build();
        EXPECT_EQ(inserted, TreeOutline(&tree));
    }
}

TEST_F(TreeBuildingTest, NeighboursWithoutRoomSendTheKeyAboveTheLast) {
    Fill({{1, 0, "根", ntFolder}, {1.0000000000001, 1, "甲", ntTemplate}, {1.0000000000002, 1, "乙", ntTemplate},
          {50, 0, "末", ntFolder}});
    Build();
    const double key = InsertAfter(1.0000000000001, false);
    EXPECT_EQ(key, 51);
    // The filter the caller left is back on afterwards.
    table.SetFilter(QStringLiteral("fpt=1"));
    table.SetFiltered(true);
    InsertAfter(50, true);
    EXPECT_TRUE(table.Filtered());
}

// A draw that rounds onto a neighbour is drawn again: with one key of room
// left, about a quarter of the draws land on the next key, and the new key
// still lies between the two every time.
TEST_F(TreeBuildingTest, TheLastKeyOfRoomIsFound) {
    Fill({{1, 0, "根", ntFolder}, {1.0000000000001, 1, "甲", ntTemplate}, {1.0000000000003, 1, "乙", ntTemplate},
          {50, 0, "末", ntFolder}});
    for (int round = 0; round < 40; ++round) {
        Build();
        ASSERT_EQ(InsertAfter(1.0000000000001, false), 1.0000000000002) << "round " << round;
        ASSERT_TRUE(table.FindKey({1.0000000000002}));
        table.Delete();
    }
}

// Many worksheets added at one place: each goes between its neighbours while
// a key of 14 significant digits fits there, and after the largest key once
// none does; no two share a key.
TEST_F(TreeBuildingTest, ManyInsertionsAtOnePlace) {
    Fill({{12, 0, "根", ntFolder}, {3203, 12, "模板甲", ntTemplate}, {3204, 12, "模板乙", ntTemplate}});
    Build();
    QSet<double> keys{12, 3203, 3204};
    double next = 3204, largest = 3204;
    int between = 0;
    for (int i = 0; i < 100; ++i) {
        const double key = InsertAfter(3203, true);
        ASSERT_FALSE(keys.contains(key)) << i;
        keys.insert(key);
        EXPECT_EQ(key, RoundKey(key));
        if (key < next) {
            EXPECT_GT(key, 3203) << i;
            next = key;
            ++between;
        } else {
            // No room: one step of the 14th digit (1e-10 here) or less is left.
            EXPECT_LE(next - 3203, 1.5e-10) << i;
            EXPECT_EQ(key, largest + 1) << i;
        }
        largest = std::max(largest, key);
    }
    // Each key keeps at least a fifth of the room (u >= 0.2): from 1 down to
    // 1e-10 that is at least 14 keys, and far fewer than the 100.
    EXPECT_GE(between, 14);
    EXPECT_LT(between, 100);
}

TEST_F(TreeBuildingTest, AddChildNodesBuildsLevelByLevel) {
    Fill({{1, 0, "根", ntFolder},
          {2, 1, "目录", ntFolder},
          {3, 2, "模板", ntTemplate},
          {4, 3, "表", ntWorksheet},
          {5, 3, "删", ntWorksheet, true, true},
          {6, 1, "外部", 52},
          {7, 7, "自己", ntFolder}});
    auto *root = new QTreeWidgetItem(QStringList{"根"});
    tree.addTopLevelItem(root);
    AddChildNodes(&tree, root, &table, 1);
    EXPECT_EQ(TreeOutline(&tree), (QStringList{"根", "  目录", "    模板", "      表", "      删", "  外部"}));
    EXPECT_EQ(NodeImageIndex(FindNode(&tree, 5)), 6); // recycled, whatever the switch
    EXPECT_EQ(NodeImageIndex(FindNode(&tree, 3)), 4);
    EXPECT_EQ(NodeImageIndex(FindNode(&tree, 6)), -1);
    EXPECT_EQ(GetNodeRec(FindNode(&tree, 4))->Fpt, 3);
    // The table stays filtered on the last parent visited.
    EXPECT_TRUE(table.Filtered());
    EXPECT_EQ(table.Filter(), QStringLiteral("fpt=6"));
    // A record that is its own parent does not recurse for ever.
    auto *self = new QTreeWidgetItem(QStringList{"自己"});
    tree.addTopLevelItem(self);
    AddChildNodes(&tree, self, &table, 7);
    EXPECT_LE(self->childCount(), 1);
    AddChildNodes(nullptr, root, &table, 1);
    AddChildNodes(&tree, nullptr, &table, 1);
}

// --- The project's tree ------------------------------------------------------------

class ProjectTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
    }
    void TearDown() override { env.reset(); }

    static QStringList roots(QTreeWidget *tree) {
        QStringList titles;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            titles.append(tree->topLevelItem(i)->text(0));
        return titles;
    }

    TestHome home;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
};

TEST_F(ProjectTreeTest, TheSpecialityMaskChoosesTheRoots) {
    ProjectFile *project = env->NewProject(QStringLiteral("专业"), 0x1 | 0x1000);
    EXPECT_EQ(roots(project->treeView), (QStringList{"土建", "消防"}));
    EXPECT_EQ(TreeOutline(project->treeView).size(), 5); // 土建 with its folder and two templates, 消防

    project->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(AllSpecialityBits));
    project->RefreshTree();
    EXPECT_EQ(project->treeView->topLevelItemCount(), 18);

    for (const QString &unreadable : {QString(), QStringLiteral("abc")}) {
        project->SetSysProperty(QStringLiteral("CheckStatus"), unreadable);
        project->RefreshTree();
        EXPECT_EQ(project->treeView->topLevelItemCount(), 0);
    }
}

TEST_F(ProjectTreeTest, TheFlatListShowsTheWorksheetsOfTheCheckedSpecialities) {
    ProjectFile *project = env->NewProject(QStringLiteral("平铺"));
    const double a = AddWorksheet(project, TjTemplateA, QStringLiteral("土建表一"));
    AddWorksheet(project, TjTemplateB, QStringLiteral("土建表二"));
    AddWorksheet(project, DqTemplate, QStringLiteral("电气表"));
    project->treeView->setCurrentItem(FindNode(project->treeView, a));
    project->MoveToRecycleBin(project->treeView->currentItem());

    env->navigator.treeForm = false;
    env->navigator.checked = 0x1;
    project->RefreshTree();
    EXPECT_EQ(roots(project->treeView), (QStringList{"土建表一", "土建表二"}));
    EXPECT_EQ(NodeImageIndex(project->treeView->topLevelItem(0)), 6);
    EXPECT_EQ(NodeImageIndex(project->treeView->topLevelItem(1)), 2);
    env->navigator.checked = 0x1 | 0x2;
    project->RefreshTree();
    EXPECT_EQ(roots(project->treeView), (QStringList{"土建表一", "土建表二", "电气表"}));
    EXPECT_FALSE(project->treeView->isHidden());
    EXPECT_FALSE(project->table->Filtered());
}

} // namespace
