// The navigator's search as a person runs it: the status bar's progress
// bar moves while it reads the workbooks, a damaged one is passed over, and
// Esc stops it with what was found kept and a line saying how far it got;
// an open worksheet is searched as its window shows it; each project page
// keeps its own results, and the list grows with the navigator.

#include "ShellTestSupport.h"

#include "IDocumentWindow.h"
#include "KeyTyping.h"
#include "ParallelFor.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QApplication>
#include <QSemaphore>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// Holds every thread of the pool long runs share their steps out to, so
// that such a run is done by the thread that asks for it, step by step.
class PoolHeld {
public:
    PoolHeld() : threads_(LongRunPool()->maxThreadCount()) {
        for (int i = 0; i < threads_; ++i)
            LongRunPool()->start([this] {
                started_.release();
                release_.acquire();
            });
        started_.acquire(threads_);
    }
    ~PoolHeld() {
        release_.release(threads_);
        LongRunPool()->waitForDone();
    }

private:
    const int threads_;
    QSemaphore started_, release_;
};

QStringList ContentResultLines(TformContent *nav) {
    QStringList lines;
    for (int i = 0; i < nav->tvSearchResult->topLevelItemCount(); ++i)
        lines.append(nav->tvSearchResult->topLevelItem(i)->text(0));
    return lines;
}

void RunSearch(TformContent *nav, int condition, const QString &value) {
    nav->btnSearchClick();
    nav->cbbSearchCondition->setCurrentIndex(condition);
    nav->cbbSearchOper->setCurrentIndex(1);
    nav->edtSearchValue->setText(value);
    nav->chkNotIncludeTemplate->setChecked(true);
    nav->btnStartSearchClick();
}

void RunContentSearch(TformContent *nav, const QString &value) { RunSearch(nav, 1, value); }

// The first empty cells of sheet 0 a person may type into.
QList<QPoint> FreeCellsToType(TCell *cell, int count) {
    QList<QPoint> cells;
    for (int r = 1; r < cell->GetRows(0) && cells.size() < count; ++r)
        for (int c = 1; c < cell->GetCols(0) && cells.size() < count; ++c) {
            int c1, r1, c2, r2;
            cell->GetMergeRange(c, r, c1, r1, c2, r2);
            if (c1 == c && r1 == r && cell->GetCellString(c, r, 0).isEmpty() && !IsCellReadOnly(cell, 0, c, r) &&
                cell->GetCellNote(c, r, 0).isEmpty())
                cells.append(QPoint(c, r));
        }
    return cells;
}

// Types into a cell as keys come, without ending the edit.
void TypeWithoutEnding(TCell *cell, const QPoint &at, const QString &text) {
    cell->MoveToCell(at.x(), at.y());
    for (const QChar ch : text) {
        QWidget *focus = QApplication::focusWidget();
        TypeText(focus && cell->isAncestorOf(focus) ? focus : cell, QString(ch));
    }
}

