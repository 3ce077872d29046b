// TformMain: the view switches, the settings and help commands, the
// companion programs, the edit mode, the recent menus and the commands of
// the open-window bar.

#include "TformMain.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "IWorksheetFactory.h"
#include "IniFileBatch.h"
#include "LongWork.h"
#include "MainSettings.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ProxySecret.h"
#include "QxSpeedButton.h"
#include "RecentDocItem.h"
#include "ShellServices.h"
#include "SysDataDef.h"
#include "TIniFile.h"
#include "TSetAutoSaveForm.h"
#include "TformAutoEvaluateSetup.h"
#include "TformAboutBox.h"
#include "TformContent.h"
#include "TformLiveUpdateSetup.h"
#include "TformOption.h"
#include "TformProjectVar.h"
#include "TformRecoveryProject.h"
#include "Utility.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTimer>
#include <QToolBar>

namespace {

using MainSettings::View;
using MainSettings::SysProperty;

using MainSettings::settings;

// Writes one flag through the shared settings; only an EIniFileException is caught here, so a
// failed write leaves the caller running and any other exception passes on.
void WriteBool(const QString &section, const QString &key, bool value) {
    try {
        settings().WriteBool(section, key, value);
    } catch (const EIniFileException &) {
        // The old value stays in the file; the switch itself still works
        // for this run.
    }
}

// The name is appended to the program folder path as it is, with no separator added between them.
QString CompanionProgram(const QString &name) { return AppFolder::path() + name; }

} // namespace

// --- View switches -------------------------------------------------------------------

void TformMain::ApplyToolbarSwitch(QAction *item, QWidget *control, const QString &key) {
    // The item is checkable, so its state has already been flipped by the click; that new state
    // drives both the control's visibility and the stored flag.
    control->setVisible(item->isChecked());
    WriteBool(View, key, item->isChecked());
}

// Each view handler pairs a menu item, the control it shows or hides and a key under View; the
// keys match those RestoreViewSettings reads, so a switch carries over to the next start.
void TformMain::mnuViewProjectActionClick() {
    ApplyToolbarSwitch(mnuViewProjectAction, tlbProjectAction, QStringLiteral("Project"));
}
void TformMain::mnuViewDocActionClick() { ApplyToolbarSwitch(mnuViewDocAction, tlbDocAction, QStringLiteral("DocPrint")); }
void TformMain::mnuViewEditClick() { ApplyToolbarSwitch(mnuViewEdit, tlbEdit, QStringLiteral("Edit")); }
void TformMain::mnuViewCellFormatClick() {
    ApplyToolbarSwitch(mnuViewCellFormat, tlbCellFormat, QStringLiteral("CellFormat"));
}
void TformMain::mnuViewCellContentClick() {
    ApplyToolbarSwitch(mnuViewCellContent, tlbCellInput, QStringLiteral("CellContent"));
}
void TformMain::mnuViewCellBorderClick() {
    ApplyToolbarSwitch(mnuViewCellBorder, tlbCellBorder, QStringLiteral("CellBorder"));
}
void TformMain::mnuViewStatusBarClick() { ApplyToolbarSwitch(mnuViewStatusBar, StatusBar1, QStringLiteral("StatusBar")); }
void TformMain::mnuViewOpenedDocsListClick() {
    ApplyToolbarSwitch(mnuViewOpenedDocsList, panelOpenedDocs, QStringLiteral("OpenedDocsList"));
}

// Only the stored flag changes here; no open window is touched.
void TformMain::mnuAutoPreviewTemplateClick() {
    WriteBool(View, QStringLiteral("AutoPreviewTemplate"), mnuAutoPreviewTemplate->isChecked());
}
void TformMain::mnuAutoPreviewDocClick() {
    WriteBool(View, QStringLiteral("AutoPreviewDoc"), mnuAutoPreviewDoc->isChecked());
}

// The shared ShowRecycledDocs flag is set first, then every open project's tree is refreshed with
// its view kept; with no center controller only the flag and the setting change.
void TformMain::mnuShowTrashDocClick() {
    ShowRecycledDocs = mnuShowTrashDoc->isChecked();
    if (centerController)
        for (ProjectFile *project : centerController->Projects())
            project->RefreshTreeKeepingView();
    WriteBool(View, QStringLiteral("ShowTrashDoc"), mnuShowTrashDoc->isChecked());
}

