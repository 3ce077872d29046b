// The main window: start-up state, view settings across a restart, the
// library tables, the command line, the status bar and tips, the timers,
// companion programs, the file association and the edit mode.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "ProgramGlobals.h"
#include "TformContent.h"
#include "ProjectFile.h"
#include "IDocumentWindow.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TFormShowMessage.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TformMain.h"
#include "TformTips.h"
#include "TipsCursor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

using namespace shelltest;

namespace {

// The title the window system shows for a window when the program has set
// its display name (as at start): Qt puts the name after the window's own
// title unless that title ends with it; an empty title shows the name.
QString ShownTitle(const QWidget &window) {
    const QString name = QStringLiteral("岚衡施工资料管理系统");
    const QString own = window.windowTitle();
    if (own.isEmpty() || own.endsWith(name))
        return own.isEmpty() ? name : own;
    return own + QStringLiteral(" — ") + name;
}

} // namespace

namespace {

QAction *Action(TformMain &main, const char *name) { return main.findChild<QAction *>(QString::fromLatin1(name)); }

} // namespace

// Without arguments the navigator is closed, the project commands are
// disabled and only new, open, exit and the view buttons are usable.
TEST(MainWindow, StartsWithoutArguments) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    EXPECT_EQ(ShownTitle(*main), QStringLiteral("岚衡施工资料管理系统"));
    EXPECT_EQ(ProgramGlobals::formMain(), static_cast<IMainWindow *>(main.get()));
    EXPECT_EQ(ProgramGlobals::centerController(), main->centerController);
    EXPECT_TRUE(main->startupDone);
    EXPECT_FALSE(main->ShowContentAction->isChecked());
    EXPECT_TRUE(main->panelLeft->isHidden());

    for (const char *name : {"FileCloseAction", "FileSaveAction", "FileSaveAsAction", "FileBackUpAction",
                             "actionFileImport", "ProjectPropertyAction", "mnuProjectPassword",
                             "actionZoomIn", "ToolButtonPrintDoc", "toolbtnUndo", "TB_FontStyleBold",
                             "toolbtnSlash", "btnCorrect", "btnZoomIn"}) {
        QAction *action = Action(*main, name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
    for (const char *name : {"FileNewAction", "FileOpenAction", "FileExitAction", "actShowInformation", "actShowTips",
                             "btnAlphaSort", "mnuAutoSave", "mnuDropDownList"}) {
        QAction *action = Action(*main, name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    EXPECT_TRUE(main->mnuLimitedEdit->isChecked());
    EXPECT_FALSE(main->mnuFullEdit->isChecked());
    EXPECT_FALSE(main->Combo_FontName->isEnabled());
    EXPECT_GT(main->Combo_FontName->count(), 0);
    EXPECT_EQ(main->ComboBox3->count(), 7);
    EXPECT_EQ(main->ComboBox3->itemText(6), QStringLiteral("点点划线"));
    EXPECT_EQ(main->statusPanel0->text(), QStringLiteral("就绪"));
    EXPECT_TRUE(main->tmrTips->isActive());
    EXPECT_EQ(main->tmrTips->interval(), 20000);
    EXPECT_TRUE(main->tmrAutoUpdate->isActive());
    EXPECT_FALSE(main->tmrProgressBar->isActive());

    QStringList menus;
    for (QAction *menu : main->menuBar()->actions())
        if (menu->isVisible())
            menus << menu->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("查看(&V)"), QStringLiteral("设置(&S)"),
                                  QStringLiteral("窗口(&W)"), QStringLiteral("帮助(&H)")}));
    QStringList bars;
    for (QToolBar *bar : main->findChildren<QToolBar *>())
        bars << bar->objectName();
    bars.sort();
    EXPECT_EQ(bars, (QStringList{QStringLiteral("tlbCellBorder"), QStringLiteral("tlbCellFormat"),
                                 QStringLiteral("tlbCellInput"), QStringLiteral("tlbDocAction"),
                                 QStringLiteral("tlbDocFontSize"), QStringLiteral("tlbEdit"),
                                 QStringLiteral("tlbProjectAction"), QStringLiteral("tlbView")}));
}

