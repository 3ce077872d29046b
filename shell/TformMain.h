#pragma once
// The main window of the program (TformMain): the frame on which every
// worksheet window opens, with its menus, eight toolbars, the bar of open
// windows, the status bar with its progress bar and scrolling tips, the view
// switches kept in the settings file, its timers, the settings and help
// commands and the companion programs. It owns the program's one
// CenterController and registers itself and the controller in
// ProgramGlobals, so the core and the worksheet library reach it through
// IMainWindow.
//
// Life: the constructor builds the window, creates the CenterController,
// opens the library tables and runs FormCreate; FormShow runs when the
// window is first shown (recovery window, view settings, command line,
// tips); closing asks every project to close (FormClose); the destructor
// runs FormDestroy.
//
// The navigator (TformContent) is made at the first show and docked into
// the left panel; projects named on the command line, restored by the
// recovery window or chosen from the recent menus are opened through it.
// The worksheet windows live in the MDI area and take over the document
// and edit tool bars while they are active.

#include "IMainWindow.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class CenterController;
class IDocumentWindow;
class ProjectFile;
class QAction;
class QActionGroup;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;
class TCell;
class TTable;
class TformContent;
class TformRecoveryProject;

class TformMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    // The window title, and the title whose window marks a running copy.
    static const QString Caption;
    static const QString RunningCopyCaption;

    explicit TformMain(QWidget *owner = nullptr);
    ~TformMain() override;

    // --- IMainWindow ----------------------------------------------------------
    QWidget *GetWidget() override { return this; }
    void ShowStatusProgress(int position, const QString &text) override;
    void StartBusyProgress(const QString &text) override;
    void StopBusyProgress(const QString &text) override;
    bool IsInformationShown() const override;
    bool IsTipsShown() const override;
    bool IsFullEdit() const override;
    bool IsAlphaSortDown() const override;
    bool IsAutoPreviewTemplate() const override;
    bool IsAutoPreviewDoc() const override;
    IEditWindow *ActiveEditWindow() override;
    void FreezePainting(bool freeze) override;
    void RebuildRecentMenus() override;
    void RecentProjectClick(QAction *item) override;
    void RecentDocumentClick(QAction *item) override;
    QWidget *GetPanelDocs() override;
    void SetOpenedDocsPopupTag(int tag) override;
    void PopupOpenedDocs(int tag, const QPoint &globalPos) override;
    void SetProjectActionsEnabled(bool enabled) override;
    void SetProjectVariantMenuEnabled(bool enabled) override;
    void SetProjectPasswordMenuEnabled(bool enabled) override;
    void SetCellToolBarsEnabled(bool enabled) override;
    QMdiArea *GetMdiArea() override { return mdiArea; }
    QMenu *GetRecentProjectMenu() override { return menuRecentProject; }
    QMenu *GetRecentDocumentMenu() override { return menuRecentDocument; }
    bool IsOfficeXPStyle() const override;
    void SetTipsShown(bool shown) override;
    void MergeChildMenus(const QList<QMenu *> &menus) override;
    void AttachDocumentActions(const DocumentActions &actions) override;
    void DetachDocumentActions() override;
    void SetZoomActionsEnabled(bool enabled) override;
    void SetZoomButtonsEnabled(bool enabled) override;
    void SetExportExcelEnabled(bool enabled) override;
    void SetCellEditToolBarsEnabled(bool enabled) override;
    void SetCellInputToolBarEnabled(bool enabled) override;
    void ShowCellFormat(const QString &fontName, int fontSize, int style, int align, bool wrap) override;
    int OpenedDocsPopupTag() const override { return openedDocsPopupTag; }
    // Empty, or for a project in front that is read-only its name marked so.
    QString FrameTitle() const override;

    // --- Life --------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    // True when every project closed (the window may close).
    bool FormClose();
    void FormDestroy();

    // The recovery window the program entry creates after this window.
    void SetRecoveryWindow(TformRecoveryProject *window) { formRecoveryProject = window; }
    TformRecoveryProject *RecoveryWindow() const { return formRecoveryProject; }
    // The program's arguments after the program name (set from the
    // application at construction; tests set their own before showing).
    void SetCommandLine(const QStringList &arguments) { commandLine = arguments; }
    // The project a command line names: every argument followed by one
    // blank, joined; when the text before the last blank ends in ".kpj" (any
    // case), that text trimmed; else empty.
    static QString ProjectFromCommandLine(const QStringList &arguments);

    // Opens a project file: through the navigator when one is registered,
    // else through the core (a project needing a password or a format
    // conversion is left to the navigator and refused with a message). The
    // open project, or none.
    ProjectFile *OpenProjectFile(const QString &path);

    void RefreshToolbarChecks();
    // Shows (width 30% of the client area) or collapses the left dock panel.
    void ShowNavigationPanel(QDockWidget *panel, bool show, QWidget *navigator);
    void DockNavigator();
    void ShowContentActionExecute();

    // --- Status bar, progress and tips ------------------------------------------
    // The status bar's text with nothing to report.
    static const QString ReadyText;
    // How long (ms) a report of a finished action stays in the status bar.
    int statusReportLifetime = 15000;
    void DisplayHint(const QString &hint);
    // The navigator's page in front changed, or a page went: the title and
    // the status bar say whether the project in front is read-only, and a
    // report made while a project now closed was in front goes.
    void FrontProjectChanged();
    void BusyTimerProc();
    void tmrProgressBarTimer();
    // Makes a random tip of tblTips current; false when there is none.
    bool GotoRandomTip();
    void tmrTipsTimer();
    void mnuPauseTipsClick();
    void mnuNextTipClick();
    void mnuPriorTipClick();
    void mnuViewDetailTipClick();
    void StatusBar1DblClick();
    // The tips window shown at start (stays on top), or none.
    QDialog *StartupTipsWindow() const { return startupTips; }

    // --- View switches -------------------------------------------------------------
    void mnuViewProjectActionClick();
    void mnuViewDocActionClick();
    void mnuViewEditClick();
    void mnuViewCellFormatClick();
    void mnuViewCellContentClick();
    void mnuViewCellBorderClick();
    void mnuViewStatusBarClick();
    void mnuViewOpenedDocsListClick();
    void mnuAutoPreviewTemplateClick();
    void mnuAutoPreviewDocClick();
    void mnuShowTrashDocClick();
    void actShowInformationExecute();
    void actShowTipsExecute();
    void btnAlphaSortClick();
    void OfficeXPStyleActionExecute();
    void mnuLimitedEditClick(QAction *chosen);

    // --- Settings, help and companion programs -----------------------------------
    void mnuAutoSaveClick();
    void mnuAutoEvaluateSetupClick();
    void mnuProjectVariantClick();
    void mnuOptionClick();
    void mnuLiveUpdateSetupClick();
    void mnuFrequentWordsClick();
    void mnuCellRefFieldsClick();
    void mnuAutoFillNumClick();
    void mnuGlobalPrintSetupClick();
    void mnuLiveUpdateClick();
    void tmrAutoUpdateTimer();
    void DbMaintanenceActionExecute();
    void mnuOpenHelpClick();
    void About1Click();
    void actionShowRecoveryProjectExecute();
    void N20Click();
    // The path the file association names: the running program's real path.
    static QString ProgramPath();

    // --- Project commands -----------------------------------------------------------
    // The project on the navigator's active page, or none.
    ProjectFile *ActiveProject() const;
    void FileNewActionExecute();
    // The open dialog's start folder ("LastProjectDir" or "DefaultProjectPath").
    QString FileOpenActionBeforeExecute() const;
    // The open command: the dialog, then FileOpenActionAccept.
    void FileOpenActionExecute();
    // Remembers the file's folder and opens the project through the navigator.
    void FileOpenActionAccept(const QString &path);
    // "从其他工程导入工作表...(&I)": the checked worksheets of another project
    // (a file, or a project open on another page) into the active project,
    // each under its template; those left out are listed with the reason.
    void actionFileImportExecute();
    void FileCloseActionExecute();
    void FileSaveActionExecut();
    void FileSaveAllActionExecute();
    // "已保存工程“name”。" after a save that wrote the project file (result:
    // what Save returned, -1 when it threw).
    void ReportProjectSaved(ProjectFile *project, int result);
    // Saves the active project under a new name: the project works with the
    // new file from then on; the file it came from is left as it was. The
    // project's own file counts as a plain save; another open project's file
    // or a working copy is refused.
    void FileSaveAsActionExecute();
    // The five project actions, ProjectPropertyAction and mnuProjectPassword.
    void EnableProjectCommands(bool enabled);
    void mnuProjectPasswordClick();
    void ProjectPropertyActionExecute();
    void mnuDropDownListClick();

    // --- Open-window bar commands ------------------------------------------------------
    void FileExitActionExecute();
    void openedDocsPopupPopup();
    void menuDocSaveClick();
    void menuDocCloseClick();
    void mnuSaveAllDocClick();
    void mnuCloseAllDocClick();
    void mnuDocSaveOtherClick();
    void mnuDocCloseOtherClick();
    void toolbtnExportExcelClick();

    // --- Cell tools ----------------------------------------------------------------------
    // Each acts on the active worksheet window, and does nothing without
    // one. The per-cell tools change every cell of the selection except, in
    // limited editing, the read-only ones; the whole-selection tools (the
    // slashes, clearing grid lines or the outline) refuse a selection that
    // holds a read-only cell in limited editing. Every change marks the
    // worksheet modified.
    void Combo_FontNameChange();
    // A size that is not a whole number from 1 to 400 is refused with a
    // message, and no cell changes.
    void Combo_FontSizeChange();
    void TB_FontStyleBoldClick();
    void TB_BackColorClick();
    void toolbtnCellWrapClick();
    void TB_FontAlignLeftClick();
    // The line popups: every item except "画框线" becomes its popup's
    // default, which a click on the popup's button runs again (nothing
    // while there is none). The sender is the popup item.
    void TB_DrawGridLineClick();
    void PMenu_DrawGridLine0Click(QAction *sender);
    void PMenu_DrawGridLine1Click();
    void PMenu_DrawGridLine2Click(QAction *sender);
    void PMenu_DrawGridLine6Click(QAction *sender);
    void TB_ClearGridLineClick();
    void TB_ClearGridLine0Click(QAction *sender);
    void TB_ClearGridLine2Click(QAction *sender);
    void TB_ClearGridLine6Click(QAction *sender);
    void toolbtnSlashClick();
    void toolbtnAntiSlashClick();
    // The window's evaluation marks, and "√" / "×" appended, on the
    // current cell.
    void toolbtnCircleClick();
    void toolbtnSanjiaoClick();
    void btnCorrectClick();
    void btnWrongClick();
    void btnClearGraphicClick();
    // After a Yes, the changeable cells of the selection lose their
    // contents, pictures and verdicts.
    void toolbtnClearClick();
    // Every font of a worksheet window of kind 1 one point larger or
    // smaller, within 1 to 400 (an unset size counts as 10).
    void btnZoomInClick();
    void btnZoomOutClick();
    // Screen and print zoom by 1.1 or 10/11; a step that would leave the
    // range the spreadsheet control takes leaves that zoom as it is.
    void actionZoomInExecute();
    void actionZoomOutExecute();

    // --- Components ---------------------------------------------------------------------
    QMdiArea *mdiArea = nullptr;
    QDockWidget *panelLeft = nullptr;
    TformContent *contentForm = nullptr; // the navigator, once it exists
    QStatusBar *StatusBar1 = nullptr;
    QLabel *statusPanel0 = nullptr;
    QLabel *statusPanel2 = nullptr;
    // "只读" while the project in front is read-only.
    QLabel *statusReadOnly = nullptr;
    QProgressBar *progressBar = nullptr;
    QWidget *panelOpenedDocs = nullptr;
    // The bar's height without its scroll bar.
    static constexpr int OpenedDocsHeight = 25;
    QScrollArea *docsScroller = nullptr;
    QWidget *panelDocs = nullptr;

    QToolBar *tlbProjectAction = nullptr;
    QToolBar *tlbDocAction = nullptr;
    QToolBar *tlbEdit = nullptr;
    QToolBar *tlbCellInput = nullptr;
    QToolBar *tlbCellFormat = nullptr;
    QToolBar *tlbCellBorder = nullptr;
    QToolBar *tlbView = nullptr;
    QToolBar *tlbDocFontSize = nullptr;

    // Actions of ActionList1.
    QAction *FileNewAction = nullptr;
    QAction *FileOpenAction = nullptr;
    QAction *FileCloseAction = nullptr;
    QAction *FileSaveAction = nullptr;
    QAction *FileSaveAsAction = nullptr;
    QAction *FileSaveAllAction = nullptr;
    QAction *actionFileImport = nullptr;
    QAction *FileExitAction = nullptr;
    QAction *FileBackUpAction = nullptr;
    QAction *ProjectPropertyAction = nullptr;
    QAction *ShowContentAction = nullptr;
    QAction *actShowInformation = nullptr;
    QAction *actShowTips = nullptr;
    QAction *OfficeXPStyleAction = nullptr;
    QAction *actionShowRecoveryProject = nullptr;
    QAction *actionZoomIn = nullptr;
    QAction *actionZoomOut = nullptr;
    QAction *DbMaintanenceAction = nullptr;

    // Menus and menu items.
    QMenu *menuRecentProject = nullptr;
    QMenu *menuRecentDocument = nullptr;
    QMenu *pmRecentProjects = nullptr;
    QMenu *menuTools = nullptr;
    QAction *mnuViewProjectAction = nullptr;
    QAction *mnuViewDocAction = nullptr;
    QAction *mnuViewEdit = nullptr;
    QAction *mnuViewCellFormat = nullptr;
    QAction *mnuViewCellContent = nullptr;
    QAction *mnuViewCellBorder = nullptr;
    QAction *mnuViewStatusBar = nullptr;
    QAction *mnuViewContentPanel = nullptr;
    QAction *mnuViewOpenedDocsList = nullptr;
    QAction *mnuAutoPreviewTemplate = nullptr;
    QAction *mnuAutoPreviewDoc = nullptr;
    QAction *mnuShowTrashDoc = nullptr;
    QAction *OfficeXPStyleMenuItem = nullptr;
    QAction *mnuProjectPassword = nullptr;
    QAction *mnuProjectVariant = nullptr;
    QAction *mnuLimitedEdit = nullptr;
    QAction *mnuFullEdit = nullptr;
    QAction *mnuDropDownList = nullptr;
    QAction *mnuAutoEvaluateSetup = nullptr;
    QAction *mnuLiveUpdateSetup = nullptr;
    QAction *mnuFrequentWords = nullptr;
    QAction *mnuAutoSave = nullptr;
    QAction *mnuDbMaintanence = nullptr;
    QAction *mnuCellRefFields = nullptr;
    QAction *mnuAutoFillNum = nullptr;
    QAction *mnuOption = nullptr;
    QAction *mnuGlobalPrintSetup = nullptr;
    QAction *mnuTile = nullptr;
    QAction *mnuCascade = nullptr;
    QAction *mnuArrangeIcons = nullptr;
    QAction *mnuLiveUpdate = nullptr;
    QAction *mnuOpenHelp = nullptr;
    QAction *About1 = nullptr;
    QAction *N20 = nullptr;

    // The status bar's tips popup.
    QMenu *pmTips = nullptr;
    QAction *mnuPauseTips = nullptr;
    QAction *mnuNextTip = nullptr;
    QAction *mnuPriorTip = nullptr;
    QAction *mnuViewDetailTip = nullptr;

    // The open-window bar's popup; its tag is the button index.
    QMenu *openedDocsPopup = nullptr;
    int openedDocsPopupTag = -1;
    QAction *menuDocSave = nullptr;
    QAction *menuDocClose = nullptr;
    QAction *mnuSaveAllDoc = nullptr;
    QAction *mnuCloseAllDoc = nullptr;
    QAction *mnuDocSaveOther = nullptr;
    QAction *mnuDocCloseOther = nullptr;

    // Toolbar buttons.
    QAction *ToolButtonSaveDoc = nullptr;
    QAction *ToolButtonPrintDoc = nullptr;
    QAction *ToolButtonPreviewDoc = nullptr;
    QAction *toolbtnExportExcel = nullptr;
    QAction *toolbtnUndo = nullptr;
    QAction *toolbtnCopyText = nullptr;
    QAction *toolbtnCut = nullptr;
    QAction *toolbtnPaste = nullptr;
    QComboBox *Combo_FontName = nullptr;
    QComboBox *Combo_FontSize = nullptr;
    QAction *TB_FontStyleBold = nullptr;
    QAction *TB_FontStyleItalic = nullptr;
    QAction *TB_FontStyleUnderline = nullptr;
    QAction *TB_BackColor = nullptr;
    QAction *toolbtnCellWrap = nullptr;
    QAction *TB_FontAlignLeft = nullptr;
    QAction *TB_FontAlignBet1 = nullptr;
    QAction *TB_FontAlignRight = nullptr;
    QAction *TB_FontAligntop = nullptr;
    QAction *TB_FontAlignBet2 = nullptr;
    QAction *TB_FontAlignbottom = nullptr;
    QComboBox *ComboBox3 = nullptr;
    QToolButton *TB_DrawGridLine = nullptr;
    QMenu *PMenu_DrawGridLine = nullptr;
    QToolButton *TB_ClearGridLine = nullptr;
    QMenu *PMenu_ClearGridLine = nullptr;
    QAction *toolbtnSlash = nullptr;
    QAction *toolbtnAntiSlash = nullptr;
    QAction *toolbtnCircle = nullptr;
    QAction *toolbtnSanjiao = nullptr;
    QAction *btnCorrect = nullptr;
    QAction *btnWrong = nullptr;
    QAction *btnClearGraphic = nullptr;
    QAction *toolbtnClear = nullptr;
    QAction *btnZoomIn = nullptr;
    QAction *btnZoomOut = nullptr;
    QAction *btnShowInformation = nullptr;
    QAction *btnShowTips = nullptr;
    QAction *btnAlphaSort = nullptr;

    QTimer *tmrTips = nullptr;
    QTimer *tmrAutoUpdate = nullptr;
    QTimer *tmrProgressBar = nullptr;

    TTable *tblTips = nullptr;
    TTable *tblSysSample = nullptr;
    TTable *tblUserSample = nullptr;

    // --- Members --------------------------------------------------------------------
    bool startupDone = false;
    qint64 liveUpdateTotal = 0;
    int tipsCount = 0;
    int busyTimerId = 0;
    QString busyText;
    int busyPosition = 0;
    CenterController *centerController = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Building the window (TformMainFrame.cpp).
    void CreateComponents();
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void CreateCentralArea();
    void CreatePopups();
    QAction *NewAction(const QString &name, const QString &caption, const QString &icon = QString(),
                       const QKeySequence &shortcut = QKeySequence());

    void OpenLibraryTables();
    void ExpireStatusReport();
    void DropLeftoverWindows();
    void RestoreViewSettings();
    void ApplyToolbarSwitch(QAction *item, QWidget *control, const QString &key);
    void StartupTip();
    void ShowTipsDialog(bool fromDoubleClick);
    QList<class IDocumentWindow *> WorksheetWindows() const;
    void RunSaveCommand(IDocumentWindow *document);

    void BindDocumentAction(QAction *button, QAction *documentAction, bool runs = true);

    // Cell tools (TformMainCells.cpp).
    void ConnectCellTools();
    IDocumentWindow *ActiveWorksheet();
    int ChosenLineStyle() const;
    void ApplyToSelection(const std::function<void(TCell *cell, int col, int row, int sheet)> &change);
    bool SelectionChangeable(TCell *cell, const QString &refusal, const QString &hint);
    void ApplyToWholeSelection(const QString &refusal, const QString &hint,
                               const std::function<void(TCell *cell, int c1, int r1, int c2, int r2)> &change);
    void ClearSelectionLines(QAction *item, const QString &refusal, const QString &hint);
    void MarkCurrentCell(int image);
    void AppendToCurrentCell(const QString &text);
    void StepWorkbookFonts(int step);
    void StepZoom(double factor);

    TformRecoveryProject *formRecoveryProject = nullptr;
    QDialog *startupTips = nullptr;
    // The active worksheet window's menus shown in the main menu.
    QList<QPointer<QAction>> mergedMenus;
    // The bindings of the document and edit buttons to its actions.
    QList<QMetaObject::Connection> documentBindings;
    QStringList commandLine;
    QTimer *statusReportTimer = nullptr;
    // The left panel waits for the window's final size to take its share.
    bool navigatorWidthPending = false;
    QString reportedStatus;
    // The page in front when the report was made (it goes with that page).
    QPointer<QWidget> reportedPage;
    bool reportedOnPage = false;
    int freezeCount = 0;
    bool formDestroyed = false;
};
