// The main window's project and worksheet commands: save, close and reopen
// (also from the recent menus and the command line), save under a new
// name, exit, the open-window bar's popup, the Excel export button, and the
// project property and drop-down list commands.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "DropDownListFile.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ProjectIdentity.h"
#include "QxSpeedButton.h"
#include "RecoveryEntries.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TValueListEditor.h"
#include "TformContent.h"
#include "TformDropDownListSet.h"
#include "TformExportExcel.h"
#include "TformMain.h"
#include "TformProjectPropertySet.h"
#include "TformRecoveryProject.h"
#include "TframeProjProp.h"
#include "Utility.h"
#include "WorksheetFactory.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace shelltest;

namespace {


// The names of the tree tables an archive holds.
QStringList Tables(const QString &archive) {
    QStringList tables;
    for (const QString &name : ArchiveEntries(archive))
        if (name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive))
            tables.append(name);
    return tables;
}


// Writes a text into the cell right of a label and marks the window modified.
void Fill(IDocumentWindow *window, const QString &label, const QString &text) {
    TCell *cell = window->GetDocCell();
    for (int c = 1; c < cell->GetCols(0); ++c)
        for (int r = 1; r < cell->GetRows(0); ++r)
            if (StripLineBreaks(cell->GetCellString(c, r, 0)) == label) {
                int c1, r1, c2, r2;
                cell->GetMergeRange(c, r, c1, r1, c2, r2);
                cell->SetCellString(c2 + 1, r1, 0, text);
                window->SetDocModified(true);
                return;
            }
    ADD_FAILURE() << "no label " << label.toStdString();
}

QString TextRightOf(TCell *cell, const QString &label) {
    for (int c = 1; c < cell->GetCols(0); ++c)
        for (int r = 1; r < cell->GetRows(0); ++r)
            if (StripLineBreaks(cell->GetCellString(c, r, 0)) == label) {
                int c1, r1, c2, r2;
                cell->GetMergeRange(c, r, c1, r1, c2, r2);
                return cell->GetCellString(c2 + 1, r1, 0);
            }
    return QStringLiteral("<no label>");
}

QAction *MenuItem(QMenu *menu, const QString &caption) {
    for (QAction *item : menu->actions())
        if (item->text().contains(caption))
            return item;
    return nullptr;
}

} // namespace

// The main road: a new project with a filled worksheet is saved to a file
// (the window saved first), closed, and reopened from the recent projects
// with its worksheet as saved; a recent worksheet opens its project and
// its window.
TEST(ProjectCommands, SaveCloseAndReopen) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("主路"), 0x1);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    Fill(WindowOf(bench, ws), QStringLiteral("项目负责人"), QStringLiteral("王工"));
    const QString file = bench.home.file(QStringLiteral("主路.kpj"));
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().caption(QStringLiteral("请指定文件名:")).replyFile(file);
        bench.main->FileSaveAction->trigger();
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(project->modified);
    EXPECT_FALSE(WindowOf(bench, ws)->IsDocModified());
    EXPECT_EQ(bench.navigator()->PageControl1->tabText(0), QStringLiteral("主路"));
    RecoveryEntry entry;
    ASSERT_TRUE(RecoveryEntries::Find(project->recoveryKey, entry));
    EXPECT_EQ(entry.fileName, file);

    ASSERT_TRUE(WindowOf(bench, ws)->CloseWindow()); // a recent worksheet now
    bench.main->FileCloseAction->trigger();
    EXPECT_EQ(bench.navigator()->PageCount(), 0);
    EXPECT_FALSE(bench.main->FileSaveAction->isEnabled());
    EXPECT_FALSE(bench.main->ProjectPropertyAction->isEnabled());

    QAction *recent = MenuItem(bench.main->menuRecentProject, QFileInfo(file).fileName());
    ASSERT_NE(recent, nullptr);
    recent->trigger();
    ASSERT_EQ(bench.navigator()->PageCount(), 1);
    EXPECT_TRUE(bench.main->FileSaveAction->isEnabled());
    EXPECT_TRUE(bench.main->ShowContentAction->isChecked());
    ASSERT_TRUE(bench.Select(ws));
    bench.active()->OpenSelectedDocument();
    EXPECT_EQ(TextRightOf(WindowOf(bench, ws)->GetDocCell(), QStringLiteral("项目负责人")), QStringLiteral("王工"));
    WindowOf(bench, ws)->CloseWindow();
    bench.main->FileCloseAction->trigger();

    QAction *recentSheet = MenuItem(bench.main->menuRecentDocument, QStringLiteral("一层"));
    ASSERT_NE(recentSheet, nullptr);
    recentSheet->trigger();
    ASSERT_EQ(bench.navigator()->PageCount(), 1);
    ASSERT_NE(WindowOf(bench, ws), nullptr);
}

