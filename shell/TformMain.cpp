// TformMain: construction, FormCreate, FormShow, closing and destruction,
// the left dock panel and opening projects.

#include "TformMain.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "EKARException.h"
#include "EProjectError.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "INavigator.h"
#include "MainSettings.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "SysDataDef.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TformContent.h"
#include "RecoveryEntries.h"
#include "ScratchFolder.h"
#include "TformRecoveryProject.h"
#include "TformTips.h"
#include "TipsCursor.h"
#include "Utility.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

const QString TformMain::Caption = QStringLiteral("岚衡施工资料管理系统");
const QString TformMain::RunningCopyCaption =
    QStringLiteral("岚衡施工资料管理系统（KELMORATH PROJECT DOCUMENT MANAGEMENT）");

namespace {

using MainSettings::View;
using MainSettings::SysProperty;

using MainSettings::settings;

// The user-sample table, the one library table the program makes itself.
void CreateUserSampleTable(TTable *table) {
    table->Close();
    table->SetTableType(ttParadox);
    if (table->Exists())
        return;
    table->FieldDefs().Clear();
    table->IndexDefs().Clear();
    table->FieldDefs().Add(QStringLiteral("Id"), ftAutoInc, 0, true);
    table->FieldDefs().Add(QStringLiteral("TemplateId"), ftFloat);
    table->FieldDefs().Add(QStringLiteral("SampleId"), ftFloat);
    table->FieldDefs().Add(QStringLiteral("SampleFileName"), ftString, 40);
    table->IndexDefs().Add(QString(), QStringLiteral("id"), ixPrimary);
    table->CreateTable();
}

} // namespace

TformMain::TformMain(QWidget *owner) : QMainWindow(owner) {
    setObjectName(QStringLiteral("formMain"));
    // The window system shows the program's name (the application's display
    // name) after a window's own title. The frame's own title stays empty, so
    // that it shows the name alone, and a maximized worksheet's title
    // (which the frame then takes) before the name, never the name twice.
    setWindowTitle(QString());
    resize(1060, 739);
    commandLine = QCoreApplication::arguments().mid(1);
    CreateComponents();

    busyText.clear();
    centerController = new CenterController;
    ProgramGlobals::setCenterController(centerController);
    ProgramGlobals::setFormMain(this);
    centerController->SetupAutoSave();
    OpenLibraryTables();
    FormCreate();
}

TformMain::~TformMain() {
    // The base destructors hide and delete the children (the navigator dock,
    // the tips window): none of their signals may reach this half-destroyed
    // window any more.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The windows go before the projects they show and before the navigator
    // whose pages own them.
    for (QMdiSubWindow *window : mdiArea->subWindowList())
        delete window;
    FormDestroy();
    delete contentForm;
    contentForm = nullptr;
    if (ProgramGlobals::formMain() == this)
        ProgramGlobals::setFormMain(nullptr);
}

// Opens tips.db and SysSample.db, and UserSample.db after creating it when
// it is missing. A library table that cannot be opened leaves the program
// running without it (its commands then find nothing).
void TformMain::OpenLibraryTables() {
    const QString lib = AppFolder::path() + QStringLiteral("lib");
    const struct {
        TTable *table;
        const char *file;
    } tables[] = {{tblTips, "tips.db"}, {tblSysSample, "SysSample.db"}, {tblUserSample, "UserSample.db"}};
    for (const auto &t : tables) {
        t.table->Close();
        t.table->SetDatabaseName(lib);
        t.table->SetTableName(QString::fromUtf8(t.file));
    }
    for (TTable *table : {tblTips, tblSysSample, tblUserSample}) {
        try {
            if (table == tblUserSample)
                CreateUserSampleTable(table);
            table->Open();
        } catch (const std::exception &) {
            // a damaged or missing library table: the program still starts
        }
    }
    tipsCount = tblTips->Active() ? tblTips->RecordCount() : 0;
}

