// Details a clerk meets in a working day: the Excel export names where its
// file goes, a closed project's report leaves the status bar, a search
// result opens on a double click, the file dialogs head and start as the
// clerk expects.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "FileDialogColumns.h"
#include "IDocumentWindow.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TformContent.h"
#include "TformExportExcel.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using namespace shelltest;

// The export proposes the whole path: in the project's folder, or in the
// folder last exported to, and the status bar names the file with its
// folder once it is written.
TEST(ClerkDetails, TheExcelExportProposesAndNamesAWholePath) {
    Workbench bench;
    const QString folder = bench.home.file(QStringLiteral("工程夹"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ProjectFile *project = bench.NewProject(QStringLiteral("丙"), 0x1);
    bench.SaveAs(project, folder + QStringLiteral("/丙.kpj"));
    ASSERT_GT(bench.AddWorksheet(ExcavationTemplate, QStringLiteral("丙一")), 0);
    const QString elsewhere = bench.home.file(QStringLiteral("导出夹"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const QString &expected : {folder, elsewhere}) {
        SCOPED_TRACE(expected.toStdString());
        if (expected == elsewhere)
            TIniFile(AppFolder::settingsFile())
                .WriteString(QStringLiteral("SysProperty"), QStringLiteral("LastExcelDir"), elsewhere);
        const QString target = QDir::toNativeSeparators(expected + QStringLiteral("/丙一.xlsx"));
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformExportExcel")).withForm<TformExportExcel>([&](TformExportExcel *form) {
            EXPECT_EQ(form->lbledtTargetFile->text(), target);
            form->btnOK->click();
            return form->result();
        });
        bench.main->toolbtnExportExcel->trigger();
        EXPECT_TRUE(QFileInfo::exists(target));
        EXPECT_EQ(bench.main->statusPanel0->text(), QStringLiteral("已导出Excel文件“%1”。").arg(target));
    }
    bench.CloseWithoutSaving();
}

// 已保存工程“甲”。 goes with 甲 when it closes, though another project is
// still open.
TEST(ClerkDetails, AClosedProjectsReportLeavesTheStatusBar) {
    Workbench bench;
    ASSERT_NE(bench.NewProject(QStringLiteral("乙"), 0x1), nullptr);
    ProjectFile *first = bench.NewProject(QStringLiteral("甲"), 0x1);
    bench.SaveAs(first, bench.home.file(QStringLiteral("甲.kpj")));
    first->SetModified(true);
    bench.main->FileSaveAction->trigger();
    ASSERT_EQ(bench.main->statusPanel0->text(), QStringLiteral("已保存工程“甲”。"));
    bench.CloseWithoutSaving();
    ASSERT_EQ(bench.main->centerController->Projects().size(), 1);
    EXPECT_EQ(bench.main->statusPanel0->text(), TformMain::ReadyText);
}

// A double click on a search result opens its worksheet, as a double click
// on its node does.
TEST(ClerkDetails, ADoubleClickOnASearchResultOpensTheWorksheet) {
    Workbench bench;
    ASSERT_NE(bench.NewProject(QStringLiteral("丁"), 0x1), nullptr);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("要找的表"));
    ASSERT_GT(ws, 0);
    WindowOf(bench, ws)->CloseWindow();
    QCoreApplication::processEvents();
    TformContent *nav = bench.navigator();
    nav->btnSearchClick();
    nav->cbbSearchCondition->setCurrentIndex(0);
    nav->cbbSearchOper->setCurrentIndex(1);
    nav->edtSearchValue->setText(QStringLiteral("要找"));
    nav->chkNotIncludeTemplate->setChecked(true);
    nav->btnStartSearchClick();
    QTreeWidget *list = nav->tvSearchResult;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    IDocumentWindow *opened = WindowOf(bench, ws);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetDocKind(), 1);
    bench.CloseWithoutSaving();
}

// The size column reads 大小; a dialog that opens what exists starts in the
// nearest folder that is there, with no name proposed for one that is not.
TEST(ClerkDetails, FileDialogsHeadTheSizeAndProposeNoMissingName) {
    QFileDialog dialog(nullptr, QStringLiteral("选择要打开的工程文件"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FileDialogColumns::Install(dialog);
    auto *files = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("大小"));

    ShellHome home;
    const QString project = home.file(QStringLiteral("project"));
    const QString file = home.file(QStringLiteral("甲.kpj"));
    ASSERT_TRUE(TestHome::writeBytes(file, "x"));
    const struct {
        QString dir, start;
    } cases[] = {
        {project, home.path()},                                      // the default folder, not made yet
        {project + QStringLiteral("/深/处"), home.path()},            // deeper still
        {file, file},                                                // a file that is there
        {home.path(), home.path()},                                  // a folder that is there
    };
    for (const auto &c : cases)
        EXPECT_EQ(QDir::cleanPath(Modal::existingStart(c.dir)), QDir::cleanPath(c.start)) << c.dir.toStdString();
}
