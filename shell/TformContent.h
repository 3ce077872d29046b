#pragma once
// The navigator "导航窗口" (TformContent): the window docked at the left of
// the main window that shows every open project as one page of a page
// control, each page holding the tree of the project's tree table. Above
// the pages it carries the eighteen speciality boxes (专业) that choose which
// speciality roots of the template library the active project's tree shows,
// a small tool strip and the search panels.
//
// It creates and opens projects (NewProject, OpenProject), binds each
// ProjectFile to its page and tree, hands it to the CenterController, keeps
// each project's speciality mask "CheckStatus" in step with the boxes, and
// handles the clicks, expansions and selections in the project trees, with
// the automatic preview of templates and worksheets in the shared preview
// window. The tree's popup menu carries the worksheet commands: adding
// worksheets from templates (plainly, by copying a reference worksheet, or
// from the reference contents), cloning, renaming, the recycle bin, saving
// and closing a worksheet's window, and the search by title or content.
//
// There is one navigator per run; the main window makes it when it is first
// shown and registers it in ProgramGlobals, through which the core reaches
// it as INavigator. The page index of a project equals its index in the
// CenterController. Everything runs on the user-interface thread, but for
// the content search's reading of workbooks, which it shares out to the
// other cores (ContentSearch).

#include "INavigator.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class IDocumentWindow;
class IEditWindow;
class ProjectFile;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCell;
class TTable;
class TformMain;
namespace TemplateLibrary {
struct NewTemplate;
}

class TformContent : public QWidget, public INavigator {
    Q_OBJECT
public:
    // Builds the window (hidden) and reads the library's speciality roots.
    // When the library table is missing it asks "严重错误：没有找到库文件！
    // 请重新安装程序。"; "取消(&C)" ends the program once control returns to
    // the event loop, "忽略(&I)" keeps a navigator without library (root
    // keys 0, box clicks ignored until a mask is applied).
    explicit TformContent(TformMain *main);
    // Deletes the temporary files of overlay printing; unregisters itself.
    ~TformContent() override;

    // --- INavigator ----------------------------------------------------------------
    int ActivePageIndex() const override;
    int PageCount() const override;
    int GetRootPt(unsigned bit) const override;
    bool IsSpecialityChecked(unsigned bit) const override;
    bool IsTreeFormShown() const override;
    // Applies the active project's stored mask to the boxes; nothing without
    // a page. An unreadable mask is reported and the boxes keep their state.
    void LoadCheckStatus() override;
    void SetPageCaption(QWidget *page, const QString &caption) override;
    void SetPageImage(QWidget *page, int imageIndex) override;
    int PageIndexOf(QWidget *page) const override;
    void BringPageForward(QWidget *page) override;
    // Takes a closing project's page out and frees it; a preview showing
    // that project is detached from it first.
    void RemovePage(QWidget *page) override;
    TTable *GetLibraryTable() override;
    // Opens a project file into a new page after its password check, or
    // shows its page when it is open already; true when the project is
    // open afterwards. A file that is missing, damaged, of the first format
    // (not convertible yet) or refused at the password leaves no page.
    bool OpenProject(const QString &path) override;

    // --- Projects --------------------------------------------------------------------
    // The new-project wizard (specialities, then properties) and, when it
    // is confirmed, the project with its page and tree; true when created.
    bool NewProject();
    // Sets the 18 boxes from a mask without running their click handling.
    void ApplyCheckStatus(unsigned mask);
    // The mask of the boxes as they stand.
    unsigned BoxMask() const;
    // The project of the active page and its tree; none without a page.
    ProjectFile *ActiveProject() const;
    QTreeWidget *ActiveTree() const;

    // The library keys of the 18 speciality roots.
    int GetTjRootPt() const { return tjRoot; }
    int GetDqRootPt() const { return dqRoot; }
    int GetKtRootPt() const { return ktRoot; }
    int GetDtRootPt() const { return dtRoot; }
    int GetJpsRootPt() const { return jpsRoot; }
    int GetGjgRootPt() const { return gjgRoot; }
    int GetMqRootPt() const { return mqRoot; }
    int GetZjRootPt() const { return zjRoot; }
    int GetAqRootPt() const { return aqRoot; }
    int GetJlRootPt() const { return jlRoot; }
    int GetSzRootPt() const { return szRoot; }
    int GetXfRootPt() const { return xfRoot; }
    int GetYzgcRootPt() const { return yzgcRoot; }
    int GetZnRootPt() const { return znRoot; }
    int GetZljdRootPt() const { return zljdRoot; }
    int GetZbRootPt() const { return zbRoot; }
    int GetSyldRootPt() const { return syldRoot; }
    int GetTbRootPt() const { return tbRoot; }