// A project's working copy is never opened as a project of its own (it
// would be written by both and deleted under one of them): not that of a
// project open here, nor that of one a running copy of the program holds.
TEST(ProjectCommands, AWorkingCopyIsNoProjectToOpen) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("副本"), 0x1);
    bench.SaveAs(project, bench.home.file(QStringLiteral("副本.kpj")));
    auto *elsewhere = new ProjectFile(nullptr, nullptr);
    elsewhere->properties << QStringLiteral("工程名称=别处");
    elsewhere->CreateNew();
    const QByteArray copy = TestHome::readBytes(project->tempFileName);
    const struct {
        QString path, owner;
    } copies[] = {{project->tempFileName, project->GetFileName()}, {elsewhere->tempFileName, QStringLiteral("别处")}};
    for (const auto &c : copies) {
        SCOPED_TRACE(c.path.toStdString());
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("文件“%1”是打开的工程“%2”的工作副本，不能作为工程打开。").arg(c.path, c.owner))
            .reply(mrOk);
        EXPECT_FALSE(bench.navigator()->OpenProject(c.path));
        EXPECT_EQ(bench.navigator()->PageCount(), 1);
    }
    EXPECT_EQ(TestHome::readBytes(project->tempFileName), copy);
    ScriptedAnswerer answers;
    answers.always(Modal::Kind::MessageDialog).reply(mrNo);
    elsewhere->Close();
}

// A project named on the command line opens through the navigator at
// start, with the navigator docked and the project commands enabled.
TEST(ProjectCommands, CommandLineProject) {
    ShellHome home;
    home.setSetting(QStringLiteral("View"), QStringLiteral("启动时显示提示"), QStringLiteral("0"));
    const QString file = home.file(QStringLiteral("命令 行.kpj"));
    {
        Workbench bench;
        bench.SaveAs(bench.NewProject(QStringLiteral("命令行"), 0x1), file);
    }
    const auto factory = std::make_unique<WorksheetFactory>();
    auto main = std::make_unique<TformMain>();
    main->SetCommandLine({home.file(QStringLiteral("命令")), QStringLiteral("行.kpj")});
    main->SetRecoveryWindow(new TformRecoveryProject(main.get(), main.get()));
    main->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(main->centerController->IndexOfProject(file), 0);
    EXPECT_TRUE(main->contentForm->isVisible());
    EXPECT_TRUE(main->FileCloseAction->isEnabled());
    EXPECT_TRUE(main->mnuProjectPassword->isEnabled());
    EXPECT_EQ(main->contentForm->PageControl1->tabText(0), QStringLiteral("命令行"));
}