// Switching a toolbar off and restarting keeps exactly that toolbar hidden;
// the other switches come back from the settings file too.
TEST(MainWindow, ViewSwitchesSurviveARestart) {
    ShellHome home;
    {
        auto main = ShowMainWindow(home);
        main->mnuViewEdit->trigger();
        main->mnuShowTrashDoc->trigger();
        main->mnuViewOpenedDocsList->trigger();
        main->actShowInformation->trigger();
        main->actShowTips->trigger();
        main->btnAlphaSort->trigger();
        EXPECT_TRUE(main->tlbEdit->isHidden());
        EXPECT_TRUE(main->panelOpenedDocs->isHidden());
        EXPECT_EQ(home.setting(QStringLiteral("View"), QStringLiteral("Edit")), QStringLiteral("0"));
    }
    EXPECT_EQ(home.setting(QStringLiteral("View"), QStringLiteral("ShowTips")), QStringLiteral("0"));
    ShowRecycledDocs = false;

    auto main = ShowMainWindow(home);
    EXPECT_TRUE(main->tlbEdit->isHidden());
    EXPECT_FALSE(main->mnuViewEdit->isChecked());
    for (QToolBar *bar : {main->tlbProjectAction, main->tlbDocAction, main->tlbCellFormat, main->tlbCellInput,
                          main->tlbCellBorder})
        EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
    EXPECT_TRUE(main->panelOpenedDocs->isHidden());
    EXPECT_FALSE(main->StatusBar1->isHidden());
    EXPECT_TRUE(main->mnuShowTrashDoc->isChecked());
    EXPECT_TRUE(ShowRecycledDocs);
    EXPECT_FALSE(main->IsInformationShown());
    EXPECT_FALSE(main->IsTipsShown());
    EXPECT_TRUE(main->IsAlphaSortDown());
    ShowRecycledDocs = false;
}

// The first start makes "UserSample.db" with its four fields and primary
// index; the next start opens it as it is.
TEST(MainWindow, UserSampleTableMadeOnceAndKept) {
    ShellHome home;
    QFile::remove(home.file(QStringLiteral("lib/UserSample.db")));
    {
        auto main = ShowMainWindow(home);
        ASSERT_TRUE(main->tblUserSample->Active());
        EXPECT_EQ(main->tblUserSample->GetFieldNames(),
                  (QStringList{QStringLiteral("Id"), QStringLiteral("TemplateId"), QStringLiteral("SampleId"),
                               QStringLiteral("SampleFileName")}));
        main->tblUserSample->Append();
        main->tblUserSample->FieldByName(QStringLiteral("TemplateId"))->SetAsFloat(1001);
        main->tblUserSample->FieldByName(QStringLiteral("SampleFileName"))->SetAsString(QStringLiteral("S1"));
        main->tblUserSample->Post();
        EXPECT_TRUE(main->tblTips->Active());
        EXPECT_GT(main->tipsCount, 0);
    }
    auto main = ShowMainWindow(home);
    ASSERT_TRUE(main->tblUserSample->Active());
    EXPECT_EQ(main->tblUserSample->RecordCount(), 1);
}

// "地区" = "宜兴" chooses the regional library tables; anything else the
// standard ones.
TEST(MainWindow, RegionChoosesLibraryTables) {
    const struct {
        const char *region;
        const char *library;
        const char *pattern;
    } cases[] = {{"宜兴", "tarvelin_yx.DB", "vivo_yx.DB"},
                 {"无锡", "tarvelin.DB", "vivo.DB"},
                 {nullptr, "tarvelin.DB", "vivo.DB"}};
    for (const auto &c : cases) {
        ShellHome home;
        if (c.region)
            home.setSetting(QStringLiteral("SysProperty"), QStringLiteral("地区"), QString::fromUtf8(c.region));
        auto main = ShowMainWindow(home);
        EXPECT_EQ(SysTemplateTable, QString::fromUtf8(c.library)) << (c.region ? c.region : "(none)");
        EXPECT_EQ(ProjectTableTemplate, QString::fromUtf8(c.pattern));
    }
    SysTemplateTable = QStringLiteral("tarvelin.DB");
    ProjectTableTemplate = QStringLiteral("vivo.DB");
}