// Only the stored flag changes here.
void TformMain::actShowInformationExecute() {
    WriteBool(View, QStringLiteral("ShowInformation"), actShowInformation->isChecked());
}

// Only the active worksheet window is resized; other windows keep their bottom panel height, and
// the choice is not written to the settings here.
void TformMain::actShowTipsExecute() {
    IEditWindow *active = ActiveEditWindow();
    IDocumentWindow *document = active ? active->AsDocument() : nullptr;
    if (!document || !document->GetBottomPanel())
        return;
    // Unchecked gives height 0; checked gives 20 when the tips text holds the no-tips marker and
    // 100 otherwise, so a missing tips box (empty text) also gives 100.
    int height = 0;
    if (actShowTips->isChecked()) {
        QWidget *box = document->GetTipsBox();
        const QString text = box ? box->property("plainText").toString() : QString();
        height = text.contains(QStringLiteral("（没有提示）")) ? 20 : 100;
    }
    document->GetBottomPanel()->setFixedHeight(height);
}

void TformMain::btnAlphaSortClick() {
    // The choice is stored before anything else, so it is kept even when no project is open.
    WriteBool(SysProperty, QStringLiteral("按名称排序"), btnAlphaSort->isChecked());
    if (!centerController)
        return;
    for (ProjectFile *project : centerController->Projects()) {
        // Checked: each tree is sorted once by its first column, ascending, and automatic sorting
        // is then switched off, so later changes to the tree are not re-sorted; unchecked: the
        // tree is rebuilt by RefreshTree.
        if (btnAlphaSort->isChecked()) {
            if (project->treeView) {
                project->treeView->sortItems(0, Qt::AscendingOrder);
                project->treeView->setSortingEnabled(false);
            }
        } else {
            project->RefreshTree();
        }
    }
}

void TformMain::OfficeXPStyleActionExecute() {
    // Qt draws its menus in one look; the switch is passed on to the
    // worksheet windows, which keep their own.
    const bool on = OfficeXPStyleAction->isChecked();
    // WorksheetWindows includes the preview window, so it follows the switch too; the state is not
    // stored here.
    for (IDocumentWindow *document : WorksheetWindows())
        document->SetMenuLook(on);
}

// Reads the view settings once, at the first show.
void TformMain::RestoreViewSettings() {
    // Sets checks and visibility directly rather than through the click handlers, so nothing is
    // written back while reading; the bars default to shown, the recycled documents and name
    // sorting to off.
    const TIniFile ini = settings();
    const struct {
        QAction *item;
        QWidget *control;
        const char *key;
    } switches[] = {
        {mnuViewProjectAction, tlbProjectAction, "Project"}, {mnuViewDocAction, tlbDocAction, "DocPrint"},
        {mnuViewEdit, tlbEdit, "Edit"},                       {mnuViewCellFormat, tlbCellFormat, "CellFormat"},
        {mnuViewCellContent, tlbCellInput, "CellContent"},    {mnuViewCellBorder, tlbCellBorder, "CellBorder"},
        {mnuViewStatusBar, StatusBar1, "StatusBar"},          {mnuViewOpenedDocsList, panelOpenedDocs, "OpenedDocsList"},
    };
    // The keys here must stay equal to those the view handlers write.
    for (const auto &s : switches) {
        const bool on = ini.ReadBool(View, QString::fromLatin1(s.key), true);
        s.item->setChecked(on);
        s.control->setVisible(on);
    }
    mnuShowTrashDoc->setChecked(ini.ReadBool(View, QStringLiteral("ShowTrashDoc"), false));
    // The shared flag follows the restored check, as in mnuShowTrashDocClick.
    ShowRecycledDocs = mnuShowTrashDoc->isChecked();
    mnuAutoPreviewTemplate->setChecked(ini.ReadBool(View, QStringLiteral("AutoPreviewTemplate"), true));
    mnuAutoPreviewDoc->setChecked(ini.ReadBool(View, QStringLiteral("AutoPreviewDoc"), true));
    actShowInformation->setChecked(ini.ReadBool(View, QStringLiteral("ShowInformation"), true));
    // Only the check is restored; no panel height is set from it here.
    actShowTips->setChecked(ini.ReadBool(View, QStringLiteral("ShowTips"), true));
    btnAlphaSort->setChecked(ini.ReadBool(SysProperty, QStringLiteral("按名称排序"), false));
}

