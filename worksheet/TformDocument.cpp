// TformDocument: construction, components, activation, showing and
// destruction of the worksheet window.

#include "TformDocument.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "IMainWindow.h"
#include "INavigator.h"
#include "KeyText.h"
#include "PanelSplitter.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ReadEntryNumber.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "TTable.h"
#include "Utility.h"

#include <QActionGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

// Resources of a static library must be registered by name, outside any
// namespace.
static void InitWorksheetResources() { Q_INIT_RESOURCE(worksheet); }

namespace {

// The date texts "LastSelectedDate" may hold: the forms the program writes
// and the usual short forms.
QDate ParseSettingsDate(const QString &text) {
    // Trims the text, then tries each format in the listed order, first as a date-time and then as
    // a bare date, and returns the date part of the first parse that is valid; a text with a time
    // part thus keeps only its day.
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d", "yyyy.M.d", "yyyy-MM-dd HH:mm:ss",
                               "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid())
            return dt.date();
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    // No format matched: the invalid date returned here makes ReadSettings fall back to today.
    return QDate();
}

} // namespace

// editAllowed starts as an owned int of 0; the other members are set after the widgets exist,
// because the set-up calls below create every widget and action these steps touch.
TformDocument::TformDocument(QWidget *owner, quint8 kind_, double pt_, ProjectFile *project)
    : editAllowed(std::make_unique<int>(0)), owner_(owner) {
    // The function-local static runs the resource registration only once per process, however many
    // document windows are built.
    static const bool resources = (InitWorksheetResources(), true);
    Q_UNUSED(resources);
    setObjectName(QStringLiteral("formDocument"));
    setWindowTitle(QStringLiteral("文档"));
    // The order matters: the component, menu and gate steps use actions made by the earlier steps,
    // and CreateSheetCommandGate gathers items from all of them, so it must come last.
    CreateActions();
    CreateFormatActions();
    CreateComponents();
    CreateMenus();
    CreateSheetCommandGate();

    docCell->LocalizeControl(2052);
    docCell->SetBorder(0);
    // kind picks the window's role elsewhere in this file: 1 is edited with cut, paste, zoom
    // buttons and the cell print setup, while 2 and 3 are previews with a banner.
    kind = kind_;
    screenZoom = 1.0;
    saving = false;
    qualified = true;
    loaded = false;
    // The query is a child of the window and is freed with it; its database name is set only after
    // SetProjectFile below.
    query = new TQuery(this);
    // SetProjectFile copies the table and database names from the project's table, so it must run
    // before query->SetDatabaseName; with no project or no table both names stay as they were.
    SetProjectFile(project);
    pt = pt_;

    // Without a main window the recent menus stay unfilled and xpmenuActive keeps its initial
    // value.
    IMainWindow *main = ProgramGlobals::formMain();
    if (main) {
        FillRecentProjectsMenu(main->GetRecentProjectMenu());
        FillRecentDocumentsMenu(main->GetRecentDocumentMenu());
        xpmenuActive = main->IsOfficeXPStyle();
    }
    query->SetDatabaseName(databaseName);
    // ReadSettings writes into calPicker, so it needs CreateComponents to have run.
    ReadSettings();

    // The window lives in the main window's MDI area; its owner (the
    // project's page) takes it along when it goes.
    subWindow_ = PlaceInMainWindow([this] { FormActivate(); });
    // The window's own close command takes Ctrl+F4: the frame's menu item
    // with the same key would make the key ambiguous, and then nothing
    // closes.
    if (QMenu *menu = subWindow_ ? subWindow_->systemMenu() : nullptr)
        for (QAction *item : menu->actions())
            if (item->shortcut() == docCloseAction->shortcut())
                item->setShortcut(QKeySequence());
    // owner_ is cleared before DestroyWindow runs, so that nothing in the teardown reaches back to
    // the owner while it is being destroyed.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] {
            owner_ = nullptr;
            DestroyWindow();
        });
}

// Unhooks the first center-controller button that points at this window, clearing both its window
// and its document pointers so the button does not keep pointing at a freed window.
TformDocument::~TformDocument() {
    if (CenterController *controller = ProgramGlobals::centerController())
        for (const QPointer<QxSpeedButton> &button : controller->windowButtons)
            if (button && button->window == static_cast<IEditWindow *>(this)) {
                button->window = nullptr;
                button->document = nullptr;
                break;
            }
    // A window freed without closing (its owner went) leaves its project's list.
    if (projectFile && projectFile->documents.contains(this))
        projectFile->RemoveDocument(int(projectFile->documents.indexOf(this)));
    // Releases this window's hold on the project through ReleaseWindow; tableName and databaseName
    // keep their last values.
    SetProjectFile(nullptr);
    if (ProgramGlobals::formDocumentPreview() == static_cast<IDocumentWindow *>(this))
        ProgramGlobals::setFormDocumentPreview(nullptr);
    // The query is closed before FormDestroy deletes the temporary files and clears the sample
    // flags.
    if (query->Active())
        query->Close();
    FormDestroy();
}

// --- Components ---------------------------------------------------------------------