TEST(MainWindow, ProjectFromCommandLine) {
    const struct {
        QStringList arguments;
        QString project;
    } cases[] = {
        {{QStringLiteral("/p/a.kpj")}, QStringLiteral("/p/a.kpj")},
        {{QStringLiteral("/p/my"), QStringLiteral("project.KPJ")}, QStringLiteral("/p/my project.KPJ")},
        {{QStringLiteral("/p/a.kpj"), QStringLiteral("b.txt")}, QString()},
        {{QStringLiteral("x.kp")}, QString()},
        {{QStringLiteral(".kpj")}, QStringLiteral(".kpj")},
        {{}, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TformMain::ProjectFromCommandLine(c.arguments), c.project) << c.arguments.join(u'|').toStdString();
}

// Progress goes to the bar and panel 0; the busy indicator steps on its own
// until stopped.
TEST(MainWindow, StatusProgressAndBusyIndicator) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    main->ShowStatusProgress(40, QStringLiteral("正在保存"));
    EXPECT_EQ(main->progressBar->value(), 40);
    EXPECT_EQ(main->statusPanel0->text(), QStringLiteral("正在保存"));

    main->StartBusyProgress(QStringLiteral("正在生成分部内容"));
    QTest::qWait(60);
    EXPECT_GT(main->busyPosition, 0);
    EXPECT_EQ(main->statusPanel0->text(), QStringLiteral("正在生成分部内容"));
    main->StopBusyProgress(QStringLiteral("生成分部内容完成。"));
    const int stopped = main->busyPosition;
    QTest::qWait(30);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(main->busyPosition, 0);
    EXPECT_EQ(main->progressBar->value(), 0);
    EXPECT_EQ(main->statusPanel0->text(), QStringLiteral("生成分部内容完成。"));
}

// A tips table with gaps in its keys, or none at all, never holds the
// random draw up.
TEST(MainWindow, RandomTipEndsOnGappedAndEmptyTables) {
    ShellHome home;
    TTable tips;
    tips.SetDatabaseName(home.path());
    tips.SetTableName(QStringLiteral("gapped.db"));
    tips.FieldDefs().Add(QStringLiteral("Sn"), ftInteger, 0, true);
    tips.FieldDefs().Add(QStringLiteral("Title"), ftString, 255);
    tips.IndexDefs().Add(QString(), QStringLiteral("Sn"), ixPrimary);
    tips.CreateTable();
    tips.Open();
    EXPECT_FALSE(TipsCursor::GotoRandomTip(&tips, 0));
    EXPECT_FALSE(TipsCursor::GotoRandomTip(&tips, 5));
    for (int sn : {5, 9}) {
        tips.Append();
        tips.FieldByName(QStringLiteral("Sn"))->SetAsInteger(sn);
        tips.FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("第%1条").arg(sn));
        tips.Post();
    }
    for (int count : {0, 2, 4}) {
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(TipsCursor::GotoRandomTip(&tips, count));
            const int sn = tips.FieldByName(QStringLiteral("Sn"))->AsInteger();
            EXPECT_TRUE(sn == 5 || sn == 9) << sn;
        }
    }
    // Paging wraps at both ends.
    tips.Last();
    TipsCursor::GotoNextTip(&tips);
    EXPECT_EQ(tips.FieldByName(QStringLiteral("Sn"))->AsInteger(), 5);
    TipsCursor::GotoPriorTip(&tips);
    EXPECT_EQ(tips.FieldByName(QStringLiteral("Sn"))->AsInteger(), 9);
}

// The scrolling tips: off in the settings means no tip at start; pausing
// and the tips window's box decide whether they run afterwards.
TEST(MainWindow, ScrollingTips) {
    ShellHome home;
    home.setSetting(QStringLiteral("View"), QStringLiteral("状态栏滚动显示提示"), QStringLiteral("0"));
    {
        auto main = ShowMainWindow(home);
        EXPECT_FALSE(main->tmrTips->isActive());
        EXPECT_TRUE(main->statusPanel2->text().isEmpty());
    }
    home.setSetting(QStringLiteral("View"), QStringLiteral("状态栏滚动显示提示"), QStringLiteral("1"));
    auto main = ShowMainWindow(home);
    ASSERT_TRUE(main->tmrTips->isActive());
    EXPECT_FALSE(main->statusPanel2->text().isEmpty());

    // Paused, then the details viewed with the box still ticked: still paused.
    main->mnuPauseTips->trigger();
    EXPECT_FALSE(main->tmrTips->isActive());
    EXPECT_EQ(main->mnuPauseTips->text(), QStringLiteral("继续自动显示(&P)"));
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformTips")).withForm([](QDialog *d) {
            return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
        });
        main->mnuViewDetailTip->trigger();
    }
    EXPECT_FALSE(main->tmrTips->isActive());
    main->mnuPauseTips->trigger();
    EXPECT_TRUE(main->tmrTips->isActive());
    EXPECT_EQ(main->mnuPauseTips->text(), QStringLiteral("暂停(&P)"));

    // The box cleared in the tips window: "提示已关闭。" and no more tips.
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformTips")).withForm<TformTips>([](TformTips *tips) {
            tips->chkAutoTipGoes->setChecked(false);
            tips->btnOKClick();
            return tips->result();
        });
        main->StatusBar1DblClick();
    }
    EXPECT_FALSE(main->tmrTips->isActive());
    EXPECT_EQ(main->statusPanel2->text(), QStringLiteral("提示已关闭。"));
    EXPECT_EQ(home.setting(QStringLiteral("View"), QStringLiteral("状态栏滚动显示提示")), QStringLiteral("0"));
}

