// The content search without a window: results per node in tree order,
// the same on one thread as on many, for plain and protected projects, with
// damaged, foreign and missing workbooks passed over; templates read from
// the library; a stopped search answers exactly its first nodes.

#include "CoreTestSupport.h"

#include "ContentSearch.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "NodeRec.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TTable.h"
#include "TestHome.h"

#include <QFile>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

const QString SearchedText = QStringLiteral("第7轴线偏差");

class ContentSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
        project = env->NewProject(QStringLiteral("查找"));
    }
    void TearDown() override { env.reset(); }

    // Writes texts into a worksheet's workbook, one list per sheet (sheets
    // are added as needed), with the project's worksheet password.
    void Write(double pt, const QList<QStringList> &sheets) {
        const QString file = WorksheetFile(project, pt);
        TCell cell;
        ASSERT_GT(cell.OpenFile(file, GetDocumentPassword()), 0) << file.toStdString();
        for (int s = 0; s < sheets.size(); ++s) {
            if (s >= cell.GetTotalSheets())
                cell.workbook().insertSheets(s, 1);
            for (int i = 0; i < sheets.at(s).size(); ++i)
                cell.SetCellString(1 + i, 2 + s, s, sheets.at(s).at(i));
        }
        cell.SetFilePassword(project->GetWorksheetPassword());
        ASSERT_GT(cell.SaveFile(file, 0), 0);
    }

    // The nodes the navigator searches, in tree order.
    QList<ContentSearch::Node> Nodes(bool templates) const {
        QList<ContentSearch::Node> nodes;
        for (QTreeWidgetItemIterator it(project->treeView); *it; ++it)
            if (const NodeRec *rec = GetNodeRec(*it);
                rec && !rec->Deleted && (rec->Type == ntWorksheet || (templates && rec->Type == ntTemplate)))
                nodes.append({rec->Pt, rec->Type == ntTemplate});
        return nodes;
    }

    // Sheets matching per node, in tree order, on the given threads.
    QList<int> Sheets(const QList<ContentSearch::Node> &nodes, int threads, const QString &value = SearchedText,
                      int oper = 1) const {
        ContentSearch search(value, oper);
        EXPECT_EQ(search.Locate(*project, nodes), QString());
        const ContentSearch::Outcome outcome = search.Run(threads);
        EXPECT_FALSE(outcome.Stopped());
        return outcome.sheets;
    }

    TestHome home;
    std::unique_ptr<CoreEnvironment> env;
    ProjectFile *project = nullptr;
};

// Worksheets with the value on no sheet, one sheet or two of three, in
// turns, among them a damaged workbook, one under another password and one
// whose file is gone: each node gets its count
// in tree order, the same on one thread as on eight, in a protected and in
// a plain project.
TEST_F(ContentSearchTest, EachNodeGetsItsMatchingSheetsInTreeOrderOnAnyThreads) {
    for (const bool protectedProject : {true, false}) {
        SCOPED_TRACE(protectedProject ? "protected" : "plain");
        project = env->NewProject(protectedProject ? QStringLiteral("有口令") : QStringLiteral("无口令"));
        project->SetSysProperty(QStringLiteral("HasPassword"), protectedProject ? QStringLiteral("y") : QStringLiteral("n"));
        ASSERT_EQ(project->GetWorksheetPassword().isEmpty(), !protectedProject);
        QHash<double, int> expected;
        for (int i = 0; i < 24; ++i) {
            const double pt = AddWorksheet(project, i % 2 ? TjTemplateB : TjTemplateA, QStringLiteral("表%1").arg(i));
            switch (i % 3) {
            case 0:
                Write(pt, {{QStringLiteral("无关")}});
                expected[pt] = 0;
                break;
            case 1:
                Write(pt, {{QStringLiteral("偏差：") + SearchedText + QStringLiteral("（复测）")}});
                expected[pt] = 1;
                break;
            default:
                Write(pt, {{SearchedText, SearchedText}, {QStringLiteral("无关")}, {QStringLiteral("x"), SearchedText}});
                expected[pt] = 2;
                break;
            }
        }
        const double damaged = AddWorksheet(project, TjTemplateA, QStringLiteral("坏"));
        Write(damaged, {{SearchedText}});
        QFile::resize(WorksheetFile(project, damaged), QFile(WorksheetFile(project, damaged)).size() / 2);
        const double foreign = AddWorksheet(project, TjTemplateA, QStringLiteral("别人的"));
        {
            TCell cell;
            cell.SetCellString(1, 1, 0, SearchedText);
            cell.SetFilePassword(QStringLiteral("另一个口令"));
            ASSERT_GT(cell.SaveFile(WorksheetFile(project, foreign), 0), 0);
        }
        const double gone = AddWorksheet(project, TjTemplateB, QStringLiteral("丢失"));
        QFile::remove(WorksheetFile(project, gone));
        for (const double pt : {damaged, foreign, gone})
            expected[pt] = 0;

        const QList<ContentSearch::Node> nodes = Nodes(false);
        QList<int> wanted;
        for (const ContentSearch::Node &node : nodes) {
            ASSERT_TRUE(expected.contains(node.pt)) << node.pt;
            wanted.append(expected.value(node.pt));
        }
        ASSERT_EQ(wanted.size(), 27);
        EXPECT_EQ(Sheets(nodes, 1), wanted);
        EXPECT_EQ(Sheets(nodes, 8), wanted);
        // "等于" takes the whole text only: the cell with more around the value is no match.
        QList<int> whole = wanted;
        for (int &n : whole)
            n = n == 1 ? 0 : n;
        EXPECT_EQ(Sheets(nodes, 8, SearchedText, 0), whole);
    }
}

