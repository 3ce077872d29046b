// TformContent: building the window, the library's speciality roots, the
// pages and their trees, the speciality boxes and the tool strip, and the
// tree events with the automatic preview.

#include "TformContent.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "EIniFileException.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "IWorksheetFactory.h"
#include "KeyText.h"
#include "LongWork.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ProjectIdentity.h"
#include "QxSpeedButton.h"
#include "ShellIcons.h"
#include "Specialities.h"
#include "SpecialityBoxes.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformMain.h"
#include "Utility.h"
#include "WaitCursor.h"
#include "WriteFailure.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QSet>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>

namespace {

// Shows a widget's status tip once the pointer moves over it, not when a
// closing menu leaves the pointer resting there: the tip of a speciality
// box ("显示建筑电气工程文档模板") would read as news about the project.
class MovedOverStatusTip : public QObject {
public:
    using QObject::QObject;

protected:
    // Filters status-tip events for the speciality boxes. A non-empty tip is blocked (true) while
    // its widget is not yet in movedOver_, so only an empty tip, or the tip of a box the pointer
    // has moved over since it entered, reaches the status bar.
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *widget = qobject_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::StatusTip:
            // Clearing the status bar always passes.
            return !static_cast<QStatusTipEvent *>(event)->tip().isEmpty() && !movedOver_.contains(widget);
        // Hover moves arrive only because CreateBoxes sets Qt::WA_Hover on the boxes. The first
        // move after entering records the widget, then sends the widget's own tip, which now
        // passes the StatusTip case above.
        case QEvent::HoverMove:
            if (widget && !movedOver_.contains(widget)) {
                movedOver_.insert(widget);
                QStatusTipEvent tip(widget->statusTip());
                QCoreApplication::sendEvent(widget, &tip);
            }
            break;
        // Forgetting the widget on Leave means each new entry needs a fresh move before its tip
        // shows again.
        case QEvent::Leave:
            movedOver_.remove(widget);
            break;
        // Every other event passes through untouched; only the StatusTip case above can return
        // true.
        default:
            break;
        }
        return false;
    }

private:
    // Widgets the pointer has moved over since it last entered them; an entry is removed on their
    // Leave event.
    QSet<QWidget *> movedOver_;
};

// The navigator's node pictures, by image index (ilTreeViewStatus).
QList<QIcon> TreeImages() {
    // The position in this array is the image index that SetNodeImage uses: 1 is the open folder
    // and 5 the open template that tvSysStructureExpanding sets, 0 and 4 their closed forms.
    // Reordering the names would change which picture each node type shows.
    const char *const names[] = {"node0folder",   "node1folderopen",   "node2sheet", "node3linkfolder",
                                 "node4template", "node5templateopen", "node6recycled", "node7word",
                                 "node8excel",    "node9text",         "node10other",   "node11unqualified"};
    QList<QIcon> icons;
    for (const char *name : names)
        icons.append(ShellIcons::Get(QString::fromLatin1(name)));
    return icons;
}

// The page pictures (ImageList1): 0 saved, 1 modified.
QIcon PageImage(int index) {
    // Only index 1 gives the modified picture; 0 or any other index gives the saved one.
    return ShellIcons::Get(index == 1 ? QStringLiteral("pagemodified") : QStringLiteral("pageclean"));
}

// Each button is parented to the strip, which owns it. It is flat until hovered, with the hint as
// its tooltip and a 16×16 icon from ShellIcons.
QToolButton *FlatButton(QWidget *parent, const QString &name, const QString &hint, const QString &icon) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setIcon(ShellIcons::Get(icon));
    button->setIconSize(QSize(16, 16));
    return button;
}

// The project trees' delegate: reports the node whose title an editor is
// made for, so the edit can be told apart from other changes of the node.
class TitleEditDelegate : public QStyledItemDelegate {
public:
    // The callback runs each time an editor is about to be made for an index, so the caller can
    // note which node and title the edit starts from.
    TitleEditDelegate(QObject *parent, std::function<void(const QModelIndex &)> starting)
        : QStyledItemDelegate(parent), starting_(std::move(starting)) {}
    // The method is const but may still call the stored function, which writes into the
    // navigator's members, before the usual editor is made.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        starting_(index);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    std::function<void(const QModelIndex &)> starting_;
};


} // namespace