// --- Edit mode -------------------------------------------------------------------------

void TformMain::mnuLimitedEditClick(QAction *chosen) {
    // The items are checkable, so a click has flipped the chosen one; the
    // state before the click is the other item's check.
    const bool wasFull = chosen == mnuFullEdit ? !mnuLimitedEdit->isChecked() : mnuFullEdit->isChecked();
    // Example: in limited mode (limited checked, full not) a click on full leaves both checked, so
    // wasFull is !true = false and the question is asked; a click on limited leaves neither
    // checked, so wasFull reads full's check, false, and full stays false.
    bool full = wasFull;
    if (!wasFull && chosen == mnuFullEdit) {
        // Only an answer of yes switches to full editing; any other answer keeps limited editing.
        full = ShowMessageBox(QString(),
                              QStringLiteral("启动完全编辑模式将导致模板格式不受保护，可能会影响套打功能，是否确定启用安全编辑模式？"),
                              mkWarning, mbYes | mbNo) == mrYes;
    } else if (wasFull && chosen == mnuLimitedEdit) {
        full = false;
    }
    // The two checks are always set as exact opposites, undoing whatever the click did to them.
    mnuLimitedEdit->setChecked(!full);
    mnuFullEdit->setChecked(full);
    // Runs even when the mode did not change; only windows of kind 1 get their structure menu
    // items and sheet headings set.
    for (IDocumentWindow *document : WorksheetWindows()) {
        if (document->GetDocKind() != 1)
            continue;
        for (QAction *item : document->GetStructureMenuItems())
            item->setVisible(full);
        if (full)
            document->ShowSheetHeadings();
        else
            document->HideSheetHeadings();
    }
}

// The worksheet windows among the MDI children (the preview included).
QList<IDocumentWindow *> TformMain::WorksheetWindows() const {
    // Bar order first, skipping dead buttons and windows that are not documents; the preview
    // window is added last, once, and only if not already listed.
    QList<IDocumentWindow *> windows;
    if (centerController)
        for (const QPointer<QxSpeedButton> &button : std::as_const(centerController->windowButtons))
            if (button && button->window)
                if (IDocumentWindow *document = button->window->AsDocument())
                    windows.append(document);
    if (IDocumentWindow *preview = ProgramGlobals::formDocumentPreview(); preview && !windows.contains(preview))
        windows.append(preview);
    return windows;
}

// --- Settings dialogs ----------------------------------------------------------------

void TformMain::mnuAutoSaveClick() {
    // Nothing is written unless the dialog is accepted.
    TSetAutoSaveForm dialog(this);
    if (Modal::exec(&dialog) != QDialog::Accepted)
        return;
    try {
        TIniFile ini = settings();
        ini.WriteBool(QStringLiteral("AutoSave"), QStringLiteral("UseAutoSave"), dialog.checkUserAutoSave->isChecked());
        ini.WriteInteger(QStringLiteral("AutoSave"), QStringLiteral("AutoSaveMode"), dialog.ItemIndex());
        ini.WriteInteger(QStringLiteral("AutoSave"), QStringLiteral("Interval"), dialog.IntervalMinutes());
    } catch (const EIniFileException &e) {
        // After a failed write SetupAutoSave still runs, reading whatever the file now holds.
        ShowMessageBox(QString(), QStringLiteral("设置没有保存。\n") + e.message(), mkError, mbOK);
    }
    if (centerController)
        centerController->SetupAutoSave();
}

void TformMain::mnuAutoEvaluateSetupClick() {
    TformAutoEvaluateSetup dialog(this);
    // 1 is the value of QDialog::Accepted, so the settings are saved only on OK.
    if (Modal::exec(&dialog) == 1)
        dialog.SaveSettings();
}

