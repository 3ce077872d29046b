// TformDocument: the modified mark, saving the workbook and its Jj flag,
// closing (the save question, the recent-worksheet entry, the window bar)
// and the save, close and page-setup commands.

#include "TformDocument.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "EDatabaseError.h"
#include "EvaluationHook.h"
#include "IMainWindow.h"
#include "MessageBoxFlags.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "RecentDocuments.h"
#include "SketchNames.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

// The ids of the files kept aside: the workbook, and a sketch by its cell
// part.
const QString WorkbookId = QStringLiteral("workbook");
const QString SketchIdPrefix = QStringLiteral("sketch:");

// A workbook write that failed: the worksheet by its title and its place in
// the tree, then the reason on the last line (the status bar shows that
// line). The working copy's path means nothing to the clerk; it goes to the
// detail only.
QString SaveFailureText(const QString &title, const QString &place, const QString &path, const QString &why) {
    QString text = QStringLiteral("保存工作表“%1”发生错误。").arg(title);
    if (!place.isEmpty())
        text += QStringLiteral("\n（%1）").arg(place);
    QString reason = why;
    reason.replace(QStringLiteral("，不能写入“%1”").arg(QDir::toNativeSeparators(path)), QString());
    if (!reason.isEmpty())
        text += u'\n' + reason;
    return text;
}

} // namespace

void TformDocument::SetDocModified(bool value) {
    modified = value;
    // Previews have no bar button and belong to no project's changes.
    if (kind == 1) {
        if (windowButton)
            windowButton->setIcon(QIcon(value ? QStringLiteral(":/UnSaveIcon") : QStringLiteral(":/SaveIcon")));
        if (value && projectFile)
            projectFile->SetModified(true);
    }
    UpdateUndoRedo();
}

int TformDocument::SaveDocument(bool keepModified) { return Save(keepModified, true); }

int TformDocument::AutoSaveDocument(bool keepModified) {
    if (kind != 1)
        return 1;
    HandlerScope scope(this);
    return Save(keepModified, false);
}

