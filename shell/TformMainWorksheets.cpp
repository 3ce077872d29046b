// TformMain: what the worksheet windows use of the main window — the menus
// they merge into the main menu, the document and edit buttons they take
// over while active, and the zoom, export and cell tool bar states.

#include "TformMain.h"

#include "ShellIcons.h"
#include "Utility.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QComboBox>
#include <QToolBar>

bool TformMain::IsOfficeXPStyle() const { return OfficeXPStyleMenuItem->isChecked(); }

// Checks or clears the switch without running its command.
void TformMain::SetTipsShown(bool shown) { actShowTips->setChecked(shown); }

// The child's menus stand after "文件(&F)", in place of those merged
// before. A menu that went with its window has left the bar by itself.
void TformMain::MergeChildMenus(const QList<QMenu *> &menus) {
    for (const QPointer<QAction> &action : std::as_const(mergedMenus))
        if (action)
            menuBar()->removeAction(action);
    mergedMenus.clear();
    const QList<QAction *> top = menuBar()->actions();
    QAction *before = top.size() > 1 ? top.at(1) : nullptr;
    for (QMenu *menu : menus) {
        if (!menu)
            continue;
        menuBar()->insertAction(before, menu->menuAction());
        mergedMenus.append(menu->menuAction());
    }
}

// The button follows the document action's enabled state and picture and,
// unless it has a handler of its own, runs it.
void TformMain::BindDocumentAction(QAction *button, QAction *documentAction, bool runs) {
    if (!documentAction) {
        button->setEnabled(false);
        return;
    }
    if (!documentAction->icon().isNull())
        button->setIcon(documentAction->icon());
    button->setEnabled(documentAction->isEnabled());
    const QPointer<QAction> target(documentAction);
    if (runs)
        documentBindings.append(connect(button, &QAction::triggered, this, [target] {
            if (target && target->isEnabled())
                target->trigger();
        }));
    documentBindings.append(connect(documentAction, &QAction::changed, button,
                                    [button, target] { button->setEnabled(target && target->isEnabled()); }));
}

void TformMain::AttachDocumentActions(const DocumentActions &actions) {
    for (const QMetaObject::Connection &binding : std::as_const(documentBindings))
        disconnect(binding);
    documentBindings.clear();
    EnableToolBarControls(tlbDocAction, true);
    BindDocumentAction(ToolButtonSaveDoc, actions.save);
    BindDocumentAction(ToolButtonPrintDoc, actions.print);
    BindDocumentAction(ToolButtonPreviewDoc, actions.preview);
    BindDocumentAction(toolbtnUndo, actions.undo);
    BindDocumentAction(toolbtnCut, actions.cut);
    BindDocumentAction(toolbtnPaste, actions.paste);
    BindDocumentAction(toolbtnCopyText, actions.copyText);
    if (actions.exportExcel)
        BindDocumentAction(toolbtnExportExcel, actions.exportExcel, false);
}

void TformMain::DetachDocumentActions() {
    for (const QMetaObject::Connection &binding : std::as_const(documentBindings))
        disconnect(binding);
    documentBindings.clear();
    EnableToolBarControls(tlbDocAction, false);
    ToolButtonSaveDoc->setIcon(ShellIcons::Get(QStringLiteral("savedoc")));
    ToolButtonPrintDoc->setIcon(ShellIcons::Get(QStringLiteral("print")));
    ToolButtonPreviewDoc->setIcon(ShellIcons::Get(QStringLiteral("preview")));
    // Nothing is bound to the edit buttons any more.
    for (QAction *button : {toolbtnUndo, toolbtnCut, toolbtnPaste, toolbtnCopyText})
        button->setEnabled(false);
}

void TformMain::SetZoomActionsEnabled(bool enabled) {
    actionZoomIn->setEnabled(enabled);
    actionZoomOut->setEnabled(enabled);
}

void TformMain::SetZoomButtonsEnabled(bool enabled) {
    btnZoomIn->setEnabled(enabled);
    btnZoomOut->setEnabled(enabled);
}

void TformMain::SetExportExcelEnabled(bool enabled) { toolbtnExportExcel->setEnabled(enabled); }

void TformMain::SetCellEditToolBarsEnabled(bool enabled) {
    for (QToolBar *bar : {tlbCellFormat, tlbCellBorder, tlbCellInput})
        EnableToolBarControls(bar, enabled);
}

void TformMain::SetCellInputToolBarEnabled(bool enabled) { EnableToolBarControls(tlbCellInput, enabled); }

void TformMain::ShowCellFormat(const QString &fontName, int fontSize, int style, int align, bool wrap) {
    // Shown only: no tool runs from these settings.
    const QSignalBlocker nameBlocker(Combo_FontName);
    if (Combo_FontName->findText(fontName) < 0)
        Combo_FontName->addItem(fontName);
    Combo_FontName->setCurrentIndex(Combo_FontName->findText(fontName));
    const QSignalBlocker sizeBlocker(Combo_FontSize);
    Combo_FontSize->setCurrentText(QString::number(fontSize));
    const auto set = [](QAction *action, bool down) {
        const QSignalBlocker blocker(action);
        action->setChecked(down);
    };
    if (style >= 0 && style <= 14 && style % 2 == 0) {
        set(TB_FontStyleBold, style & 2);
        set(TB_FontStyleItalic, style & 4);
        set(TB_FontStyleUnderline, style & 8);
    }
    set(TB_FontAlignLeft, align & 1);
    set(TB_FontAlignRight, align & 2);
    set(TB_FontAlignBet1, align & 4);
    set(TB_FontAligntop, align & 8);
    set(TB_FontAlignbottom, align & 16);
    set(TB_FontAlignBet2, align & 32);
    set(toolbtnCellWrap, wrap);
}