    // --- Window and tree handlers (project pages, boxes, tool strip) ----------------
    // Closing the navigator hides it and collapses the main window's panel.
    void FormClose();
    void PageControl1Change();
    // A right click on a tab: that page becomes active, then the tab popup.
    void PageControl1MouseUp(Qt::MouseButton button, const QPoint &pos);
    void chkDqClick(QCheckBox *sender);
    void btnHideChkBoxClick();
    void btnLessSizeClick();
    void btnShowTreeToggleClick();
    void tvSysStructureExpanding(QTreeWidgetItem *node);
    void tvSysStructureCollapsing(QTreeWidgetItem *node);
    // Sets the delete and restore items for the node under pos (tree
    // viewport coordinates); a right click also selects it and pops up the
    // tree's menu, and is then used up (true). A left press is left to the
    // tree, so a first click selects and never starts renaming.
    bool tvSysStructureMouseDown(QTreeWidget *tree, Qt::MouseButton button, const QPoint &pos);
    // Brings a worksheet's window forward, or previews the worksheet or
    // template; other nodes hide the active worksheet's sheet.
    void tvSysStructureClick();
    // The selected node changed (a click, a right click, the keys, a node
    // gone to the recycle bin): the tree is sorted when wanted, and a
    // preview of another node is taken away.
    void tvSysStructureChange();

    // --- Worksheet commands ----------------------------------------------------------
    // Adds a worksheet under templateNode of tree, in the open project
    // whose tree table is table (templatePt: the template's library key):
    // asks for the title, copies the workbook "lib/" + sourceName (else the
    // template's own) + ".cll" into that project's working folder, inserts
    // its record (OriginPt templatePt) and node, marks that project
    // modified, opens its window and installs the evaluation marks. The new
    // window, none when nothing was added (after a message, or the title
    // question cancelled).
    IDocumentWindow *AddDocFromTemplateFile(TTable *table, QTreeWidget *tree, QTreeWidgetItem *templateNode,
                                            double templatePt, int, int, const QString &sourceName) override;
    // The same under the tree's selected node, with the template's own file.
    IDocumentWindow *AddDocFromTemplate(TTable *table, QTreeWidget *tree, double templatePt, int, int);

    // The popup's item rules for the selected node of the active tree.
    void projectPopupPopup();
    // "增加工作表(&A)" on a template node; the new window or none.
    IDocumentWindow *ActionNewDocExecute();
    void mnuQuickAddDocClick();
    void mnuRefCellAddDocClick();
    void mnuEditDocClick();
    void mnuCloneClick();
    // Starts editing the selected node's title (worksheets and templates).
    void mnuRenameClick();
    bool docNameEditing(QTreeWidgetItem *node) const;
    // The title of a worksheet or template node was edited: the record (and
    // for a template the library's two tables of the region in use) take it.
    void docNameEdited(QTreeWidgetItem *node, const QString &text);
    void mnuDeleteDocClick();
    void mnuRestoreFromTrashClick();
    void mnuClearDeletedDocClick();
    void mnuSaveDocClick();
    void mnuCloseDocClick();

    // --- Template library ---------------------------------------------------------------
    // "编辑模板(&M)...": the template's library workbook, or a custom copy of
    // it placed just before it, in the template editor "quillon.exe".
    void mnuEditTemplateClick();
    // "删除模板(&V)...": a custom template without worksheets in the active
    // project leaves the library, the pattern table and the project; its
    // workbook file stays.
    void mnuDeleteTemplateClick();
    // "修改模板名称...": the in-place edit of the template's title.
    void mniRenameTemplateClick();
    // "导出模板...(&H)": the template's library workbook and its description
    // into a ".kwm" archive; the final name is asked about when it exists
    // and replaced only by a complete archive.
    void mnuExportTemplateClick();
    // "导入模板...(&U)": a ".kwm" archive replaces the selected template's
    // workbook and library title, or becomes a new template before it, or
    // the first template of the selected folder.
    void mnuImportTemplateClick();

    // --- Printing ------------------------------------------------------------------------
    // "打印(&P)": a node open in an editing window is printed by it (in any
    // other window: nothing); a worksheet is printed alone, with its bound
    // cells filled, as one job; on a folder or template the ticked entries
    // of "选择打印" are printed together as one job. Sources are never
    // written; a workbook that does not open is left out and named.
    void mnuPrintClick();
    // "打印预览(&V)": the editing window's preview, or the whole workbook of
    // the worksheet's file or of the template in the library.
    void mnuPrintPreviewClick();
    // "套打(&T)": only the filled-in cells of a worksheet (from its editing
    // window, unsaved edits included, or from its file), for printing on
    // pre-printed forms.
    void mnuTaodaClick();

