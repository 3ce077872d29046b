// TformDocument: cells bound to project properties, locking them, and the
// offer to change a property for every open worksheet of the project.

#include "TformDocument.h"

#include "EDatabaseError.h"
#include "EIniFileException.h"
#include "EKARException.h"
#include "IMainWindow.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TformProjPropList.h"
#include "Utility.h"

#include <QAction>
#include <QComboBox>

namespace {

// Note key that holds a cell's lock flag: LockCell writes "true" under it and UnlockCell writes
// "false".
const QString KeyLocked = QStringLiteral("Locked");

// A property value as one line of the property list: every line break
// becomes a blank.
QString OneLine(QString value) {
    // CRLF is replaced before the single characters, so a Windows line break becomes one blank and
    // not two: "a\r\nb" gives "a b", not "a  b".
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

// --- Handler discipline ----------------------------------------------------------------------------------

TformDocument::HandlerScope::HandlerScope(TformDocument *window) : window_(window) { ++window->handlerDepth_; }

TformDocument::HandlerScope::~HandlerScope() {
    if (!window_)
        return;
    // Only the outermost scope acts when it ends. A DestroyWindow that arrived while a handler was
    // running set destroyDeferred_, and the window is deleted through deleteLater once the depth
    // is back to zero.
    if (--window_->handlerDepth_ == 0 && window_->destroyDeferred_)
        window_->GetWindow()->deleteLater();
}

// Runs the handler inside a HandlerScope, so closeEvent ignores a close until it returns. The
// three caught exception types end in one error box that shows their message as detail. Any other
// exception passes through.
void TformDocument::RunHandler(const std::function<void()> &handler) {
    HandlerScope scope(this);
    QString detail;
    try {
        handler();
        return;
    } catch (const EIniFileException &e) {
        detail = e.message();
    } catch (const EKARException &e) {
        detail = e.Message();
    } catch (const EDatabaseError &e) {
        detail = e.Message();
    }
    // Reached only after a caught exception, because a handler that succeeds returns first.
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("操作没有完成。"), mkError, mbOK, detail);
}

// --- Locking ---------------------------------------------------------------------------------------------

void TformDocument::LockCell(int sheet, int col, int row) {
    // Sets only the note flag; the cell's text stays as it is.
    SetCellNoteValue(docCell, sheet, col, row, KeyLocked, QStringLiteral("true"));
}

// For a bound cell (one with a non-empty type attribute), also reloads the project's value into
// the cell. The cell gets empty text when no project is open.
void TformDocument::UnlockCell(int sheet, int col, int row) {
    SetCellNoteValue(docCell, sheet, col, row, KeyLocked, QStringLiteral("false"));
    const QString name = GetCellTypeAttr(docCell, sheet, col, row);
    if (!name.isEmpty())
        docCell->SetCellString(col, row, sheet, projectFile ? projectFile->GetProperty(name) : QString());
}

// The lock menu entry takes the text of the command it now stands for, and lockItemAction_
// remembers that command.
void TformDocument::BindLockItem(QAction *action) {
    lockItemAction_ = action;
    mnuLockCell->setText(action->text());
}

void TformDocument::actionCellLockExecute(QObject *) {
    RunHandler([this] {
        const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
        // Locking a locked cell is refused with a warning and changes nothing.
        if (IsCellLocked(docCell, s, c, r)) {
            ShowMessageBox(QString(), QStringLiteral("该单元格已经被锁定，不必再次锁定。"), mkWarning, mbOK);
            return;
        }
        LockCell(s, c, r);
        // After locking, the menu entry offers to unlock.
        BindLockItem(actionCellUnlock);
        SetDocModified(true);
    });
}

void TformDocument::actionCellUnlockExecute(QObject *) {
    RunHandler([this] {
        const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
        if (!IsCellLocked(docCell, s, c, r)) {
            ShowMessageBox(QString(), QStringLiteral("该单元格没有被锁定，不能解锁。"), mkWarning, mbOK);
            return;
        }
        // Writes the project's value into a bound cell. The settings' text written below then
        // replaces it.
        UnlockCell(s, c, r);
        // A bound cell shows the settings' text for its property; an
        // unbound one keeps its own text.
        const QString name = GetCellTypeAttr(docCell, s, c, r);
        if (!name.isEmpty())
            docCell->SetCellString(c, r, s, GetIniSysPropertyTail(name));
        BindLockItem(actionCellLock);
        SetDocModified(true);
    });
}

// --- Binding ---------------------------------------------------------------------------------------------

void TformDocument::actionCellAsProjectPropExecute(QObject *) {
    RunHandler([this] {
        // The property names come from the loaded definitions. Only an accepted dialog binds the
        // cell.
        TformProjPropList form(this);
        form.LoadPropertyDefinitions();
        if (Modal::exec(&form) != QDialog::Accepted)
            return;
        const QString name = form.cbbProjPropList->currentText();
        const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
        // The binding is the property name stored as the cell's type attribute. UnlockCell and
        // OfferPropertyUpdate read it back.
        SetCellTypeAttr(docCell, s, c, r, name);
        docCell->SetCellString(c, r, s, projectFile ? projectFile->GetProperty(name) : QString());
        SetDocModified(true);
    });
}

// --- The property update offer ----------------------------------------------------------------------------

void TformDocument::OfferPropertyUpdate(int sheet, int col, int row, const QString &name, const QString &value) {
    // Nothing is offered for an unbound cell or when no project is open.
    if (name.isEmpty() || !projectFile)
        return;
    // Capturing by reference works because RunHandler calls the lambda before it returns.
    RunHandler([&] {
        ProjectFile *project = projectFile;
        // The project stays open until the offer is done.
        ProjectFile::BusyScope busy(project);
        const QString question =
            QStringLiteral("是否修改“工程属性”中") + u'"' + name + u'"' + QStringLiteral("属性内容？");
        // If the clerk declines the change, a second question offers to lock the cell, which stops
        // automatic changes from the project property.
        if (ShowMessageBox(QStringLiteral("确认"), question, mkQuestion, mbYes | mbNo) != mrYes) {
            if (ShowMessageBox(QStringLiteral("确认"),
                               QStringLiteral("是否锁定该单元格？（锁定后禁止依据工程属性内容自动修改）"), mkQuestion,
                               mbYes | mbNo) == mrYes)
                LockCell(sheet, col, row);
            return;
        }
        // The message box lets events run. If this window now has another project or none, nothing
        // is written.
        if (projectFile != project)
            return;
        // The value is stored as one line, with its line breaks turned into blanks.
        project->SetProperty(name, OneLine(value));
        try {
            // If the write fails, the value stays set and the project is marked modified so that
            // its next save writes it. The refresh below still runs.
            project->WriteProperties(false);
        } catch (const EKARException &e) {
            // The value stays in the project; its next save writes it.
            project->SetModified(true);
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("工程属性没有写入工程文件，将在下次保存工程时写入。"),
                           mkError, mbOK, e.Message());
        }
        RefreshProjectWindows(project);
    });
}