// Templates are read from the library with the built-in password; a node
// without a record matches nothing.
TEST_F(ContentSearchTest, TemplatesAreReadFromTheLibrary) {
    const double fromA = AddWorksheet(project, TjTemplateA, QStringLiteral("甲"));
    const double fromB = AddWorksheet(project, TjTemplateB, QStringLiteral("乙"));
    QList<ContentSearch::Node> nodes = {{TjTemplateA, true}, {fromA, false}, {TjTemplateB, true}, {fromB, false},
                                        {DqTemplate, true},  {987654, false}, {987655, true}};
    // "土方开挖检验批" is the first template's title, on its workbook and on copies of it.
    EXPECT_EQ(Sheets(nodes, 4, QStringLiteral("土方开挖")), QList<int>({1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Sheets(nodes, 4, QStringLiteral("检验批")), QList<int>({1, 1, 1, 1, 1, 0, 0}));
    // Worksheets only: the templates' workbooks are not read.
    EXPECT_EQ(Sheets(Nodes(false), 4, QStringLiteral("土方开挖")), QList<int>({1, 0}));
}

// Stopped through the poll, a search answers the nodes up to where it got,
// each with its full count: on one thread exactly those it had read when
// told; on many, the first ones, as many as had been handed out.
TEST_F(ContentSearchTest, AStoppedSearchAnswersExactlyItsFirstNodes) {
    QHash<double, int> expected;
    for (int i = 0; i < 12; ++i) {
        const double pt = AddWorksheet(project, TjTemplateA, QStringLiteral("表%1").arg(i));
        Write(pt, {{i % 2 ? SearchedText : QString()}});
        expected[pt] = i % 2;
    }
    const QList<ContentSearch::Node> nodes = Nodes(false);
    QList<int> all;
    for (const ContentSearch::Node &node : nodes)
        all.append(expected.value(node.pt, -1));
    ASSERT_EQ(Sheets(nodes, 1), all);

    ContentSearch search(SearchedText, 1);
    ASSERT_EQ(search.Locate(*project, nodes), QString());
    QList<int> done;
    const ContentSearch::Outcome one = search.Run(1, [&](int n) {
        done.append(n);
        return n < 3;
    });
    EXPECT_EQ(done, QList<int>({1, 2, 3}));
    EXPECT_TRUE(one.Stopped());
    EXPECT_EQ(one.total, 12);
    EXPECT_EQ(one.sheets, all.mid(0, 3));

    for (int round = 0; round < 10; ++round) {
        const ContentSearch::Outcome many = search.Run(8, [](int) { return false; });
        ASSERT_GE(many.Searched(), 1);
        EXPECT_EQ(many.sheets, all.mid(0, many.Searched()));
    }
}

// A tree table that cannot be read is said, and nothing is searched.
TEST_F(ContentSearchTest, AnUnreadableTreeTableIsSaid) {
    AddWorksheet(project, TjTemplateA, QStringLiteral("甲"));
    const QList<ContentSearch::Node> nodes = Nodes(false);
    project->table->Close();
    const QString table = project->table->TablePath();
    ASSERT_TRUE(TestHome::writeBytes(table, QByteArray(4096, 'x')));
    ContentSearch search(SearchedText, 1);
    EXPECT_NE(search.Locate(*project, nodes), QString());
    EXPECT_EQ(search.Count(), 0);
    EXPECT_EQ(search.Run(8).Searched(), 0);
}

} // namespace