// Builds every widget first. The library check below may return early, and later methods use these
// members whether or not the library was found.
TformContent::TformContent(TformMain *main) : QWidget(nullptr), main_(main) {
    setObjectName(QStringLiteral("formContent"));
    setWindowTitle(QStringLiteral("导航窗口"));
    resize(219, 514);
    hide();
    CreateComponents();

    // The tables of the template library.
    tblSysResource->Close();
    // Both library tables are closed before their names change. libFolder ends in '/' so the table
    // file name can be appended directly.
    tblSysResource1->Close();
    const QString libFolder = AppFolder() + LibFolderName + u'/';
    tblSysResource->SetDatabaseName(libFolder);
    // When the template table file is absent, the constructor stops here. Box events stay as they
    // were and the root keys are not read, so GetLibraryTable keeps returning null.
    if (!QFileInfo::exists(libFolder + SysTemplateTable)) {
        const int answer = ShowMessageBox(QString(), QStringLiteral("严重错误：没有找到库文件！请重新安装程序。"),
                                          mkQuestion, mbIgnore | mbCancel);
        if (answer == mrCancel)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    tblSysResource->SetTableName(SysTemplateTable);
    tblSysResource1->SetTableName(SysTemplateTable);
    tblSysResource1->SetDatabaseName(tblSysResource->DatabaseName());
    // Opening both tables checks that they open under these names. They are closed again at once
    // and left closed for later use.
    tblSysResource->Open();
    tblSysResource1->Open();
    tblSysResource->Close();
    tblSysResource1->Close();
    // Box clicks are handled from here on, now that the library tables are set up.
    boxEventsEnabled = true;
    // Fills the root members that roots_ points at, so GetRootPt and RootOfBox give real keys only
    // after this call.
    ReadRootKeys();
}

// Removes the temporary files the navigator recorded. The global navigator pointer is cleared only
// if it still names this object, so another registered navigator is left alone.
TformContent::~TformContent() {
    for (const QString &file : std::as_const(tempFiles))
        QFile::remove(file);
    tempFiles.clear();
    if (ProgramGlobals::formContent() == static_cast<INavigator *>(this))
        ProgramGlobals::setFormContent(nullptr);
}

// Reads the keys of the library's speciality roots (records with Fpt 0 in
// table order): the first seven without an end test, the other eleven -1
// when the library has no record left for them.
void TformContent::ReadRootKeys() {
    // tblResource is reused, so it is closed before its database, table and index change.
    tblResource->Close();
    tblResource->SetDatabaseName(AppFolder() + LibFolderName);
    tblResource->SetTableName(SysTemplateTable);
    // With the Pt index, the filtered roots come in ascending Pt order. That order alone decides
    // which key lands in which member below.
    tblResource->SetIndexFieldNames(QStringLiteral("Pt"));
    tblResource->Open();
    tblResource->SetFilter(QStringLiteral("fpt=0"));
    tblResource->SetFiltered(true);
    tblResource->First();
    // Gives 0 when no record passes the filter, else the current record's Pt rounded to an int,
    // e.g. 12.6 gives 13.
    const auto key = [this] {
        return tblResource->IsEmpty() ? 0 : qRound(tblResource->FieldByName(QStringLiteral("Pt"))->AsFloat());
    };
    // The member order must match the library's root order. These seven are read without an Eof
    // test.
    for (int *member : {&tjRoot, &dqRoot, &ktRoot, &dtRoot, &jpsRoot, &gjgRoot, &mqRoot}) {
        *member = key();
        tblResource->Next();
    }
    for (int *member : {&zjRoot, &aqRoot, &jlRoot, &szRoot, &yzgcRoot, &znRoot, &zljdRoot, &zbRoot, &syldRoot,
                        &xfRoot, &tbRoot}) {
        // Once the records run out, every remaining member gets -1. With ten roots, for example,
        // zj, aq and jl get keys and the other eight members get -1.
        if (tblResource->Eof()) {
            *member = -1;
        } else {
            *member = key();
            tblResource->Next();
        }
    }
    // The filter is dropped and the table closed, so the next user starts from an unfiltered,
    // closed table; its table name stays set for GetLibraryTable.
    tblResource->SetFiltered(false);
    tblResource->SetFilter(QString());
    tblResource->Close();
}

// --- Building the window ------------------------------------------------------------

void TformContent::CreateComponents() {
    // The node pictures are set before any tree exists, so every page made later can use them.
    SetNodeImageList(TreeImages());
    // Each table is parented to the navigator and deleted with it.
    tblSysResource = new TTable(this);
    tblSysResource->setObjectName(QStringLiteral("tblSysResource"));
    tblSysResource1 = new TTable(this);
    tblSysResource1->setObjectName(QStringLiteral("tblSysResource1"));
    tblResource = new TTable(this);
    tblResource->setObjectName(QStringLiteral("tblResource"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Three panes stack top to bottom: the upper panels, the search results and the pages. None
    // can be collapsed to zero height.
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    auto *upper = new QWidget(Splitter1);
    upper->setObjectName(QStringLiteral("panelUpper"));
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    panelSysStructure = new QWidget(upper);
    panelSysStructure->setObjectName(QStringLiteral("panelSysStructure"));
    auto *structure = new QVBoxLayout(panelSysStructure);
    structure->setContentsMargins(2, 1, 2, 1);
    structure->setSpacing(1);
    upperLayout->addWidget(panelSysStructure);
    // The order matters: the strip and then the boxes are added to panelSysStructure's layout, so
    // the strip sits above the boxes. CreateSearchPanels must make pnlSearch and pnlSearchResult
    // before they are placed below.
    CreateToolStrip();
    CreateBoxes();
    CreateSearchPanels();
    upperLayout->addWidget(pnlSearch);
    // The results are a pane of their own, sharing the height below the
    // upper panels with the pages.
    Splitter1->addWidget(pnlSearchResult);

    // The stack shows either the "没有打开的工程" label or the page control. UpdateEmptyCaption finds the
    // stack as PageControl1's parent, so the page control must stay directly in it.
    auto *lower = new QStackedWidget(Splitter1);
    lower->setObjectName(QStringLiteral("panelPages"));
    panelUserProject = new QLabel(QStringLiteral("没有打开的工程"), lower);
    panelUserProject->setObjectName(QStringLiteral("panelUserProject"));
    panelUserProject->setAlignment(Qt::AlignCenter);
    lower->addWidget(panelUserProject);
    PageControl1 = new QTabWidget(lower);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setDocumentMode(true);
    lower->addWidget(PageControl1);
    // Page changes made by the navigator itself (adding, removing or selecting under
    // changingPages_) skip PageControl1Change. Those callers run their own follow-up instead.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (changingPages_ == 0)
            PageControl1Change();
    });
    // The tab bar's mouse releases reach eventFilter, which opens the tab popup on a right click.
    PageControl1->tabBar()->installEventFilter(this);
    // The upper pane keeps its size; the results and the pages share any extra height equally.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setStretchFactor(2, 1);

    ActionNewDoc = new QAction(QStringLiteral("增加文档(&A)"), this);
    ActionNewDoc->setObjectName(QStringLiteral("ActionNewDoc"));
    connect(ActionNewDoc, &QAction::triggered, this, [this] { ActionNewDocExecute(); });
    // CreatePopups uses main_'s save and close actions and ActionNewDoc, so it must come after
    // both exist.
    CreatePopups();
    FitSearchPanes(false);
}

void TformContent::CreateToolStrip() {
    auto *strip = new QWidget(panelSysStructure);
    strip->setObjectName(QStringLiteral("pnlToolStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    btnSearch = FlatButton(strip, QStringLiteral("btnSearch"), QStringLiteral("查找工作表"), QStringLiteral("search"));
    connect(btnSearch, &QToolButton::clicked, this, &TformContent::btnSearchClick);
    btnSearchAgain = FlatButton(strip, QStringLiteral("btnSearchAgain"), QStringLiteral("重新查找"),
                                QStringLiteral("searchagain"));
    // The search-again and close buttons start disabled and are enabled by the search code.
    btnSearchAgain->setEnabled(false);
    connect(btnSearchAgain, &QToolButton::clicked, this, &TformContent::btnSearchAgainClick);
    btnCloseSearchResult = FlatButton(strip, QStringLiteral("btnCloseSearchResult"), QStringLiteral("关闭查找界面"),
                                      QStringLiteral("searchclose"));
    btnCloseSearchResult->setEnabled(false);
    connect(btnCloseSearchResult, &QToolButton::clicked, this, &TformContent::btnCloseSearchResultClick);
    btnHideChkBox = FlatButton(strip, QStringLiteral("btnHideChkBox"), QStringLiteral("隐藏专业选择框"),
                               QStringLiteral("arrowup"));
    connect(btnHideChkBox, &QToolButton::clicked, this, &TformContent::btnHideChkBoxClick);
    btnLargerSize = FlatButton(strip, QStringLiteral("btnLargerSize"), QStringLiteral("放大导航窗口"),
                               QStringLiteral("widen"));
    // Both size buttons run the same handler, which decides from btnLessSize's visibility whether
    // to widen or narrow.
    connect(btnLargerSize, &QToolButton::clicked, this, &TformContent::btnLessSizeClick);
    btnLessSize = FlatButton(strip, QStringLiteral("btnLessSize"), QStringLiteral("缩小导航窗口"),
                             QStringLiteral("narrow"));
    // Only the widen button shows at first, which btnLessSizeClick reads as the narrow state.
    btnLessSize->hide();
    connect(btnLessSize, &QToolButton::clicked, this, &TformContent::btnLessSizeClick);
    btnShowTreeToggle = FlatButton(strip, QStringLiteral("btnShowTreeToggle"), QStringLiteral("是否显示树形目录"),
                                   QStringLiteral("treetoggle"));
    // The toggle starts checked; IsTreeFormShown and chkDqClick read its state.
    btnShowTreeToggle->setCheckable(true);
    btnShowTreeToggle->setChecked(true);
    connect(btnShowTreeToggle, &QToolButton::clicked, this, &TformContent::btnShowTreeToggleClick);
    for (QToolButton *b : {btnSearch, btnSearchAgain, btnCloseSearchResult, btnHideChkBox, btnLargerSize, btnLessSize,
                           btnShowTreeToggle})
        row->addWidget(b);
    row->addStretch(1);
    // panelSysStructure's layout is the QVBoxLayout made in CreateComponents, so the cast holds.
    static_cast<QVBoxLayout *>(panelSysStructure->layout())->addWidget(strip);
}

void TformContent::CreateBoxes() {
    pnlChkBox = new QWidget(panelSysStructure);
    pnlChkBox->setObjectName(QStringLiteral("pnlChkBox"));
    auto *grid = new QGridLayout(pnlChkBox);
    grid->setContentsMargins(2, 0, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);

    // One filter object, owned by the box panel, serves every box that has a hint.
    auto *statusTips = new MovedOverStatusTip(pnlChkBox);
    // In mask bit order (Specialities.h), each with its member and root.
    const struct {
        QCheckBox **box;
        const char *name;
        int *root;
        bool checked;
        const char *hint;
    } boxes[] = {
        {&chkTj, "chkTj", &tjRoot, true, "土建部分|显示土建部分文档模板"},
        {&chkDq, "chkDq", &dqRoot, true, "电气工程|显示建筑电气工程文档模板"},
        {&chkKt, "chkKt", &ktRoot, true, "通风与空调工程|显示通风与空调工程文档模板"},
        {&chkDt, "chkDt", &dtRoot, false, "通风与空调工程|显示通风与空调工程文档模板"},
        {&chkJps, "chkJps", &jpsRoot, true, "建筑给水排水及采暖工程|显示建筑给水排水及采暖工程文档模板"},
        {&chkGjg, "chkGjg", &gjgRoot, true, "钢结构|显示钢结构文档模板"},
        {&chkMq, "chkMq", &mqRoot, true, "幕墙工程|显示幕墙工程文档模板"},
        {&chkZj, "chkZj", &zjRoot, false, ""},
        {&chkAq, "chkAq", &aqRoot, false, ""},
        {&chkJl, "chkJl", &jlRoot, false, ""},
        {&chkSz, "chkSz", &szRoot, false, ""},
        {&chkXf, "chkXf", &xfRoot, false, ""},
        {&chkYzgc, "chkYzgc", &yzgcRoot, false, ""},
        {&chkZn, "chkZn", &znRoot, false, ""},
        {&chkZljd, "chkZljd", &zljdRoot, false, ""},
        {&chkZb, "chkZb", &zbRoot, false, ""},
        {&chkSyld, "chkSyld", &syldRoot, false, ""},
        {&chkTb, "chkTb", &tbRoot, false, ""},
    };
    for (size_t i = 0; i < std::size(boxes); ++i) {
        // The caption comes from Specialities; only the tooltip and status tip come from this
        // table.
        auto *box = new QCheckBox(QString::fromUtf8(Specialities[i].caption), pnlChkBox);
        box->setObjectName(QString::fromLatin1(boxes[i].name));
        box->setChecked(boxes[i].checked);
        const QString hint = QString::fromUtf8(boxes[i].hint);
        if (!hint.isEmpty()) {
            // The hint is split at '|': the part before is the tooltip and the rest the status
            // tip, e.g. "钢结构|显示钢结构文档模板" gives the tooltip 钢结构. A box with an empty hint gets no
            // tips, no hover and no filter.
            box->setToolTip(hint.section(u'|', 0, 0));
            box->setStatusTip(hint.section(u'|', 1));
            box->setAttribute(Qt::WA_Hover);
            box->installEventFilter(statusTips);
        }
        // Every box shares chkDqClick, which tells them apart by the box passed in.
        connect(box, &QCheckBox::clicked, this, [this, box] { chkDqClick(box); });
        // Three boxes to a row, in table order. Index 7 (chkZj), for example, goes to row 7/3 = 2,
        // column 7%3 = 1, and the eighteen boxes fill six rows.
        grid->addWidget(box, int(i) / 3, int(i) % 3);
        *boxes[i].box = box;
        boxes_[i] = box;
        // roots_ keeps pointers to the members rather than their values, so the keys ReadRootKeys
        // stores after this call are seen through it.
        roots_[i] = boxes[i].root;
    }
    static_cast<QVBoxLayout *>(panelSysStructure->layout())->addWidget(pnlChkBox);
}

void TformContent::CreatePopups() {
    popUserProjectTab = new QMenu(this);
    popUserProjectTab->setObjectName(QStringLiteral("popUserProjectTab"));
    // The tab popup reuses the main window's save and close actions, with save as the default.
    popUserProjectTab->addAction(main_->FileSaveAction);
    popUserProjectTab->addAction(main_->FileCloseAction);
    popUserProjectTab->setDefaultAction(main_->FileSaveAction);

    projectPopup = new QMenu(this);
    projectPopup->setObjectName(QStringLiteral("projectPopup"));
    // Just before the popup shows, projectPopupPopup gets to adjust the items for the selected
    // node.
    connect(projectPopup, &QMenu::aboutToShow, this, &TformContent::projectPopupPopup);
    // The move keys act on whatever node is selected later (MoveSibling
    // checks it), not only while the menu offers them.
    connect(projectPopup, &QMenu::aboutToHide, this, [this] {
        // Hiding the popup makes both move items visible again, so their shortcuts keep working
        // even if the popup hid them.
        mnuMoveUp->setVisible(true);
        mnuMoveDown->setVisible(true);
    });
    // Adds an item with its caption, stores it in the given member and names it, so each member
    // refers to its entry in the popup.
    const auto item = [this](QAction *&member, const char *name, const QString &caption) {
        member = projectPopup->addAction(caption);
        member->setObjectName(QString::fromLatin1(name));
        return member;
    };
    const auto separator = [this](QAction *&member, const char *name) {
        member = projectPopup->addSeparator();
        member->setObjectName(QString::fromLatin1(name));
    };
    // The item shows its own caption; it runs the action.
    item(MenuItemAddDoc, "MenuItemAddDoc", QStringLiteral("增加工作表(&A)"));
    // The add-document item just forwards to ActionNewDoc, so both run ActionNewDocExecute.
    connect(MenuItemAddDoc, &QAction::triggered, ActionNewDoc, &QAction::trigger);
    item(mnuRefCellAddDoc, "mnuRefCellAddDoc", QStringLiteral("参照字段增加工作表(&F)..."));
    item(mnuQuickAddDoc, "mnuQuickAddDoc", QStringLiteral("参考其他工作表增加(&R)..."));
    item(mnuPreviewTemplate, "mnuPreviewTemplate", QStringLiteral("预览"));
    item(mnuLinkDoc, "mnuLinkDoc", QStringLiteral("引入文件(&L)..."));
    item(mnuLinkedDocProperty, "mnuLinkedDocProperty", QStringLiteral("工作表属性(&P)..."));
    item(mnuExportEmbededDoc, "mnuExportEmbededDoc", QStringLiteral("导出(&E)..."));
    item(mnuEditDoc, "mnuEditDoc", QStringLiteral("编辑(&B)"));
    item(N3, "N3", QStringLiteral("复制标题"));
    item(mnuGenerateSummary, "mnuGenerateSummary", QStringLiteral("汇总(&H)"));
    separator(mnuN4, "mnuN4");
    item(mnuClone, "mnuClone", QStringLiteral("克隆(&K)"));
    item(mnuSaveDoc, "mnuSaveDoc", QStringLiteral("保存工作表(&S)"));
    item(mnuCloseDoc, "mnuCloseDoc", QStringLiteral("关闭工作表(&C)"));
    item(mnuExportCell, "mnuExportCell", QStringLiteral("导出工作表(&E)..."));
    item(mnuImportCell, "mnuImportCell", QStringLiteral("导入工作表(&I)..."));
    item(mnuExportAsExcel, "mnuExportAsExcel", QStringLiteral("导出为Excel(&L)..."));
    item(mniRenameTemplate, "mniRenameTemplate", QStringLiteral("修改模板名称..."));
    item(mnuRename, "mnuRename", QStringLiteral("重命名(&N)"));
    item(mnuPrint, "mnuPrint", QStringLiteral("打印(&P)"));
    item(mnuTaoda, "mnuTaoda", QStringLiteral("套打(&T)"));
    item(mnuPrintPreview, "mnuPrintPreview", QStringLiteral("打印预览(&V)"));
    item(mnuEditTemplate, "mnuEditTemplate", QStringLiteral("编辑模板(&M)..."));
    item(mnuExportTemplate, "mnuExportTemplate", QStringLiteral("导出模板...(&H)"));
    item(N5, "N5", QStringLiteral("导出为Cell"));
    item(mniSetTips, "mniSetTips", QStringLiteral("设置提示信息"));
    item(mnuImportTemplate, "mnuImportTemplate", QStringLiteral("导入模板...(&U)"));
    item(mnuGenContentList, "mnuGenContentList", QStringLiteral("生成目录...(&L)"));
    item(mnuGenTotalContentList, "mnuGenTotalContentList", QStringLiteral("生成完全目录..."));
    separator(MenuItemSlash, "MenuItemSlash");
    item(mnuDeleteDoc, "mnuDeleteDoc", QStringLiteral("删除(&D)"));
    item(mnuRestoreFromTrash, "mnuRestoreFromTrash", QStringLiteral("从回收站还原(&R)"));
    item(mnuDeleteTemplate, "mnuDeleteTemplate", QStringLiteral("删除模板(&V)..."));
    item(mnuClearDeletedDoc, "mnuClearDeletedDoc", QStringLiteral("清除所有已删除工作表(&X)..."));
    separator(N4, "N4");
    // Keys no other command of the program uses (Ctrl+- and Ctrl+= zoom),
    // acting in the project trees and in the worksheet area; MoveKeysApply
    // decides at each press whether they move the selected node.
    item(mnuMoveUp, "mnuMoveUp", QStringLiteral("向上移动"));
    // Alt+PageUp and Alt+PageDown are the move keys.
    mnuMoveUp->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageUp));
    item(mnuMoveDown, "mnuMoveDown", QStringLiteral("向下移动"));
    mnuMoveDown->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageDown));
    // With WidgetWithChildrenShortcut, the keys fire only while focus is inside a widget that
    // holds the action: each project tree (CreatePage adds both) and the worksheet area. The
    // filter on each action lets eventFilter swallow the shortcut when MoveKeysApply is false.
    for (QAction *move : {mnuMoveUp, mnuMoveDown}) {
        move->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        move->installEventFilter(this);
        // The worksheet area gets the actions only when the main window provides one.
        if (QWidget *area = main_ ? main_->GetMdiArea() : nullptr)
            area->addAction(move);
    }
    item(mniRepairTemplate, "mniRepairTemplate", QStringLiteral("修正模板"));

    connect(mnuRefCellAddDoc, &QAction::triggered, this, &TformContent::mnuRefCellAddDocClick);
    connect(mnuQuickAddDoc, &QAction::triggered, this, &TformContent::mnuQuickAddDocClick);
    connect(mnuEditDoc, &QAction::triggered, this, &TformContent::mnuEditDocClick);
    connect(mnuClone, &QAction::triggered, this, &TformContent::mnuCloneClick);
    connect(mnuSaveDoc, &QAction::triggered, this, &TformContent::mnuSaveDocClick);
    connect(mnuCloseDoc, &QAction::triggered, this, &TformContent::mnuCloseDocClick);
    connect(mnuRename, &QAction::triggered, this, &TformContent::mnuRenameClick);
    connect(mnuDeleteDoc, &QAction::triggered, this, &TformContent::mnuDeleteDocClick);
    connect(mnuRestoreFromTrash, &QAction::triggered, this, &TformContent::mnuRestoreFromTrashClick);
    connect(mnuClearDeletedDoc, &QAction::triggered, this, &TformContent::mnuClearDeletedDocClick);
    connect(mnuPrint, &QAction::triggered, this, &TformContent::mnuPrintClick);
    connect(mnuPrintPreview, &QAction::triggered, this, &TformContent::mnuPrintPreviewClick);
    connect(mnuTaoda, &QAction::triggered, this, &TformContent::mnuTaodaClick);
    connect(mnuMoveUp, &QAction::triggered, this, &TformContent::mnuMoveUpClick);
    connect(mnuMoveDown, &QAction::triggered, this, &TformContent::mnuMoveDownClick);
    connect(mnuGenerateSummary, &QAction::triggered, this, &TformContent::mnuGenerateSummaryClick);
    connect(mnuGenContentList, &QAction::triggered, this, &TformContent::mnuGenContentListClick);
    connect(mnuGenTotalContentList, &QAction::triggered, this, &TformContent::mnuGenTotalContentListClick);
    connect(mnuLinkDoc, &QAction::triggered, this, &TformContent::mnuLinkDocClick);
    connect(mnuLinkedDocProperty, &QAction::triggered, this, &TformContent::mnuLinkedDocPropertyClick);
    connect(mnuExportEmbededDoc, &QAction::triggered, this, &TformContent::mnuExportEmbededDocClick);
    connect(mnuExportCell, &QAction::triggered, this, &TformContent::mnuExportCellClick);
    connect(mnuImportCell, &QAction::triggered, this, &TformContent::mnuImportCellClick);
    connect(mnuEditTemplate, &QAction::triggered, this, &TformContent::mnuEditTemplateClick);
    connect(mnuDeleteTemplate, &QAction::triggered, this, &TformContent::mnuDeleteTemplateClick);
    connect(mniRenameTemplate, &QAction::triggered, this, &TformContent::mniRenameTemplateClick);
    connect(mnuExportTemplate, &QAction::triggered, this, &TformContent::mnuExportTemplateClick);
    connect(mnuImportTemplate, &QAction::triggered, this, &TformContent::mnuImportTemplateClick);
}