void TformDocument::RefreshProjectWindows(ProjectFile *project) {
    // Lets the loop notice when this window is deleted while progress events run.
    const QPointer<TformDocument> self(this);
    // The list is copied and every window is held by a QPointer before the loop starts. Each step
    // then skips a window that was destroyed or left the live project list.
    const QList<IEditWindow *> windows = project->documents;
    QList<QPointer<TformDocument>> held;
    for (IEditWindow *window : windows)
        held.append(dynamic_cast<TformDocument *>(window));
    // The count is fixed at the start. The progress is (i + 1) * 100 / count, so three windows
    // give 33, 66 and 100.
    const qsizetype count = windows.size();
    IMainWindow *main = ProgramGlobals::formMain();
    // The progress lets events run: windows may close meanwhile.
    const auto stillHere = [&] { return self && self->projectFile == project; };
    for (qsizetype i = 0; i < count; ++i) {
        // Stops once this window is gone or no longer belongs to this project.
        if (!stillHere())
            return;
        const QPointer<TformDocument> &document = held.at(i);
        if (!document || !project->documents.contains(windows.at(i)))
            continue;
        if (main)
            main->ShowStatusProgress(int((i + 1) * 100 / count), QStringLiteral("正在更新工作表 ") + document->title);
        // Checked again because showing progress can run events.
        if (!stillHere())
            return;
        if (document && project->documents.contains(windows.at(i)))
            document->RefreshPropertyCells();
    }
    // Resets the progress to 0. The count reported is the number of windows at the start, skipped
    // ones included.
    if (main)
        main->ShowStatusProgress(0, QStringLiteral("更新所有工作表完成，共更新") + QString::number(count) +
                                        QStringLiteral("篇工作表。"));
}
