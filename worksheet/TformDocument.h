#pragma once
// The worksheet window: one workbook (".cll") shown and edited in the
// spreadsheet component docCell, as an MDI child of the main window (or a
// top-level window when the main window has no MDI area).
//
// Three kinds: 1 editing a worksheet of an open project (one window per
// worksheet, with a bar button), 2 template preview and 3 worksheet preview
// (the one shared, read-only preview window formDocumentPreview, which
// closing only minimises). The project core and the navigator make and use
// the window through IDocumentWindow; the window's own handlers carry the
// names of its components and events (docCellChangeCell, FormActivate ...).
//
// Construction reads the window's settings but loads nothing: the creator
// sets the kind and the tree node, then calls LoadDocument. Saving writes
// the workbook into the project's working folder with the owning project's
// worksheet password and stores the qualification flag Jj in the project's
// tree table; closing asks about unsaved changes, records the worksheet
// among the recent worksheets and takes the window off the bar.
//
// Everything runs on the user-interface thread. Message boxes and progress
// let pending events run, so a save may be asked for while another save of
// the same window is under way: it is then done once the running one ends.

#include "FileLook.h"
#include "IDocumentWindow.h"
#include "SavedFiles.h"
#include "TformWithButton.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

class PanelSplitter;
class QActionGroup;
class QCalendarWidget;
class QLabel;
class QLineEdit;

class QMdiArea;
class QMenu;
class QPushButton;
class QTextEdit;
class QTreeWidgetItem;
class TCell;
class TQuery;
class TTable;

class TformDocument : public TformWithButton, public IDocumentWindow {
    Q_OBJECT
public:
    // What the close handler decides: keep the window, or free it.
    enum TCloseAction { caNone = 0, caFree = 2 };

    // A window of kind (1, 2 or 3) for the record pt of project. owner (the
    // project's navigator page for kind 1, none for the preview window)
    // takes the window with it when it goes. The window is put into the main
    // window's MDI area, hidden until it is shown.
    TformDocument(QWidget *owner, quint8 kind, double pt, ProjectFile *project);
    ~TformDocument() override;

    // --- IEditWindow ---------------------------------------------------------------
    QWidget *GetWindow() override;
    QxSpeedButton *GetWindowButton() const override { return windowButton; }
    void SetWindowButton(QxSpeedButton *button) override { windowButton = button; }
    ProjectFile *GetProjectFile() const override { return projectFile; }
    // Attaches the window to a project and takes over the folder and file
    // name of its tree table (none: detached).
    void SetProjectFile(ProjectFile *project) override;
    QString GetTitle() const override { return title; }
    QString GetCaption() const override { return windowTitle(); }
    void Retitle(const QString &newTitle) override;
    double GetPt() const override { return pt; }
    void SetPt(double value) override { pt = value; }
    int GetProjectIndex() const override { return projectIndex; }
    void SetIndexInProject(int index) override { TformWithButton::SetIndexInProject(index); }
    void ShowWindow() override;
    void MaximizeWindow() override;
    bool CloseWindow() override;
    void DestroyWindow() override;