    // --- Summaries and tables of contents -----------------------------------------------
    // "汇总(&H)" on a worksheet under a summary template: the worksheet's
    // editing window (opened when it is not) receives the sub-division or
    // sub-item summary of the templates that follow its template.
    void mnuGenerateSummaryClick();
    // Writes the name and the number of live worksheets of each following
    // template (up to the next division summary) into the data rows marked
    // "SummaryCol" name/count, and under the headings "...检查评定..." and
    // "...验收意见" the verdicts of those worksheets together (failed when
    // one failed, passed when all passed), continuing on the next page
    // (appended when needed); stops where a page has no data row there.
    void SummarizeSubDivisions(IDocumentWindow *target, TCell *cell, QTreeWidgetItem *node, bool flag);
    // Writes the inspection place ("检验批部位") of each live worksheet of the
    // following templates (up to the next sub-item summary) below the
    // heading "检验批部位、区段", numbered, with the worksheet's two verdicts
    // (its ticked 合格/不合格 and 同意/不同意) under the headings of that row;
    // a full table, or the sheet's end, continues on the next page
    // (appended, numbers restarting at 1). The number of worksheets goes
    // right of the label "检验批数".
    void SummarizeSubItems(IDocumentWindow *target, TCell *cell, QTreeWidgetItem *node, bool flag);
    // "生成目录...(&L)" / "生成完全目录...": the table of contents of the
    // selected node, without / with the templates that have no worksheet.
    void mnuGenContentListClick();
    void mnuGenTotalContentListClick();

    // --- Outside files ---------------------------------------------------------------------
    // The largest file 引入文件 embeds: its bytes are read whole into memory
    // and into the tree table. The readers of an embedded file take any size
    // (an earlier version embedded without a bound), and the tree table is
    // unpacked to disk, never read whole.
    static constexpr qint64 MaxEmbeddedFile = 64ll << 20;
    // "引入文件(&L)..." on a folder of outside files: "引入文档", then a new
    // child node of type 50 + link + 2 × kind whose LinkResource holds the
    // file's bytes (embedded) or its path (linked). A file that cannot be
    // read, or a record that cannot be stored, leaves no node or record.
    void mnuLinkDocClick();
    // "工作表属性(&P)..." on an outside file: "引入文档" preset from the
    // record; on OK the record, the node's caption and its image follow.
    void mnuLinkedDocPropertyClick();
    // "导出(&E)..." on an embedded outside file: its bytes into a file of the
    // user's choice ("导出文档"), written whole or not at all.
    void mnuExportEmbededDocClick();

    // --- Exchange archives ---------------------------------------------------------------
    // "导出工作表(&E)..." on a worksheet: its workbook (an open window's
    // current content) and its "property" entry into a ".kwt" archive that
    // replaces the chosen file whole.
    void mnuExportCellClick();
    // "导入工作表(&I)...": a ".kwt" archive replaces the selected worksheet's
    // content and title, or becomes a new worksheet under the selected
    // template. A workbook that opens with none of the project's passwords
    // changes nothing.
    void mnuImportCellClick();

    // --- Sibling order -------------------------------------------------------------------
    // "向上移动" / "向下移动": a worksheet or outside file changes places with
    // its previous / next sibling of those kinds (not while the tree is
    // sorted alphabetically). The two records exchange keys in one
    // transaction, their children follow, and open windows and
    // recent-worksheet entries are re-keyed with them; a failed exchange
    // changes nothing and says so.
    void mnuMoveUpClick();
    void mnuMoveDownClick();

    // --- Search -------------------------------------------------------------------------
    // The search criteria panel is the navigator's; the results belong to
    // the page whose project was searched: each page shows its own (or the
    // criteria while it has none), and they go with the page.
    void btnSearchClick();
    // Searches the active project; a worksheet open in a window is searched
    // as the window shows it, unsaved edits included (a cell being typed
    // shows what is typed; nothing is committed).
    void btnStartSearchClick();
    // Selects the result's node in its page's tree and shows it as a click
    // on the node does.
    void tvSearchResultClick(QTreeWidgetItem *result);
    // Opens the result's worksheet (or outside file), as a double click on
    // its node does; its first click has selected the node.
    void tvSearchResultDblClick(QTreeWidgetItem *result);
    void btnSearchAgainClick();
    void btnCloseSearchResultClick();

