// TformMain: building the window — actions, menus, toolbars, the open-window
// bar, the status bar, popups and timers. Commands whose work comes with the
// cell tools or later parts of the program exist here with their names and
// start disabled.

#include "TformMain.h"

#include "ShellIcons.h"
#include "TTable.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A hint of the form "short|long": the short part as tool tip, the long part
// for the status bar.
void SetHint(QAction *action, const QString &hint) {
    // indexOf gives -1 when the hint has no bar, and then the whole hint serves as both tips. Only
    // the first bar splits the hint: "Save|Store the sheet" gives the tool tip "Save" and the
    // status tip "Store the sheet", while "a|b|c" gives "a" and "b|c".
    const int bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

} // namespace

// Every action made here is parented to the window, so it lives as long as the window does. Its
// object name is set so it can be found by name, and an icon or shortcut is set only when one is
// given. Callers connect triggered and set the enabled, checkable and visible state themselves.
// Toolbar buttons made by the button lambda in CreateToolBars also pass through here, so they join
// the window's action list too.
QAction *TformMain::NewAction(const QString &name, const QString &caption, const QString &icon,
                              const QKeySequence &shortcut) {
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!icon.isEmpty())
        action->setIcon(ShellIcons::Get(icon));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    addAction(action); // shortcuts work while the action sits on no visible menu
    return action;
}

// The order of the Create calls matters. CreateMenus and CreateToolBars put the actions from
// CreateActions into menus and bars. CreateToolBars hangs pmRecentProjects, which CreatePopups
// makes, on the open button. The dock's visibility handler in CreateCentralArea reads
// ShowContentAction. ShellIcons::Init runs first, so every ShellIcons::Get call made while
// building the window comes after it.
void TformMain::CreateComponents() {
    ShellIcons::Init();
    setWindowIcon(ShellIcons::Get(QStringLiteral("program")));
    setContextMenuPolicy(Qt::NoContextMenu); // toolbars are switched from the menu only
    // The three TTable objects are parented to the window and only named here. Nothing in this
    // file fills or reads them.
    tblTips = new TTable(this);
    tblTips->setObjectName(QStringLiteral("tblTips"));
    tblSysSample = new TTable(this);
    tblSysSample->setObjectName(QStringLiteral("tblSysSample"));
    tblUserSample = new TTable(this);
    tblUserSample->setObjectName(QStringLiteral("tblUserSample"));

    // The Window menu's tile and cascade lambdas use mdiArea, which CreateCentralArea only creates
    // later. That is fine because the lambdas dereference it only when triggered, and by then the
    // window is built.
    CreateActions();
    CreatePopups();
    CreateMenus();
    CreateToolBars();
    CreateCentralArea();
    CreateStatusBar();

    // Of the three timers, only tmrAutoUpdate is started here, firing every 6 s from construction
    // on. tmrTips (20 s) and tmrProgressBar (100 ms) have their intervals and handlers set but
    // stay stopped until other code starts them.
    tmrTips = new QTimer(this);
    tmrTips->setObjectName(QStringLiteral("tmrTips"));
    tmrTips->setInterval(20000);
    connect(tmrTips, &QTimer::timeout, this, &TformMain::tmrTipsTimer);
    tmrAutoUpdate = new QTimer(this);
    tmrAutoUpdate->setObjectName(QStringLiteral("tmrAutoUpdate"));
    tmrAutoUpdate->setInterval(6000);
    connect(tmrAutoUpdate, &QTimer::timeout, this, &TformMain::tmrAutoUpdateTimer);
    tmrAutoUpdate->start();
    tmrProgressBar = new QTimer(this);
    tmrProgressBar->setObjectName(QStringLiteral("tmrProgressBar"));
    tmrProgressBar->setInterval(100);
    connect(tmrProgressBar, &QTimer::timeout, this, &TformMain::tmrProgressBarTimer);
}