int TformDocument::Save(bool keepModified, bool commitEdit) {
    // A person's save commits the cell being typed, which may mark the window.
    if (commitEdit && !saving)
        docCell->SaveEdit();
    if (!modified)
        return 1;
    if (saving) {
        // Asked for from inside the running save (a timer while its message
        // is shown): done once that save has ended.
        pendingKeepsMark_ = savePending_ ? pendingKeepsMark_ && keepModified : keepModified;
        pendingCommitsEdit_ = (savePending_ && pendingCommitsEdit_) || commitEdit;
        savePending_ = true;
        return 1;
    }
    saving = true;
    docCell->closefile();
    docCell->SetFilePassword(WorksheetPassword());
    // A save that keeps the mark, or that the clerk did not ask for (a
    // failure leaves what it wrote), keeps the saved workbook and verdict
    // aside, for a close without saving; without that copy it writes
    // nothing, or the close would keep its changes.
    if ((keepModified || !commitEdit) && projectFile && !savedFiles_.Contains(WorkbookId)) {
        bool jj = qualified;
        try {
            if (LocateRecord())
                jj = projectFile->table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
        } catch (const EDatabaseError &) {
            // The window's verdict stands in for the record's.
        }
        QString why;
        if (!savedFiles_.Keep(WorkbookId, documentPath, &why)) {
            saving = false;
            savePending_ = false;
            const QString text = QStringLiteral("工作表“%1”没有自动保存：不能保留它上次保存的版本。").arg(windowTitle()) +
                                 (why.isEmpty() ? QString() : u'\n' + why);
            if (!TellAutoSave(commitEdit, text))
                ShowMessageBox(QStringLiteral("错误"), text, mkError, mbOK);
            return 0;
        }
        savedQualified_ = jj;
    }
    // The clerk's save is the workbook and its verdict together: the
    // workbook it replaces stays aside until the verdict is stored, and goes
    // back when it cannot be, so that a failed save changes nothing.
    SavedFiles beforeSave;
    if (commitEdit && projectFile) {
        QString why;
        if (!beforeSave.Keep(WorkbookId, documentPath, &why)) {
            saving = false;
            savePending_ = false;
            ShowMessageBox(QStringLiteral("错误"),
                           QStringLiteral("保存工作表“%1”没有完成：不能保留它上次保存的版本。").arg(windowTitle()) +
                               (why.isEmpty() ? QString() : u'\n' + why),
                           mkError, mbOK);
            return 0;
        }
    }
    const int result = commitEdit ? docCell->SaveFile(documentPath, 0) : docCell->SaveFileKeepingEdit(documentPath);
    if (result <= 0) {
        saving = false;
        savePending_ = false;
        const QString why = docCell->SaveErrorText();
        const QString text = SaveFailureText(windowTitle(), projectFile ? projectFile->WorksheetPlace(pt) : QString(),
                                             documentPath, why);
        if (!TellAutoSave(commitEdit, text))
            ShowMessageBox(QStringLiteral("错误"), text, mkError, mbOK,
                           (why.isEmpty() ? QString() : why + QStringLiteral("\r\n")) + QStringLiteral("errorcode=") +
                               QString::number(result) + QStringLiteral("\r\nfilename=") + documentPath);
        return 0;
    }

    // The verdict goes into the project's table; a save without it is no
    // save: the mark stays and the failure is told.
    QString verdictError, verdictDetail;
    try {
        if (LocateRecord()) {
            TTable *table = projectFile->table.get();
            table->Edit();
            table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(qualified);
            table->Post();
        } else {
            verdictError = QStringLiteral("工程里没有这个工作表的记录，不能记下它的评定结果。");
        }
    } catch (const EDatabaseError &error) {
        if (projectFile && projectFile->table && projectFile->table->Active())
            projectFile->table->Cancel();
        verdictError = QStringLiteral("工程的工作表记录不能写入，不能记下它的评定结果。");
        verdictDetail = error.Message();
    }
    if (!verdictError.isEmpty()) {
        QString text = QStringLiteral("保存工作表“%1”没有完成。\n").arg(windowTitle()) + verdictError;
        for (const SavedFiles::NotRestored &file : beforeSave.Restore([this](const QString &) { return documentPath; }))
            text += u'\n' + file.text;
        if (!TellAutoSave(commitEdit, text))
            ShowMessageBox(QStringLiteral("错误"), text, mkError, mbOK, verdictDetail);
    } else if (!keepModified) {
        SetDocModified(false);
        savedFiles_.Accept();
    }
    saving = false;

    if (const std::optional<double> templateKey = TemplateKey();
        projectFile && templateKey && EvaluationHook::IsEvaluationTemplate(*templateKey)) {
        ProjectFile *project = projectFile;
        EvaluationHook::Run(project);
        const QList<IEditWindow *> windows = project->documents;
        for (IEditWindow *window : windows) {
            auto *document = dynamic_cast<TformDocument *>(window);
            if (document && project->documents.contains(window) &&
                document->TemplateKey() == EvaluationHook::ScoreSheetTemplate)
                document->RefreshPropertyCells();
        }
    }

    if (savePending_) {
        savePending_ = false;
        Save(std::exchange(pendingKeepsMark_, true), std::exchange(pendingCommitsEdit_, false));
    }
    return verdictError.isEmpty() ? 1 : 0;
}

bool TformDocument::TellAutoSave(bool commitEdit, const QString &text) {
    CenterController *controller = ProgramGlobals::centerController();
    if (commitEdit || !controller || !controller->IsAutoSaving())
        return false;
    controller->AutoSaveFailed(text);
    return true;
}

// --- The files as last saved ----------------------------------------------------------

QString TformDocument::SavedFilePath(const QString &id) const {
    if (id == WorkbookId)
        return documentPath;
    return QFileInfo(documentPath).absolutePath() + u'/' + SketchNames::FileName(pt, id.mid(SketchIdPrefix.size()));
}