// --- INavigator ---------------------------------------------------------------------------

int TformContent::ActivePageIndex() const { return PageControl1->count() > 0 ? PageControl1->currentIndex() : -1; }

int TformContent::PageCount() const { return PageControl1->count(); }

// Goes through roots_, so the value is whatever ReadRootKeys stored: -1 both for a root the
// library lacks and for a bit no speciality uses.
int TformContent::GetRootPt(unsigned bit) const {
    for (size_t i = 0; i < Specialities.size(); ++i)
        if (Specialities[i].bit == bit)
            return *roots_[i];
    return -1;
}

// An unknown bit has no box and counts as unchecked.
bool TformContent::IsSpecialityChecked(unsigned bit) const {
    const QCheckBox *box = BoxOfBit(bit);
    return box && box->isChecked();
}

bool TformContent::IsTreeFormShown() const { return btnShowTreeToggle->isChecked(); }

// Finds the project shown on this page by comparing each open project's tabSheet; the last match
// wins. Nothing happens for a page not in the control.
void TformContent::SetPageCaption(QWidget *page, const QString &caption) {
    const int index = PageControl1->indexOf(page);
    if (index < 0)
        return;
    const ProjectFile *project = nullptr;
    if (CenterController *controller = ProgramGlobals::centerController())
        for (const ProjectFile *open : controller->Projects())
            if (open->tabSheet == page)
                project = open;
    // A project opened read-only says so for as long as it is open. The tip
    // names the project with its file: pages of one caption differ.
    PageControl1->setTabText(index, project && project->IsReadOnlyFile() ? caption + QStringLiteral("（只读）") : caption);
    // Only a page with a known project gets a new tip; otherwise its earlier tip stays.
    if (project)
        PageControl1->setTabToolTip(index, ProjectIdentity(project));
}