// Each action gets a stored member, and most get a triggered connection to a handler of the
// window. The file, zoom and project-property commands start disabled. The view switches start
// checked, so the menus and toolbars show them down.
void TformMain::CreateActions() {
    FileNewAction = NewAction(QStringLiteral("FileNewAction"), QStringLiteral("新建工程(&N)..."),
                              QStringLiteral("new"), QKeySequence(QStringLiteral("Ctrl+N")));
    FileOpenAction = NewAction(QStringLiteral("FileOpenAction"), QStringLiteral("打开工程(&O)..."),
                               QStringLiteral("open"), QKeySequence(QStringLiteral("Ctrl+O")));
    FileCloseAction = NewAction(QStringLiteral("FileCloseAction"), QStringLiteral("关闭工程(&C)"),
                                QStringLiteral("close"), QKeySequence(QStringLiteral("Ctrl+Shift+F4")));
    FileSaveAction = NewAction(QStringLiteral("FileSaveAction"), QStringLiteral("保存工程(&S)"),
                               QStringLiteral("save"), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    FileSaveAsAction = NewAction(QStringLiteral("FileSaveAsAction"), QStringLiteral("工程另存为...(&A)"));
    FileSaveAllAction = NewAction(QStringLiteral("FileSaveAllAction"), QStringLiteral("保存所有工程(&L)"));
    actionFileImport = NewAction(QStringLiteral("actionFileImport"), QStringLiteral("从其他工程导入工作表...(&I)"));
    FileExitAction = NewAction(QStringLiteral("FileExitAction"), QStringLiteral("退出(&X)"), QStringLiteral("exit"),
                               QKeySequence(QStringLiteral("Ctrl+Alt+X")));
    FileBackUpAction = NewAction(QStringLiteral("FileBackUpAction"), QStringLiteral("备份(&B)"));
    ProjectPropertyAction = NewAction(QStringLiteral("ProjectPropertyAction"), QStringLiteral("工程属性"));
    // FileExitAction is left out of this list and so stays enabled, together with its Ctrl+Alt+X
    // shortcut. The other nine file commands have their handlers connected below, but cannot fire
    // until other code enables them.
    for (QAction *action : {FileNewAction, FileOpenAction, FileCloseAction, FileSaveAction, FileSaveAsAction,
                            FileSaveAllAction, actionFileImport, FileBackUpAction, ProjectPropertyAction})
        action->setEnabled(false);
    connect(FileExitAction, &QAction::triggered, this, &TformMain::FileExitActionExecute);
    connect(FileNewAction, &QAction::triggered, this, &TformMain::FileNewActionExecute);
    connect(FileOpenAction, &QAction::triggered, this, &TformMain::FileOpenActionExecute);
    connect(FileCloseAction, &QAction::triggered, this, &TformMain::FileCloseActionExecute);
    connect(FileSaveAction, &QAction::triggered, this, &TformMain::FileSaveActionExecut);
    connect(FileSaveAllAction, &QAction::triggered, this, &TformMain::FileSaveAllActionExecute);
    connect(FileSaveAsAction, &QAction::triggered, this, &TformMain::FileSaveAsActionExecute);
    connect(actionFileImport, &QAction::triggered, this, &TformMain::actionFileImportExecute);
    connect(ProjectPropertyAction, &QAction::triggered, this, &TformMain::ProjectPropertyActionExecute);

    // ShowContentAction is the navigator switch. It starts checked even though panelLeft starts
    // hidden, and the dock's visibility handler in CreateCentralArea later clears it when the
    // panel is closed.
    ShowContentAction = NewAction(QStringLiteral("ShowContentAction"), QStringLiteral("导航栏"));
    // This tool tip replaces the default one Qt derives from the caption.
    ShowContentAction->setToolTip(QStringLiteral("显示项目"));
    ShowContentAction->setCheckable(true);
    ShowContentAction->setChecked(true);
    connect(ShowContentAction, &QAction::triggered, this, &TformMain::ShowContentActionExecute);

    // actShowInformation and actShowTips are later placed in both the View menu and tlbView.
    // Because they are the same action objects, the menu check and the toolbar button share one
    // checked state and one F2/F3 shortcut.
    actShowInformation = NewAction(QStringLiteral("actShowInformation"), QStringLiteral("显示提示信息对话框(&I)"),
                                   QStringLiteral("information"), QKeySequence(Qt::Key_F2));
    actShowInformation->setCheckable(true);
    actShowInformation->setChecked(true);
    connect(actShowInformation, &QAction::triggered, this, &TformMain::actShowInformationExecute);
    actShowTips = NewAction(QStringLiteral("actShowTips"), QStringLiteral("显示工作表提示"), QStringLiteral("tips"),
                            QKeySequence(Qt::Key_F3));
    actShowTips->setCheckable(true);
    actShowTips->setChecked(true);
    connect(actShowTips, &QAction::triggered, this, &TformMain::actShowTipsExecute);

    // OfficeXPStyleAction is also stored as OfficeXPStyleMenuItem in CreateMenus, so both names
    // refer to this one checkable action.
    OfficeXPStyleAction = NewAction(QStringLiteral("OfficeXPStyleAction"), QStringLiteral("&OfficeXP风格"));
    OfficeXPStyleAction->setCheckable(true);
    OfficeXPStyleAction->setChecked(true);
    connect(OfficeXPStyleAction, &QAction::triggered, this, &TformMain::OfficeXPStyleActionExecute);
    actionShowRecoveryProject =
        NewAction(QStringLiteral("actionShowRecoveryProject"), QStringLiteral("查看待恢复的工程"));
    connect(actionShowRecoveryProject, &QAction::triggered, this, &TformMain::actionShowRecoveryProjectExecute);

    // The zoom actions get icons and the Ctrl+= / Ctrl+- shortcuts but no triggered connection
    // here, and they stay disabled.
    actionZoomIn = NewAction(QStringLiteral("actionZoomIn"), QStringLiteral("放大"), QStringLiteral("zoomin"),
                             QKeySequence(QStringLiteral("Ctrl+=")));
    actionZoomOut = NewAction(QStringLiteral("actionZoomOut"), QStringLiteral("缩小"), QStringLiteral("zoomout"),
                              QKeySequence(QStringLiteral("Ctrl+-")));
    actionZoomIn->setEnabled(false);
    actionZoomOut->setEnabled(false);
    // This action is later aliased as mnuDbMaintanence and hidden in the Setup menu. Its handler
    // is connected regardless.
    DbMaintanenceAction = NewAction(QStringLiteral("DbMaintanenceAction"), QStringLiteral("库维护"));
    connect(DbMaintanenceAction, &QAction::triggered, this, &TformMain::DbMaintanenceActionExecute);
}

// The popups are parented to the window and none is put on the menu bar here. pmRecentProjects
// starts empty and is hung on the open button in CreateToolBars. Each item in the other two popups
// is made and connected in one addAction call.
void TformMain::CreatePopups() {
    pmRecentProjects = new QMenu(this);
    pmRecentProjects->setObjectName(QStringLiteral("pmRecentProjects"));

    pmTips = new QMenu(this);
    pmTips->setObjectName(QStringLiteral("pmTips"));
    mnuPauseTips = pmTips->addAction(QStringLiteral("暂停(&S)"), this, &TformMain::mnuPauseTipsClick);
    mnuPauseTips->setObjectName(QStringLiteral("mnuPauseTips"));
    // The default action of a QMenu is drawn in bold, marking pause as the main choice.
    pmTips->setDefaultAction(mnuPauseTips);
    pmTips->addSeparator();
    mnuNextTip = pmTips->addAction(QStringLiteral("下一条(&N)"), this, &TformMain::mnuNextTipClick);
    mnuNextTip->setObjectName(QStringLiteral("mnuNextTip"));
    mnuPriorTip = pmTips->addAction(QStringLiteral("上一条(&P)"), this, &TformMain::mnuPriorTipClick);
    mnuPriorTip->setObjectName(QStringLiteral("mnuPriorTip"));
    pmTips->addSeparator();
    mnuViewDetailTip = pmTips->addAction(QStringLiteral("查看明细(&D)..."), this, &TformMain::mnuViewDetailTipClick);
    mnuViewDetailTip->setObjectName(QStringLiteral("mnuViewDetailTip"));

    openedDocsPopup = new QMenu(this);
    openedDocsPopup->setObjectName(QStringLiteral("openedDocsPopup"));
    // aboutToShow fires each time, just before the popup opens, so openedDocsPopupPopup can change
    // the items to suit the document the popup is for.
    connect(openedDocsPopup, &QMenu::aboutToShow, this, &TformMain::openedDocsPopupPopup);
    menuDocSave = openedDocsPopup->addAction(QStringLiteral("保存(&S)"), this, &TformMain::menuDocSaveClick);
    menuDocSave->setObjectName(QStringLiteral("menuDocSave"));
    openedDocsPopup->setDefaultAction(menuDocSave);
    menuDocClose = openedDocsPopup->addAction(QStringLiteral("关闭(&C)"), this, &TformMain::menuDocCloseClick);
    menuDocClose->setObjectName(QStringLiteral("menuDocClose"));
    openedDocsPopup->addSeparator();
    mnuSaveAllDoc =
        openedDocsPopup->addAction(QStringLiteral("保存所有工作表(&A)"), this, &TformMain::mnuSaveAllDocClick);
    mnuSaveAllDoc->setObjectName(QStringLiteral("mnuSaveAllDoc"));
    mnuCloseAllDoc =
        openedDocsPopup->addAction(QStringLiteral("关闭所有工作表(&L)"), this, &TformMain::mnuCloseAllDocClick);
    mnuCloseAllDoc->setObjectName(QStringLiteral("mnuCloseAllDoc"));
    mnuDocSaveOther =
        openedDocsPopup->addAction(QStringLiteral("保存其他工作表(&V)"), this, &TformMain::mnuDocSaveOtherClick);
    mnuDocSaveOther->setObjectName(QStringLiteral("mnuDocSaveOther"));
    mnuDocCloseOther =
        openedDocsPopup->addAction(QStringLiteral("关闭其他工作表(&O)"), this, &TformMain::mnuDocCloseOtherClick);
    mnuDocCloseOther->setObjectName(QStringLiteral("mnuDocCloseOther"));
}

// The item lambda adds a captioned action to a menu and names it. QMenu::addAction parents that
// action to the menu, not the window, so unlike NewAction it does not join the window's action
// list. The check lambda builds on item, making the entry checkable with a starting state. Actions
// made in CreateActions are reused as they are, so each shows the same enabled and checked state
// wherever it appears.
void TformMain::CreateMenus() {
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto item = [](QMenu *menu, const QString &name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    const auto check = [&](QMenu *menu, const QString &name, const QString &caption, bool checked) {
        QAction *action = item(menu, name, caption);
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };

    // 文件(&F)
    QMenu *file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->addAction(FileNewAction);
    file->addAction(FileOpenAction);
    file->addAction(FileCloseAction);
    file->addSeparator();
    file->addAction(FileSaveAction);
    file->addAction(FileSaveAsAction);
    file->addAction(FileSaveAllAction);
    // The action stays in the menu but is hidden. The same object is not placed on any toolbar.
    FileSaveAllAction->setVisible(false);
    file->addAction(actionFileImport);
    file->addSeparator();
    // Both recent-item submenus start empty here and are owned by the File menu.
    menuRecentProject = file->addMenu(QStringLiteral("最近打开的工程(&E)"));
    menuRecentProject->setObjectName(QStringLiteral("menuRecentProject"));
    menuRecentDocument = file->addMenu(QStringLiteral("最近打开的工作表(&D)"));
    menuRecentDocument->setObjectName(QStringLiteral("menuRecentDocument"));
    file->addSeparator();
    file->addAction(FileExitAction);

    // 查看(&V)
    QMenu *view = bar->addMenu(QStringLiteral("查看(&V)"));
    view->setObjectName(QStringLiteral("mnuView"));
    QMenu *toolbars = view->addMenu(QStringLiteral("工具栏"));
    toolbars->setObjectName(QStringLiteral("mnuToolBars"));
    // All six toolbar switches start checked, as every toolbar starts shown. Their handlers are
    // connected to triggered further down. Qt emits triggered only on user activation, not on
    // setChecked, so code that sets these checks does not call the handlers.
    mnuViewProjectAction = check(toolbars, QStringLiteral("mnuViewProjectAction"), QStringLiteral("工程操作"), true);
    mnuViewDocAction = check(toolbars, QStringLiteral("mnuViewDocAction"), QStringLiteral("文档打印"), true);
    mnuViewEdit = check(toolbars, QStringLiteral("mnuViewEdit"), QStringLiteral("编辑"), true);
    mnuViewCellContent = check(toolbars, QStringLiteral("mnuViewCellContent"), QStringLiteral("单元格内容"), true);
    mnuViewCellFormat = check(toolbars, QStringLiteral("mnuViewCellFormat"), QStringLiteral("单元格格式"), true);
    mnuViewCellBorder = check(toolbars, QStringLiteral("mnuViewCellBorder"), QStringLiteral("画线抹线"), true);
    mnuViewStatusBar = check(view, QStringLiteral("mnuViewStatusBar"), QStringLiteral("状态栏"), true);
    view->addAction(ShowContentAction);
    // mnuViewContentPanel is the same object as ShowContentAction, not a separate menu item.
    // Checking one checks the other.
    mnuViewContentPanel = ShowContentAction;
    mnuViewOpenedDocsList = check(view, QStringLiteral("mnuViewOpenedDocsList"), QStringLiteral("打开的工作表"), true);
    view->addSeparator();
    QMenu *preview = view->addMenu(QStringLiteral("自动预览"));
    preview->setObjectName(QStringLiteral("mnuAutoPreview"));
    mnuAutoPreviewTemplate =
        check(preview, QStringLiteral("mnuAutoPreviewTemplate"), QStringLiteral("自动预览模板表"), true);
    mnuAutoPreviewDoc = check(preview, QStringLiteral("mnuAutoPreviewDoc"), QStringLiteral("自动预览工作表"), true);
    // Trash sheets are the only View switch that starts unchecked.
    mnuShowTrashDoc =
        check(view, QStringLiteral("mnuShowTrashDoc"), QStringLiteral("显示回收站中的工作表(&T)"), false);
    view->addAction(OfficeXPStyleAction);
    OfficeXPStyleMenuItem = OfficeXPStyleAction;
    view->addAction(actionShowRecoveryProject);
    // The action stays in the menu, connected to its handler, but is hidden. It can only appear if
    // other code makes it visible.
    actionShowRecoveryProject->setVisible(false);
    view->addAction(actShowInformation);
    view->addAction(actShowTips);
    view->addSeparator();
    view->addAction(actionZoomIn);
    view->addAction(actionZoomOut);

    connect(mnuViewProjectAction, &QAction::triggered, this, &TformMain::mnuViewProjectActionClick);
    connect(mnuViewDocAction, &QAction::triggered, this, &TformMain::mnuViewDocActionClick);
    connect(mnuViewEdit, &QAction::triggered, this, &TformMain::mnuViewEditClick);
    connect(mnuViewCellContent, &QAction::triggered, this, &TformMain::mnuViewCellContentClick);
    connect(mnuViewCellFormat, &QAction::triggered, this, &TformMain::mnuViewCellFormatClick);
    connect(mnuViewCellBorder, &QAction::triggered, this, &TformMain::mnuViewCellBorderClick);
    connect(mnuViewStatusBar, &QAction::triggered, this, &TformMain::mnuViewStatusBarClick);
    connect(mnuViewOpenedDocsList, &QAction::triggered, this, &TformMain::mnuViewOpenedDocsListClick);
    connect(mnuAutoPreviewTemplate, &QAction::triggered, this, &TformMain::mnuAutoPreviewTemplateClick);
    connect(mnuAutoPreviewDoc, &QAction::triggered, this, &TformMain::mnuAutoPreviewDocClick);
    connect(mnuShowTrashDoc, &QAction::triggered, this, &TformMain::mnuShowTrashDocClick);

    // 工具(&T), hidden
    menuTools = bar->addMenu(QStringLiteral("工具(&T)"));
    menuTools->setObjectName(QStringLiteral("mnuTools"));
    menuTools->menuAction()->setVisible(false);
    item(menuTools, QStringLiteral("mnuDatabase"), QStringLiteral("数据库(&D)"))->setVisible(false);
    N20 = item(menuTools, QStringLiteral("N20"), QStringLiteral("注册程序"));
    connect(N20, &QAction::triggered, this, &TformMain::N20Click);
    item(menuTools, QStringLiteral("mnuDaf"), QStringLiteral("daf"));

    // 设置(&S)
    QMenu *setup = bar->addMenu(QStringLiteral("设置(&S)"));
    setup->setObjectName(QStringLiteral("mnuSetup"));
    // The password item has its handler connected but starts disabled. mnuProjectVariant is both
    // hidden and disabled.
    mnuProjectPassword = item(setup, QStringLiteral("mnuProjectPassword"), QStringLiteral("设置工程密码(&P)"));
    mnuProjectPassword->setEnabled(false);
    mnuProjectVariant = item(setup, QStringLiteral("mnuProjectVariant"), QStringLiteral("工程自定义变量(&C)..."));
    mnuProjectVariant->setVisible(false);
    mnuProjectVariant->setEnabled(false);
    setup->addAction(ProjectPropertyAction);
    QMenu *mode = setup->addMenu(QStringLiteral("编辑模式"));
    mode->setObjectName(QStringLiteral("mnuEditMode"));
    // The two edit modes are not in a QActionGroup. When a checkable action is clicked, Qt flips
    // its check before triggered fires, so the handler sees the clicked choice already toggled,
    // even when it was the mode already in force.
    mnuLimitedEdit = check(mode, QStringLiteral("mnuLimitedEdit"), QStringLiteral("限制编辑"), true);
    mnuFullEdit = check(mode, QStringLiteral("mnuFullEdit"), QStringLiteral("完全编辑"), false);
    // The handler sets both checks itself (the switch to full editing asks).
    for (QAction *choice : {mnuLimitedEdit, mnuFullEdit})
        connect(choice, &QAction::triggered, this, [this, choice] { mnuLimitedEditClick(choice); });
    setup->addSeparator();
    mnuDropDownList = item(setup, QStringLiteral("mnuDropDownList"), QStringLiteral("自定义下拉列表(&U)..."));
    mnuAutoEvaluateSetup = item(setup, QStringLiteral("mnuAutoEvaluateSetup"), QStringLiteral("自动评估设置(&V)..."));
    mnuLiveUpdateSetup = item(setup, QStringLiteral("mnuLiveUpdateSetup"), QStringLiteral("自动检查更新设置(&L)..."));
    mnuLiveUpdateSetup->setVisible(false);
    mnuFrequentWords = item(setup, QStringLiteral("mnuFrequentWords"), QStringLiteral("常用词语设置(&W)..."));
    mnuAutoSave = item(setup, QStringLiteral("mnuAutoSave"), QStringLiteral("自动保存(&S)..."));
    setup->addAction(DbMaintanenceAction);
    mnuDbMaintanence = DbMaintanenceAction;
    // Hidden in the menu. Its triggered connection, made in CreateActions, still stands.
    DbMaintanenceAction->setVisible(false);
    mnuCellRefFields = item(setup, QStringLiteral("mnuCellRefFields"), QStringLiteral("工作表参照内容(&R)..."));
    mnuAutoFillNum = item(setup, QStringLiteral("mnuAutoFillNum"), QStringLiteral("自动填写数字格式设置(&F)"));
    mnuOption = item(setup, QStringLiteral("mnuOption"), QStringLiteral("默认工程路径(&O)..."));
    mnuGlobalPrintSetup = item(setup, QStringLiteral("mnuGlobalPrintSetup"), QStringLiteral("全局打印设置...(&P)"));
    connect(mnuProjectVariant, &QAction::triggered, this, &TformMain::mnuProjectVariantClick);
    connect(mnuAutoEvaluateSetup, &QAction::triggered, this, &TformMain::mnuAutoEvaluateSetupClick);
    connect(mnuProjectPassword, &QAction::triggered, this, &TformMain::mnuProjectPasswordClick);
    connect(mnuDropDownList, &QAction::triggered, this, &TformMain::mnuDropDownListClick);
    connect(mnuLiveUpdateSetup, &QAction::triggered, this, &TformMain::mnuLiveUpdateSetupClick);
    connect(mnuFrequentWords, &QAction::triggered, this, &TformMain::mnuFrequentWordsClick);
    connect(mnuAutoSave, &QAction::triggered, this, &TformMain::mnuAutoSaveClick);
    connect(mnuCellRefFields, &QAction::triggered, this, &TformMain::mnuCellRefFieldsClick);
    connect(mnuAutoFillNum, &QAction::triggered, this, &TformMain::mnuAutoFillNumClick);
    connect(mnuOption, &QAction::triggered, this, &TformMain::mnuOptionClick);
    connect(mnuGlobalPrintSetup, &QAction::triggered, this, &TformMain::mnuGlobalPrintSetupClick);

    // 窗口(&W)
    QMenu *window = bar->addMenu(QStringLiteral("窗口(&W)"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    // Tile and cascade call QMdiArea directly through lambdas. mnuArrangeIcons is made and hidden
    // with no connection.
    mnuTile = item(window, QStringLiteral("mnuTile"), QStringLiteral("平铺(&T)"));
    mnuCascade = item(window, QStringLiteral("mnuCascade"), QStringLiteral("层叠(&C)"));
    mnuArrangeIcons = item(window, QStringLiteral("mnuArrangeIcons"), QStringLiteral("排列图标(&A)"));
    mnuArrangeIcons->setVisible(false);
    // addSeparator returns the separator as an action, and hiding it removes the line that would
    // follow the hidden arrange item.
    window->addSeparator()->setVisible(false);
    connect(mnuTile, &QAction::triggered, this, [this] { mdiArea->tileSubWindows(); });
    connect(mnuCascade, &QAction::triggered, this, [this] { mdiArea->cascadeSubWindows(); });

    // 帮助(&H)
    QMenu *help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuLiveUpdate = item(help, QStringLiteral("mnuLiveUpdate"), QStringLiteral("检查更新(&U)"));
    mnuOpenHelp = item(help, QStringLiteral("mnuOpenHelp"), QStringLiteral("打开帮助文件(&H)"));
    mnuOpenHelp->setShortcut(QKeySequence(Qt::Key_F1));
    mnuOpenHelp->setVisible(false);
    // Like NewAction's actions, this one is added to the window as well as to the Help menu, so
    // its F1 shortcut is registered on the window.
    addAction(mnuOpenHelp);
    About1 = item(help, QStringLiteral("About1"), QStringLiteral("关于...(&A)"));
    connect(mnuLiveUpdate, &QAction::triggered, this, &TformMain::mnuLiveUpdateClick);
    connect(mnuOpenHelp, &QAction::triggered, this, &TformMain::mnuOpenHelpClick);
    connect(About1, &QAction::triggered, this, &TformMain::About1Click);
}

// The toolbar lambda adds each bar to the top area with 20×20 icons, in the order it is called.
// The button lambda makes a window-owned action through NewAction. The text before the first bar
// in the hint is the caption, and SetHint then sets the tips. Each button starts disabled, and
// checkable only when asked. For a hint without a bar, such as "撤销", caption, tool tip and status
// tip are all the whole string.
void TformMain::CreateToolBars() {
    const auto toolbar = [this](const QString &name, const QString &caption) {
        auto *bar = new QToolBar(caption, this);
        bar->setObjectName(name);
        bar->setIconSize(QSize(20, 20));
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    const auto button = [this](QToolBar *bar, const QString &name, const QString &hint, const QString &icon,
                               bool checkable = false) {
        // QString::section with index 0 returns the whole string when no bar is present, matching
        // SetHint's fallback.
        QAction *action = NewAction(name, hint.section(u'|', 0, 0), icon);
        SetHint(action, hint);
        action->setCheckable(checkable);
        action->setEnabled(false);
        bar->addAction(action);
        return action;
    };

    tlbProjectAction = toolbar(QStringLiteral("tlbProjectAction"), QStringLiteral("工程操作工具栏"));
    tlbProjectAction->addAction(FileNewAction);
    tlbProjectAction->addAction(FileOpenAction);
    // widgetForAction only returns the button once the action is on the bar, so this must follow
    // addAction. qobject_cast yields null if there is no tool button, in which case the menu is
    // skipped. With MenuButtonPopup, the main part still triggers FileOpenAction and only the
    // arrow opens pmRecentProjects.
    if (auto *open = qobject_cast<QToolButton *>(tlbProjectAction->widgetForAction(FileOpenAction))) {
        open->setMenu(pmRecentProjects);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    tlbProjectAction->addAction(FileSaveAction);
    tlbProjectAction->addAction(FileCloseAction);
    tlbProjectAction->addAction(FileExitAction);

    tlbDocAction = toolbar(QStringLiteral("tlbDocAction"), QStringLiteral("文档打印工具"));
    ToolButtonSaveDoc = button(tlbDocAction, QStringLiteral("ToolButtonSaveDoc"), QStringLiteral("保存当前文档"),
                               QStringLiteral("savedoc"));
    ToolButtonPrintDoc = button(tlbDocAction, QStringLiteral("ToolButtonPrintDoc"), QStringLiteral("打印当前文档"),
                                QStringLiteral("print"));
    ToolButtonPreviewDoc = button(tlbDocAction, QStringLiteral("ToolButtonPreviewDoc"),
                                  QStringLiteral("预览当前文档"), QStringLiteral("preview"));
    toolbtnExportExcel = button(tlbDocAction, QStringLiteral("toolbtnExportExcel"), QStringLiteral("导出为Excel"),
                                QStringLiteral("excel"));
    connect(toolbtnExportExcel, &QAction::triggered, this, &TformMain::toolbtnExportExcelClick);

    tlbEdit = toolbar(QStringLiteral("tlbEdit"), QStringLiteral("编辑工具栏"));
    toolbtnUndo = button(tlbEdit, QStringLiteral("toolbtnUndo"), QStringLiteral("撤销"), QStringLiteral("undo"));
    toolbtnCopyText = button(tlbEdit, QStringLiteral("toolbtnCopyText"), QStringLiteral("复制"), QStringLiteral("copy"));
    toolbtnCut = button(tlbEdit, QStringLiteral("toolbtnCut"), QStringLiteral("剪切"), QStringLiteral("cut"));
    toolbtnPaste = button(tlbEdit, QStringLiteral("toolbtnPaste"), QStringLiteral("粘贴"), QStringLiteral("paste"));

    // tlbView and tlbDocFontSize have empty titles.
    tlbView = toolbar(QStringLiteral("tlbView"), QString());
    tlbView->addAction(actShowInformation);
    // btnShowInformation and btnShowTips are aliases of the View-menu actions, so the buttons and
    // the menu checks move together.
    btnShowInformation = actShowInformation;
    tlbView->addAction(actShowTips);
    btnShowTips = actShowTips;
    btnAlphaSort = button(tlbView, QStringLiteral("btnAlphaSort"), QStringLiteral("工作表是否按名称排序"),
                          QStringLiteral("alphasort"), true);
    // Among the buttons made by the lambda, btnAlphaSort is the one turned back on at once. Its
    // checked state is the sort switch read by btnAlphaSortClick.
    btnAlphaSort->setEnabled(true);
    connect(btnAlphaSort, &QAction::triggered, this, &TformMain::btnAlphaSortClick);

    tlbDocFontSize = toolbar(QStringLiteral("tlbDocFontSize"), QString());
    btnZoomIn = button(tlbDocFontSize, QStringLiteral("btnZoomIn"), QStringLiteral("增大工作表字体"),
                       QStringLiteral("fontup"));
    btnZoomOut = button(tlbDocFontSize, QStringLiteral("btnZoomOut"), QStringLiteral("减小工作表字体"),
                        QStringLiteral("fontdown"));

    // The break makes the three cell toolbars that follow start a second row in the top area,
    // below the project, document, edit, view and font-size bars.
    addToolBarBreak();
    tlbCellFormat = toolbar(QStringLiteral("tlbCellFormat"), QStringLiteral("单元格格式工具"));
    Combo_FontName = new QComboBox(tlbCellFormat);
    Combo_FontName->setObjectName(QStringLiteral("Combo_FontName"));
    Combo_FontName->setToolTip(QStringLiteral("字体"));
    // With this policy, the combo's width is sized for about eight characters whatever font names
    // are added later, so long names do not widen the toolbar.
    Combo_FontName->setMinimumContentsLength(8);
    Combo_FontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo_FontName->setEnabled(false);
    tlbCellFormat->addWidget(Combo_FontName);
    Combo_FontSize = new QComboBox(tlbCellFormat);
    Combo_FontSize->setObjectName(QStringLiteral("Combo_FontSize"));
    Combo_FontSize->setToolTip(QStringLiteral("字号"));
    // An editable combo lets a size not in the list be typed in. The fixed list only offers common
    // values.
    Combo_FontSize->setEditable(true);
    // Sizes the spreadsheet control takes (1 to 400).
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72, 100, 200})
        Combo_FontSize->addItem(QString::number(size));
    // On an editable combo, setCurrentText sets the edit text, so the box shows 10 at the start.
    Combo_FontSize->setCurrentText(QStringLiteral("10"));
    Combo_FontSize->setEnabled(false);
    tlbCellFormat->addWidget(Combo_FontSize);
    // Bold, italic, underline and wrap are checkable but not grouped, so any mix of them can be
    // down at once.
    TB_FontStyleBold = button(tlbCellFormat, QStringLiteral("TB_FontStyleBold"), QStringLiteral("粗体"),
                              QStringLiteral("bold"), true);
    TB_FontStyleItalic = button(tlbCellFormat, QStringLiteral("TB_FontStyleItalic"), QStringLiteral("斜体"),
                                QStringLiteral("italic"), true);
    TB_FontStyleUnderline = button(tlbCellFormat, QStringLiteral("TB_FontStyleUnderline"), QStringLiteral("下划线"),
                                   QStringLiteral("underline"), true);
    TB_BackColor = button(tlbCellFormat, QStringLiteral("TB_BackColor"), QStringLiteral("背景色"),
                          QStringLiteral("backcolor"));
    toolbtnCellWrap = button(tlbCellFormat, QStringLiteral("toolbtnCellWrap"), QStringLiteral("折行显示"),
                             QStringLiteral("wrap"), true);
    tlbCellFormat->addSeparator();
    TB_FontAlignLeft = button(tlbCellFormat, QStringLiteral("TB_FontAlignLeft"), QStringLiteral("居左"),
                              QStringLiteral("alignleft"), true);
    TB_FontAlignBet1 = button(tlbCellFormat, QStringLiteral("TB_FontAlignBet1"), QStringLiteral("水平居中"),
                              QStringLiteral("aligncenter"), true);
    TB_FontAlignRight = button(tlbCellFormat, QStringLiteral("TB_FontAlignRight"), QStringLiteral("居右"),
                               QStringLiteral("alignright"), true);
    // The groups are parented to the window. Within a group, pressing one button raises the other
    // two, and under ExclusiveOptional pressing the button that is already down raises it as well.
    auto *horizontal = new QActionGroup(this);
    // No button of the group is down for a cell aligned by default.
    horizontal->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a : {TB_FontAlignLeft, TB_FontAlignBet1, TB_FontAlignRight})
        horizontal->addAction(a);
    TB_FontAligntop = button(tlbCellFormat, QStringLiteral("TB_FontAligntop"), QStringLiteral("居上"),
                             QStringLiteral("aligntop"), true);
    TB_FontAlignBet2 = button(tlbCellFormat, QStringLiteral("TB_FontAlignBet2"), QStringLiteral("垂直居中"),
                              QStringLiteral("alignmiddle"), true);
    TB_FontAlignbottom = button(tlbCellFormat, QStringLiteral("TB_FontAlignbottom"), QStringLiteral("居下"),
                                QStringLiteral("alignbottom"), true);
    auto *vertical = new QActionGroup(this);
    // No button of the group is down for a cell aligned by default.
    vertical->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a : {TB_FontAligntop, TB_FontAlignBet2, TB_FontAlignbottom})
        vertical->addAction(a);

    tlbCellBorder = toolbar(QStringLiteral("tlbCellBorder"), QStringLiteral("画线抹线工具"));
    // ComboBox3 starts empty and disabled. Its icons are drawn at 40×12 pixels.
    ComboBox3 = new QComboBox(tlbCellBorder);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->setToolTip(QStringLiteral("线型"));
    ComboBox3->setIconSize(QSize(40, 12));
    ComboBox3->setEnabled(false);
    tlbCellBorder->addWidget(ComboBox3);
    // Each line tool is a plain QToolButton, not an action, so it is not on the window's action
    // list and has no shortcut. Its menu is owned by the button, and the item names are menuName
    // plus the index: 0 to 7 for the eight captions. The same index does not mean the same edge in
    // both menus. In the draw menu, 2 to 5 are top, bottom, left and right, but in the clear menu
    // they are left, right, top and bottom.
    const auto lineTool = [](QToolBar *bar, const QString &name, const QString &hint, const QString &icon,
                             const QString &menuName, const QStringList &items) {
        auto *tool = new QToolButton(bar);
        tool->setObjectName(name);
        tool->setToolTip(hint);
        tool->setIcon(ShellIcons::Get(icon));
        tool->setPopupMode(QToolButton::MenuButtonPopup);
        auto *menu = new QMenu(tool);
        menu->setObjectName(menuName);
        for (int i = 0; i < items.size(); ++i)
            menu->addAction(items.at(i))->setObjectName(menuName + QString::number(i));
        tool->setMenu(menu);
        tool->setEnabled(false);
        bar->addWidget(tool);
        return std::make_pair(tool, menu);
    };
    // std::tie unpacks the returned pair into the button member and its menu member in one step.
    std::tie(TB_DrawGridLine, PMenu_DrawGridLine) =
        lineTool(tlbCellBorder, QStringLiteral("TB_DrawGridLine"), QStringLiteral("网格线"), QStringLiteral("gridline"),
                 QStringLiteral("PMenu_DrawGridLine"),
                 {QStringLiteral("画网格线"), QStringLiteral("画框线"), QStringLiteral("画单元格上线"),
                  QStringLiteral("画单元格下线"), QStringLiteral("画单元格左线"), QStringLiteral("画单元格右线"),
                  QStringLiteral("画正斜线"), QStringLiteral("画反斜线")});
    std::tie(TB_ClearGridLine, PMenu_ClearGridLine) =
        lineTool(tlbCellBorder, QStringLiteral("TB_ClearGridLine"), QStringLiteral("抹网格线"),
                 QStringLiteral("cleargrid"), QStringLiteral("PMenu_ClearGridLine"),
                 {QStringLiteral("抹网格线"), QStringLiteral("抹框线"), QStringLiteral("抹单元格左线"),
                  QStringLiteral("抹单元格右线"), QStringLiteral("抹单元格上线"), QStringLiteral("抹单元格下线"),
                  QStringLiteral("抹正斜线"), QStringLiteral("抹反斜线")});
    toolbtnSlash = button(tlbCellBorder, QStringLiteral("toolbtnSlash"), QStringLiteral("画正斜线"),
                          QStringLiteral("slash"));
    toolbtnAntiSlash = button(tlbCellBorder, QStringLiteral("toolbtnAntiSlash"), QStringLiteral("画反斜线"),
                              QStringLiteral("antislash"));

    tlbCellInput = toolbar(QStringLiteral("tlbCellInput"), QStringLiteral("单元格内容工具"));
    toolbtnCircle = button(tlbCellInput, QStringLiteral("toolbtnCircle"), QStringLiteral("画圆"),
                           QStringLiteral("circle"));
    toolbtnSanjiao = button(tlbCellInput, QStringLiteral("toolbtnSanjiao"), QStringLiteral("画三角"),
                            QStringLiteral("triangle"));
    btnCorrect = button(tlbCellInput, QStringLiteral("btnCorrect"), QStringLiteral("√"), QStringLiteral("correct"));
    btnWrong = button(tlbCellInput, QStringLiteral("btnWrong"), QStringLiteral("×"), QStringLiteral("wrong"));
    btnClearGraphic = button(tlbCellInput, QStringLiteral("btnClearGraphic"), QStringLiteral("清除单元格图像"),
                             QStringLiteral("cleargraphic"));
    toolbtnClear = button(tlbCellInput, QStringLiteral("toolbtnClear"), QStringLiteral("清除单元格内容"),
                          QStringLiteral("clear"));
    // This is called last, after every cell-tool member above exists, because ConnectCellTools
    // wires their signals.
    ConnectCellTools();
}

// The central widget is a zero-margin vertical stack. mdiArea has stretch 1 and takes all spare
// height, and the open-window bar below it keeps the fixed height OpenedDocsHeight.
void TformMain::CreateCentralArea() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("panelCentral"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    layout->addWidget(mdiArea, 1);

    panelOpenedDocs = new QWidget(central);
    panelOpenedDocs->setObjectName(QStringLiteral("panelOpenedDocs"));
    panelOpenedDocs->setFixedHeight(OpenedDocsHeight);
    auto *bar = new QHBoxLayout(panelOpenedDocs);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto *label = new QLabel(QStringLiteral(" 打开工作表(红色需要保存)： "), panelOpenedDocs);
    label->setObjectName(QStringLiteral("lblOpenedDocs"));
    // The label keeps a fixed 168-pixel width, so the scroll area gets all the rest of the bar.
    label->setFixedWidth(168);
    bar->addWidget(label);
    docsScroller = new QScrollArea(panelOpenedDocs);
    docsScroller->setObjectName(QStringLiteral("docsScroller"));
    docsScroller->setFrameShape(QFrame::NoFrame);
    docsScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    docsScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll bar, when the buttons need it, goes below them: the bar
    // grows by its height rather than covering their lower half.
    docsScroller->horizontalScrollBar()->installEventFilter(this);
    // panelDocs is created without a parent. setWidget reparents it into the scroll area's
    // viewport. With widgetResizable off, the scroll area does not stretch it to the viewport, so
    // its own width decides whether the horizontal scroll bar appears.
    panelDocs = new QWidget;
    panelDocs->setObjectName(QStringLiteral("panelDocs"));
    panelDocs->setFixedHeight(24);
    docsScroller->setWidget(panelDocs);
    docsScroller->setWidgetResizable(false);
    bar->addWidget(docsScroller, 1);
    layout->addWidget(panelOpenedDocs);
    setCentralWidget(central);

    // The navigator dock may sit on either side, and it can be closed, moved or floated. It is
    // added on the left and hidden at once.
    panelLeft = new QDockWidget(QStringLiteral("导航窗口"), this);
    panelLeft->setObjectName(QStringLiteral("panelLeft"));
    panelLeft->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    panelLeft->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                           QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, panelLeft);
    panelLeft->hide();
    // startupDone keeps the hide() above, and any hiding during start-up, from clearing the
    // switch. visibilityChanged(false) also fires when the dock only stops being seen, for example
    // when tabbed behind another dock, and then isHidden() is false, so the switch is kept.
    // setChecked does not emit triggered, so ShowContentActionExecute is not called from here.
    connect(panelLeft, &QDockWidget::visibilityChanged, this, [this](bool) {
        // Closing the panel by its own button clears the switch, as closing
        // the navigator does.
        if (startupDone && panelLeft->isHidden() && ShowContentAction->isChecked())
            ShowContentAction->setChecked(false);
    });
}

// From left to right, the status bar holds a text panel, a 120-pixel progress box and a second
// panel with stretch 1 that fills the rest. A red "只读" label sits at the far right and starts
// hidden.
void TformMain::CreateStatusBar() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    statusPanel0 = new QLabel(StatusBar1);
    statusPanel0->setObjectName(QStringLiteral("statusPanel0"));
    // Wide enough for the usual texts, wider for a long one (a failure and
    // its reason), which pushes the progress box right rather than being
    // cut by it.
    statusPanel0->setMinimumWidth(220);
    statusPanel0->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    StatusBar1->addWidget(statusPanel0);
    // The range 0–100 with the text hidden gives a bare bar. It starts empty and is driven by
    // other code, for example tmrProgressBarTimer.
    progressBar = new QProgressBar(StatusBar1);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFixedWidth(120);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setMaximumHeight(16);
    StatusBar1->addWidget(progressBar);
    statusPanel2 = new QLabel(StatusBar1);
    statusPanel2->setObjectName(QStringLiteral("statusPanel2"));
    statusPanel2->setMinimumWidth(50);
    // Stretch 1 gives this panel the width left over after statusPanel0 and the progress box.
    StatusBar1->addWidget(statusPanel2, 1);
    statusReadOnly = new QLabel(QStringLiteral("只读"), StatusBar1);
    statusReadOnly->setObjectName(QStringLiteral("statusReadOnly"));
    statusReadOnly->setStyleSheet(QStringLiteral("QLabel { color: #C00000; padding: 0 6px; }"));
    statusReadOnly->hide();
    // Permanent widgets stay at the right and are not hidden while a temporary status message is
    // shown, unlike the three normal widgets.
    StatusBar1->addPermanentWidget(statusReadOnly);
    // Both filters route events of statusPanel2 and of the status bar itself to the window's
    // eventFilter.
    statusPanel2->installEventFilter(this);
    StatusBar1->installEventFilter(this);
}