// The open dialog starts in the folder the settings name.
TEST(ProjectCommands, OpenDialogStartFolder) {
    const struct {
        const char *remember, *last, *defaultPath;
        QString expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, QStringLiteral("<app>project")},
        {nullptr, nullptr, "/d", QStringLiteral("/d")},
        {nullptr, "/l", "/d", QStringLiteral("/l")},
        {"0", "/l", "/d", QStringLiteral("/d")},
        {"0", "/l", nullptr, QStringLiteral("<app>project")},
    };
    for (const auto &c : cases) {
        Workbench bench([&c](ShellHome &home) {
            const QString section = QStringLiteral("SysProperty");
            if (c.remember)
                home.setSetting(section, QStringLiteral("RememberLastPath"), QString::fromLatin1(c.remember));
            if (c.last)
                home.setSetting(section, QStringLiteral("LastProjectDir"), QString::fromLatin1(c.last));
            if (c.defaultPath)
                home.setSetting(section, QStringLiteral("DefaultProjectPath"), QString::fromLatin1(c.defaultPath));
        });
        QString expected = c.expected;
        expected.replace(QStringLiteral("<app>"), AppFolder());
        EXPECT_EQ(bench.main->FileOpenActionBeforeExecute(), expected);
        ScriptedAnswerer answers;
        answers.expectOpenFile().caption(QStringLiteral("选择要打开的工程文件")).handle([expected](const Modal::Question &q) {
            EXPECT_EQ(q.value, expected);
            EXPECT_TRUE(q.filter.contains(QStringLiteral("*.kpj")));
            return Modal::Answer{};
        });
        bench.main->FileOpenAction->trigger();
        EXPECT_EQ(bench.navigator()->PageCount(), 0);
    }
}

// Save-as: the project moves to the new file with its current state, the
// file it came from stays byte for byte as it was; A -> B -> C leaves each
// with one table. The project's own file is a plain save; another open
// project's file and working copies are refused; the recovery entry and
// the page caption follow the new file.
TEST(ProjectCommands, SaveAsKeepsTheSource) {
    Workbench bench;
    const QString a = bench.home.file(QStringLiteral("a.kpj")), b = bench.home.file(QStringLiteral("b.kpj")),
                  c = bench.home.file(QStringLiteral("c.kpj")), other = bench.home.file(QStringLiteral("other.kpj"));
    bench.SaveAs(bench.NewProject(QStringLiteral("另一个"), 0x1), other);
    ProjectFile *project = bench.NewProject(QStringLiteral("另存"), 0x1);
    bench.SaveAs(project, a);
    const QString table = project->table->TableName();
    const QString base = table.left(table.indexOf(u'.'));
    // An attachment in the folder named after the table travels along.
    QDir(project->GetWorkFolder()).mkpath(base);
    {
        QFile attachment(project->GetWorkFolder() + u'/' + base + QStringLiteral("/说明.txt"));
        ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
        attachment.write("附件");
    }
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("另存后"));
    const QByteArray sourceBefore = Bytes(a);
    const QByteArray otherBefore = Bytes(other);

    const auto saveAs = [&](const QString &target) {
        ScriptedAnswerer answers;
        answers.expectSaveFile().caption(QStringLiteral("工程另存为")).replyFile(target);
        bench.main->FileSaveAsAction->trigger();
    };
    saveAs(b);
    EXPECT_EQ(Bytes(a), sourceBefore);
    EXPECT_EQ(project->GetFileName(), b);
    EXPECT_FALSE(project->modified);
    // The page keeps the project's name, as when the new file is opened.
    EXPECT_EQ(bench.navigator()->PageControl1->tabText(1), QStringLiteral("另存"));
    EXPECT_EQ(Tables(b), QStringList({table}));
    EXPECT_TRUE(ArchiveEntries(b).contains(base + QStringLiteral("/说明.txt")));
    EXPECT_TRUE(ArchiveEntries(b).contains(RecordField(project, ws, QStringLiteral("FileName")).toString() +
                                           QStringLiteral(".cll")));
    RecoveryEntry entry;
    ASSERT_TRUE(RecoveryEntries::Find(project->recoveryKey, entry));
    EXPECT_EQ(entry.fileName, b);

    const QByteArray bBefore = Bytes(b);
    bench.AddWorksheet(BackfillTemplate, QStringLiteral("再改"));
    saveAs(c);
    EXPECT_EQ(Bytes(b), bBefore);
    EXPECT_EQ(Bytes(a), sourceBefore);
    for (const QString &file : {a, b, c})
        EXPECT_EQ(Tables(file), QStringList({table})) << file.toStdString();

    // Its own file: saved there, still one table.
    bench.AddWorksheet(BackfillTemplate, QStringLiteral("三改"));
    saveAs(c);
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(Tables(c), QStringList({table}));
    EXPECT_EQ(project->GetFileName(), c);

    // Another open project's file, a working copy: refused, nothing written.
    for (const QString &taken : {other, bench.main->centerController->GetProject(0)->tempFileName}) {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(taken);
        answers.expectMessageDialog(QStringLiteral("文件“%1”属于另一个打开的工程，请指定其他文件名。").arg(taken)).reply(mrOk);
        bench.main->FileSaveAsAction->trigger();
        EXPECT_EQ(project->GetFileName(), c);
    }
    EXPECT_EQ(Bytes(other), otherBefore);

    // A target that cannot be written: reported, the project keeps its file.
    {
        ScriptedAnswerer answers;
        const QString missing = bench.home.file(QStringLiteral("no/such/folder/x.kpj"));
        answers.expectSaveFile().replyFile(missing);
        answers.expectMessageDialog(QStringLiteral("保存工程失败。\n文件夹不存在，不能写入“%1”。").arg(missing)).reply(mrOk);
        bench.main->FileSaveAsAction->trigger();
    }
    EXPECT_EQ(project->GetFileName(), c);
    EXPECT_TRUE(project->hasFile);
    // Cancelled: nothing.
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().cancel();
        bench.main->FileSaveAsAction->trigger();
    }
    EXPECT_EQ(project->GetFileName(), c);
}