    // --- IDocumentWindow --------------------------------------------------------
    void SetDocKind(quint8 value) override { kind = value; }
    quint8 GetDocKind() const override { return kind; }
    bool LoadDocument() override;
    void ShowDocumentWindow() override;
    int SaveDocument(bool keepModified) override;
    int AutoSaveDocument(bool keepModified) override;
    void docSaveActionExecute(QObject *sender) override;
    QAction *GetDocSaveAction() override { return docSaveAction; }
    QAction *GetDocExportExcelAction() override { return docExportExcelAction; }
    bool IsDocModified() const override { return modified; }
    void SetDocModified(bool value) override;
    void docExportExcelActionExecute(QObject *sender) override;
    void docPrintActionExecute(QObject *sender) override;
    void docPrintPreviewExecute(QObject *sender) override;
    void mnuAppendSheetClick(QObject *sender) override;
    void ActionCellBgColorExecute(QObject *sender) override;
    void ActionCellGraphicExecute(QObject *sender) override;
    void actCellDrawExecute(QObject *sender) override;
    void ClearCellGraphics() override;
    // The drawing file of a cell's sketch in the project's working folder:
    // the cell's recorded sketch, else the default name unless another cell
    // claims it, else the first free numbered name. Empty without a project.
    QString CellDrawingFile(int col, int row, int sheet) const override;
    int CircleMarkIndex() const override { return circleImageIndex; }
    int TriangleMarkIndex() const override { return triangleImageIndex; }
    void EvaluateClearedCell(int col, int row, int sheet) override { EvaluateCellValue(col, row, sheet, QString(), false); }
    void RefreshPropertyCells() override;
    void BuildCellVariantMenu() override;
    void SetBorderlineColor(int color) override { borderlineColor = color; }
    void SetFailColor(int color) override { failColor = color; }
    void InstallEvaluationMarks() override;
    void ShowSheetHeadings() override;
    void HideSheetHeadings() override;
    double GetScreenZoom() const override { return screenZoom; }
    void SetScreenZoom(double zoom) override;
    double GetPrintZoom() const override { return printZoom; }
    void SetPrintZoom(double zoom) override;
    TCell *GetDocCell() override { return docCell; }
    QWidget *GetTipsBox() override;
    QWidget *GetSplitter() override;
    QWidget *GetBottomPanel() override { return pnlBottom; }
    void SetSheetVisible(bool visible) override;
    bool IsSheetVisible() const override { return !sheetHidden_; }
    bool ShowsWorkbookAsOnDisk() const override;
    QList<QAction *> GetStructureMenuItems() override;
    void SetMenuLook(bool officeXp) override { xpmenuActive = officeXp; }

    // --- Window ----------------------------------------------------------------------
    // The key of the parent of the worksheet's node (OwnTreeNode: looked up
    // by key at each call, since tree rebuilds free nodes), when the tree
    // shows the node under one.
    std::optional<double> TemplateKey() const;
    // The MDI sub-window that holds the window; none for a top-level window.
    QMdiSubWindow *SubWindow() const { return subWindow_; }
    // The window's menus, merged into the main menu while it is active:
    // "工作表(&K)" (file commands), "编辑(&E)" and the hidden "文档操作(&D)".
    QList<QMenu *> MainMenu1() const { return mainMenus_; }

    // actionUndo / actionRedo enabled exactly when the control can undo /
    // redo; UndoEdit and RedoEdit run the control's Undo and Redo, then this.
    void UpdateUndoRedo();
    void UndoEdit();
    void RedoEdit();

    // The window becomes active: it takes over the main window's document and
    // edit tool bars, zoom and export controls and selects its node in the
    // project tree (a window without project, or whose project's page is not
    // in front, hides its sheet instead). A preview whose file changed since
    // it read it reads it again.
    void FormActivate();
    // This window in front closes: the one used before it takes over.
    void HandOver(QMdiArea *area, bool maximized);
    // Preview kinds: the banner is centred and the window's menu loses its
    // close entry.
    void FormShow();
    // The close handler: the save question for a modified worksheet, then
    // (unless the close was cancelled) the recent-worksheet entry, the bar
    // and the main window's controls. action gets caFree or caNone.
    void FormClose(int &action);

    // The current cell changed: the main window's cell tool bars and the
    // window's editing actions follow the cell (c, r) of the current sheet.
    void docCellSelChanged(QObject *sender, int oldcol, int oldrow, int newcol, int newrow);
    // A person changed a cell: the worksheet is modified; a writable check
    // box of a worksheet window that turned takes its note and drives its
    // self-setting text and its group.
    void docCellChangeCell(QObject *sender, int col, int row, const QString &text);

    // --- Editing by a person -----------------------------------------------------------
    // Whether an editor may open on (col, row): not on a read-only cell in
    // limited editing, never on a cell whose Type is "date". The answer is
    // kept in *editAllowed.
    void docCellAllowEditCell(QObject *sender, int col, int row, int &approve);
    // Typing into the current cell ended with text: limit formulas, stored
    // drop-down lists, the bound property, the remark library, signed
    // numbers and the judging. text may be rewritten; approve 0 keeps the
    // old text. A read-only cell keeps its text.
    void docCellEditFinish(QObject *sender, QString &text, int &approve);
    // The Delete key: every selected cell loses its verdict and its text.
    // In limited editing read-only cells stay as they are and the component
    // is told to clear nothing further.
    void docCellAllowDelCell(QObject *sender, int col, int row, int &approve);
    // An item was picked in the drop-down cell (col, row).
    void docCellDropCellSelected(QObject *sender, int col, int row);
    // A day was clicked in the calendar of a date cell: it is written into
    // the cell the calendar was opened for, never into another.
    void calPickerClick(const QDate &date);
    // The cells moved under the window (a scroll, a zoom, a resize):
    // the remark and sample buttons stay in their cell's corner and hide
    // while it is out of view; the calendar stays beside its cell and
    // closes when the cell leaves the view.
    void docCellViewMoved();
    // The text a date cell shows for date: "2012年 3月 5日".
    static QString DateCellText(const QDate &date);
    // Fills the selected limit cells with sample values between their
    // limits (after "样本数据设置"), judged silently; the worksheet is
    // modified and recalculated even when nothing was filled.
    void actAutoFillNumExecute(QObject *sender);
    bool SampleLimits(int col, int row, int sheet, bool overwrite, QString &max, QString &min);
    // Whether the main window is in full editing.
    static bool FullEditing();