bool TformDocument::KeepSketch(const QString &part) {
    QString why;
    if (savedFiles_.Keep(SketchIdPrefix + part, SavedFilePath(SketchIdPrefix + part), &why))
        return true;
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能保留草图的保存版本，草图没有改变。"), mkError, mbOK, why);
    return false;
}

bool TformDocument::RemoveSketch(const QString &part) {
    QString why;
    if (savedFiles_.Remove(SketchIdPrefix + part, SavedFilePath(SketchIdPrefix + part), &why))
        return true;
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能删除草图文件。"), mkError, mbOK, why);
    return false;
}

void TformDocument::RestoreSavedFiles() {
    if (savedFiles_.IsEmpty())
        return;
    bool workbook = savedFiles_.Contains(WorkbookId);
    const QList<SavedFiles::NotRestored> failed =
        savedFiles_.Restore([this](const QString &id) { return SavedFilePath(id); });
    if (!failed.isEmpty()) {
        QStringList lines;
        for (const SavedFiles::NotRestored &file : failed) {
            lines << file.text;
            // The workbook left as it is keeps the verdict it has.
            if (file.id == WorkbookId)
                workbook = false;
        }
        ShowMessageBox(QStringLiteral("错误"),
                       QStringLiteral("工作表“%1”没能全部恢复到上次保存的样子：\n").arg(title) + lines.join(u'\n'),
                       mkError, mbOK);
    }
    if (!workbook || !projectFile)
        return;
    // The verdict of the workbook put back.
    try {
        if (LocateRecord()) {
            TTable *table = projectFile->table.get();
            table->Edit();
            table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(savedQualified_);
            table->Post();
        }
    } catch (const EDatabaseError &) {
        if (projectFile->table && projectFile->table->Active())
            projectFile->table->Cancel();
    }
    qualified = savedQualified_;
    if (QTreeWidgetItem *node = OwnTreeNode())
        if (NodeRec *rec = GetNodeRec(node)) {
            rec->Jj = qualified;
            SetNodeImage(node, ImageIndexFor(rec->Type, rec->Jj, rec->Deleted));
        }
}

void TformDocument::docSaveActionExecute(QObject *sender) {
    if (kind == 1) {
        if (sender == nullptr) {
            AutoSaveDocument(true);
        } else if (SaveDocument(false) != 0 && projectFile && !projectFile->IsBusy() &&
                   projectFile->IsReadOnlyFile()) {
            // The clerk's save of a worksheet of a read-only project: the
            // project's file is not written, and the save of the project
            // says so (and offers 另存为).
            projectFile->Save(false);
        }
        return;
    }
    ShowMessageBox(QString(), QStringLiteral("本操作不被支持。"), mkError, mbOK);
}

void TformDocument::docCloseActionExecute(QObject *) { CloseWindow(); }

void TformDocument::docPrintSetupExecute(QObject *) {
    docCell->PrintPageSetup();
    if (kind == 1)
        SetDocModified(true);
}

// --- Closing ----------------------------------------------------------------------------

void TformDocument::FormClose(int &action) {
    action = caFree;
    if (kind != 1) {
        // The shared preview window is never destroyed by closing: it only
        // goes out of sight (see closeEvent).
        action = caNone;
    } else if (modified) {
        const int answer = ShowMessageBox(QStringLiteral("确认保存"), QStringLiteral("工作表已经被修改，是否需要保存？"),
                                          mkQuestion, mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            // A project without a file saves as a whole (asking for the
            // file); a save that failed keeps the window with its changes.
            const bool saved = projectFile && !projectFile->hasFile ? projectFile->Save(false) != 0 && !modified
                                                                     : SaveDocument(false) != 0;
            if (!saved) {
                action = caNone;
                return;
            }
        } else if (answer != mrNo) {
            action = caNone;
            return;
        }
    }
    Teardown(action == caFree);
}