void TformContent::SetPageImage(QWidget *page, int imageIndex) {
    const int index = PageControl1->indexOf(page);
    if (index >= 0) {
        // The image index is kept as tab data next to the icon, so the index can be read back from
        // the tab bar.
        PageControl1->tabBar()->setTabData(index, imageIndex);
        PageControl1->setTabIcon(index, PageImage(imageIndex));
    }
}

int TformContent::PageIndexOf(QWidget *page) const { return PageControl1->indexOf(page); }

// Not guarded by changingPages_, so when the index changes, PageControl1Change reloads the boxes
// and refits the sheets.
void TformContent::BringPageForward(QWidget *page) {
    if (const int index = PageControl1->indexOf(page); index >= 0)
        PageControl1->setCurrentIndex(index); // the page-change handling runs as for a click
}

// Order of steps: the preview lets go of the project first, then the tab is removed and the page
// deleted under changingPages_, so PageControl1Change does not run for the removal.
// UpdateEmptyCaption then refits for whichever page is current. Deleting the page deletes its tree
// with it.
void TformContent::RemovePage(QWidget *page) {
    if (!page)
        return;
    // The shared preview must not keep showing (or pointing at) a project
    // that is going away.
    if (IDocumentWindow *preview = ProgramGlobals::formDocumentPreview())
        if (ProjectFile *shown = preview->GetProjectFile(); shown && shown->tabSheet == page) {
            preview->SetProjectFile(nullptr);
            preview->SetSheetVisible(false);
            // Its title and hint go with it; the next preview shows it again.
            if (QWidget *window = preview->GetWindow())
                window->hide();
        }
    ++changingPages_;
    const int index = PageControl1->indexOf(page);
    if (index >= 0)
        PageControl1->removeTab(index);
    delete page;
    --changingPages_;
    UpdateEmptyCaption();
}