    // "查看范例表格": the sample sheets of the window's template; "依范例创建表格"
    // makes a worksheet of the window's project from the sample shown,
    // under the window's template node (navigator's AddDocFromTemplateFile).
    void btnViewSampleClick();

    // No cell has a cell sample (until LoadSampleFlags marks them).
    void ResetSampleFlags();
    // Whether cell (c, r) of sheet s has a cell sample.
    bool SampleFlag(int s, int c, int r) const;

    // --- Evaluation of measured values ----------------------------------------------
    // Judges the value text (empty: the cell's own text) of (col, row) of
    // sheet against the cell's max/min limits (or those its row lends it):
    // text colour, mark picture, the note "qualified" and the worksheet's
    // qualification. An empty text when not silent clears the verdict and
    // the mark. A value at or above warnMultiple times a positive maximum is
    // questioned unless silent; No sets *editAllowed to 0 and changes nothing.
    // A limit or value that is not a number ends the judging where it occurs.
    void EvaluateCellValue(int col, int row, int sheet, const QString &text, bool silent);
    // The limits (col, row) of sheet is judged against: its own, or those
    // its row lends it; false when the cell is not judged.
    bool JudgingLimits(int col, int row, int sheet, QString &max, QString &min);
    // The cell's note lines and its own limits as EvalLimitExpr reads them;
    // false for a cell without a note or with a limit that cannot be read.
    bool OwnLimits(int col, int row, int sheet, QStringList &lines, QString &max, QString &min);
    // A limit text with every "$label" replaced by that cell's text (current
    // sheet) and the part inside its framing characters computed with 5
    // decimals. A label the control cannot read clears *readable and
    // answers "".
    QString EvalLimitExpr(const QString &text, bool *readable = nullptr);
    // Records the verdict of a cell (the current cell without one): false
    // makes the worksheet not qualified (tree image 11); true re-checks the
    // whole workbook and makes it qualified (image 2) when no cell failed.
    void SetCellQualified(bool ok);
    void SetCellQualified(bool ok, int sheet, int col, int row);
    // 0 when text is one of the current cell's UnQualifiedWords (split at
    // ","), else 1; the verdict is recorded on the current cell.
    int CheckUnqualifiedWords(const QString &text);
    // The worksheet's node in the project tree, looked up by the window's key.
    QTreeWidgetItem *OwnTreeNode() const;

    // --- Bound cells ------------------------------------------------------------------
    // Locked=true on the cell.
    void LockCell(int sheet, int col, int row);
    // Locked=false; a bound cell shows its property's value again.
    void UnlockCell(int sheet, int col, int row);
    // Lock, unlock and bind the current cell (sender ignored).
    void actionCellLockExecute(QObject *sender);
    void actionCellUnlockExecute(QObject *sender);
    void actionCellAsProjectPropExecute(QObject *sender);
    // A bound cell got a new value: offers to change the property name of
    // the project to value (one line) and to refresh every open worksheet
    // of the project; declined, offers to lock the cell.
    void OfferPropertyUpdate(int sheet, int col, int row, const QString &name, const QString &value);
    // The workbook read-only (property 3), with the main window's cell input
    // tool bar disabled, or writable again.
    void SetWorkbookReadOnly(bool readOnly);