// A project that was never saved is written straight to the chosen name.
TEST(ProjectCommands, SaveAsOfANewProject) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("新"), 0x1);
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    const QString target = bench.home.file(QStringLiteral("新.kpj"));
    ScriptedAnswerer answers;
    answers.expectSaveFile().handle([&](const Modal::Question &q) {
        EXPECT_EQ(q.value, AppFolder() + QStringLiteral("project/"));
        Modal::Answer a;
        a.accepted = true;
        a.files = {target};
        return a;
    });
    bench.main->FileSaveAsAction->trigger();
    EXPECT_TRUE(project->hasFile);
    EXPECT_EQ(project->GetFileName(), target);
    EXPECT_NE(project->tempFileName, target);
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(Tables(target).size(), 1);
    EXPECT_TRUE(ArchiveList(target, QStringLiteral("properties")).contains(QStringLiteral("工程名称=新")));
}

// "关闭所有工作表(&L)" stops at the first window whose question is
// cancelled, asking once; "保存其他工作表(&V)" on the second of three saves
// the first and the third.
TEST(ProjectCommands, OpenWindowBarPopup) {
    Workbench bench;
    bench.NewProject(QStringLiteral("窗口栏"), 0x1);
    bench.SaveAs(bench.active(), bench.home.file(QStringLiteral("bar.kpj")));
    QList<IDocumentWindow *> windows;
    for (const char *title : {"一", "二", "三"}) {
        const double pt = bench.AddWorksheet(ExcavationTemplate, QString::fromUtf8(title));
        windows.append(WindowOf(bench, pt));
        Fill(windows.last(), QStringLiteral("项目负责人"), QString::fromUtf8(title));
    }
    ASSERT_EQ(bench.main->centerController->windowButtons.size(), 3);

    bench.main->SetOpenedDocsPopupTag(1);
    bench.main->openedDocsPopupPopup();
    EXPECT_TRUE(bench.main->menuDocSave->isEnabled());
    bench.main->mnuDocSaveOtherClick();
    EXPECT_FALSE(windows.at(0)->IsDocModified());
    EXPECT_TRUE(windows.at(1)->IsDocModified());
    EXPECT_FALSE(windows.at(2)->IsDocModified());

    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrCancel);
        bench.main->SetOpenedDocsPopupTag(0);
        windows.at(0)->SetDocModified(true);
        bench.main->mnuCloseAllDocClick();
        EXPECT_EQ(answers.questions().size(), 1);
    }
    EXPECT_EQ(bench.main->centerController->windowButtons.size(), 3);
    EXPECT_EQ(bench.main->statusPanel0->text(), QStringLiteral("操作完成。"));

    bench.main->mnuSaveAllDocClick();
    for (IDocumentWindow *window : windows)
        EXPECT_FALSE(window->IsDocModified());
    bench.main->mnuCloseAllDocClick();
    int left = 0;
    for (const QPointer<QxSpeedButton> &button : bench.main->centerController->windowButtons)
        left += button && button->window ? 1 : 0;
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(bench.main->ToolButtonSaveDoc->isEnabled());
}