void TformMain::FormCreate() {
    startupDone = false;
    RebuildRecentMenus();
    ShowStatusProgress(0, ReadyText);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The line styles of the border toolbar, each with its picture.
    const QStringList styles{QStringLiteral("细线"), QStringLiteral("中线"), QStringLiteral("粗线"),
                             QStringLiteral("划线"), QStringLiteral("点线"), QStringLiteral("点划线"),
                             QStringLiteral("点点划线")};
    const Qt::PenStyle pens[] = {Qt::SolidLine, Qt::SolidLine,   Qt::SolidLine,     Qt::DashLine,
                                 Qt::DotLine,   Qt::DashDotLine, Qt::DashDotDotLine};
    const int widths[] = {1, 2, 3, 1, 1, 1, 1};
    ComboBox3->clear();
    for (int i = 0; i < styles.size(); ++i) {
        QPixmap picture(40, 12);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::black, widths[i], pens[i]));
        painter.drawLine(2, 6, 38, 6);
        painter.end();
        ComboBox3->addItem(QIcon(picture), styles.at(i));
    }
    ComboBox3->setCurrentIndex(0);

    // The region rule for the library table names.
    if (settings().ReadString(SysProperty, QStringLiteral("地区"), QString()) == QStringLiteral("宜兴")) {
        SysTemplateTable = QStringLiteral("tarvelin_yx.DB");
        ProjectTableTemplate = QStringLiteral("vivo_yx.DB");
    } else {
        SysTemplateTable = QStringLiteral("tarvelin.DB");
        ProjectTableTemplate = QStringLiteral("vivo.DB");
    }
}

void TformMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!startupDone && !formDestroyed && !event->spontaneous()) {
        // FormShow runs once, when the window is first shown.
        static const char *const shownKey = "palvenFormShown";
        if (!property(shownKey).toBool()) {
            setProperty(shownKey, true);
            FormShow();
        }
    }
}