    // --- Components ----------------------------------------------------------------------
    QWidget *panelSysStructure = nullptr;
    QToolButton *btnSearch = nullptr;
    QToolButton *btnSearchAgain = nullptr;
    QToolButton *btnCloseSearchResult = nullptr;
    QToolButton *btnHideChkBox = nullptr;
    QToolButton *btnLargerSize = nullptr;
    QToolButton *btnLessSize = nullptr;
    QToolButton *btnShowTreeToggle = nullptr;
    QWidget *pnlChkBox = nullptr;
    QCheckBox *chkTj = nullptr, *chkDq = nullptr, *chkKt = nullptr, *chkDt = nullptr, *chkJps = nullptr,
              *chkGjg = nullptr, *chkMq = nullptr, *chkZj = nullptr, *chkAq = nullptr, *chkJl = nullptr,
              *chkSz = nullptr, *chkXf = nullptr, *chkYzgc = nullptr, *chkZn = nullptr, *chkZljd = nullptr,
              *chkZb = nullptr, *chkSyld = nullptr, *chkTb = nullptr;
    QWidget *pnlSearch = nullptr;
    QComboBox *cbbSearchCondition = nullptr;
    QComboBox *cbbSearchOper = nullptr;
    QLineEdit *edtSearchValue = nullptr;
    QCheckBox *chkNotIncludeTemplate = nullptr;
    QToolButton *btnStartSearch = nullptr;
    QWidget *pnlSearchResult = nullptr;
    QTreeWidget *tvSearchResult = nullptr;
    QSplitter *Splitter1 = nullptr;
    QLabel *panelUserProject = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QMenu *popUserProjectTab = nullptr;
    QMenu *projectPopup = nullptr;
    TTable *tblSysResource = nullptr;
    TTable *tblSysResource1 = nullptr;
    TTable *tblResource = nullptr;
    QAction *ActionNewDoc = nullptr;

    // Items of projectPopup, in menu order.
    QAction *MenuItemAddDoc = nullptr;
    QAction *mnuRefCellAddDoc = nullptr;
    QAction *mnuQuickAddDoc = nullptr;
    QAction *mnuPreviewTemplate = nullptr;
    QAction *mnuLinkDoc = nullptr;
    QAction *mnuLinkedDocProperty = nullptr;
    QAction *mnuExportEmbededDoc = nullptr;
    QAction *mnuEditDoc = nullptr;
    QAction *N3 = nullptr;
    QAction *mnuGenerateSummary = nullptr;
    QAction *mnuN4 = nullptr;
    QAction *mnuClone = nullptr;
    QAction *mnuSaveDoc = nullptr;
    QAction *mnuCloseDoc = nullptr;
    QAction *mnuExportCell = nullptr;
    QAction *mnuImportCell = nullptr;
    QAction *mnuExportAsExcel = nullptr;
    QAction *mniRenameTemplate = nullptr;
    QAction *mnuRename = nullptr;
    QAction *mnuPrint = nullptr;
    QAction *mnuTaoda = nullptr;
    QAction *mnuPrintPreview = nullptr;
    QAction *mnuEditTemplate = nullptr;
    QAction *mnuExportTemplate = nullptr;
    QAction *N5 = nullptr;
    QAction *mniSetTips = nullptr;
    QAction *mnuImportTemplate = nullptr;
    QAction *mnuGenContentList = nullptr;
    QAction *mnuGenTotalContentList = nullptr;
    QAction *MenuItemSlash = nullptr;
    QAction *mnuDeleteDoc = nullptr;
    QAction *mnuRestoreFromTrash = nullptr;
    QAction *mnuDeleteTemplate = nullptr;
    QAction *mnuClearDeletedDoc = nullptr;
    QAction *N4 = nullptr;
    QAction *mnuMoveUp = nullptr;
    QAction *mnuMoveDown = nullptr;
    QAction *mniRepairTemplate = nullptr;

    // --- Members -----------------------------------------------------------------------
    bool boxEventsEnabled = false;
    int savedWidth = 0;
    int tjRoot = 0, dqRoot = 0, ktRoot = 0, dtRoot = 0, jpsRoot = 0, gjgRoot = 0, mqRoot = 0, zjRoot = 0,
        jlRoot = 0, aqRoot = 0, szRoot = 0, xfRoot = 0, yzgcRoot = 0, znRoot = 0, zljdRoot = 0, zbRoot = 0,
        syldRoot = 0, tbRoot = 0;
    // Temporary files of overlay printing, deleted with the navigator.
    QStringList tempFiles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Construction.
    void CreateComponents();
    void CreateToolStrip();
    void CreateBoxes();
    void CreateSearchPanels();
    void CreatePopups();
    void ReadRootKeys();