// The export button writes the active worksheet as an Excel file.
TEST(ProjectCommands, ExportExcelButton) {
    Workbench bench;
    bench.NewProject(QStringLiteral("导出"), 0x1);
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    EXPECT_TRUE(bench.main->toolbtnExportExcel->isEnabled());
    const QString target = bench.home.file(QStringLiteral("一层.xlsx"));
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("TformExportExcel")).withForm<TformExportExcel>([&](TformExportExcel *form) {
        form->lbledtTargetFile->setText(target);
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    bench.main->toolbtnExportExcel->trigger();
    EXPECT_GT(QFileInfo(target).size(), 0);
}

// Exit asks every project; a cancel keeps the window and the project.
TEST(ProjectCommands, ExitStopsAtARefusal) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("退出"), 0x1);
    ScriptedAnswerer answers;
    answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？")).reply(mrCancel);
    bench.main->FileExitAction->trigger();
    EXPECT_TRUE(bench.main->isVisible());
    EXPECT_EQ(bench.navigator()->PageCount(), 1);
    EXPECT_TRUE(bench.main->FileSaveAction->isEnabled());
}

// Two open projects of one name: each page's tip gives its project's file,
// and every save question at exit names the project by name and file.
TEST(ProjectCommands, ProjectsOfOneNameAreToldApartByTheirFiles) {
    Workbench bench;
    QStringList files;
    QList<ProjectFile *> projects;
    for (const char *folder : {"一期", "二期"}) {
        ProjectFile *project = bench.NewProject(QStringLiteral("滨江花园"), 0x1);
        const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
        QDir().mkpath(bench.home.file(QString::fromUtf8(folder)));
        files.append(QDir::toNativeSeparators(bench.home.file(QString::fromUtf8(folder) + QStringLiteral("/滨江花园.kpj"))));
        bench.SaveAs(project, files.last());
        WindowOf(bench, ws)->SetDocModified(true);
        project->SetModified(true);
        projects.append(project);
    }
    QTabWidget *pages = bench.navigator()->PageControl1;
    ASSERT_EQ(pages->count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString tip = pages->tabToolTip(pages->indexOf(projects[i]->tabSheet));
        EXPECT_EQ(tip, QStringLiteral("工程“滨江花园”（%1）").arg(files[i]));
    }

    ScriptedAnswerer answers;
    QStringList asked;
    answers.always(Modal::Kind::MessageDialog).handle([&asked](const Modal::Question &q) {
        asked.append(q.text);
        Modal::Answer a;
        a.result = mrNo;
        return a;
    });
    bench.main->FileExitAction->trigger();
    ASSERT_EQ(asked.size(), 4);
    for (int i = 0; i < 2; ++i) {
        const QString project = QStringLiteral("工程“滨江花园”（%1）").arg(files[i]);
        EXPECT_TRUE(asked[2 * i].startsWith(QStringLiteral("是否保存工作表\"一层\"的改动？")));
        EXPECT_TRUE(asked[2 * i].endsWith(u'\n' + project)) << asked[2 * i].toStdString();
        EXPECT_EQ(asked[2 * i + 1], project + QStringLiteral("还没有保存，是否保存？"));
    }
}