// A person's click on a page's tab.
void ClickPage(TformContent *nav, int index) {
    QTabBar *tabs = nav->PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// A person's click on a line of the results.
void ClickResult(TformContent *nav, int index) {
    QTreeWidget *list = nav->tvSearchResult;
    const QRect line = list->visualItemRect(list->topLevelItem(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
}

TEST(ContentSearchWindow, ProgressShowsAndEscStopsKeepingWhatWasFound) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("查找进度"), 0x1);
    TformContent *nav = bench.navigator();
    TformMain *main = bench.main.get();
    const QString value = QStringLiteral("第7轴线偏差");
    for (int i = 1; i <= 6; ++i) {
        const double pt = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("第%1层").arg(i));
        ASSERT_NE(pt, 0);
        // Closed, the worksheet is searched in its file.
        WindowOf(bench, pt)->DestroyWindow();
        const QString file = project->GetWorkFolder() + u'/' +
                             RecordField(project, pt, QStringLiteral("FileName")).toString() + QStringLiteral(".cll");
        TCell cell;
        ASSERT_GT(cell.OpenFile(file, project->GetWorksheetPassword()), 0);
        cell.SetCellString(2, 3, 0, value);
        ASSERT_GT(cell.SaveFile(file, 0), 0);
        if (i == 3) {
            ASSERT_TRUE(QFile::resize(file, QFile(file).size() / 2));
        }
    }
    // A whole search on every core: every worksheet but the damaged one,
    // in tree order.
    const QStringList found = {"第1层", "第2层", "第4层", "第5层", "第6层"};
    RunContentSearch(nav, value);
    EXPECT_EQ(ContentResultLines(nav), found);
    EXPECT_EQ(main->statusPanel0->text(), QStringLiteral("查找完成。"));

    // With the pool held the workbooks are read one after another on this
    // thread, which shows each step in the status bar's progress bar, and
    // empties it at the end.
    QList<int> positions;
    const auto record =
        QObject::connect(main->progressBar, &QProgressBar::valueChanged, main, [&](int v) { positions.append(v); });
    {
        const PoolHeld held;
        RunContentSearch(nav, value);
    }
    QObject::disconnect(record);
    EXPECT_EQ(positions, QList<int>({16, 33, 50, 66, 83, 100, 0}));
    EXPECT_EQ(ContentResultLines(nav), found);

    // Esc as the bar first moves: the search ends after the first workbook.
    {
        const PoolHeld held;
        bool pressed = false;
        const QMetaObject::Connection escape =
            QObject::connect(main->progressBar, &QProgressBar::valueChanged, main, [&](int v) {
                if (v > 0 && !pressed) {
                    pressed = true;
                    QTest::keyClick(main->windowHandle(), Qt::Key_Escape);
                }
            });
        RunContentSearch(nav, value);
        QObject::disconnect(escape);
        EXPECT_TRUE(pressed);
    }
    const QString stopped = QStringLiteral("查找已停止：已查找 1 个工作表，共 6 个。");
    EXPECT_EQ(ContentResultLines(nav), QStringList({QStringLiteral("第1层"), stopped}));
    EXPECT_EQ(main->statusPanel0->text(), stopped);
    EXPECT_EQ(main->progressBar->value(), 0);
    EXPECT_TRUE(nav->pnlSearchResult->isVisibleTo(nav));

    // The line about the stop leads to no node.
    QTreeWidgetItem *before = bench.tree()->currentItem();
    nav->tvSearchResultClick(nav->tvSearchResult->topLevelItem(1));
    EXPECT_EQ(bench.tree()->currentItem(), before);

    // Searched again, it goes the whole way.
    RunContentSearch(nav, value);
    EXPECT_EQ(ContentResultLines(nav), found);
}

// What a clerk typed into an open worksheet and has not saved is found:
// a cell ended with Enter, and a cell still being typed (as it shows it).
// The search ends no edit, commits nothing and writes nothing.
TEST(ContentSearchWindow, AnOpenWorksheetIsSearchedAsItsWindowShowsIt) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("屏幕所见"), 0x1);
    TformContent *nav = bench.navigator();
    const double pt = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("二层"));
    IDocumentWindow *window = WindowOf(bench, pt);
    ASSERT_NE(window, nullptr);
    window->ShowDocumentWindow();
    TCell *cell = window->GetDocCell();
    const QList<QPoint> cells = FreeCellsToType(cell, 2);
    ASSERT_EQ(cells.size(), 2);
    const QString file = project->GetWorkFolder() + u'/' +
                         RecordField(project, pt, QStringLiteral("FileName")).toString() + QStringLiteral(".cll");
    const QByteArray saved = Bytes(file);
    ASSERT_FALSE(saved.isEmpty());

    TypeIntoCell(cell, cells[0].x(), cells[0].y(), QStringLiteral("东侧基坑渗水"));
    ASSERT_EQ(cell->GetCellString(cells[0].x(), cells[0].y(), 0), QStringLiteral("东侧基坑渗水"));
    RunContentSearch(nav, QStringLiteral("基坑渗水"));
    EXPECT_EQ(ContentResultLines(nav), QStringList({QStringLiteral("一层")}));

    TypeWithoutEnding(cell, cells[1], QStringLiteral("北侧支护"));
    ASSERT_TRUE(cell->isEditing());
    RunContentSearch(nav, QStringLiteral("北侧支护"));
    EXPECT_EQ(ContentResultLines(nav), QStringList({QStringLiteral("一层")}));
    EXPECT_TRUE(cell->isEditing());
    EXPECT_TRUE(cell->GetCellString(cells[1].x(), cells[1].y(), 0).isEmpty());
    // Given up with Esc, the typed text is gone from the search too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(cell->isEditing());
    RunContentSearch(nav, QStringLiteral("北侧支护"));
    EXPECT_EQ(ContentResultLines(nav), QStringList({QStringLiteral("没有找到任何结果，请改变查找条件再试。")}));

    EXPECT_EQ(Bytes(file), saved);
    EXPECT_TRUE(window->IsDocModified());
}