// Null until tblResource has a table name, which ReadRootKeys sets; after an early return from the
// constructor it stays null.
TTable *TformContent::GetLibraryTable() { return tblResource->TableName().isEmpty() ? nullptr : tblResource; }

// --- Pages -------------------------------------------------------------------------------------

// A page (not yet in the page control) with its project tree, made with the
// navigator's settings.
QWidget *TformContent::CreatePage(QTreeWidget **tree) {
    // The page has no parent; it is owned once InsertPage adds it as a tab, or deleted by
    // DiscardPage if it is refused.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("projectPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new QTreeWidget(page);
    view->setObjectName(QStringLiteral("tvProject"));
    view->setHeaderHidden(true);
    view->setColumnCount(1);
    view->setIconSize(QSize(16, 16));
    // A title is edited the tree's usual way (a click on the selected node)
    // or by "重命名(&N)"; only worksheets and templates are editable.
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The delegate is parented to the view and deleted with it. It records the node and its title
    // before each edit, so closeEditor can tell a real rename from no change.
    view->setItemDelegate(new TitleEditDelegate(view, [this, view](const QModelIndex &index) {
        editingNode_ = view->itemFromIndex(index);
        editingTitle_ = editingNode_ ? editingNode_->text(0) : QString();
    }));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
    view->setUniformRowHeights(true);
    view->setAutoScroll(true);
    // Holding the move actions puts each tree inside their shortcut context.
    view->addActions({mnuMoveUp, mnuMoveDown});
    layout->addWidget(view);
    // Expanding or collapsing swaps the open and closed pictures of folders and templates.
    connect(view, &QTreeWidget::itemExpanded, this, &TformContent::tvSysStructureExpanding);
    connect(view, &QTreeWidget::itemCollapsed, this, &TformContent::tvSysStructureCollapsing);
    connect(view, &QTreeWidget::itemClicked, this, [this] { tvSysStructureClick(); });
    connect(view, &QTreeWidget::currentItemChanged, this, [this] { tvSysStructureChange(); });
    // editingNode_ is taken and cleared at once, so a closeEditor with no createEditor before it
    // does nothing. An unchanged title is ignored; a blank one, e.g. "第1页" edited to "  ", is put
    // back to "第1页"; any other change goes to docNameEdited.
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget *) {
        QTreeWidgetItem *node = editingNode_;
        const QString before = editingTitle_;
        editingNode_ = nullptr;
        if (!node)
            return;
        const QString text = node->text(0);
        if (text == before)
            return;
        if (text.trimmed().isEmpty()) { // a title is never blank
            node->setText(0, before);
            return;
        }
        docNameEdited(node, text);
    });
    // Presses on the tree's viewport reach eventFilter, which routes them to
    // tvSysStructureMouseDown.
    view->viewport()->installEventFilter(this);
    *tree = view;
    return page;
}

