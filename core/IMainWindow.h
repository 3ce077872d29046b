#pragma once
// What the project core and the worksheet library use of the main window
// (TformMain): progress reporting, the program-wide switches, the active
// child window, the recent menus, the open-window bar and the project
// commands' enabled state. The shell's main window implements it and
// registers it in ProgramGlobals. All calls run on the user-interface thread.

#include <QString>

class IEditWindow;
class QAction;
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
};