void TformMain::mnuProjectVariantClick() {
    // The dialog is shown only while at least one project is open.
    if (!centerController || centerController->Projects().isEmpty())
        return;
    TformProjectVar dialog(this);
    Modal::exec(&dialog);
}

void TformMain::mnuOptionClick() {
    TformOption dialog(this);
    if (Modal::exec(&dialog) == QDialog::Accepted)
        dialog.SaveOptions();
}

void TformMain::mnuLiveUpdateSetupClick() {
    TformLiveUpdateSetup dialog(this);
    if (Modal::exec(&dialog) == QDialog::Accepted)
        dialog.SaveSettings();
}

void TformMain::mnuFrequentWordsClick() {
    IWorksheetFactory *factory = ProgramGlobals::worksheets();
    if (!factory)
        return;
    const QString section = QStringLiteral("常用短语");
    QStringList words;
    // The dialog edits this list in place; its result decides whether the edited list is stored.
    settings().ReadSection(section, words);
    if (factory->ExecFrequentWordsSetup(this, words) != 1)
        return;
    // One replacement of the file: a phrase the file cannot hold leaves
    // every phrase as it was (the dialog refuses such rows before).
    try {
        IniFileBatch batch(AppFolder::settingsFile());
        batch.Ini().EraseSection(section);
        for (const QString &word : std::as_const(words))
            if (!word.trimmed().isEmpty())
                batch.Ini().WriteString(section, word, QString());
        batch.Commit();
    } catch (const EIniFileException &e) {
        ShowMessageBox(QString(), QStringLiteral("设置没有保存。\n") + e.message(), mkError, mbOK);
    }
}

void TformMain::mnuCellRefFieldsClick() {
    IWorksheetFactory *factory = ProgramGlobals::worksheets();
    if (!factory || !centerController)
        return;
    // The dialog works on a copy; only an OK copies the lines back and stores the save-on-exit
    // choice, whose default is true.
    QStringList lines = centerController->cellRefContents;
    bool saveWhenExit = settings().ReadBool(SysProperty, QStringLiteral("SaveCellRefFields"), true);
    if (factory->ExecCellRefFields(this, lines, saveWhenExit) != 1)
        return;
    centerController->cellRefContents = lines;
    WriteBool(SysProperty, QStringLiteral("SaveCellRefFields"), saveWhenExit);
}

void TformMain::mnuAutoFillNumClick() {
    IWorksheetFactory *factory = ProgramGlobals::worksheets();
    if (!factory)
        return;
    const QString section = QStringLiteral("自动填数字");
    // Both options default to true; they are stored only after OK, through WriteBool, so a failed
    // write keeps the old values.
    bool addSign = settings().ReadBool(section, QStringLiteral("Signed"), true);
    bool newLine = settings().ReadBool(section, QStringLiteral("SignNewLine"), true);
    if (factory->ExecAutoFillNumSetup(this, addSign, newLine) != 1)
        return;
    WriteBool(section, QStringLiteral("Signed"), addSign);
    WriteBool(section, QStringLiteral("SignNewLine"), newLine);
}

void TformMain::mnuGlobalPrintSetupClick() {
    // The dialog gets no parent window.
    if (IWorksheetFactory *factory = ProgramGlobals::worksheets())
        factory->ExecGlobalPrintSetup(nullptr);
}

// --- Companion programs and help -------------------------------------------------------

void TformMain::mnuLiveUpdateClick() { ShellServices::StartProgram(CompanionProgram(QStringLiteral("AuClient.exe"))); }

// Starts the live-update client once, in the tray, when the settings ask
// for automatic checks and the client is there; while it is missing the
// timer keeps looking, and with the checks switched off it stops.
void TformMain::tmrAutoUpdateTimer() {
    // Read on each tick, so switching the checks off stops the timer at the next tick.
    if (!settings().ReadBool(SysProperty, QStringLiteral("AutoCheckUpdate"), true)) {
        tmrAutoUpdate->stop();
        return;
    }
    const QString client = CompanionProgram(QStringLiteral("AuClient.exe"));
    // While the client file is missing the timer keeps running and this check repeats.
    if (!QFileInfo(client).isFile())
        return;
    statusPanel0->setText(QStringLiteral("检查更新"));
    ShellServices::StartProgram(client, {QStringLiteral("/Tray")});
    // Stopped once the client has been started, so it is started at most once per run.
    tmrAutoUpdate->stop();
}