// Adding under changingPages_ keeps the first added page from running PageControl1Change. The tab
// stays blank until SetPageCaption names it.
void TformContent::InsertPage(QWidget *page, int imageIndex) {
    ++changingPages_;
    const int index = PageControl1->addTab(page, QString());
    PageControl1->tabBar()->setTabData(index, imageIndex);
    PageControl1->setTabIcon(index, PageImage(imageIndex));
    --changingPages_;
    UpdateEmptyCaption();
}

// Selects a page without reloading the boxes from the project (no PageControl1Change), but still
// refits the shown sheets and shows that page's search results.
void TformContent::SetCurrentPage(int index) {
    ++changingPages_;
    PageControl1->setCurrentIndex(index);
    --changingPages_;
    FitShownSheetsToPage();
    ShowPageSearch();
}

// Drops a page whose project was refused: its project has gone already.
void TformContent::DiscardPage(QWidget *page) {
    // Unlike RemovePage, no preview is touched, since the refused project has gone already.
    ++changingPages_;
    const int index = PageControl1->indexOf(page);
    if (index >= 0)
        PageControl1->removeTab(index);
    delete page;
    --changingPages_;
    UpdateEmptyCaption();
}

// The stack is PageControl1's parent; the label shows when there are no pages, e.g. after the last
// page is removed.
void TformContent::UpdateEmptyCaption() {
    auto *stack = static_cast<QStackedWidget *>(PageControl1->parentWidget());
    stack->setCurrentWidget(PageControl1->count() > 0 ? static_cast<QWidget *>(PageControl1)
                                                      : static_cast<QWidget *>(panelUserProject));
    // The page shown may have changed, and its search results with it.
    FitShownSheetsToPage();
    ShowPageSearch();
}

ProjectFile *TformContent::ActiveProject() const {
    CenterController *controller = ProgramGlobals::centerController();
    // The controller finds the project by the current page index, which is -1 when there are no
    // pages.
    return controller ? controller->GetProject(ActivePageIndex()) : nullptr;
}

QTreeWidget *TformContent::ActiveTree() const {
    ProjectFile *project = ActiveProject();
    return project ? project->treeView : nullptr;
}

QTreeWidgetItem *TformContent::SelectedNode() const {
    QTreeWidget *tree = ActiveTree();
    return tree ? tree->currentItem() : nullptr;
}

// A user page change loads that project's speciality choice into the boxes before the sheets are
// refitted.
void TformContent::PageControl1Change() {
    LoadCheckStatus();
    FitShownSheetsToPage();
    ShowPageSearch();
}

void TformContent::PageControl1MouseUp(Qt::MouseButton button, const QPoint &pos) {
    if (button != Qt::RightButton)
        return;
    // Only a release over a tab counts; a release over empty tab-bar space opens nothing.
    const int index = PageControl1->tabBar()->tabAt(pos);
    if (index < 0)
        return;
    // Selecting the tab first means the popup's save and close act on that tab's project.
    PageControl1->setCurrentIndex(index); // the page-change handling runs as for a click
    popUserProjectTab->popup(PageControl1->tabBar()->mapToGlobal(pos));
}

// --- Speciality boxes -----------------------------------------------------------------------

QCheckBox *TformContent::BoxOfBit(unsigned bit) const {
    // Null for a bit no speciality has.
    for (size_t i = 0; i < Specialities.size(); ++i)
        if (Specialities[i].bit == bit)
            return boxes_[i];
    return nullptr;
}

// Unlike GetRootPt, an unknown box gives 0, not -1.
int TformContent::RootOfBox(const QCheckBox *box) const {
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] == box)
            return *roots_[i];
    return 0;
}

unsigned TformContent::BoxMask() const {
    unsigned mask = 0;
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked())
            mask |= Specialities[i].bit;
    return mask;
}

// Every box is enabled again and checked exactly when its bit is in the mask. boxEventsEnabled is
// false while this runs.
void TformContent::ApplyCheckStatus(unsigned mask) {
    boxEventsEnabled = false;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i]->setEnabled(true);
        boxes_[i]->setChecked(mask & Specialities[i].bit);
    }
    boxEventsEnabled = true;
}

void TformContent::LoadCheckStatus() {
    if (PageControl1->count() == 0)
        return;
    ProjectFile *project = ActiveProject();
    if (!project)
        return;
    // CheckStatus must be a decimal integer once trimmed, e.g. " 127 " gives 127. Empty or other
    // text brings a warning and leaves the boxes as they were.
    const QString value = project->GetSysProperty(QStringLiteral("CheckStatus"));
    bool ok = false;
    const int mask = value.trimmed().toInt(&ok, 10);
    if (!ok) {
        ShowMessageBox(QString(), QStringLiteral("工程文件属性错误，statusCode=") + value, mkWarning, mbOK,
                       QStringLiteral("详细异常信息：“%1”不是有效的整数。").arg(value));
        return;
    }
    ApplyCheckStatus(unsigned(mask));
}