// The start-up tip is the main window's own window, shown after it: above
// it, never above other windows or the modal dialogs opened meanwhile. It
// closes itself on OK.
TEST(MainWindow, StartupTipStaysAboveTheMainWindowOnly) {
    ShellHome home;
    auto main = ShowMainWindow(home, true);
    QPointer<QDialog> tips = main->StartupTipsWindow();
    ASSERT_TRUE(tips);
    EXPECT_TRUE(tips->isVisible());
    EXPECT_FALSE(tips->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(tips->isWindow());
    EXPECT_EQ(tips->parentWidget(), main.get());
    ASSERT_NE(tips->windowHandle(), nullptr);
    EXPECT_EQ(tips->windowHandle()->transientParent(), main->windowHandle());
    EXPECT_FALSE(tips->findChild<QLabel *>(QStringLiteral("txtTipTitle"))->text().isEmpty());
    ScriptedAnswerer::click(tips, QStringLiteral("btnOK"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tips.isNull());
    EXPECT_EQ(main->StartupTipsWindow(), nullptr);
}

// The live-update client is started once with "/Tray" when the settings
// ask for it and the program is there; while it is missing the timer keeps
// looking; with automatic checks off the timer stops without starting it.
TEST(MainWindow, LiveUpdateTimerFollowsSettings) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    const QString client = home.file(QStringLiteral("AuClient.exe"));
    const QString log = home.file(QStringLiteral("client.log"));

    main->tmrAutoUpdateTimer();
    EXPECT_TRUE(main->tmrAutoUpdate->isActive());

    QFile script(client);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(log).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    home.setSetting(QStringLiteral("SysProperty"), QStringLiteral("AutoCheckUpdate"), QStringLiteral("0"));
    main->tmrAutoUpdateTimer();
    EXPECT_FALSE(main->tmrAutoUpdate->isActive());

    home.setSetting(QStringLiteral("SysProperty"), QStringLiteral("AutoCheckUpdate"), QStringLiteral("1"));
    main->tmrAutoUpdate->start();
    main->tmrAutoUpdateTimer();
    EXPECT_FALSE(main->tmrAutoUpdate->isActive());
    EXPECT_EQ(main->statusPanel0->text(), QStringLiteral("检查更新"));
    // The client creates its log before it writes to it: wait for the line.
    const auto logged = [&log] {
        QFile written(log);
        return written.open(QIODevice::ReadOnly) ? written.readAll().trimmed() : QByteArray();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return logged() == "/Tray"; }, 5000)) << logged().constData();
}

// "注册程序" names the running program's real path, quoted, and says when the
// registration failed.
TEST(MainWindow, FileAssociationNamesTheRealProgram) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("注册成功!")).reply(1);
        main->N20Click();
    }
    const QString real = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(TformMain::ProgramPath(), real);
    QFile entry(home.data.filePath(QStringLiteral("applications/palven-kpj.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(QStringLiteral("Exec=\"") + real + QStringLiteral("\" %f")));

    // A data folder that cannot be written to.
    QTemporaryDir blocked;
    const QString file = blocked.filePath(QStringLiteral("not-a-folder"));
    QFile(file).open(QIODevice::WriteOnly);
    ScopedEnv data("XDG_DATA_HOME", file.toUtf8());
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("注册不成功!")).icon(0).reply(1);
    main->N20Click();
}

