// Closing projects as a clerk does, through the main window: a close that
// is cancelled leaves every window as it was, its unsaved mark included,
// whether it was 关闭工程 or 退出 (where the projects closed before the
// cancel stay closed); a close that arrives while the project is busy says
// so; the page goes at once while the working folder is removed in the
// background, and what a run left half removed is swept at the next start.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "FolderRemoval.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ProjectIdentity.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TestMount.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>

#include <memory>

using namespace shelltest;

namespace {

const QString Typed = QStringLiteral("12.5");

// Folders in the working folders' folder that are being removed.
QStringList BeingRemoved() {
    QStringList names;
    for (const QString &name :
         QDir(ProjectFile::WorkFoldersFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (FolderRemoval::IsBeingRemovedName(name))
            names.append(name);
    return names;
}

} // namespace

// A worksheet edit answered 否, then 取消 to the project's question: the
// window keeps the edit and its mark, so 保存工程 writes it and it is there
// after reopening. With 退出 the first project, which asked nothing, is
// closed and stays closed; the second stays as it was.
TEST(CloseProject, ACancelledCloseKeepsTheWorksheetsMark) {
    struct Case {
        const char *command;
        int pagesAfterCancel;
    };
    for (const Case &c : {Case{"关闭工程", 2}, Case{"退出", 1}}) {
        SCOPED_TRACE(c.command);
        Workbench bench;
        ProjectFile *first = bench.NewProject(QStringLiteral("先开的工程"), 0x1);
        ASSERT_NE(first, nullptr);
        bench.SaveAs(first, bench.home.file(QStringLiteral("先开的工程.kpj")));
        ProjectFile *project = bench.NewProject(QStringLiteral("取消关闭"), 0x1);
        ASSERT_NE(project, nullptr);
        const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
        ASSERT_GT(ws, 0);
        const QString file = bench.home.file(QStringLiteral("取消关闭.kpj"));
        bench.SaveAs(project, file);

        IDocumentWindow *window = WindowOf(bench, ws);
        ASSERT_NE(window, nullptr);
        TCell *cell = window->GetDocCell();
        const QPoint at = EmptyEditableCell(cell);
        ASSERT_FALSE(at.isNull());
        TypeIntoCell(cell, at.x(), at.y(), Typed);
        ASSERT_EQ(cell->GetCellString(at.x(), at.y(), 0), Typed);
        ASSERT_TRUE(window->IsDocModified());
        // A second worksheet changes the project itself.
        ASSERT_GT(bench.AddWorksheet(BackfillTemplate, QStringLiteral("二层")), 0);
        ASSERT_TRUE(project->modified);

        {
            ScriptedAnswerer answers;
            answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("是否保存工作表")).reply(mrNo);
            answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？"))
                .reply(mrCancel);
            (c.pagesAfterCancel == 2 ? bench.main->FileCloseAction : bench.main->FileExitAction)->trigger();
        }
        EXPECT_TRUE(bench.main->isVisible());
        ASSERT_EQ(bench.navigator()->PageCount(), c.pagesAfterCancel);
        ASSERT_EQ(bench.active(), project);
        ASSERT_EQ(WindowOf(bench, ws), window);
        EXPECT_TRUE(window->IsDocModified());
        EXPECT_EQ(cell->GetCellString(at.x(), at.y(), 0), Typed);

        bench.main->FileSaveAction->trigger();
        EXPECT_FALSE(window->IsDocModified());
        bench.main->FileCloseAction->trigger();
        ASSERT_EQ(bench.navigator()->PageCount(), c.pagesAfterCancel - 1);

        ASSERT_NE(bench.main->OpenProjectFile(file), nullptr);
        ASSERT_TRUE(bench.Select(ws));
        bench.active()->OpenSelectedDocument();
        ASSERT_NE(WindowOf(bench, ws), nullptr);
        EXPECT_EQ(WindowOf(bench, ws)->GetDocCell()->GetCellString(at.x(), at.y(), 0), Typed);
    }
}

// A close that reaches a project busy with other work (the window's close
// box during a save) tells the clerk instead of doing nothing unseen; the
// project stays open and closes once the work is over.
TEST(CloseProject, ACloseWhileTheProjectIsBusySaysSo) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("正忙"), 0x1);
    ASSERT_NE(project, nullptr);
    bench.SaveAs(project, bench.home.file(QStringLiteral("正忙.kpj")));
    {
        const ProjectFile::BusyScope busy(project);
        ScriptedAnswerer answers;
        answers.expectMessageDialog(ProjectIdentity(project) +
                                    QStringLiteral("正在进行其他操作，现在不能关闭。请等操作完成后再关闭工程。"))
            .reply(mrOk);
        EXPECT_FALSE(bench.main->close());
    }
    EXPECT_EQ(bench.navigator()->PageCount(), 1);
    bench.main->FileCloseAction->trigger();
    EXPECT_EQ(bench.navigator()->PageCount(), 0);
}

// The page goes at once; the working folder leaves its name at once and is
// removed in the background, and nothing of the project is left after.
TEST(CloseProject, TheWorkingFolderIsRemovedInTheBackground) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("大工程"), 0x1);
    ASSERT_NE(project, nullptr);
    bench.SaveAs(project, bench.home.file(QStringLiteral("大工程.kpj")));
    const QString folder = project->GetWorkFolder();
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // As many files as a large project's folder holds.
    for (int i = 0; i < 20000; ++i) {
        QFile file(folder + QStringLiteral("/W%1.cll").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(BeingRemoved().isEmpty());

    // Held, the removal shows whether the close waited for it.
    FolderRemoval::HoldForTests(true);
    bench.main->FileCloseAction->trigger();
    EXPECT_EQ(bench.navigator()->PageCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(BeingRemoved().size(), 1) << "the folder was removed while the window waited";
    FolderRemoval::HoldForTests(false);

    FolderRemoval::Wait();
    EXPECT_EQ(BeingRemoved(), QStringList());
    EXPECT_EQ(ProjectLeftovers(), QStringList());
}

// What a run ended during a removal left (a folder with a being-removed
// name) is swept when the program starts again; a folder of such a name
// elsewhere is not the program's and stays. A file system mounted inside
// (where one can be mounted) keeps what it holds.
TEST(CloseProject, AHalfRemovedFolderIsSweptAtTheNextStart) {
    QString left, elsewhere;
    std::unique_ptr<TestMount> mounted;
    Workbench bench([&](ShellHome &home) {
        left = ProjectFile::WorkFoldersFolder() + QStringLiteral("/.removing-ABCDEFGH");
        ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/attach/mounted")));
        QFile file(left + QStringLiteral("/attach/W1.cll"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        mounted = std::make_unique<TestMount>(left + QStringLiteral("/attach/mounted"));
        if (mounted->IsMounted()) {
            QFile kept(left + QStringLiteral("/attach/mounted/kept.txt"));
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        }
        elsewhere = home.file(QStringLiteral(".removing-ABCDEFGH"));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
    });
    EXPECT_TRUE(QFileInfo(elsewhere).isDir());
    if (!mounted->IsMounted()) {
        EXPECT_FALSE(QFileInfo::exists(left));
        return;
    }
    EXPECT_TRUE(QFileInfo::exists(left + QStringLiteral("/attach/mounted/kept.txt")));
    EXPECT_FALSE(QFileInfo::exists(left + QStringLiteral("/attach/W1.cll")));
    mounted.reset();
    EXPECT_TRUE(DeleteFolderTree(left));
}
