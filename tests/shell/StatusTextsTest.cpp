// What the status bar and the page tab tell after the project commands:
// the project saved, by its name; a report that goes after a while; the
// page named after 工程另存为 as after an open.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace shelltest;

namespace {

QString Status(Workbench &bench) { return bench.main->statusPanel0->text(); }

QString ActiveCaption(Workbench &bench) {
    QTabWidget *pages = bench.navigator()->PageControl1;
    return pages->tabText(pages->currentIndex());
}

// Waits (far beyond the lifetime set) until the status bar shows text.
bool StatusBecomes(Workbench &bench, const QString &text) {
    QElapsedTimer clock;
    clock.start();
    while (Status(bench) != text && clock.elapsed() < 10000)
        QTest::qWait(10);
    return Status(bench) == text;
}

} // namespace

TEST(StatusTexts, SavingTheProjectSaysSoAndTheReportGoesAfterAWhile) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("滨江花园"), 0x1);
    ASSERT_NE(project, nullptr);
    bench.SaveAs(project, bench.home.file(QStringLiteral("bj.kpj")));
    project->SetModified(true);
    bench.main->FileSaveAction->trigger();
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(Status(bench), QStringLiteral("已保存工程“滨江花园”。"));

    bench.main->statusReportLifetime = 50;
    project->SetModified(true);
    bench.main->FileSaveAction->trigger();
    ASSERT_EQ(Status(bench), QStringLiteral("已保存工程“滨江花园”。"));
    EXPECT_TRUE(StatusBecomes(bench, TformMain::ReadyText)) << Status(bench).toStdString();
    // A progress text of an action under way stays.
    bench.main->ShowStatusProgress(0, QStringLiteral("正在打开工程"));
    QTest::qWait(200);
    EXPECT_EQ(Status(bench), QStringLiteral("正在打开工程"));
}

// 工程另存为 names the page as opening the new file does: by the project's
// name, never by the file's.
TEST(StatusTexts, AfterSaveAsThePageShowsTheProjectsName) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("滨江花园"), 0x1);
    ASSERT_NE(project, nullptr);
    bench.SaveAs(project, bench.home.file(QStringLiteral("first.kpj")));
    const QString file = bench.home.file(QStringLiteral("另存.kpj"));
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(file);
        bench.main->FileSaveAsAction->trigger();
    }
    ASSERT_EQ(project->GetFileName(), file);
    EXPECT_EQ(ActiveCaption(bench), QStringLiteral("滨江花园"));
    EXPECT_EQ(Status(bench), QStringLiteral("已保存工程“滨江花园”。"));

    bench.CloseWithoutSaving();
    ASSERT_NE(bench.main->OpenProjectFile(file), nullptr);
    EXPECT_EQ(ActiveCaption(bench), QStringLiteral("滨江花园"));
}
