// The navigator's content search as a person runs it: the status bar's
// progress bar moves while it reads the workbooks, a damaged one is passed
// over, and Esc stops it with what was found kept and a line saying how far
// it got.

#include "ShellTestSupport.h"

#include "ParallelFor.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSemaphore>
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

void RunContentSearch(TformContent *nav, const QString &value) {
    nav->btnSearchClick();
    nav->cbbSearchCondition->setCurrentIndex(1);
    nav->cbbSearchOper->setCurrentIndex(1);
    nav->edtSearchValue->setText(value);
    nav->chkNotIncludeTemplate->setChecked(true);
    nav->btnStartSearchClick();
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

} // namespace