    // Pages and trees.
    QWidget *CreatePage(QTreeWidget **tree);
    void InsertPage(QWidget *page, int imageIndex);
    void SetCurrentPage(int index);
    void DiscardPage(QWidget *page);
    void UpdateEmptyCaption();
    QCheckBox *BoxOfBit(unsigned bit) const;
    int RootOfBox(const QCheckBox *box) const;
    void Preview(quint8 kind, double pt);
    // The main window shows what belongs to the page in front: the shared
    // preview shows the selected node of the active page as its file is now,
    // or nothing; a worksheet window of another project hides its sheet, and
    // the active one of this project shows it again when its node is the
    // selected one. A hidden sheet's title goes with it.
    void FitShownSheetsToPage();
    void SortTree(QTreeWidget *tree) const;
    QTreeWidgetItem *SelectedNode() const;

    // Printing.
    static IEditWindow *OpenWindowOf(const ProjectFile *project, double pt);
    // When node pt is open in a window: runs action there if the window
    // edits a worksheet, and answers true (the command is then done).
    static bool RunInWindow(const ProjectFile *project, double pt, void (IDocumentWindow::*action)(QObject *));
    void PrintWorksheet(ProjectFile *project, double pt);
    void BatchPrint(ProjectFile *project, double pt);
    static void ClearTableFilter(TTable *table);
    // The workbook of a worksheet record, found by key with the table's
    // filter off; empty when the record is missing or names no file, or
    // (with the reason in *refusal) one outside the working folder.
    static QString WorksheetFile(ProjectFile *project, double pt, QString *refusal = nullptr);
    // Opens a worksheet from its file with the project's worksheet
    // password; false when it is not found or does not open.
    static bool OpenWorksheet(TCell &cell, ProjectFile *project, double pt);
    QString NodeTitle(ProjectFile *project, double pt) const;

    // Sibling order.
    void MoveSibling(bool down);
    // Whether Alt+PgUp / Alt+PgDn move the selected node now: the keyboard
    // is in the active project's tree (not in a title being typed), or in
    // the window of the selected worksheet with no cell being edited.
    bool MoveKeysApply() const;

    // Template library: adds a template's records and its node (the
    // index-th child of parent); false after a message.
    bool AddLibraryTemplate(ProjectFile *project, const TemplateLibrary::NewTemplate &added, QTreeWidgetItem *parent,
                            int index);

    // Worksheet commands.
    void RenameTemplateInLibrary(double originPt, const QString &title);
    void CopyReferenceValues(IDocumentWindow *target, const QString &referenceFile, const QString &password);
    // A line of a page's search results: the key of the node it found (none
    // for a note) and the node's picture.
    struct SearchResult {
        QString caption;
        double pt = 0;
        bool hasNode = false;
        int image = -1;
    };
    // The search by worksheet content, its results added to results; false
    // when it could not start (after a message).
    bool SearchContent(ProjectFile *project, QTreeWidget *tree, const QString &value, int oper, bool worksheetsOnly,
                       QList<SearchResult> &results);
    bool TitleMatches(const QString &text, const QString &value, int oper) const;
    // The search state of a project page (a child of the page, so that it
    // goes with it); made on first use when make.
    class PageSearch;
    static PageSearch *PageSearchOf(QWidget *page, bool make);
    // The panels and results as the active page left them.
    void ShowPageSearch();
    // The upper panels take the height their content needs; results that
    // appear take two fifths of the height below, the pages the rest, and
    // both grow with the navigator from then on.
    void FitSearchPanes(bool resultsAppearing);

    TformMain *main_;
    // The 18 boxes in bit order (Specialities.h) and the root member of each.
    std::array<QCheckBox *, 18> boxes_{};
    std::array<int *, 18> roots_{};
    // Code is changing the pages: the page-change handling waits.
    int changingPages_ = 0;
    // The node whose title is being edited, and its title before.
    QTreeWidgetItem *editingNode_ = nullptr;
    QString editingTitle_;
    // The search panels are open (from btnSearch to btnCloseSearchResult).
    bool searchOpen_ = false;
    // The page search state whose results the list shows, at which change.
    QPointer<QObject> listedSearch_;
    quint64 listedGeneration_ = 0;
};
