// What the main window leaves when projects close: with no project open no
// worksheet window stays (shown, hidden or minimised) and no worksheet
// command can act on one; with another project open, its worksheet comes
// back on the screen.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "IDocumentWindow.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>

using namespace shelltest;

// A worksheet window and the template preview, then the last project
// closes: nothing of either is left.
TEST(WindowsAfterClose, NoWorksheetCommandOrWindowOutlivesTheLastProject) {
    Workbench bench;
    ASSERT_NE(bench.NewProject(QStringLiteral("收尾"), 0x1), nullptr);
    ASSERT_GT(bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层")), 0);
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    bench.navigator()->tvSysStructureClick();
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_FALSE(ReachableWorksheetCommands(bench.main.get()).isEmpty());

    bench.main->ShowStatusProgress(0, QStringLiteral("打开完成。"));
    bench.CloseWithoutSaving();
    ASSERT_TRUE(bench.main->centerController->Projects().isEmpty());
    EXPECT_EQ(ReachableWorksheetCommands(bench.main.get()), QStringList());
    // What the status bar reported of the project goes with it.
    EXPECT_EQ(bench.main->statusPanel0->text(), TformMain::ReadyText);
    EXPECT_TRUE(bench.main->mdiArea->subWindowList().isEmpty());
    EXPECT_EQ(bench.main->ActiveEditWindow(), nullptr);

    // The next project previews again in a fresh window.
    ASSERT_NE(bench.NewProject(QStringLiteral("再开"), 0x1), nullptr);
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    bench.navigator()->tvSysStructureClick();
    preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->GetDocCell()->isVisible());
}

// Two projects, each with a worksheet open; closing the active page brings
// the other project's worksheet back on the screen.
TEST(WindowsAfterClose, TheOtherProjectsWorksheetIsShownAgain) {
    Workbench bench;
    ProjectFile *first = bench.NewProject(QStringLiteral("甲"), 0x1);
    ASSERT_NE(first, nullptr);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲一"));
    ASSERT_GT(ws, 0);
    IDocumentWindow *kept = bench.main->centerController->FindDocumentWindow(first->GetFileName(), ws)->AsDocument();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(bench.NewProject(QStringLiteral("乙"), 0x1), nullptr);
    ASSERT_GT(bench.AddWorksheet(BackfillTemplate, QStringLiteral("乙一")), 0);

    bench.CloseWithoutSaving();
    ASSERT_EQ(bench.main->centerController->Projects(), QList<ProjectFile *>{first});
    EXPECT_EQ(bench.main->ActiveEditWindow(), static_cast<IEditWindow *>(kept));
    EXPECT_TRUE(kept->GetWindow()->isVisible());
    EXPECT_TRUE(kept->GetDocCell()->isVisible());
}