// Results belong to the page of the project searched: another page shows
// none (or its own), a click on a result shows its worksheet, and a closed
// page's results go with it.
TEST(ContentSearchWindow, EachPageKeepsItsOwnResults) {
    Workbench bench;
    TformContent *nav = bench.navigator();
    TformMain *main = bench.main.get();
    ProjectFile *first = bench.NewProject(QStringLiteral("甲工程"), 0x1);
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲一"));
    const double second = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲二"));
    bench.NewProject(QStringLiteral("乙工程"), 0x1);
    const double other = bench.AddWorksheet(BackfillTemplate, QStringLiteral("乙一"));
    ASSERT_EQ(nav->PageControl1->currentIndex(), 1);
    ASSERT_EQ(main->ActiveEditWindow()->GetPt(), other);

    ClickPage(nav, 0);
    ASSERT_EQ(bench.active(), first);
    const QString excavation = QStringLiteral("土方开挖");
    RunContentSearch(nav, excavation);
    const QStringList firstResults = {QStringLiteral("甲一"), QStringLiteral("甲二")};
    ASSERT_EQ(ContentResultLines(nav), firstResults);

    // The other page has searched nothing: it shows the search panel.
    ClickPage(nav, 1);
    EXPECT_TRUE(ContentResultLines(nav).isEmpty());
    EXPECT_FALSE(nav->pnlSearchResult->isVisibleTo(nav));
    EXPECT_TRUE(nav->pnlSearch->isVisibleTo(nav));
    EXPECT_FALSE(nav->btnSearchAgain->isEnabled());
    RunSearch(nav, 0, QStringLiteral("乙"));
    const QStringList otherResults = {QStringLiteral("乙一")};
    EXPECT_EQ(ContentResultLines(nav), otherResults);

    ClickPage(nav, 0);
    EXPECT_EQ(ContentResultLines(nav), firstResults);
    EXPECT_TRUE(nav->pnlSearchResult->isVisibleTo(nav));
    EXPECT_TRUE(nav->btnSearchAgain->isEnabled());
    ClickResult(nav, 1);
    EXPECT_EQ(GetNodeRec(bench.tree()->currentItem())->Pt, second);
    IEditWindow *shown = main->ActiveEditWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPt(), second);
    EXPECT_EQ(shown->GetProjectFile(), first);

    bench.CloseWithoutSaving();
    ASSERT_EQ(nav->PageControl1->count(), 1);
    EXPECT_EQ(ContentResultLines(nav), otherResults);
    ClickResult(nav, 0);
    EXPECT_EQ(main->ActiveEditWindow()->GetPt(), other);
}

// The results list takes the height the navigator has to spare: a taller
// window gives it more lines.
TEST(ContentSearchWindow, TheResultsListGrowsWithTheNavigator) {
    Workbench bench;
    TformContent *nav = bench.navigator();
    bench.NewProject(QStringLiteral("长列表"), 0x1);
    for (int i = 1; i <= 3; ++i)
        bench.AddWorksheet(ExcavationTemplate, QStringLiteral("第%1层").arg(i));
    RunSearch(nav, 0, QStringLiteral("层"));
    ASSERT_EQ(ContentResultLines(nav).size(), 3);
    TformMain *main = bench.main.get();
    main->showNormal();
    main->resize(1000, 600);
    QApplication::processEvents();
    const int before = nav->tvSearchResult->height();
    main->resize(1000, 1000);
    QApplication::processEvents();
    const int after = nav->tvSearchResult->height();
    EXPECT_GT(after - before, 100) << before << " -> " << after;
    // The tree of the project keeps a share of it.
    EXPECT_GT(bench.tree()->height(), 200);
}

} // namespace