// Runs for a click on any box. The new mask goes to the settings first, then the tree changes: a
// full RefreshTree when the tree toggle is off, the root's subtree added when the box was checked,
// or its root node deleted when it was unchecked. Last, the mask is saved into the project.
void TformContent::chkDqClick(QCheckBox *sender) {
    if (!boxEventsEnabled || ActivePageIndex() < 0)
        return;
    // Only a box of this navigator is handled; any other sender is ignored.
    if (std::find(boxes_.begin(), boxes_.end(), sender) == boxes_.end())
        return;
    const int root = RootOfBox(sender);
    const unsigned mask = BoxMask();
    try {
        SpecialityBoxes::WriteLastCheckStatus(mask);
    } catch (const EIniFileException &) {
        // the settings keep the last choice they had; the project still changes
    }
    ProjectFile *project = ActiveProject();
    QTreeWidget *tree = project ? project->treeView : nullptr;
    // Without an active project or tree, the settings have the new mask but the project does not.
    if (!project || !tree)
        return;
    if (!btnShowTreeToggle->isChecked()) {
        project->RefreshTree();
    } else if (sender->isChecked()) {
        WaitCursor wait;
        const ProjectFile::BusyScope busy(project);
        LongWork::LetPaint();
        // A project whose table has no name gets no subtree, but its CheckStatus is still updated
        // below.
        if (!project->table->TableName().isEmpty()) {
            TTable *table = project->table.get();
            if (!table->Active())
                table->Open();
            // Filters the project table to the root record whose pt equals the box's root key,
            // e.g. root 5 filters to pt equal to 5 in KeyText's form.
            table->SetFilter(QStringLiteral("pt=") + KeyText::FromDouble(root));
            table->SetFiltered(true);
            table->First();
            if (!table->IsEmpty()) {
                // The new node is a root (Fpt 0). OriginPt and Deleted are read only where the
                // project table has those fields.
                auto *rec = new NodeRec;
                rec->Pt = table->FieldByName(QStringLiteral("Pt"))->AsFloat();
                rec->Fpt = 0;
                if (TField *origin = table->FindField(QStringLiteral("OriginPt")))
                    rec->OriginPt = origin->AsFloat();
                rec->Type = qint16(table->FieldByName(QStringLiteral("Type"))->AsInteger());
                rec->Jj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
                if (TField *deleted = table->FindField(QStringLiteral("Deleted")))
                    rec->Deleted = deleted->AsBoolean();
                auto *node = new QTreeWidgetItem(QStringList{table->FieldByName(QStringLiteral("Title"))->AsString()});
                SetNodeRec(node, rec);
                SetNodeImage(node, ImageIndexFor(rec->Type, rec->Jj, rec->Deleted));
                // The root is appended after the existing top-level nodes; AddChildNodes then
                // fills its subtree from the same table.
                tree->addTopLevelItem(node);
                main_->StartBusyProgress(QStringLiteral("正在生成分部内容"));
                AddChildNodes(tree, node, table, rec->Pt);
                main_->StopBusyProgress(QStringLiteral("生成分部内容完成。"));
            }
            // The filter is dropped and the table closed, as it was found closed or opened above.
            table->SetFiltered(false);
            table->SetFilter(QString());
            table->Close();
        }
    } else {
        WaitCursor wait;
        LongWork::LetPaint();
        // The walk covers every node; only the first node whose key equals the root is deleted.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == root) {
                DeleteNode(*it);
                break;
            }
    }
    tree->viewport()->update();
    // The mask is stored as decimal text, the form LoadCheckStatus parses.
    project->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(mask));
    try {
        // Writing the properties may throw; the message then gives the write failure's cause.
        project->WriteProperties(false);
    } catch (const std::exception &e) {
        // The choice stays in the project and is written with its next save.
        project->SetModified(true);
        ShowMessageBox(QStringLiteral("错误"), WithWriteFailureCause(QStringLiteral("不能保存专业选择。"), e), mkError, mbOK,
                       QString::fromUtf8(e.what()));
    }
}

// --- Tool strip ---------------------------------------------------------------------------------

void TformContent::btnHideChkBoxClick() {
    // After each click, the icon and tooltip name what the next click will do.
    if (pnlChkBox->isVisible()) {
        pnlChkBox->hide();
        btnHideChkBox->setIcon(ShellIcons::Get(QStringLiteral("arrowdown")));
        btnHideChkBox->setToolTip(QStringLiteral("显示专业选择框"));
    } else {
        pnlChkBox->show();
        btnHideChkBox->setIcon(ShellIcons::Get(QStringLiteral("arrowup")));
        btnHideChkBox->setToolTip(QStringLiteral("隐藏专业选择框"));
    }
    FitSearchPanes(false);
}

// The state is read from which button shows. Narrowing goes back to savedWidth; widening first
// saves the current width and aims at two thirds of the main window, e.g. 1200 wide gives 800.
void TformContent::btnLessSizeClick() {
    QDockWidget *dock = main_->panelLeft;
    int target;
    const bool wide = !btnLessSize->isHidden();
    if (wide) {
        target = savedWidth;
    } else {
        savedWidth = width();
        target = main_->width() * 2 / 3;
    }
    resize(target, height());
    if (dock)
        main_->resizeDocks({dock}, {target}, Qt::Horizontal);
    btnLargerSize->setVisible(wide);
    btnLessSize->setVisible(!wide);
}

// Toggling only rebuilds the active tree; RefreshTree reads the new state through IsTreeFormShown.
void TformContent::btnShowTreeToggleClick() {
    if (ProjectFile *project = ActiveProject())
        project->RefreshTree();
}

// --- Trees ------------------------------------------------------------------------------------------

void TformContent::tvSysStructureExpanding(QTreeWidgetItem *node) {
    // Nodes without a record, and types other than folder and template, keep their picture.
    const NodeRec *rec = GetNodeRec(node);
    if (!rec)
        return;
    if (rec->Type == ntFolder)
        SetNodeImage(node, 1);
    else if (rec->Type == ntTemplate)
        SetNodeImage(node, 5);
}

void TformContent::tvSysStructureCollapsing(QTreeWidgetItem *node) {
    const NodeRec *rec = GetNodeRec(node);
    if (!rec)
        return;
    if (rec->Type == ntFolder)
        SetNodeImage(node, 0);
    else if (rec->Type == ntTemplate)
        SetNodeImage(node, 4);
}

// A press on a node. The left button is left to the tree, which selects
// the node (and renames it only when it was selected before the press, after
// the double-click interval). The right button selects the node and shows
// the navigator's popup; true when the press was used up that way.
bool TformContent::tvSysStructureMouseDown(QTreeWidget *tree, Qt::MouseButton button, const QPoint &pos) {
    // Any press on a node, left or right, updates the popup first: delete is enabled for
    // worksheets and outside documents, and restore is shown only for deleted nodes.
    QTreeWidgetItem *node = tree->itemAt(pos);
    if (!node)
        return false;
    const NodeRec *rec = GetNodeRec(node);
    mnuDeleteDoc->setEnabled(rec && (rec->Type == ntWorksheet || rec->Type >= ntOutsideFirst));
    mnuRestoreFromTrash->setVisible(rec && rec->Deleted);
    if (button != Qt::RightButton)
        return false;
    tree->setCurrentItem(node);
    projectPopup->popup(tree->viewport()->mapToGlobal(pos));
    return true;
}

