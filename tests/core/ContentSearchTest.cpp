// The content search without a window: results per node in tree order,
// the same on one thread as on many, for plain and protected projects, with
// damaged, foreign and missing workbooks passed over; templates read from
// the library; a stopped search answers exactly its first nodes. What a
// search keeps of a workbook matches as its cells do; a repeated search
// reads only the workbooks that changed, and what is kept stays within its
// budget.

#include "CoreTestSupport.h"

#include "CllCodec.h"
#include "ContentSearch.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "FileLook.h"
#include "NodeRec.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TTable.h"
#include "TestHome.h"

#include <QFile>
#include <QThread>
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
                      int oper = 1, ContentSearch::Memory *memory = nullptr) const {
        ContentSearch search(value, oper, memory);
        EXPECT_EQ(search.Locate(*project, nodes), QString());
        const ContentSearch::Outcome outcome = search.Run(threads);
        EXPECT_FALSE(outcome.Stopped());
        return outcome.sheets;
    }

    // As Sheets with memory, and how many workbook files it read.
    QPair<QList<int>, int> SheetsAndReads(const QList<ContentSearch::Node> &nodes, ContentSearch::Memory &memory,
                                          const QString &value = SearchedText, int threads = 4) const {
        const int before = CllCodec::loadsForTests();
        const QList<int> sheets = Sheets(nodes, threads, value, 1, &memory);
        return {sheets, CllCodec::loadsForTests() - before};
    }

    // Waits until every file written so far is settled.
    static void WaitUntilSettled() { QThread::msleep(FileLook::TimeStep / 1'000'000 + 200); }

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

// The texts kept of a workbook give every value the count of sheets its
// cells give: "等于" and "包含", an empty value, texts and values holding
// U+0000 (no match across two texts), and a cell showing what is typed.
TEST_F(ContentSearchTest, KeptTextsMatchAsTheCellsDo) {
    const QChar nul(0);
    TCell cell;
    cell.workbook().insertSheets(1, 2);
    const QList<QStringList> sheets = {{QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("甲乙丙")},
                                       {QStringLiteral("ab"), QStringLiteral("x") + nul + QStringLiteral("y")},
                                       {}};
    for (int s = 0; s < sheets.size(); ++s)
        for (int i = 0; i < sheets.at(s).size(); ++i)
            cell.SetCellString(1 + i, 1, s, sheets.at(s).at(i));
    const Workbook &book = cell.workbook();
    // The cells' own count, as a search of the workbook itself gives it.
    const auto counted = [&book](const QString &value, int oper, const ContentSearch::Texts::CellText &typed) {
        int matching = 0;
        for (int s = 0; s < book.sheetCount(); ++s) {
            bool found = false;
            for (int r = 0; r < book.sheet(s)->rows(); ++r)
                for (int c = 0; c < book.sheet(s)->cols(); ++c) {
                    const bool over = s == typed.sheet && c == typed.col && r == typed.row;
                    found = found || ContentSearch::Matches(over ? typed.text : book.displayText(s, c, r), value, oper);
                }
            matching += found ? 1 : 0;
        }
        return matching;
    };
    const QStringList values = {QStringLiteral("ab"),        QStringLiteral("b"),
                                QStringLiteral("b") + nul + QStringLiteral("c"), QStringLiteral("x") + nul + QStringLiteral("y"),
                                QString(nul),                QStringLiteral("乙"),
                                QStringLiteral("甲乙丙"),    QStringLiteral("cd"),
                                QStringLiteral("正在输入"),  QString(),
                                QStringLiteral("无")};
    const QList<ContentSearch::Texts::CellText> typings = {{}, {0, 2, 1, QStringLiteral("正在输入")}, {2, 1, 1, QString()}};
    for (const ContentSearch::Texts::CellText &typed : typings) {
        const std::shared_ptr<const ContentSearch::Texts> texts = ContentSearch::Texts::Of(book, typed);
        for (const QString &value : values)
            for (const int oper : {0, 1}) {
                SCOPED_TRACE(value.toStdString() + " oper " + std::to_string(oper) + " typed " + typed.text.toStdString());
                EXPECT_EQ(texts->MatchingSheets(value, oper), counted(value, oper, typed));
            }
    }
    // The cases the table relies on.
    EXPECT_EQ(counted(QStringLiteral("b") + nul + QStringLiteral("c"), 1, {}), 0);
    EXPECT_EQ(counted(QStringLiteral("x") + nul + QStringLiteral("y"), 0, {}), 1);
    EXPECT_EQ(counted(QStringLiteral("正在输入"), 1, typings.at(1)), 1);
    EXPECT_EQ(counted(QStringLiteral("cd"), 1, typings.at(1)), 0);
}