void TformMain::FormShow() {
    // The navigator, docked into the left panel (hidden until a project
    // shows). Its construction checks the template library.
    if (!contentForm) {
        contentForm = new TformContent(this);
        ProgramGlobals::setFormContent(contentForm);
        panelLeft->setWidget(contentForm);
    }
    const bool haveNavigator = ProgramGlobals::formContent() != nullptr;
    FileNewAction->setEnabled(haveNavigator);
    FileOpenAction->setEnabled(haveNavigator);
    ShowContentAction->setEnabled(haveNavigator);

    // The screen's fonts for the font picker.
    Combo_FontName->addItems(QFontDatabase::families());
    Combo_FontName->setCurrentIndex(Combo_FontName->findText(font().family()));

    // Working folders of runs that ended without leaving anything to
    // recover go, as do the scratch folders of runs that ended; projects
    // left open by such runs are offered back.
    RecoveryEntries::RemoveAbandonedWorkFolders();
    ScratchFolder::RemoveLeftovers();
    const bool recovering = formRecoveryProject && formRecoveryProject->EntryCount() > 0;
    // Once the main window is mapped, so that the window stands above it.
    if (recovering)
        QMetaObject::invokeMethod(formRecoveryProject, &QWidget::show, Qt::QueuedConnection);

    RestoreViewSettings();

    const QString project = ProjectFromCommandLine(commandLine);
    if (!project.isEmpty() && OpenProjectFile(project) && haveNavigator) {
        EnableProjectCommands(true);
        if (contentForm && !contentForm->isVisible())
            DockNavigator();
    } else if (project.isEmpty() || !haveNavigator) {
        // No project (or no navigator to show it): the navigator is closed
        // and the left panel collapsed.
        ShowContentAction->setChecked(false);
        ShowContentActionExecute();
    }
    startupDone = true;

    tmrTips->setInterval(20000);
    const bool scrollTips = settings().ReadBool(View, QStringLiteral("状态栏滚动显示提示"), true);
    if (scrollTips) {
        tmrTips->start();
        tmrTipsTimer();
    } else {
        tmrTips->stop();
    }
    if (settings().ReadBool(View, QStringLiteral("启动时显示提示"), true)) {
        // The tip never covers the recovery window: it waits until that
        // window has gone.
        if (recovering)
            connect(formRecoveryProject, &TformRecoveryProject::hidden, this, &TformMain::StartupTip,
                    Qt::SingleShotConnection);
        else
            // Once the main window is mapped, so that the tip stands above it.
            QMetaObject::invokeMethod(this, &TformMain::StartupTip, Qt::QueuedConnection);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

// A random tip, shown without waiting; nothing when the tips table holds no
// tip. It stays above the main window as its owned window, never above
// other programs or the dialogs the clerk opens meanwhile.
void TformMain::StartupTip() {
    if (!GotoRandomTip())
        return;
    auto *tips = new TformTips(this, tblTips, true);
    tips->setAttribute(Qt::WA_DeleteOnClose);
    startupTips = tips;
    connect(tips, &QObject::destroyed, this, [this] { startupTips = nullptr; });
    tips->show();
}

void TformMain::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (!navigatorWidthPending || !panelLeft->isVisible())
        return;
    resizeDocks({panelLeft}, {int(width() * 0.3)}, Qt::Horizontal);
    if (isMaximized())
        navigatorWidthPending = false;
}

void TformMain::closeEvent(QCloseEvent *event) {
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The main window ends the program even while other windows (the tips or
    // recovery window) are still open.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->hide();
    QCoreApplication::quit();
}

bool TformMain::FormClose() {
    if (centerController && centerController->CloseAll() == 1)
        return true;
    if (centerController && centerController->Projects().isEmpty())
        SetProjectActionsEnabled(false);
    return false;
}

void TformMain::FormDestroy() {
    if (formDestroyed)
        return;
    formDestroyed = true;
    tmrTips->stop();
    tmrAutoUpdate->stop();
    if (busyTimerId != 0) {
        killTimer(busyTimerId);
        busyTimerId = 0;
    }
    try {
        settings().WriteBool(View, QStringLiteral("ShowTips"), actShowTips->isChecked());
    } catch (const EIniFileException &) {
        // a settings file that cannot be written keeps its old value
    }
    // Projects still open (the window goes without having closed them) are
    // freed with their working folders; their recovery entries stay, as
    // after any run that did not close its projects.
    if (centerController) {
        // Windows go before their project.
        for (ProjectFile *project : centerController->Projects()) {
            for (IEditWindow *window : QList<IEditWindow *>(project->documents))
                if (project->documents.contains(window))
                    delete window->GetWindow();
            if (project->treeView)
                FreeTreeData(project->treeView);
            project->treeView = nullptr;
        }
        centerController->FreeProjects();
    }
    if (ProgramGlobals::centerController() == centerController)
        ProgramGlobals::setCenterController(nullptr);
    delete centerController;
    centerController = nullptr;
    for (TTable *table : {tblTips, tblSysSample, tblUserSample})
        table->Close();
}

void TformMain::RefreshToolbarChecks() {
    if (!startupDone)
        return;
    mnuViewProjectAction->setChecked(!tlbProjectAction->isHidden());
    mnuViewDocAction->setChecked(!tlbDocAction->isHidden());
}

bool TformMain::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate)
        RefreshToolbarChecks();
    if (event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// --- Left dock panel -------------------------------------------------------------

void TformMain::ShowNavigationPanel(QDockWidget *panel, bool show, QWidget *navigator) {
    if (!panel)
        return;
    if (show) {
        panel->show();
        resizeDocks({panel}, {int(width() * 0.3)}, Qt::Horizontal);
        // Shown while the window is still starting (a project named on the
        // command line), the panel takes its share again once the window
        // has reached its maximized size (or a few seconds have passed).
        if (panel == panelLeft && !startupDone) {
            navigatorWidthPending = true;
            QTimer::singleShot(3000, this, [this] { navigatorWidthPending = false; });
        }
        if (navigator)
            navigator->show();
    } else {
        panel->hide();
    }
}

void TformMain::DockNavigator() {
    if (!contentForm)
        return;
    contentForm->show();
    ShowNavigationPanel(panelLeft, true, contentForm);
    if (panelLeft->widget() != contentForm)
        panelLeft->setWidget(contentForm);
}

void TformMain::ShowContentActionExecute() {
    if (ShowContentAction->isChecked()) {
        if (contentForm)
            contentForm->show();
        ShowNavigationPanel(panelLeft, contentForm != nullptr, contentForm);
    } else {
        if (contentForm)
            contentForm->hide();
        ShowNavigationPanel(panelLeft, false, contentForm);
    }
}

// --- Opening projects --------------------------------------------------------------

QString TformMain::ProjectFromCommandLine(const QStringList &arguments) {
    if (arguments.isEmpty())
        return QString();
    QString text;
    for (const QString &argument : arguments)
        text += argument + u' ';
    if (text.size() > 4 && text.mid(text.size() - 5, 4).toLower() == QStringLiteral(".kpj"))
        return text.trimmed();
    return QString();
}

ProjectFile *TformMain::OpenProjectFile(const QString &path) {
    if (!centerController)
        return nullptr;
    if (INavigator *navigator = ProgramGlobals::formContent()) {
        if (!navigator->OpenProject(path))
            return nullptr;
        return centerController->GetProject(centerController->IndexOfProject(path));
    }
    const int open = centerController->IndexOfProject(path);
    if (open >= 0)
        return centerController->GetProject(open);

    // Without the navigator: through the core, leaving the password and
    // format checks (and their dialogs) to the navigator.
    auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
    project->SetFileName(path);
    if (QFileInfo::exists(path)) {
        try {
            project->ReadProperties();
        } catch (const EKARException &e) {
            ShowMessageBox(QString(), QStringLiteral("打开工程失败。"), mkError, mbOK, e.what());
            return nullptr;
        } catch (const EProjectError &e) {
            ShowMessageBox(QString(), e.Message(), mkError, mbOK, path);
            return nullptr;
        }
        const QString version = project->GetSysProperty(QStringLiteral("version"));
        if (!project->GetSysProperty(QStringLiteral("Password")).isEmpty() || version.isEmpty() ||
            version == QStringLiteral("0") || version == QStringLiteral("1")) {
            ShowMessageBox(QString(),
                           QStringLiteral("这个工程需要在导航窗口中打开（工程密码或格式转换）。"),
                           mkWarning, mbOK, path);
            return nullptr;
        }
    }
    if (!project->Open())
        return nullptr;
    return centerController->AddProject(std::move(project));
}

// --- Main-window interface --------------------------------------------------------

bool TformMain::IsInformationShown() const { return actShowInformation->isChecked(); }
bool TformMain::IsTipsShown() const { return actShowTips->isChecked(); }
bool TformMain::IsFullEdit() const { return mnuFullEdit->isChecked(); }
bool TformMain::IsAlphaSortDown() const { return btnAlphaSort->isChecked(); }
bool TformMain::IsAutoPreviewTemplate() const { return mnuAutoPreviewTemplate->isChecked(); }
bool TformMain::IsAutoPreviewDoc() const { return mnuAutoPreviewDoc->isChecked(); }

IEditWindow *TformMain::ActiveEditWindow() {
    QMdiSubWindow *active = mdiArea->activeSubWindow();
    if (!active)
        return nullptr;
    const auto shows = [active](IEditWindow *window) {
        QWidget *w = window ? window->GetWindow() : nullptr;
        return w && (w == active || w == active->widget() || active->isAncestorOf(w));
    };
    if (centerController)
        for (const QPointer<QxSpeedButton> &button : std::as_const(centerController->windowButtons))
            if (button && shows(button->window))
                return button->window;
    if (IDocumentWindow *preview = ProgramGlobals::formDocumentPreview(); preview && shows(preview))
        return preview;
    return nullptr;
}

void TformMain::FreezePainting(bool freeze) {
    freezeCount += freeze ? 1 : -1;
    if (freezeCount < 0)
        freezeCount = 0;
    setUpdatesEnabled(freezeCount == 0);
}

void TformMain::RebuildRecentMenus() {
    FillRecentProjectsMenu(menuRecentProject);
    FillRecentDocumentsMenu(menuRecentDocument);
    FillRecentProjectsPopup(pmRecentProjects);
}

QWidget *TformMain::GetPanelDocs() { return panelDocs; }

void TformMain::SetProjectActionsEnabled(bool enabled) {
    for (QAction *action : {FileCloseAction, FileSaveAction, FileSaveAsAction, FileBackUpAction, ProjectPropertyAction,
                            actionFileImport})
        action->setEnabled(enabled);
    if (!enabled && centerController && centerController->Projects().isEmpty())
        DropLeftoverWindows();
}

// With no project open, no window may go on showing (or printing) one: the
// shared preview goes, and with the last window its menus and the document
// buttons. A report of an earlier action goes from the status bar too.
void TformMain::DropLeftoverWindows() {
    if (statusReportTimer && statusReportTimer->isActive() && statusPanel0->text() == reportedStatus) {
        statusReportTimer->stop();
        ShowStatusProgress(0, ReadyText);
    }
    if (IDocumentWindow *preview = ProgramGlobals::formDocumentPreview())
        preview->DestroyWindow();
    if (!mdiArea->subWindowList().isEmpty())
        return;
    MergeChildMenus({});
    DetachDocumentActions();
    SetZoomActionsEnabled(false);
    SetZoomButtonsEnabled(false);
    SetExportExcelEnabled(false);
}

void TformMain::SetProjectVariantMenuEnabled(bool enabled) { mnuProjectVariant->setEnabled(enabled); }
void TformMain::SetProjectPasswordMenuEnabled(bool enabled) { mnuProjectPassword->setEnabled(enabled); }

void TformMain::SetCellToolBarsEnabled(bool enabled) {
    for (QToolBar *bar : {tlbCellBorder, tlbCellFormat, tlbCellInput, tlbDocAction, tlbEdit})
        EnableToolBarControls(bar, enabled);
}