void TformMain::DbMaintanenceActionExecute() {
    // The program is looked for in the program folder.
    ShellServices::StartProgram(CompanionProgram(QStringLiteral("morvadine.exe")));
}

void TformMain::mnuOpenHelpClick() {
    // The help file sits beside the executable with its extension replaced: for a program named
    // app.exe in folder /x the path is /x/app.chm.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    ShellServices::OpenDocument(program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".chm"));
}

void TformMain::About1Click() {
    // The about box gets no parent window.
    TformAboutBox about(nullptr);
    Modal::exec(&about);
}

// Shows the recovery form only when it exists; nothing is created here.
void TformMain::actionShowRecoveryProjectExecute() {
    if (formRecoveryProject)
        formRecoveryProject->show();
}

QString TformMain::ProgramPath() {
    const QString path = QCoreApplication::applicationFilePath();
    // canonicalFilePath resolves links and gives an empty string when the file cannot be found, in
    // which case the plain application path is used.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

// The .kpj extension is bound to the resolved program path; the result only selects which message
// is shown.
void TformMain::N20Click() {
    if (RegisterFileAssociation(QStringLiteral(".kpj"), QStringLiteral("岚衡施工资料存档文件"), ProgramPath()))
        ShowMessageBox(QString(), QStringLiteral("注册成功!"), mkInformation, mbOK);
    else
        ShowMessageBox(QString(), QStringLiteral("注册不成功!"), mkWarning, mbOK);
}

// --- Recent menus ---------------------------------------------------------------------

void TformMain::RecentProjectClick(QAction *item) {
    if (!item)
        return;
    // The item's data holds the project file path; a missing file is reported and nothing is
    // opened.
    const QString path = item->data().toString();
    if (!QFileInfo::exists(path)) {
        ShowMessageBox(QStringLiteral("文件不存在"),
                       QStringLiteral("工程文件不存在，无法打开:\n\r“") + path + QStringLiteral("“已经被删除或者已经被移动。"),
                       mkWarning, mbOK);
        return;
    }
    // The project actions, content check and navigator docking follow only a successful open while
    // the content form exists.
    if (OpenProjectFile(path) && ProgramGlobals::formContent()) {
        SetProjectActionsEnabled(true);
        ShowContentAction->setChecked(true);
        if (contentForm && !contentForm->isVisible())
            DockNavigator();
    }
}

void TformMain::RecentDocumentClick(QAction *item) {
    if (!item || !centerController)
        return;
    // The item's data holds an index into the recent documents list, checked against its bounds
    // before use.
    const int index = item->data().toInt();
    if (index < 0 || index >= centerController->recentDocs.size())
        return;
    // A copy of the entry, so opening the project cannot change the path and place it names.
    const RecentDocItem entry = *centerController->recentDocs.at(index);
    ProjectFile *project = OpenProjectFile(entry.projectFile);
    if (!project)
        return;
    if (ProgramGlobals::formContent())
        SetProjectActionsEnabled(true);
    // Letting the window paint runs events, so the project is checked to be still open before its
    // document is opened.
    LongWork::LetPaint();
    if (centerController && centerController->Projects().contains(project))
        project->OpenDocument(entry.pt, nullptr, ntWorksheet);
}

// --- Project and open-window bar commands ------------------------------------------------

void TformMain::FileExitActionExecute() { close(); }

// The tag is the index of a button on the open-window bar; the popup commands act on it or on
// every other button.
void TformMain::SetOpenedDocsPopupTag(int tag) { openedDocsPopupTag = tag; }

void TformMain::PopupOpenedDocs(int tag, const QPoint &globalPos) {
    openedDocsPopupTag = tag;
    openedDocsPopup->popup(globalPos);
}

void TformMain::openedDocsPopupPopup() {
    // Save is enabled only when the tagged button belongs to a document window.
    menuDocSave->setEnabled(centerController && centerController->GetButtonDocument(openedDocsPopupTag));
}

void TformMain::RunSaveCommand(IDocumentWindow *document) {
    if (!document)
        return;
    // The window's own save action is preferred when it is enabled, so the save follows the same
    // path as that action; otherwise its save method is called directly.
    if (QAction *save = document->GetDocSaveAction(); save && save->isEnabled())
        save->trigger();
    else
        document->docSaveActionExecute(this);
}

void TformMain::menuDocSaveClick() {
    // Calls the save method directly, without the action check RunSaveCommand makes.
    if (centerController)
        if (IDocumentWindow *document = centerController->GetButtonDocument(openedDocsPopupTag))
            document->docSaveActionExecute(this);
}

void TformMain::menuDocCloseClick() {
    if (centerController)
        if (IEditWindow *window = centerController->GetButtonWindow(openedDocsPopupTag))
            window->CloseWindow();
}

void TformMain::mnuSaveAllDocClick() {
    if (!centerController)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const LongWork work;
    // A copy of the button list, so saves that change the bar do not disturb the loop; each
    // QPointer still shows whether its button is gone.
    const QList<QPointer<QxSpeedButton>> buttons = centerController->windowButtons;
    for (const QPointer<QxSpeedButton> &button : buttons) {
        if (!button || !button->window)
            continue;
        if (IDocumentWindow *document = button->window->AsDocument()) {
            statusPanel0->setText(QStringLiteral("正在保存工作表") + button->window->GetCaption() + QStringLiteral("..."));
            LongWork::LetPaint();
            // Painting above can run events that delete the button, so it is checked again before
            // saving.
            if (button)
                document->docSaveActionExecute(this);
        }
    }
    // The wait cursor is set once and restored once, around the whole loop.
    QApplication::restoreOverrideCursor();
    statusPanel0->setText(QStringLiteral("操作完成。"));
    LongWork::LetPaint();
}

// Closes the bar's windows from the first; a window whose close is
// cancelled ends the command (asking again would loop for ever).
void TformMain::mnuCloseAllDocClick() {
    if (!centerController)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const LongWork work;
    // The bar is scanned again from its start after each close, because a closed window leaves the
    // bar and the list shifts.
    for (;;) {
        IEditWindow *first = nullptr;
        for (const QPointer<QxSpeedButton> &button : std::as_const(centerController->windowButtons))
            if (button && button->window) {
                first = button->window;
                break;
            }
        if (!first)
            break;
        statusPanel0->setText(QStringLiteral("正在关闭工作表") + first->GetCaption() + QStringLiteral("..."));
        LongWork::LetPaint();
        // CloseWindow returning false means the close was cancelled.
        if (!first->CloseWindow())
            break;
    }
    QApplication::restoreOverrideCursor();
    statusPanel0->setText(QStringLiteral("操作完成。"));
    LongWork::LetPaint();
}

void TformMain::mnuDocSaveOtherClick() {
    if (!centerController)
        return;
    // The count is taken once; RunSaveCommand ignores indices whose button has no document window.
    const int count = int(centerController->windowButtons.size());
    for (int i = 0; i < count; ++i)
        if (i != openedDocsPopupTag)
            RunSaveCommand(centerController->GetButtonDocument(i));
}

void TformMain::mnuDocCloseOtherClick() {
    if (!centerController)
        return;
    QList<QPointer<QWidget>> windows;
    QList<IEditWindow *> editWindows;
    // Windows are gathered before any is closed, since closing changes the bar's indices; a
    // QPointer to each widget shows whether it is gone by the time its turn comes.
    for (int i = 0; i < centerController->windowButtons.size(); ++i)
        if (i != openedDocsPopupTag)
            if (IEditWindow *window = centerController->GetButtonWindow(i)) {
                editWindows.append(window);
                windows.append(window->GetWindow());
            }
    for (int i = 0; i < editWindows.size(); ++i)
        if (windows.at(i)) // not gone with an earlier one
            editWindows.at(i)->CloseWindow();
}

// Export runs only when the document has an export action that is enabled, by calling its export
// method directly.
void TformMain::toolbtnExportExcelClick() {
    if (IEditWindow *active = ActiveEditWindow())
        if (IDocumentWindow *document = active->AsDocument())
            if (QAction *export_ = document->GetDocExportExcelAction(); export_ && export_->isEnabled())
                document->docExportExcelActionExecute(this);
}