// Handles a click on a node. An open window for the worksheet comes forward; otherwise a worksheet
// or template is previewed when the main window's auto-preview allows it. Folders, and the cases
// without preview, hide the active document's sheet. Outside documents change nothing.
void TformContent::tvSysStructureClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    if (!project || !rec)
        return;
    // A preview leaves the keys with the clicked list: the arrows move in
    // the tree (or the results), not in the previewed sheet.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const auto keepFocus = [&focus] {
        if (focus && focus->isVisible())
            focus->setFocus(Qt::OtherFocusReason);
    };
    CenterController *controller = ProgramGlobals::centerController();
    if (rec->Type == ntWorksheet) {
        // A window already open for this project file and key is shown instead of a preview, and
        // nothing else happens.
        if (IEditWindow *window = controller ? controller->FindDocumentWindow(project->GetFileName(), rec->Pt) : nullptr) {
            if (IDocumentWindow *document = window->AsDocument()) {
                document->SetSheetVisible(true);
                document->ShowDocumentWindow();
            } else {
                window->ShowWindow();
            }
            return;
        }
        if (main_->IsAutoPreviewDoc()) {
            Preview(3, rec->Pt);
            keepFocus();
            return;
        }
    } else if (rec->Type == ntTemplate && main_->IsAutoPreviewTemplate()) {
        Preview(2, rec->Pt);
        keepFocus();
        return;
    }
    // Outside documents leave the active window's sheet as it is.
    if (rec->Type >= ntOutsideFirst)
        return;
    if (IEditWindow *active = main_->ActiveEditWindow())
        if (IDocumentWindow *document = active->AsDocument())
            document->SetSheetVisible(false);
}

// Shows a template (kind 2) or worksheet (kind 3) of the active project in
// the one shared preview window, made on first use.
void TformContent::Preview(quint8 kind, double pt) {
    // The first call makes the preview through the worksheet factory and registers it globally;
    // later calls reuse it and point it at the active project. With no factory, or when creation
    // fails, nothing shows.
    ProjectFile *project = ActiveProject();
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    if (!preview) {
        IWorksheetFactory *factory = ProgramGlobals::worksheets();
        if (!factory)
            return;
        preview = factory->CreateDocument(nullptr, kind, pt, project);
        if (!preview)
            return;
        ProgramGlobals::setFormDocumentPreview(preview);
    } else {
        preview->SetProjectFile(project);
    }
    preview->SetDocKind(kind);
    preview->SetPt(pt);
    // The kind and key must be set before LoadDocument, which reads them.
    if (!preview->LoadDocument()) {
        // Nothing of an unreadable workbook is shown (the window said why).
        preview->SetSheetVisible(false);
        return;
    }
    preview->SetSheetVisible(true);
    preview->MaximizeWindow();
    // The preview is now in front, so no window button stays pressed.
    if (CenterController *controller = ProgramGlobals::centerController())
        for (const QPointer<QxSpeedButton> &button : std::as_const(controller->windowButtons))
            if (button)
                button->SetDown(false);
}

// Makes the shown sheets match the front project and its selected node. selected is true when a
// window shows the selected node of that project. Finally the main window hears that the front
// project may have changed.
void TformContent::FitShownSheetsToPage() {
    ProjectFile *front = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    const auto selected = [&](IEditWindow *window) {
        return rec && front && window->GetProjectFile() == front && rec->Pt == window->GetPt();
    };
    // Windows stay where they are (hiding one would bring the windows
    // behind it forward, out of their maximized state): their sheets go.
    if (IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
        preview && preview->IsSheetVisible() && !(selected(preview) && preview->ShowsWorkbookAsOnDisk()))
        preview->SetSheetVisible(false);
    if (IEditWindow *active = main_->ActiveEditWindow())
        if (IDocumentWindow *document = active->AsDocument(); document && document->GetDocKind() == 1) {
            if (document->GetProjectFile() != front)
                document->SetSheetVisible(false);
            else if (!document->IsSheetVisible() && selected(document))
                document->SetSheetVisible(true);
        }
    main_->FrontProjectChanged();
}

// A node that docNameEditing allows gets the editable flag on selection, so a later click on it
// can start a rename.
void TformContent::tvSysStructureChange() {
    FitShownSheetsToPage();
    QTreeWidget *tree = ActiveTree();
    if (QTreeWidgetItem *current = tree ? tree->currentItem() : nullptr)
        if (docNameEditing(current) && !(current->flags() & Qt::ItemIsEditable))
            current->setFlags(current->flags() | Qt::ItemIsEditable);
    // With alphabetical sorting on, the whole tree is sorted again on each selection change.
    if (main_->IsAlphaSortDown() && tree && tree->topLevelItemCount() > 0)
        SortTree(tree);
}

// Sorting is done once and then turned off, so nodes added later keep the place they are given.
void TformContent::SortTree(QTreeWidget *tree) const {
    tree->sortItems(0, Qt::AscendingOrder);
    tree->setSortingEnabled(false);
}

// --- Window --------------------------------------------------------------------------------------

void TformContent::FormClose() {
    // The main window's show action is unchecked and its handler run, so the main window's state
    // matches the hidden navigator.
    main_->ShowContentAction->setChecked(false);
    main_->ShowContentActionExecute();
    hide();
}

void TformContent::closeEvent(QCloseEvent *event) {
    // Closing hides the navigator; it is not destroyed.
    event->ignore();
    FormClose();
}

// Shortcut events of the move actions are swallowed when MoveKeysApply is false, and passed on (so
// the action triggers) when it is true. Tab-bar releases are handled and still passed on.
bool TformContent::eventFilter(QObject *watched, QEvent *event) {
    // A move key where it does not apply is taken and does nothing.
    if ((watched == mnuMoveUp || watched == mnuMoveDown) && event->type() == QEvent::Shortcut)
        return !MoveKeysApply();
    if (watched == PageControl1->tabBar() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        PageControl1MouseUp(mouse->button(), mouse->position().toPoint());
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *tree = qobject_cast<QTreeWidget *>(watched->parent()); tree && watched == tree->viewport()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            return tvSysStructureMouseDown(tree, mouse->button(), mouse->position().toPoint());
        }
    return QWidget::eventFilter(watched, event);
}