// "工程属性": the new values reach the project's lists and the cells of
// open worksheets bound to them.
TEST(ProjectCommands, PropertiesReachBoundCells) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("旧名"), 0x1);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    TCell *cell = WindowOf(bench, ws)->GetDocCell();
    EXPECT_EQ(TextRightOf(cell, QStringLiteral("单位（子单位）工程名称")), QStringLiteral("旧名"));
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("formProjectPropertySet")).withForm<TformProjectPropertySet>([](TformProjectPropertySet *form) {
        TValueListEditor *grid = form->frmProjProp->vlstedtProjectProp;
        grid->SetValue(grid->FindRow(QStringLiteral("工程名称")), QStringLiteral("新名"));
        grid->SetValue(grid->FindRow(QStringLiteral("施工单位")), QStringLiteral("岚衡建设"));
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    answers.expect(Modal::Kind::MessageDialog).caption(QStringLiteral("加入列表？")).times(2).reply(mrNo);
    bench.main->ProjectPropertyAction->trigger();
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), QStringLiteral("新名"));
    EXPECT_TRUE(ArchiveList(project->tempFileName, QStringLiteral("properties")).contains(QStringLiteral("施工单位=岚衡建设")));
    EXPECT_EQ(TextRightOf(cell, QStringLiteral("单位（子单位）工程名称")), QStringLiteral("新名"));
    EXPECT_EQ(TextRightOf(cell, QStringLiteral("施工单位")), QStringLiteral("岚衡建设"));
}

// "自定义下拉列表(&U)...": an item added and exported, saved on OK; a ".dpd"
// imported later replaces the lists.
TEST(ProjectCommands, DropDownListsEditedExportedImported) {
    Workbench bench;
    const QString exported = bench.home.file(QStringLiteral("lists.dpd"));
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("formDropDownListSet")).withForm<TformDropDownListSet>([&](TformDropDownListSet *form) {
        form->lstDropListName->setCurrentRow(0);
        form->lstDropListNameClick();
        form->Edit1->setText(QStringLiteral("赵六"));
        ScriptedAnswerer::click(form, QStringLiteral("btnAdd"));
        answers.expectSaveFile().replyFile(exported);
        answers.expectMessageDialog(QStringLiteral("成功导出列表定义。")).reply(mrOk);
        ScriptedAnswerer::click(form, QStringLiteral("btnExport"));
        ScriptedAnswerer::click(form, QStringLiteral("OKBtn"));
        return form->result();
    });
    bench.main->mnuDropDownList->trigger();
    DropDownListFile lists(DropDownListFile::DefaultFileName());
    const QString first = lists.ListNames().value(0);
    EXPECT_TRUE(lists.Items(first).contains(QStringLiteral("赵六")));
    EXPECT_TRUE(DropDownListFile(exported).Items(first).contains(QStringLiteral("赵六")));

    const QString other = bench.home.file(QStringLiteral("other.dpd"));
    DropDownListFile(other).WriteLists({QStringLiteral("材料员")}, {{QStringLiteral("孙七")}});
    answers.expectForm(QStringLiteral("formDropDownListSet")).withForm<TformDropDownListSet>([&](TformDropDownListSet *form) {
        answers.expectOpenFile().replyFile(other);
        ScriptedAnswerer::click(form, QStringLiteral("btnImport"));
        ScriptedAnswerer::click(form, QStringLiteral("OKBtn"));
        return form->result();
    });
    bench.main->mnuDropDownList->trigger();
    DropDownListFile after(DropDownListFile::DefaultFileName());
    EXPECT_EQ(after.ListNames(), QStringList({QStringLiteral("材料员")}));
    EXPECT_EQ(after.Items(QStringLiteral("材料员")), QStringList({QStringLiteral("孙七")}));
}