    // --- Remarks and cell samples: the built-in entries of WorksheetDialogs --------------
    // A remark from the library for the current cell: its text, verdict and
    // the note name=评语.
    void ChooseCellRemark();
    // One remark of their own for every selected cell: library rows bound to
    // the template's key and the cells, and the note name=评语 in the
    // worksheet and in the template's workbook.
    void SetCellBoundRemarks();
    // The sample texts of the current cell; the one chosen goes into it.
    void ShowCellSamples();

    // Commands of the window (sender ignored).
    void docCloseActionExecute(QObject *sender);
    void docPrintSetupExecute(QObject *sender);
    // Prints the current sheet at printZoom, read-only cells white meanwhile.
    void actPrintCurSheetExecute(QObject *sender);
    // The print preview of the selected cells alone, made from a copy of the
    // workbook read back with the window's own password; the window's
    // workbook never changes. A copy that fails is reported.
    void actPrintSelectRangeExecute(QObject *sender);
    // "单元格打印设置(&C)...", for a worksheet (kind 1): the overprint setup
    // over a copy of the workbook; OK copies the cells' print states (notes
    // PrintVisible) into the window's workbook and marks it modified.
    void mnuCellPrintSetupClick(QObject *sender);
    void actionCutExecute(QObject *sender);
    void actionCopyTextExecute(QObject *sender);
    void actionPasteExecute(QObject *sender);
    void mnuCellVariantClick(QAction *item);
    // Cell format commands on the selection (column by column; read-only
    // cells skipped unless in full editing): font (the text colour kept;
    // the worksheet is marked modified even on Cancel) and alignment.
    void ActionCellFontExecute(QObject *sender);
    void ActionAlignStyleExecute(QObject *sender);
    // Appends a reference text (refused on a read-only current cell) or a
    // special character to the current cell.
    void ActionLinkSysDocExecute(QObject *sender);
    void actSpecialCharExecute(QObject *sender);
    // The current cell decides: read-only makes every selected cell normal,
    // else every selected cell read-only.
    void actSetReadOnlyExecute(QObject *sender);
    // Remarks and cell samples (WorksheetDialogs): choose a remark for the
    // current cell (also the button "评语..." and actInsertComment), a
    // cell-bound remark for every selected cell, and the current cell's
    // samples (also the button "示范...").
    void btnRemarksClick(QObject *sender);
    void actInsertCommentExecute(QObject *sender);
    void actSetSpecRemarksExecute(QObject *sender);
    void actCellSampleExecute(QObject *sender);
    void btnCellSampleClick(QObject *sender);
    void mnuInsertColClick(QObject *sender);
    void mnuInsertRowClick(QObject *sender);
    void mnuAppendColClick(QObject *sender);
    void mnuAppendRowClick(QObject *sender);
    void mnuDeleteColClick(QObject *sender);
    void mnuDeleteRowClick(QObject *sender);
    void mnuGroupCellClick(QObject *sender);
    void mnuUngroupCellClick(QObject *sender);
    void mnuGroupColClick(QObject *sender);
    void mnuGroupRowClick(QObject *sender);

    // --- Context menu and sheet commands ------------------------------------------------
    // The component's right-click menu: cell entries (area 1) by the window
    // kind, the edit mode and the current cell; sheet-tab entries (area 5)
    // in a worksheet window only.
    void docCellMenuStart(QObject *sender, int col, int row, int area);
    // Runs the chosen entry; an id not offered does nothing.
    void docCellMenuCommand(QObject *sender, int col, int row, int id);
    // Clone, delete (after asking) and rename the current sheet.
    void mnuCloneSheetClick(QObject *sender);
    void mnuDeleteSheetClick(QObject *sender);
    void mnuRenameSheetClick(QObject *sender);
    // The component's own copy of the selection with formats and notes, and
    // its paste at the current cell. In limited editing a paste over a
    // read-only cell is refused as a whole.
    void mnuFormattedCopyClick(QObject *sender);
    void mnuFormattedPasteClick(QObject *sender);

    // Dragging the banner txt1 (positions in the banner's own coordinates).
    void txt1MouseDown(int x, int y);
    void txt1MouseMove(int x, int y);
    void txt1MouseUp();