// Full editing only after the question; back to limited editing at once.
TEST(MainWindow, EditModeAsksBeforeFullEditing) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    const QString question =
        QStringLiteral("启动完全编辑模式将导致模板格式不受保护，可能会影响套打功能，是否确定启用安全编辑模式？");
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).reply(7);
        main->mnuFullEdit->trigger();
    }
    EXPECT_TRUE(main->mnuLimitedEdit->isChecked());
    EXPECT_FALSE(main->IsFullEdit());
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).reply(6);
        main->mnuFullEdit->trigger();
    }
    EXPECT_FALSE(main->mnuLimitedEdit->isChecked());
    EXPECT_TRUE(main->IsFullEdit());
    {
        ScriptedAnswerer answers; // no question
        main->mnuLimitedEdit->trigger();
        EXPECT_TRUE(answers.questions().isEmpty());
    }
    EXPECT_TRUE(main->mnuLimitedEdit->isChecked());
    EXPECT_FALSE(main->IsFullEdit());
}

// A recent project whose file is gone gives the warning and opens nothing.
TEST(MainWindow, RecentProjectThatIsGone) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    QAction item(QStringLiteral("/gone/a.kpj"));
    item.setData(QStringLiteral("/gone/a.kpj"));
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("工程文件不存在，无法打开:\n\r“/gone/a.kpj“已经被删除或者已经被移动。"))
        .caption(QStringLiteral("文件不存在"))
        .reply(1);
    main->RecentProjectClick(&item);
    EXPECT_TRUE(main->centerController->Projects().isEmpty());
}

// The main window as it looks after start, kept in the build folder for a
// person to look at.
TEST(MainWindow, Screenshot) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    main->setWindowState(Qt::WindowNoState);
    main->resize(1060, 739);
    main->ShowStatusProgress(35, QStringLiteral("就绪"));
    QCoreApplication::processEvents();
    const QImage shot = main->grab().toImage();
    const QString folder = QStringLiteral(PALVEN_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/shell-main-window.png");
    ASSERT_TRUE(shot.save(file));
    EXPECT_EQ(QImage(file).size(), shot.size());
    EXPECT_GE(shot.width(), 800);
}

// The program's name shows once in the main window's title, also with a
// worksheet maximized in it, whose title goes before the name; it comes
// back alone once the worksheet is closed.
TEST(MainWindow, TitleNamesTheProgramOnce) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("标题"), 0x1);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), ws);
    ASSERT_NE(window, nullptr);
    auto *sub = bench.main->findChild<QMdiArea *>()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->isMaximized());
    EXPECT_EQ(ShownTitle(*bench.main), QStringLiteral("一层 — 岚衡施工资料管理系统"));
    ASSERT_TRUE(window->CloseWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShownTitle(*bench.main), QStringLiteral("岚衡施工资料管理系统"));
}

// The tips window and the message box without a caption have Chinese
// titles without stray blanks.
TEST(MainWindow, TipsAndMessageTitles) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("TformTips")).withForm([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("每日提示"));
        return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
    });
    main->mnuViewDetailTip->trigger();
    TFormShowMessage message;
    message.SetTitle(QString());
    EXPECT_EQ(message.windowTitle(), QStringLiteral("消息"));
}

// The main window destroyed with a project still open, one of its
// worksheets in a window and another in the single-click preview: the
// windows go before the project, and nothing points at the freed project.
TEST(MainWindow, DestroyedWithAnOpenProjectItsWindowsAndThePreview) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("关闭"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    const double other = bench.AddWorksheet(BackfillTemplate, QStringLiteral("回填"));
    ASSERT_GT(ws, 0);
    ASSERT_GT(other, 0);
    CenterController *controller = bench.main->centerController;
    ASSERT_TRUE(controller->FindDocumentWindow(project->GetFileName(), other)->CloseWindow());
    ASSERT_TRUE(bench.Select(other));
    nav->tvSysStructureClick();
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->GetProjectFile(), project);
    ASSERT_EQ(project->documents.size(), 1);

    bench.main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ProgramGlobals::formDocumentPreview(), nullptr);
    EXPECT_EQ(ProgramGlobals::centerController(), nullptr);
}

// The base destructors of the main window hide the navigator dock and
// delete the startup tips window; neither reaches the half-destroyed window.
TEST(MainWindow, DestroyedWithTheTipsWindowAndTheNavigatorShown) {
    ShellHome home;
    auto main = ShowMainWindow(home, true);
    QPointer<QDialog> tips = main->StartupTipsWindow();
    ASSERT_TRUE(tips);
    main->ShowContentAction->setChecked(true);
    main->ShowContentActionExecute();
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tips.isNull());
}