// A search repeated with the project's memory reads no unchanged workbook
// again and finds the same; the kept texts serve another value too. A
// workbook written since is read again (and, not settled yet, not kept);
// one that could not be read is tried again.
TEST_F(ContentSearchTest, ARepeatedSearchReadsOnlyWhatChanged) {
    QHash<double, int> expected;
    QList<double> worksheets;
    for (int i = 0; i < 6; ++i) {
        const double pt = AddWorksheet(project, TjTemplateA, QStringLiteral("表%1").arg(i));
        Write(pt, {{i % 2 ? SearchedText : QStringLiteral("无关")}});
        expected[pt] = i % 2;
        worksheets.append(pt);
    }
    const double damaged = AddWorksheet(project, TjTemplateA, QStringLiteral("坏"));
    Write(damaged, {{SearchedText}});
    QFile::resize(WorksheetFile(project, damaged), QFile(WorksheetFile(project, damaged)).size() / 2);
    expected[damaged] = 0;
    const QList<ContentSearch::Node> nodes = Nodes(false);
    QList<int> wanted, unrelated;
    for (const ContentSearch::Node &node : nodes) {
        wanted.append(expected.value(node.pt, -1));
        unrelated.append(node.pt == damaged ? 0 : 1 - expected.value(node.pt));
    }
    WaitUntilSettled();

    ContentSearch::Memory memory;
    EXPECT_EQ(SheetsAndReads(nodes, memory), qMakePair(wanted, 7));
    EXPECT_EQ(memory.Count(), 6);
    EXPECT_EQ(SheetsAndReads(nodes, memory), qMakePair(wanted, 1));
    EXPECT_EQ(SheetsAndReads(nodes, memory, QStringLiteral("无关"), 1), qMakePair(unrelated, 1));

    // Written now: read again, and again next time until it has settled.
    const double changed = worksheets.at(0);
    Write(changed, {{SearchedText}});
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).pt == changed)
            wanted[i] = 1;
    EXPECT_EQ(SheetsAndReads(nodes, memory), qMakePair(wanted, 2));
    EXPECT_EQ(SheetsAndReads(nodes, memory), qMakePair(wanted, 2));
}

// The memory stays within its budget: texts the running search has not
// used make room for new ones, texts it used stay, and what does not fit
// is not kept (and still found). It serves texts only for the file's look
// and password they were read with.
TEST_F(ContentSearchTest, TheMemoryStaysWithinItsBudget) {
    QList<ContentSearch::Node> first, second;
    for (int i = 0; i < 6; ++i) {
        const double pt = AddWorksheet(project, TjTemplateA, QStringLiteral("表%1").arg(i));
        Write(pt, {{SearchedText}});
        (i < 3 ? first : second).append({pt, false});
    }
    WaitUntilSettled();
    // The budget of three workbooks' texts.
    qint64 budget = 0;
    {
        ContentSearch::Memory measure;
        SheetsAndReads(first, measure);
        ASSERT_EQ(measure.Count(), 3);
        budget = measure.Bytes();
    }
    ContentSearch::Memory memory(budget);
    const QList<int> found = {1, 1, 1};
    EXPECT_EQ(SheetsAndReads(first, memory), qMakePair(found, 3));
    EXPECT_EQ(SheetsAndReads(second, memory), qMakePair(found, 3));
    EXPECT_EQ(memory.Count(), 3);
    EXPECT_EQ(SheetsAndReads(second, memory), qMakePair(found, 0));
    // All six, one after another: the first three take the place of the
    // others, not used yet by this search, which are then read without
    // being kept; the next search of all six reads only those.
    const QList<ContentSearch::Node> all = first + second;
    EXPECT_EQ(SheetsAndReads(all, memory, SearchedText, 1), qMakePair(QList<int>(6, 1), 6));
    EXPECT_EQ(SheetsAndReads(all, memory, SearchedText, 1), qMakePair(QList<int>(6, 1), 3));
    EXPECT_EQ(SheetsAndReads(first, memory, SearchedText, 1), qMakePair(found, 0));
    EXPECT_EQ(memory.Count(), 3);
    EXPECT_LE(memory.Bytes(), budget);
    ContentSearch::Memory none(0);
    EXPECT_EQ(SheetsAndReads(first, none), qMakePair(found, 3));
    EXPECT_EQ(none.Count(), 0);

    const QString file = WorksheetFile(project, first.at(0).pt);
    const std::optional<FileLook> look = FileLook::At(file);
    ASSERT_TRUE(look.has_value());
    const std::shared_ptr<const ContentSearch::Texts> kept = memory.Find(file, project->GetWorksheetPassword(), *look);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->MatchingSheets(SearchedText, 1), 1);
    EXPECT_EQ(memory.Find(file, QStringLiteral("另一个口令"), *look), nullptr);
    FileLook other = *look;
    other.size += 1;
    EXPECT_EQ(memory.Find(file, project->GetWorksheetPassword(), other), nullptr);
}

} // namespace