    // --- Components --------------------------------------------------------------
    TCell *docCell = nullptr;
    QWidget *Panel1 = nullptr;
    QLineEdit *editTitle = nullptr;
    QWidget *pnlDoc = nullptr;
    QWidget *scrbox1 = nullptr;
    QWidget *pnlSamples = nullptr;
    QPushButton *btnViewSample = nullptr;
    QPushButton *btnSaveAsSample = nullptr;
    PanelSplitter *spl1 = nullptr;
    QWidget *pnlBottom = nullptr;
    QTextEdit *redtTips = nullptr;
    QMenu *pmTipsPopup = nullptr;
    QAction *mnuCopy = nullptr;
    QAction *mnuSelectAll = nullptr;
    QCalendarWidget *calPicker = nullptr;
    QPushButton *btnRemarks = nullptr;
    QPushButton *btnCellSample = nullptr;
    QLabel *txt1 = nullptr;
    TQuery *query = nullptr;

    QAction *docSaveAction = nullptr;
    QAction *docExportExcelAction = nullptr;
    QAction *docCloseAction = nullptr;
    QAction *docPrintAction = nullptr;
    QAction *docPrintPreview = nullptr;
    QAction *docPrintSetup = nullptr;
    QAction *mnuCellPrintSetup = nullptr;
    QAction *actionUndo = nullptr;
    QAction *actionRedo = nullptr;
    QAction *actionCut = nullptr;
    QAction *actionPaste = nullptr;
    QAction *actionCopyText = nullptr;
    QAction *actionDelete = nullptr;
    QAction *ActionCellBgColor = nullptr;
    QAction *ActionCellGraphic = nullptr;
    QAction *actCellDraw = nullptr;
    QAction *ActionCellFont = nullptr;
    QAction *ActionLinkSysDoc = nullptr;
    QAction *ActionAlignStyle = nullptr;
    QAction *actSpecialChar = nullptr;
    QAction *actSetReadOnly = nullptr;
    QAction *actInsertComment = nullptr;
    QAction *actionCellAsProjectProp = nullptr;
    QAction *actionCellLock = nullptr;
    QAction *actionCellUnlock = nullptr;
    QAction *actAutoFillNum = nullptr;
    // Menu item of "文档操作(&D)" standing for actionCellLock or actionCellUnlock.
    QAction *mnuLockCell = nullptr;

    QMenu *mnuSheet = nullptr;
    QAction *mnuAppendSheet = nullptr;
    QAction *mnuCloneSheet = nullptr;
    QAction *mnuDeleteSheet = nullptr;
    QAction *mnuRenameSheet = nullptr;
    QAction *mnuFormattedCopy = nullptr;
    QAction *mnuFormattedPaste = nullptr;
    QMenu *mnuSetCellVariant = nullptr;
    QAction *mnuInsertCol = nullptr;
    QAction *mnuInsertRow = nullptr;
    QAction *mnuAppendCol = nullptr;
    QAction *mnuAppendRow = nullptr;
    QAction *mnuDeleteCol = nullptr;
    QAction *mnuDeleteRow = nullptr;
    QAction *mnuGroupCell = nullptr;
    QAction *mnuUngroupCell = nullptr;
    QAction *mnuGroupCol = nullptr;
    QAction *mnuGroupRow = nullptr;

    // --- State -------------------------------------------------------------------------
    // Changed since the last save.
    bool modified = false;
    quint8 kind = 1;
    // Folder and file name of the project's tree table.
    QString databaseName;
    QString tableName;
    // The worksheet's workbook (kinds 1 and 3).
    QString documentPath;
    // A save of this window is under way.
    bool saving = false;
    // The worksheet's qualification flag (tree field Jj).
    bool qualified = true;
    // Settings "自动填数字".
    bool autoFillSignNewLine = true;
    bool autoFillSigned = true;
    // Banner drag state.
    int dragPressX = 0, dragPressY = 0;
    int dragStartLeft = 0, dragStartTop = 0;
    int dragLastX = 0, dragLastY = 0;
    bool dragging = false;
    double screenZoom = 1.0;
    double printZoom = 1.0;
    // The answer to the control's current edit request (1 allow, 0 refuse).
    std::unique_ptr<int> editAllowed;
    // Workbook picture indexes of the evaluation marks.
    int circleImageIndex = -1, triangleImageIndex = -1;
    // Settings "自动评估": the marks (1 circle, 0 triangle, -1 none), the
    // warning multiple (0: warnings off) and the text colours (0x00BBGGRR).
    int qualifiedMark = 1, unqualifiedMark = 0;
    double warnMultiple = 1.5;
    int borderlineColor = 255, failColor = 255;
    // Temporary files of this window, deleted with it.
    QStringList tempFiles;
    // Loading found the tree record and finished.
    bool loaded = false;
    // The cells (sheet, column, row) that have a cell sample.
    std::set<std::tuple<int, int, int>> sampleFlags;
    // The record's Deleted, CreateTime and ModifyTime at loading.
    bool deleted = false;
    QDateTime createTime, modifyTime;
    // The main window draws the menus in the flat style.
    bool xpmenuActive = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The colour of read-only cells on the screen; they print white.
    static constexpr int ReadOnlyCellColor = 0xEEEEEE;

