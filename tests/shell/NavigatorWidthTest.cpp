// The navigator takes the same width whichever road opens the first
// project: named on the command line, or opened once the window is up.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformRecoveryProject.h"
#include "WorksheetFactory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QTest>

using namespace shelltest;

namespace {

// The left panel's width once the window has settled.
int SettledPanelWidth(TformMain *main) {
    // Ten passes of event processing with a 20 ms wait each, about 200 ms in all, let deferred
    // layout and dock sizing finish before the panel is measured.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    // A hidden panel counts as width 0, so it fails the later check against a fifth of the window.
    return main->panelLeft->isVisible() ? main->panelLeft->width() : 0;
}

} // namespace

TEST(NavigatorWidth, TheSameOnBothStartRoads) {
    ShellHome home;
    // Startup tips are switched off so no extra window appears during either start.
    home.setSetting(QStringLiteral("View"), QStringLiteral("启动时显示提示"), QStringLiteral("0"));
    const QString file = home.file(QStringLiteral("宽度.kpj"));
    {
        Workbench bench;
        // The project is written in its own scope, so the bench is gone before either window opens
        // the file.
        bench.SaveAs(bench.NewProject(QStringLiteral("宽度"), 0x1), file);
    }
    const auto factory = std::make_unique<WorksheetFactory>();
    int fromCommandLine = 0, openedLater = 0, windowWidth = 0;
    {
        auto main = std::make_unique<TformMain>();
        main->SetCommandLine({file});
        main->SetRecoveryWindow(new TformRecoveryProject(main.get(), main.get()));
        main->show();
        fromCommandLine = SettledPanelWidth(main.get());
        ASSERT_EQ(main->centerController->IndexOfProject(file), 0);
        main->centerController->FreeProjects();
    }
    {
        auto main = std::make_unique<TformMain>();
        main->SetCommandLine({});
        main->SetRecoveryWindow(new TformRecoveryProject(main.get(), main.get()));
        main->show();
        // This first settle is discarded, so the open happens on an already laid-out window.
        SettledPanelWidth(main.get());
        main->FileOpenActionAccept(file);
        openedLater = SettledPanelWidth(main.get());
        windowWidth = main->width();
        ASSERT_EQ(main->centerController->IndexOfProject(file), 0);
        main->centerController->FreeProjects();
    }
    // For example, a 1200-pixel window needs a navigator wider than 240 pixels.
    EXPECT_GT(openedLater, windowWidth / 5);
    // Up to 4 pixels of difference is allowed, and a failure reports the window width.
    EXPECT_NEAR(fromCommandLine, openedLater, 4) << "window " << windowWidth;
}
