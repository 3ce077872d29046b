#pragma once
// What the project core and the worksheet library use of the main window
// (TformMain): progress reporting, the program-wide switches, the active
// child window, the recent menus, the open-window bar and the project
// commands' enabled state. The shell's main window implements it and
// registers it in ProgramGlobals. All calls run on the user-interface thread.
//
// The last group serves the worksheet windows (MDI children): where they
// live, the main menu and tool bars they take over while active, and the
// states they set. Its defaults do nothing, so a main window without MDI
// area (a test, a tool) still hosts top-level worksheet windows.

#include <QList>
#include <QString>

class IEditWindow;
class QAction;
class QMdiArea;
class QMenu;
class QPoint;
class QWidget;

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The main window itself (parent of the program's dialogs).
    virtual QWidget *GetWidget() = 0;

    // Status-bar progress: position 0..100 and the text of panel 0, then
    // pending messages run (so timers and commands may run inside).
    virtual void ShowStatusProgress(int position, const QString &text) = 0;
    // The busy indicator, running from Start to Stop; Stop shows position 0
    // and its text.
    virtual void StartBusyProgress(const QString &text) = 0;
    virtual void StopBusyProgress(const QString &text) = 0;

    // actShowInformation checked: information dialogs are shown.
    virtual bool IsInformationShown() const = 0;
    // actShowTips checked: worksheet windows show their tips box.
    virtual bool IsTipsShown() const = 0;
    // mnuFullEdit checked: full editing (else limited editing).
    virtual bool IsFullEdit() const = 0;
    // btnAlphaSort down: trees are sorted by title.
    virtual bool IsAlphaSortDown() const = 0;
    // mnuAutoPreviewTemplate / mnuAutoPreviewDoc checked.
    virtual bool IsAutoPreviewTemplate() const = 0;
    virtual bool IsAutoPreviewDoc() const = 0;

    // The active MDI child when it is an editing window, else none.
    virtual IEditWindow *ActiveEditWindow() = 0;
    // Freezes (true) and unfreezes painting of the main window.
    virtual void FreezePainting(bool freeze) = 0;

    // Rebuilds the recent-project and recent-worksheet menus and the
    // recent-project popup from the key store.
    virtual void RebuildRecentMenus() = 0;
    // Click handlers of the recent menu items the core builds.
    virtual void RecentProjectClick(QAction *item) = 0;
    virtual void RecentDocumentClick(QAction *item) = 0;

    // panelDocs: the strip that holds the open-window bar's buttons.
    virtual QWidget *GetPanelDocs() = 0;
    // openedDocsPopup: its Tag, and popping it up at a screen position.
    virtual void SetOpenedDocsPopupTag(int tag) = 0;
    virtual void PopupOpenedDocs(int tag, const QPoint &globalPos) = 0;

    // FileCloseAction, FileSaveAction, FileSaveAsAction, FileBackUpAction,
    // actionFileImport and ProjectPropertyAction together.
    virtual void SetProjectActionsEnabled(bool enabled) = 0;
    // mnuProjectVariant and mnuProjectPassword.
    virtual void SetProjectVariantMenuEnabled(bool enabled) = 0;
    virtual void SetProjectPasswordMenuEnabled(bool enabled) = 0;
    // tlbCellBorder, tlbCellFormat, tlbCellInput, tlbDocAction and tlbEdit
    // with all their controls (disabling also gives tlbEdit the main
    // window's own images).
    virtual void SetCellToolBarsEnabled(bool enabled) = 0;

    // --- Worksheet windows -------------------------------------------------------

    // The MDI area the worksheet windows are put into; each sub-window's
    // widget is the IEditWindow. None: the windows are top-level.
    virtual QMdiArea *GetMdiArea() { return nullptr; }
    // menuRecentProject and menuRecentDocument (FillRecentProjectsMenu,
    // FillRecentDocumentsMenu rebuild them).
    virtual QMenu *GetRecentProjectMenu() { return nullptr; }
    virtual QMenu *GetRecentDocumentMenu() { return nullptr; }
    // OfficeXPStyleMenuItem checked.
    virtual bool IsOfficeXPStyle() const { return false; }
    // Checks or clears actShowTips without running its command.
    virtual void SetTipsShown(bool) {}
    // MainMenu1 merge: the active child's menus are shown in the main menu in
    // place of those merged before; an empty list takes them out.
    virtual void MergeChildMenus(const QList<QMenu *> &) {}

    // The active worksheet window's commands behind the buttons of tlbDocAction
    // (ToolButtonSaveDoc, ToolButtonPrintDoc, ToolButtonPreviewDoc) and
    // tlbEdit (toolbtnUndo, toolbtnCut, toolbtnPaste, toolbtnCopyText).
    struct DocumentActions {
        QAction *save = nullptr;
        QAction *print = nullptr;
        QAction *preview = nullptr;
        QAction *undo = nullptr;
        QAction *cut = nullptr;
        QAction *paste = nullptr;
        QAction *copyText = nullptr;
        // toolbtnExportExcel follows its state (its own handler runs it).
        QAction *exportExcel = nullptr;
    };
    // Binds the buttons to the actions (they show the actions' pictures) and
    // enables tlbDocAction with all its controls.
    virtual void AttachDocumentActions(const DocumentActions &) {}
    // Unbinds them: tlbDocAction disabled, its print and preview buttons with
    // the main window's own pictures again.
    virtual void DetachDocumentActions() {}
    // actionZoomIn and actionZoomOut.
    virtual void SetZoomActionsEnabled(bool) {}
    // btnZoomIn and btnZoomOut.
    virtual void SetZoomButtonsEnabled(bool) {}
    // toolbtnExportExcel.
    virtual void SetExportExcelEnabled(bool) {}
    // tlbCellFormat, tlbCellBorder and tlbCellInput with all their controls
    // (they follow the current cell of the active worksheet).
    virtual void SetCellEditToolBarsEnabled(bool) {}
    // tlbCellInput with all its controls (a read-only workbook).
    virtual void SetCellInputToolBarEnabled(bool) {}
    // The format tool bar shows the current cell's format: font name, whole
    // font size, style bits (2 bold, 4 italic, 8 underline; values above 14
    // or odd ones leave the style buttons as they are), alignment bits (1
    // left, 2 right, 4 centred, 8 top, 16 bottom, 32 middle) and wrapping.
    // Nothing the bar's controls do runs from this.
    virtual void ShowCellFormat(const QString &fontName, int fontSize, int style, int align, bool wrap) {
        Q_UNUSED(fontName);
        Q_UNUSED(fontSize);
        Q_UNUSED(style);
        Q_UNUSED(align);
        Q_UNUSED(wrap);
    }
    // The title the main window shows while no worksheet window lends it
    // one (a window that hides its sheet gives it back).
    virtual QString FrameTitle() const { return QString(); }
    // openedDocsPopup's Tag (the bar index it was opened on), -1 for none.
    virtual int OpenedDocsPopupTag() const { return -1; }
};