    void CreateComponents();
    void CreateActions();
    // The cell format actions (font, alignment, reference text, special
    // character, read-only state, remark).
    void CreateFormatActions();
    void CreateMenus();
    // The sheet items beside mnuAppendSheet, formatted copy and paste after
    // mnuSheet, and the component's context menu.
    void CreateSheetCommands(QMenu *editMenu);
    // The gate of every command that acts on the sheet's cells (editing,
    // format, sheet and structure commands), closed while the sheet is hidden.
    void CreateSheetCommandGate();
    void ReadSettings();
    void FormDestroy();

    // The tree table standing on the window's record (filter off); false
    // when the project, the table or the record is missing.
    bool LocateRecord();
    // The record's OriginPt (the template's library key); reports a record
    // that is not found.
    bool LocateOriginPt(double &originPt);
    // The template library table, opened and unfiltered.
    TTable *LibraryTable();
    // The password this window's workbooks are opened and saved with.
    QString WorksheetPassword() const;
    void LoadTips(double originPt, QString &templateFile);
    // Why a workbook could not be opened (an OpenFile result), and the
    // message that says so for this window's worksheet.
    static QString OpenFailureReason(int result, const QString &path = QString());
    void ReportOpenFailure(int result, const QString &path);
    void LoadSampleFlags();
    // After a change of the sheet list: the sample flags as a fresh load
    // makes them, and the undo actions.
    void SheetListChanged();
    // Context-menu entries 1207 (a frequent phrase appended to the current
    // cell) and 1208 (reference pairs from the selection).
    void AppendFrequentPhrase();
    void DefineReferencePairs();
    void UpdateSampleButtons(double originPt);
    void PaintAllCells(int rgb);
    // Read-only cells white while printing (printing true), grey again
    // after; previews repaint the cells of sheet (-1: of every sheet).
    void SetReadOnlyCellsPrinted(bool printing, int sheet = -1);
    void SelectOwnNode();
    // Closing after the decision to go: the file, the recent entry, the bar
    // and the main window's controls.
    void Teardown(bool freeing);
    // Every cell of the selection, column by column.
    void ForSelection(const std::function<void(int, int)> &f);
    // The cell part of the sketch name CellDrawingFile gives.
    QString SketchCellPart(int col, int row, int sheet) const;
    // The sketch parts the notes of a sheet's cells record (-1: of every
    // sheet).
    QStringList RecordedSketches(int sheet) const;
    // The cell owns the sketch file CellDrawingFile names for it.
    bool OwnsSketch(int col, int row, int sheet) const;
    // Puts the picture of a saved sketch into the cell; false when it could
    // not be read.
    bool PlaceSketchPicture(int col, int row, int sheet, const QString &picture);

    // Runs a handler of the window: the window is not destroyed before it
    // returns, and a settings, archive or table failure is reported instead
    // of leaving it.
    void RunHandler(const std::function<void()> &handler);
    class HandlerScope {
    public:
        explicit HandlerScope(TformDocument *window);
        ~HandlerScope();
        HandlerScope(const HandlerScope &) = delete;
        HandlerScope &operator=(const HandlerScope &) = delete;

    private:
        TformDocument *window_;
    };