void TformDocument::CreateActions() {
    // Each action is added to the window itself; the WidgetWithChildrenShortcut context limits its
    // key to focus inside this window, so several open documents can share Ctrl+S and the other
    // keys without clashing.
    const auto make = [this](const QString &name, const QString &caption, const QKeySequence &shortcut = {}) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(action);
        return action;
    };
    docSaveAction = make(QStringLiteral("docSaveAction"), QStringLiteral("保存当前工作表(&D)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    docExportExcelAction = make(QStringLiteral("docExportExcelAction"), QStringLiteral("工作表导出为Exc&el..."));
    docCloseAction = make(QStringLiteral("docCloseAction"), QStringLiteral("关闭当前工作表(&M)"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    docPrintAction = make(QStringLiteral("docPrintAction"), QStringLiteral("打印工作表(&P)"), QKeySequence(Qt::CTRL | Qt::Key_P));
    docPrintPreview = make(QStringLiteral("docPrintPreview"), QStringLiteral("工作表打印预览(&R)"));
    docPrintSetup = make(QStringLiteral("docPrintSetup"), QStringLiteral("打印设置(&U)..."));
    actionUndo = make(QStringLiteral("actionUndo"), QStringLiteral("撤消"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    actionRedo = make(QStringLiteral("actionRedo"), QStringLiteral("恢复操作"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    actionCut = make(QStringLiteral("actionCut"), QStringLiteral("剪切"), QKeySequence(Qt::CTRL | Qt::Key_X));
    actionPaste = make(QStringLiteral("actionPaste"), QStringLiteral("粘贴"), QKeySequence(Qt::CTRL | Qt::Key_V));
    actionCopyText = make(QStringLiteral("actionCopyText"), QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::Key_C));
    actionDelete = make(QStringLiteral("actionDelete"), QStringLiteral("删除"));
    ActionCellBgColor = make(QStringLiteral("ActionCellBgColor"), QStringLiteral("单元格背景颜色...(&B)"));
    ActionCellGraphic = make(QStringLiteral("ActionCellGraphic"), QStringLiteral("插入图片...(&G)"));
    actCellDraw = make(QStringLiteral("actCellDraw"), QStringLiteral("即时作图"));
    actionCellAsProjectProp = make(QStringLiteral("actionCellAsProjectProp"), QStringLiteral("设置为工程属性(&R)..."));
    actionCellLock = make(QStringLiteral("actionCellLock"), QStringLiteral("单元格锁定(&K)"));
    actionCellUnlock = make(QStringLiteral("actionCellUnlock"), QStringLiteral("解除单元格锁定(&U)"));
    actAutoFillNum = make(QStringLiteral("actAutoFillNum"), QStringLiteral("自动填写样板数据(&F)"));
    // These start disabled: UpdateUndoRedo later follows the cell's undo and redo states, and
    // FormActivate enables cut and paste only for kind 1.
    actionUndo->setEnabled(false);
    actionRedo->setEnabled(false);
    actionCut->setEnabled(false);
    actionPaste->setEnabled(false);
    actionDelete->setEnabled(false);
    actionUndo->setToolTip(QStringLiteral("撤销操作"));
    actionCopyText->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    actionCut->setIcon(QIcon::fromTheme(QStringLiteral("edit-cut")));
    actionPaste->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste")));
    actionUndo->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    actionRedo->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
    docSaveAction->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    docPrintAction->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    docPrintPreview->setIcon(QIcon::fromTheme(QStringLiteral("document-print-preview")));

    // Most commands go through RunHandler; close, lock, unlock and the project-property command
    // are connected to their handlers directly.
    connect(docSaveAction, &QAction::triggered, this,
            [this] { RunHandler([this] { docSaveActionExecute(docSaveAction); }); });
    connect(docExportExcelAction, &QAction::triggered, this,
            [this] { RunHandler([this] { docExportExcelActionExecute(docExportExcelAction); }); });
    connect(docCloseAction, &QAction::triggered, this, [this] { docCloseActionExecute(docCloseAction); });
    connect(docPrintAction, &QAction::triggered, this,
            [this] { RunHandler([this] { docPrintActionExecute(docPrintAction); }); });
    connect(docPrintPreview, &QAction::triggered, this,
            [this] { RunHandler([this] { docPrintPreviewExecute(docPrintPreview); }); });
    connect(docPrintSetup, &QAction::triggered, this,
            [this] { RunHandler([this] { docPrintSetupExecute(docPrintSetup); }); });
    connect(actionUndo, &QAction::triggered, this, [this] { RunHandler([this] { UndoEdit(); }); });
    connect(actionRedo, &QAction::triggered, this, [this] { RunHandler([this] { RedoEdit(); }); });
    connect(actionCut, &QAction::triggered, this, [this] { RunHandler([this] { actionCutExecute(actionCut); }); });
    connect(actionPaste, &QAction::triggered, this,
            [this] { RunHandler([this] { actionPasteExecute(actionPaste); }); });
    connect(actionCopyText, &QAction::triggered, this,
            [this] { RunHandler([this] { actionCopyTextExecute(actionCopyText); }); });
    connect(ActionCellBgColor, &QAction::triggered, this,
            [this] { RunHandler([this] { ActionCellBgColorExecute(ActionCellBgColor); }); });
    connect(ActionCellGraphic, &QAction::triggered, this,
            [this] { RunHandler([this] { ActionCellGraphicExecute(ActionCellGraphic); }); });
    connect(actCellDraw, &QAction::triggered, this, [this] { RunHandler([this] { actCellDrawExecute(actCellDraw); }); });
    connect(actionCellLock, &QAction::triggered, this, [this] { actionCellLockExecute(actionCellLock); });
    connect(actAutoFillNum, &QAction::triggered, this,
            [this] { RunHandler([this] { actAutoFillNumExecute(actAutoFillNum); }); });
    connect(actionCellUnlock, &QAction::triggered, this, [this] { actionCellUnlockExecute(actionCellUnlock); });
    connect(actionCellAsProjectProp, &QAction::triggered, this,
            [this] { actionCellAsProjectPropExecute(actionCellAsProjectProp); });
}

void TformDocument::CreateComponents() {
    // Top to bottom: a hidden title row, the sheet panel with the cell (stretch 1) over the sample
    // buttons, then the splitter and the tips box.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *titleRow = new QHBoxLayout(Panel1);
    titleRow->setContentsMargins(4, 2, 4, 2);
    titleRow->addWidget(new QLabel(QStringLiteral("文档标题： "), Panel1));
    editTitle = new QLineEdit(Panel1);
    editTitle->setObjectName(QStringLiteral("editTitle"));
    editTitle->setReadOnly(true);
    titleRow->addWidget(editTitle);
    // The title row is hidden from the start and editTitle is read-only.
    Panel1->hide();
    layout->addWidget(Panel1);

    pnlDoc = new QWidget(this);
    pnlDoc->setObjectName(QStringLiteral("pnlDoc"));
    auto *docLayout = new QVBoxLayout(pnlDoc);
    docLayout->setContentsMargins(0, 0, 0, 0);
    docLayout->setSpacing(0);
    scrbox1 = new QWidget(pnlDoc);
    scrbox1->setObjectName(QStringLiteral("scrbox1"));
    auto *boxLayout = new QVBoxLayout(scrbox1);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    docCell = new TCell(scrbox1);
    docCell->setObjectName(QStringLiteral("docCell"));
    boxLayout->addWidget(docCell);
    docLayout->addWidget(scrbox1, 1);

    pnlSamples = new QWidget(pnlDoc);
    pnlSamples->setObjectName(QStringLiteral("pnlSamples"));
    auto *samplesRow = new QHBoxLayout(pnlSamples);
    samplesRow->setContentsMargins(4, 2, 4, 2);
    samplesRow->addStretch(1);
    btnViewSample = new QPushButton(QStringLiteral("查看范例表格"), pnlSamples);
    btnViewSample->setObjectName(QStringLiteral("btnViewSample"));
    btnSaveAsSample = new QPushButton(QStringLiteral("保存为范例"), pnlSamples);
    btnSaveAsSample->setObjectName(QStringLiteral("btnSaveAsSample"));
    // Both sample buttons start disabled; only the view button is connected here.
    btnViewSample->setEnabled(false);
    btnSaveAsSample->setEnabled(false);
    samplesRow->addWidget(btnViewSample);
    samplesRow->addWidget(btnSaveAsSample);
    connect(btnViewSample, &QPushButton::clicked, this, [this] { RunHandler([this] { btnViewSampleClick(); }); });
    docLayout->addWidget(pnlSamples);
    layout->addWidget(pnlDoc, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottomLayout = new QVBoxLayout(pnlBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    redtTips = new QTextEdit(pnlBottom);
    redtTips->setObjectName(QStringLiteral("redtTips"));
    redtTips->setReadOnly(true);
    redtTips->setContextMenuPolicy(Qt::CustomContextMenu);
    bottomLayout->addWidget(redtTips);
    // The fixed height of 100 leaves the tips box with a nonzero maximum height, which
    // FormActivate reads as the tips being shown.
    pnlBottom->setFixedHeight(100);
    spl1 = new PanelSplitter(pnlBottom, this);
    spl1->setObjectName(QStringLiteral("spl1"));
    layout->addWidget(spl1);
    layout->addWidget(pnlBottom);

    // The tips box's own context menu is replaced: Copy is enabled only while some text is
    // selected, and the popup is mapped from viewport coordinates to the screen.
    pmTipsPopup = new QMenu(this);
    pmTipsPopup->setObjectName(QStringLiteral("pmTipsPopup"));
    mnuCopy = pmTipsPopup->addAction(QStringLiteral("&C复制"), QKeySequence(Qt::CTRL | Qt::Key_C), redtTips,
                                     &QTextEdit::copy);
    mnuCopy->setObjectName(QStringLiteral("mnuCopy"));
    pmTipsPopup->addSeparator();
    mnuSelectAll = pmTipsPopup->addAction(QStringLiteral("&S全选"), QKeySequence(Qt::CTRL | Qt::Key_A), redtTips,
                                          &QTextEdit::selectAll);
    mnuSelectAll->setObjectName(QStringLiteral("mnuSelectAll"));
    connect(redtTips, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        mnuCopy->setEnabled(redtTips->textCursor().hasSelection());
        pmTipsPopup->popup(redtTips->viewport()->mapToGlobal(pos));
    });

    calPicker = new QCalendarWidget(this);
    calPicker->setObjectName(QStringLiteral("calPicker"));
    // Weeks start on Monday; the selected date comes later from ReadSettings.
    calPicker->setFirstDayOfWeek(Qt::Monday);
    // Its own size: six week rows under the weekday names, none cut off.
    calPicker->ensurePolished();
    calPicker->setFixedSize(calPicker->sizeHint());
    calPicker->hide();
    btnRemarks = new QPushButton(QStringLiteral("评语..."), this);
    btnRemarks->setObjectName(QStringLiteral("btnRemarks"));
    // Both cell buttons are fixed at 47 by 19 pixels and stay hidden until the cell handlers place
    // them.
    btnRemarks->setFixedSize(47, 19);
    btnRemarks->hide();
    btnCellSample = new QPushButton(QStringLiteral("示范..."), this);
    btnCellSample->setObjectName(QStringLiteral("btnCellSample"));
    btnCellSample->setFixedSize(47, 19);
    btnCellSample->hide();

    // The yellow banner for previews; the event filter installed on it turns mouse presses, moves
    // and releases into a drag.
    txt1 = new QLabel(this);
    txt1->setObjectName(QStringLiteral("txt1"));
    txt1->setStyleSheet(QStringLiteral("QLabel { background: #FFFF00; color: #FF0000; font-family: 宋体; padding: 4px; }"));
    txt1->setWordWrap(true);
    txt1->setFixedWidth(420);
    txt1->hide();
    txt1->installEventFilter(this);

    // Each cell signal goes to its handler with docCell as the sender; approve is passed by
    // reference so the handler can refuse the edit or the delete.
    connect(docCell, &TCell::OnChangeCell, this,
            [this](int col, int row, const QString &text) { docCellChangeCell(docCell, col, row, text); });
    connect(docCell, &TCell::OnSelChanged, this, [this](int oldcol, int oldrow, int newcol, int newrow) {
        docCellSelChanged(docCell, oldcol, oldrow, newcol, newrow);
    });
    connect(docCell, &TCell::OnAllowEditCell, this,
            [this](int col, int row, int &approve) { docCellAllowEditCell(docCell, col, row, approve); });
    connect(docCell, &TCell::OnEditFinish, this,
            [this](QString &text, int &approve) { docCellEditFinish(docCell, text, approve); });
    docCell->SetEntryNumberRule(ReadEntryNumber);
    connect(docCell, &TCell::OnAllowDelCell, this,
            [this](int col, int row, int &approve) { docCellAllowDelCell(docCell, col, row, approve); });
    connect(docCell, &TCell::OnDropCellSelected, this,
            [this](int col, int row) { docCellDropCellSelected(docCell, col, row); });
    connect(calPicker, &QCalendarWidget::clicked, this, [this](const QDate &date) { calPickerClick(date); });
    connect(docCell, &TCell::OnViewMoved, this, [this] { docCellViewMoved(); });
    connect(btnRemarks, &QPushButton::clicked, this, [this] { RunHandler([this] { btnRemarksClick(btnRemarks); }); });
    connect(btnCellSample, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnCellSampleClick(btnCellSample); }); });
}

void TformDocument::CreateMenus() {
    // Builds the window's three menus; mainMenus_ keeps them so that FormActivate can merge them
    // into the main window's menu bar.
    auto *fileMenu = new QMenu(QStringLiteral("工作表(&K)"), this);
    fileMenu->setObjectName(QStringLiteral("mnuDocument"));
    fileMenu->addAction(docSaveAction);
    fileMenu->addAction(docCloseAction);
    fileMenu->addSeparator();
    fileMenu->addAction(docPrintAction);
    fileMenu->addAction(docPrintPreview);
    fileMenu->addAction(docPrintSetup);
    // The overprint setup is a worksheet's (kind 1) alone.
    mnuCellPrintSetup = fileMenu->addAction(QStringLiteral("单元格打印设置(&C)..."));
    mnuCellPrintSetup->setObjectName(QStringLiteral("mnuCellPrintSetup"));
    connect(mnuCellPrintSetup, &QAction::triggered, this,
            [this] { RunHandler([this] { mnuCellPrintSetupClick(mnuCellPrintSetup); }); });
    // The visibility is re-checked each time the menu opens, so it follows kind as it stands at
    // that moment.
    connect(fileMenu, &QMenu::aboutToShow, this, [this] { mnuCellPrintSetup->setVisible(kind == 1); });
    fileMenu->addSeparator();
    fileMenu->addAction(docExportExcelAction);

    auto *editMenu = new QMenu(QStringLiteral("编辑(&E)"), this);
    editMenu->setObjectName(QStringLiteral("mnuEdit"));
    editMenu->addAction(actionUndo);
    editMenu->addAction(actionRedo);
    editMenu->addSeparator();
    editMenu->addAction(ActionAlignStyle);
    editMenu->addAction(ActionCellGraphic);
    editMenu->addAction(actCellDraw);
    editMenu->addAction(actionCopyText);
    editMenu->addAction(actionCut);
    editMenu->addAction(actionPaste);
    editMenu->addSeparator();
    mnuSheet = editMenu->addMenu(QStringLiteral("表页(&S)"));
    mnuSheet->setObjectName(QStringLiteral("mnuSheet"));
    mnuAppendSheet = mnuSheet->addAction(QStringLiteral("追加表页(&A)"));
    mnuAppendSheet->setObjectName(QStringLiteral("mnuAppendSheet"));
    connect(mnuAppendSheet, &QAction::triggered, this,
            [this] { RunHandler([this] { mnuAppendSheetClick(mnuAppendSheet); }); });
    CreateSheetCommands(editMenu);

    // Row, column and merge commands: shown only in full editing, by the
    // main window's edit-mode switch.
    const auto structure = [this, editMenu](QAction *&item, const QString &name, const QString &caption,
                                            void (TformDocument::*handler)(QObject *)) {
        item = editMenu->addAction(caption);
        item->setObjectName(name);
        item->setVisible(false);
        QAction *self = item;
        connect(item, &QAction::triggered, this,
                [this, handler, self] { RunHandler([this, handler, self] { (this->*handler)(self); }); });
    };
    // The separators around the structure items are hidden as well, so a hidden group leaves no
    // stray lines in the menu.
    QAction *mnuN2 = editMenu->addSeparator();
    mnuN2->setVisible(false);
    structure(mnuInsertCol, QStringLiteral("mnuInsertCol"), QStringLiteral("插入列(&C)"), &TformDocument::mnuInsertColClick);
    structure(mnuInsertRow, QStringLiteral("mnuInsertRow"), QStringLiteral("插入行(&R)"), &TformDocument::mnuInsertRowClick);
    structure(mnuAppendCol, QStringLiteral("mnuAppendCol"), QStringLiteral("追加列(L)"), &TformDocument::mnuAppendColClick);
    structure(mnuAppendRow, QStringLiteral("mnuAppendRow"), QStringLiteral("追加行(&W)"), &TformDocument::mnuAppendRowClick);
    structure(mnuDeleteCol, QStringLiteral("mnuDeleteCol"), QStringLiteral("删除列(&D)"), &TformDocument::mnuDeleteColClick);
    structure(mnuDeleteRow, QStringLiteral("mnuDeleteRow"), QStringLiteral("删除行(&T)"), &TformDocument::mnuDeleteRowClick);
    QAction *mnuN21 = editMenu->addSeparator();
    mnuN21->setVisible(false);
    structure(mnuGroupCell, QStringLiteral("mnuGroupCell"), QStringLiteral("组合单元格(&G)"), &TformDocument::mnuGroupCellClick);
    structure(mnuUngroupCell, QStringLiteral("mnuUngroupCell"), QStringLiteral("取消单元格组合(&U)"),
              &TformDocument::mnuUngroupCellClick);
    structure(mnuGroupCol, QStringLiteral("mnuGroupCol"), QStringLiteral("列组合(&O)"), &TformDocument::mnuGroupColClick);
    structure(mnuGroupRow, QStringLiteral("mnuGroupRow"), QStringLiteral("行组合(&P)"), &TformDocument::mnuGroupRowClick);

    auto *cellMenu = new QMenu(QStringLiteral("文档操作(&D)"), this);
    cellMenu->setObjectName(QStringLiteral("mnuDocOperation"));
    // The whole document-operation menu starts hidden.
    cellMenu->menuAction()->setVisible(false);
    cellMenu->addAction(ActionCellFont);
    cellMenu->addAction(ActionCellBgColor);
    cellMenu->addAction(ActionLinkSysDoc);
    mnuSetCellVariant = cellMenu->addMenu(QStringLiteral("设置为工程属性(&R)"));
    mnuSetCellVariant->setObjectName(QStringLiteral("mnuSetCellVariant"));
    cellMenu->addAction(actionCellAsProjectProp);
    // The lock item runs whichever of the two lock actions it stands for.
    mnuLockCell = cellMenu->addAction(QString());
    mnuLockCell->setObjectName(QStringLiteral("mnuLockCell"));
    connect(mnuLockCell, &QAction::triggered, this, [this] {
        if (lockItemAction_)
            lockItemAction_->trigger();
    });
    // Binds the lock item to the lock action as its first state.
    BindLockItem(actionCellLock);

    mainMenus_ = {fileMenu, editMenu, cellMenu};
}

void TformDocument::CreateSheetCommandGate() {
    // Policy None keeps the group from making its members exclusive, so it acts purely as a
    // switch: disabling it disables every member, and enabling it again gives each action back its
    // own enabled state.
    sheetCommands_ = new QActionGroup(this);
    sheetCommands_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    const QList<QAction *> commands = {actionUndo, actionRedo, actionCut, actionPaste, actionCopyText, actionDelete,
                                       ActionCellBgColor, ActionCellGraphic, actCellDraw, ActionCellFont,
                                       ActionLinkSysDoc, ActionAlignStyle, actSpecialChar, actSetReadOnly,
                                       actInsertComment, actionCellAsProjectProp, actionCellLock, actionCellUnlock,
                                       actAutoFillNum, mnuLockCell, mnuSheet->menuAction(), mnuAppendSheet,
                                       mnuCloneSheet, mnuDeleteSheet, mnuRenameSheet, mnuFormattedCopy,
                                       mnuFormattedPaste, mnuSetCellVariant->menuAction(),
                                       // What acts on the sheet as a whole acts only on one that is seen.
                                       docCloseAction, docPrintAction, docPrintPreview, docPrintSetup,
                                       mnuCellPrintSetup, docExportExcelAction};
    // The structure items join the gate as well, so they too go inert while the sheet is hidden.
    for (QAction *command : commands + GetStructureMenuItems())
        sheetCommands_->addAction(command);
}

void TformDocument::ReadSettings() {
    // Each value has a default used when the settings file lacks the key; with the warning limit
    // turned off, warnMultiple is 0 instead of the stored multiple.
    const TIniFile ini(AppFolder::settingsFile());
    const QString evaluation = QStringLiteral("自动评估");
    qualifiedMark = ini.ReadInteger(evaluation, QStringLiteral("合格"), 1);
    unqualifiedMark = ini.ReadInteger(evaluation, QStringLiteral("不合格"), 0);
    autoFillSignNewLine = ini.ReadBool(QStringLiteral("自动填数字"), QStringLiteral("SignNewLine"), true);
    autoFillSigned = ini.ReadBool(QStringLiteral("自动填数字"), QStringLiteral("Signed"), true);
    if (ini.ReadBool(evaluation, QStringLiteral("警告限制"), true))
        warnMultiple = ini.ReadFloat(evaluation, QStringLiteral("警告倍数限制"), 1.5);
    else
        warnMultiple = 0;
    borderlineColor = ini.ReadInteger(evaluation, QStringLiteral("临界数字颜色"), 255);
    failColor = ini.ReadInteger(evaluation, QStringLiteral("不合格数字颜色"), 255);
    // The stored last date defaults to today in ISO form; an unparsable value also falls back to
    // today.
    const QDate today = QDate::currentDate();
    const QDate last = ParseSettingsDate(
        ini.ReadString(QStringLiteral("SysProperty"), QStringLiteral("LastSelectedDate"), today.toString(Qt::ISODate)));
    calPicker->setSelectedDate(last.isValid() ? last : today);
}

// --- Window ---------------------------------------------------------------------------

QWidget *TformDocument::GetWindow() {
    // Returns the MDI frame when the window is placed in the main window, otherwise the widget
    // itself.
    if (subWindow_)
        return subWindow_;
    return this;
}

void TformDocument::SetProjectFile(ProjectFile *project) {
    // The project knows every window that points at it, so that it can
    // detach them when it goes first.
    if (projectFile != project) {
        if (projectFile)
            projectFile->ReleaseWindow(this);
        projectFile = project;
        if (project)
            project->HoldWindow(this);
    }
    if (project && project->table) {
        tableName = project->table->TableName();
        databaseName = project->table->DatabaseName();
    }
}

// In an MDI area the frame is shown and made the active subwindow; a top-level window is simply
// shown.
void TformDocument::ShowWindow() {
    if (subWindow_) {
        subWindow_->show();
        if (QMdiArea *area = subWindow_->mdiArea())
            area->setActiveSubWindow(subWindow_);
    } else {
        show();
    }
}

void TformDocument::MaximizeWindow() {
    ShowMaximizedIn(subWindow_);
}

// Presses the window's bar button, then maximizes a window that is not yet maximized, or just
// activates its frame when it already is.
void TformDocument::ShowDocumentWindow() {
    if (windowButton)
        windowButton->SetDown(true);
    QWidget *window = GetWindow();
    window->show();
    if (!window->isMaximized())
        MaximizeWindow();
    else if (subWindow_ && subWindow_->mdiArea())
        subWindow_->mdiArea()->setActiveSubWindow(subWindow_);
}

QWidget *TformDocument::GetTipsBox() { return redtTips; }

QWidget *TformDocument::GetSplitter() { return spl1; }

// Hiding also hides the calendar and both cell buttons, which float over the sheet.
void TformDocument::SetSheetVisible(bool visible) {
    docCell->setVisible(visible);
    spl1->setVisible(visible);
    redtTips->setVisible(visible);
    if (!visible) {
        calPicker->hide();
        btnRemarks->hide();
        btnCellSample->hide();
    }
    // A window's title (and a preview's hint) come and go with its sheet:
    // the main window never names a worksheet or template that it does not
    // show. (A maximized window lends the main window its title, and an
    // empty one it keeps.) A worksheet's own title stays: its bar button
    // shows it.
    IMainWindow *main = ProgramGlobals::formMain();
    // For previews the banner shows only when visible and non-empty, and the window title is
    // blanked while hidden.
    if (kind != 1) {
        txt1->setVisible(visible && !txt1->text().isEmpty());
        setWindowTitle(visible ? title : QString());
    }
    if (subWindow_) {
        subWindow_->setWindowTitle(visible ? windowTitle() : QString());
        // A hidden maximized window that is active would leave its name on the frame, so the
        // frame's title is reset to the main window's FrameTitle.
        if (!visible && subWindow_->isMaximized() && subWindow_->mdiArea() &&
            subWindow_->mdiArea()->activeSubWindow() == subWindow_)
            subWindow_->window()->setWindowTitle(main ? main->FrameTitle() : QString());
    }
    // The titles above are set on every call; the gate, the sample panel and the main window's
    // tools change only when the hidden state really flips.
    if (sheetHidden_ == !visible)
        return;
    sheetHidden_ = !visible;
    // A sheet nobody sees takes no command: the window's editing, print,
    // export, close and sample commands keep their states behind the gate
    // until it shows again.
    sheetCommands_->setEnabled(visible);
    pnlSamples->setEnabled(visible);
    // Only the active edit window drives the main window's zoom and cell tool bars; a background
    // window stops here.
    if (!main || main->ActiveEditWindow() != static_cast<IEditWindow *>(this))
        return;
    main->SetZoomActionsEnabled(visible);
    main->SetZoomButtonsEnabled(visible && kind == 1);
    if (!visible) {
        main->SetCellEditToolBarsEnabled(false);
        return;
    }
    // Shown again in the active window: the tools follow its current cell,
    // the tree its node.
    docCellSelChanged(docCell, 0, 0, docCell->GetCurrentCol(), docCell->GetCurrentRow());
    SelectOwnNode();
}

QList<QAction *> TformDocument::GetStructureMenuItems() {
    return {mnuInsertCol, mnuInsertRow, mnuAppendCol, mnuAppendRow, mnuDeleteRow,
            mnuDeleteCol, mnuGroupCell, mnuUngroupCell, mnuGroupCol, mnuGroupRow};
}

void TformDocument::UpdateUndoRedo() {
    // Enables each action only while the cell reports a nonzero undo or redo state; paintEvent
    // calls this on every repaint.
    actionUndo->setEnabled(docCell->GetUndoState() != 0);
    actionRedo->setEnabled(docCell->GetRedoState() != 0);
}

// A verdict taken back or brought back changes the worksheet's verdict too.
void TformDocument::UndoEdit() {
    // Rejudge runs after the cell has changed back and before the buttons are refreshed, so the
    // verdict matches the restored values.
    docCell->Undo();
    Rejudge();
    UpdateUndoRedo();
}

void TformDocument::RedoEdit() {
    docCell->Redo();
    Rejudge();
    UpdateUndoRedo();
}

// --- Activation and showing --------------------------------------------------------

void TformDocument::FormActivate() {
    // A preview that is loaded but no longer shows the workbook as it is on disk is reloaded; if
    // that reload fails its sheet is hidden, and otherwise a hidden sheet is shown again and
    // maximized.
    docCell->setCursor(Qt::ArrowCursor);
    // A preview shows the workbook as it is now.
    if ((kind == 2 || kind == 3) && loaded && !ShowsWorkbookAsOnDisk() && !LoadDocument())
        SetSheetVisible(false);
    else if (docCell->isHidden()) {
        SetSheetVisible(true);
        MaximizeWindow();
    }
    IMainWindow *main = ProgramGlobals::formMain();
    // Hands the main window this window's actions for its shared buttons and merges in the
    // window's menus.
    if (main) {
        main->SetZoomActionsEnabled(true);
        IMainWindow::DocumentActions actions;
        actions.save = docSaveAction;
        actions.print = docPrintAction;
        actions.preview = docPrintPreview;
        actions.undo = actionUndo;
        actions.cut = actionCut;
        actions.paste = actionPaste;
        actions.copyText = actionCopyText;
        actions.exportExcel = docExportExcelAction;
        main->SetExportExcelEnabled(true);
        main->AttachDocumentActions(actions);
        main->MergeChildMenus(mainMenus_);
    }
    // An editable worksheet builds its project-property menu and uses the zoom buttons; a preview
    // loses them and gets the banner with text for kind 2, or the worksheet-preview text for any
    // other kind.
    if (kind == 1) {
        BuildCellVariantMenu();
        if (main)
            main->SetZoomButtonsEnabled(true);
        txt1->hide();
    } else {
        if (main)
            main->SetZoomButtonsEnabled(false);
        txt1->setText(kind == 2 ? QStringLiteral("正在预览模板表，增加工作表的方法是在左边的导航窗口中的模板名称上点击右键，执行“增加工作表”菜单。")
                                : QStringLiteral("正在预览工作表，在左边导航窗口中双击工作表名称进入编辑状态。"));
        txt1->adjustSize();
        txt1->show();
        txt1->raise();
    }
    if (CenterController *controller = ProgramGlobals::centerController())
        controller->NotifyActiveWindow(this, 1);
    if (windowButton)
        windowButton->SetDown(true);
    // Copying is always allowed; cutting and pasting only in an editable worksheet.
    actionCopyText->setEnabled(true);
    actionCut->setEnabled(kind == 1);
    actionPaste->setEnabled(kind == 1);
    // A call with no sender and zero cells refreshes the handler's state for this activation.
    docCellSelChanged(nullptr, 0, 0, 0, 0);

    // Only a window of the project whose page is in front shows its sheet.
    INavigator *navigator = ProgramGlobals::formContent();
    // The >= 0 test keeps the case of no active page from counting as a match; a window of a
    // project whose page is behind hides its sheet.
    if (navigator && projectFile && navigator->ActivePageIndex() >= 0 &&
        navigator->ActivePageIndex() == navigator->PageIndexOf(projectFile->tabSheet))
        SelectOwnNode();
    else
        SetSheetVisible(false);

    // Once loaded, the main window's tips state follows the bottom panel: a maximum height of 0
    // means hidden.
    if (loaded) {
        if (main)
            main->SetTipsShown(pnlBottom->maximumHeight() != 0);
        if (windowButton)
            windowButton->SetDown(true);
    }
}

void TformDocument::SelectOwnNode() {
    // The node is selected only when every ancestor is expanded and not hidden; for example a
    // collapsed parent turns visible false and the loop stops there.
    QTreeWidgetItem *node = OwnTreeNode();
    if (!node)
        return;
    bool visible = !node->isHidden();
    for (QTreeWidgetItem *up = node->parent(); up && visible; up = up->parent())
        visible = up->isExpanded() && !up->isHidden();
    if (visible)
        projectFile->treeView->setCurrentItem(node);
}

void TformDocument::FormShow() {
    // Only previews (kinds 2 and 3) center the banner and drop the close entry from their frame's
    // menu.
    if (kind != 2 && kind != 3)
        return;
    txt1->adjustSize();
    txt1->move((width() - txt1->width()) / 2, (height() - txt1->height()) / 2);
    // The preview window is never closed: its menu offers no close.
    if (subWindow_) {
        if (QMenu *menu = subWindow_->systemMenu()) {
            const QList<QAction *> entries = menu->actions();
            // Scans the frame menu from its end and removes the first entry that matches the
            // standard Close key or has Close in its text, together with a separator just above
            // it, then stops.
            for (int i = int(entries.size()) - 1; i >= 0; --i) {
                QAction *entry = entries.at(i);
                if (entry->shortcut().matches(QKeySequence::Close) == QKeySequence::ExactMatch ||
                    entry->text().contains(QStringLiteral("Close"), Qt::CaseInsensitive)) {
                    menu->removeAction(entry);
                    if (i > 0 && entries.at(i - 1)->isSeparator())
                        menu->removeAction(entries.at(i - 1));
                    break;
                }
            }
        }
    }
}

void TformDocument::FormDestroy() {
    // Deletes every temporary file the window made, then forgets the list and the sample flags.
    for (const QString &file : std::as_const(tempFiles))
        QFile::remove(file);
    tempFiles.clear();
    sampleFlags.clear();
}

void TformDocument::showEvent(QShowEvent *event) {
    // The base class handles the event first, so the banner is centered within the window's size
    // at the time it is shown.
    TformWithButton::showEvent(event);
    FormShow();
}

void TformDocument::changeEvent(QEvent *event) {
    TformWithButton::changeEvent(event);
    // A top-level window (no MDI area) is activated by the window system.
    if (!subWindow_ && event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TformDocument::paintEvent(QPaintEvent *event) {
    // A repaint also refreshes Undo and Redo, catching state changes that sent no signal.
    TformWithButton::paintEvent(event);
    UpdateUndoRedo();
}

bool TformDocument::eventFilter(QObject *watched, QEvent *event) {
    // Press, move and release on the banner are consumed here and drive the drag; all other events
    // pass to the base class.
    if (watched == txt1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            txt1MouseDown(p.x(), p.y());
            return true;
        }
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            txt1MouseMove(p.x(), p.y());
            return true;
        }
        case QEvent::MouseButtonRelease:
            txt1MouseUp();
            return true;
        default:
            break;
        }
    }
    return TformWithButton::eventFilter(watched, event);
}

void TformDocument::txt1MouseDown(int x, int y) {
    // Records the press point and the banner's start position; the move handler offsets the banner
    // by the pointer's travel from that press.
    dragging = true;
    dragPressX = x;
    dragPressY = y;
    dragStartLeft = txt1->x();
    dragStartTop = txt1->y();
    dragLastX = x;
    dragLastY = y;
    update();
}

void TformDocument::txt1MouseMove(int x, int y) {
    if (dragging) {
        // The step is measured from the last event: dx 2 and dy 0 gives 4 and no move, while dx 2
        // and dy 1 gives 5 and moves the banner.
        const int dx = x - dragLastX, dy = y - dragLastY;
        // A tremble of up to two pixels does not move the banner.
        if (dx * dx + dy * dy > 4)
            txt1->move(x + dragStartLeft - dragPressX, y + dragStartTop - dragPressY);
    }
    // The last point updates even when not dragging, so the next drag measures from fresh
    // coordinates.
    dragLastX = x;
    dragLastY = y;
    update();
}

// Ends the drag; later moves record points without moving the banner.
void TformDocument::txt1MouseUp() { dragging = false; }