void TformDocument::Teardown(bool freeing) {
    // The worksheet's own workbook stays in the working folder: the project
    // saves it from there and reopens it later.
    if (!docCell->GetFileName().isEmpty())
        docCell->closefile();
    if (freeing)
        RestoreSavedFiles();

    IMainWindow *main = ProgramGlobals::formMain();
    CenterController *controller = ProgramGlobals::centerController();
    if (kind == 1 && freeing) {
        // A window whose worksheet never opened is no recent worksheet.
        if (loaded && projectFile && projectFile->hasFile)
            RecentDocuments::Add(projectFile->GetFileName(), title, pt);

        if (projectFile && projectFile->documents.contains(this))
            projectFile->RemoveDocument(int(projectFile->documents.indexOf(this)));
        LeaveWindowBar();
    }

    bool buttonsLeft = false;
    if (controller)
        for (const QPointer<QxSpeedButton> &button : std::as_const(controller->windowButtons))
            buttonsLeft = buttonsLeft || !button.isNull();
    if (main) {
        if (buttonsLeft) {
            IEditWindow *active = main->ActiveEditWindow();
            if (active && active != static_cast<IEditWindow *>(this) && active->AsDocument())
                FillRecentDocumentsMenu(main->GetRecentDocumentMenu());
        } else {
            main->RebuildRecentMenus();
            main->DetachDocumentActions();
            main->SetZoomActionsEnabled(false);
            main->SetCellToolBarsEnabled(false);
        }
        QMdiArea *area = main->GetMdiArea();
        if (!area || area->subWindowList().size() <= 1) {
            if (controller)
                controller->NotifyActiveWindow(this, 0);
            if (freeing)
                main->MergeChildMenus({});
        }
        main->SetExportExcelEnabled(false);
        main->SetZoomButtonsEnabled(false);
    }
    if (freeing) {
        tornDown_ = true;
        // The project may go before the deferred delete.
        SetProjectFile(nullptr);
    }
}

void TformDocument::closeEvent(QCloseEvent *event) {
    if (tornDown_) {
        event->accept();
        return;
    }
    // Not while one of the window's handlers is still running.
    if (handlerDepth_ > 0) {
        closeAccepted_ = false;
        event->ignore();
        return;
    }
    int action = caFree;
    FormClose(action);
    closeAccepted_ = action == caFree;
    // The preview leaves as a closed worksheet does, but stays for reuse.
    const bool leaves = closeAccepted_ || kind != 1;
    if (leaves && subWindow_ && subWindow_->mdiArea() && subWindow_->mdiArea()->activeSubWindow() == subWindow_)
        HandOver(subWindow_->mdiArea(), subWindow_->isMaximized());
    if (closeAccepted_) {
        event->accept();
    } else {
        event->ignore();
        if (leaves)
            GetWindow()->hide();
    }
}

// The window in front is closing: once it has gone, the one used before it
// takes over, maximized when this one was, with the keyboard in its sheet.
void TformDocument::HandOver(QMdiArea *area, bool maximized) {
    QPointer<QMdiSubWindow> before;
    const QList<QMdiSubWindow *> used = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = used.rbegin(); !before && it != used.rend(); ++it)
        if (*it != subWindow_ && (*it)->isVisible())
            before = *it;
    QTimer::singleShot(0, area, [area, maximized, before] {
        QMdiSubWindow *next = before ? before.data() : area->activeSubWindow();
        if (!next)
            return;
        if (maximized && !next->isMaximized())
            next->showMaximized();
        area->setActiveSubWindow(next);
        auto *document = qobject_cast<TformDocument *>(next->widget());
        QWidget *keys = document && document->docCell->isVisible() ? document->docCell : next->widget();
        keys->setFocus(Qt::OtherFocusReason);
    });
}

bool TformDocument::CloseWindow() {
    closeAccepted_ = false;
    GetWindow()->close();
    return closeAccepted_;
}

void TformDocument::DestroyWindow() {
    if (!tornDown_)
        Teardown(true);
    QWidget *window = GetWindow();
    if (handlerDepth_ > 0) {
        // Gone from the project and the bar now; freed once the running
        // handler has returned.
        destroyDeferred_ = true;
        window->hide();
        return;
    }
    delete window;
}