    // Evaluation helpers.
    bool HasFailedCell() const;
    void RecheckQualified();
    // The verdict and the node's picture judged again from every cell
    // (after cells went or came back whole: a sheet deleted, an undo).
    void Rejudge();
    void SetOwnNodeImage(int image);
    bool IsMarkPicture(int index) const;
    void RemoveMarkPicture(int col, int row, int sheet);
    void DrawMark(int col, int row, int sheet, int shape);
    void SetTextColor(int col, int row, int sheet, int rgb);
    // Runs the limit formulas of note key (SetMax or SetMin) of the current
    // cell with typed as its text, writing limit into the cells they name;
    // false when the note holds none.
    bool RunLimitFormulas(const QString &key, const QString &limit, const QString &typed);
    // Offers to keep text in the stored list of drop-down cell (c, r);
    // quoted puts the text in quotes in the question.
    void OfferDropDownItem(int sheet, int col, int row, const QString &text, bool quoted);
    // The items of drop-down cell (c, r), one a line.
    QStringList DropDownItems(int sheet, int col, int row) const;
    // Offers to add a remark typed into the current cell to the library.
    void OfferRemark(const QString &text);
    // The text as signed numbers are written by the settings.
    QString SignedText(const QString &text) const;
    // Stores a person's entry (typed, pasted or a sample value): a number
    // showing the text exactly when it reads as one, else the text.
    void StoreEntry(int col, int row, int sheet, const QString &text);
    // The check box (col, row) of sheet turned to checked: self-setting
    // text and group.
    void CheckBoxTurned(int sheet, int col, int row, bool checked);
    // Drop-down items of (c, r): own items not stored, then the stored ones.
    void RebuildDropDownItems(int sheet, int col, int row, bool writable);
    // The merged block of (c, r) in the sheet's coordinates: from its first
    // cell's top-left corner to the right and bottom edges of its last cell.
    QRect BlockEdges(int col, int row) const;
    // Places a button on the last cell of the merged block of (c, r).
    void PlaceCellButton(QWidget *button, int col, int row, int shiftLeft);
    // The remark and sample buttons where their cell shows, else hidden.
    void PlaceCellButtons();
    // The calendar's cell is still there and the sheet shows part of it.
    bool CalendarCellShown() const;
    // Places the calendar beside the date cell (c, r), clear of the pointer.
    void PlaceDatePicker(int col, int row);
    // mnuLockCell stands for action.
    void BindLockItem(QAction *action);
    // RefreshPropertyCells on every open worksheet of project, with progress.
    void RefreshProjectWindows(ProjectFile *project);

    QPointer<QMdiSubWindow> subWindow_;
    QPointer<QAction> lockItemAction_;
    QActionGroup *sheetCommands_ = nullptr;
    // SetSheetVisible(false) hid the sheet.
    bool sheetHidden_ = false;
    // The workbook file the window read last, and how it looked then.
    QString readPath_;
    std::optional<FileLook> readLook_;
    struct CellPlace {
        int sheet = -1, col = 0, row = 0;
    };
    // The cell the remark and sample buttons belong to, and which of them it
    // wants; the cell the calendar was opened for, with its note as it was
    // then (a row inserted or deleted puts another cell at that address).
    CellPlace buttonsCell_;
    bool remarksWanted_ = false, sampleWanted_ = false;
    CellPlace calendarCell_;
    QString calendarNote_;
    // Handlers of the window under way, and a destruction asked for meanwhile.
    int handlerDepth_ = 0;
    bool destroyDeferred_ = false;
    QPointer<QWidget> owner_;
    QList<QMenu *> mainMenus_;
    std::unique_ptr<TTable> ownLibraryTable_;
    // Writes the workbook; commitEdit: a cell being typed is committed first.
    int Save(bool keepModified, bool commitEdit);
    // A failure of a save the program started (not commitEdit) while the
    // auto-save runs goes to the auto-save's report, asking nothing: true.
    // False for any other save, which says it itself.
    bool TellAutoSave(bool commitEdit, const QString &text);
    // A save asked for while one was under way, whether it keeps the mark
    // and whether it commits a cell being typed.
    bool savePending_ = false;
    bool pendingKeepsMark_ = true;
    bool pendingCommitsEdit_ = false;
    bool tornDown_ = false;
    bool closeAccepted_ = false;

    // The workbook and drawings as the clerk last saved them, put back when
    // the window closes without a save; and the record's verdict then.
    SavedFiles savedFiles_;
    bool savedQualified_ = true;
    // The path of a file savedFiles_ knows by id.
    QString SavedFilePath(const QString &id) const;
    // Keeps a sketch file (cell part) before it changes or takes it away;
    // false when it cannot (said why).
    bool KeepSketch(const QString &part);
    bool RemoveSketch(const QString &part);
    // A closed window without a save: its files as last saved.
    void RestoreSavedFiles();
};
