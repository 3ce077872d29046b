// TformMain: the project commands — new, open, close, save, save all, save
// under a new name — and the project password, properties and drop-down
// list commands.

#include "TformMain.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "EIniFileException.h"
#include "ERegistryException.h"
#include "MainSettings.h"
#include "Modal.h"
#include "ProjectIdentity.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ProjectPassword.h"
#include "RegistryKeys.h"
#include "SysDataDef.h"
#include "TIniFile.h"
#include "TPasswordDlg.h"
#include "TRegistry.h"
#include "TformContent.h"
#include "TformDropDownListSet.h"
#include "TformImportFromProject.h"
#include "TformProjectPassword.h"
#include "TformProjectPropertySet.h"
#include "TTable.h"
#include "Utility.h"
#include "WorksheetImport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

using MainSettings::SysProperty;
const QString ProjectFilter = QStringLiteral("资料管理工程文件(*.kpj)|*.kpj|所有文件(*.*)|*.*");

} // namespace

ProjectFile *TformMain::ActiveProject() const { return contentForm ? contentForm->ActiveProject() : nullptr; }

void TformMain::EnableProjectCommands(bool enabled) {
    SetProjectActionsEnabled(enabled);
    SetProjectPasswordMenuEnabled(enabled);
}

void TformMain::FileNewActionExecute() {
    if (!contentForm)
        return;
    if (contentForm->NewProject() && contentForm->PageCount() == 1) {
        EnableProjectCommands(true);
        ShowContentAction->setChecked(true);
    }
}

QString TformMain::FileOpenActionBeforeExecute() const {
    const TIniFile ini(AppFolder::settingsFile());
    const QString defaultPath =
        ini.ReadString(SysProperty, QStringLiteral("DefaultProjectPath"), AppFolder() + ProjectsFolderName);
    if (ini.ReadBool(SysProperty, QStringLiteral("RememberLastPath"), true))
        return ini.ReadString(SysProperty, QStringLiteral("LastProjectDir"), defaultPath);
    return defaultPath;
}

void TformMain::FileOpenActionExecute() {
    const QString path = Modal::getOpenFileName(this, QStringLiteral("选择要打开的工程文件"),
                                                FileOpenActionBeforeExecute(),
                                                QStringLiteral("岚衡资料管理工程文件(*.kpj)|*.kpj|所有文件(*.*)|*.*"));
    if (!path.isEmpty())
        FileOpenActionAccept(path);
}

void TformMain::FileOpenActionAccept(const QString &path) {
    if (!contentForm || !contentForm->OpenProject(path))
        return; // a refused file leaves the last folder as it was
    try {
        TIniFile(AppFolder::settingsFile())
            .WriteString(SysProperty, QStringLiteral("LastProjectDir"), QFileInfo(path).absolutePath());
    } catch (const EIniFileException &) {
        // the next dialog starts where the settings say
    }
    EnableProjectCommands(true);
    if (!contentForm->isVisible()) {
        DockNavigator();
        ShowContentAction->setChecked(true);
    }
}

void TformMain::actionFileImportExecute() {
    ProjectFile *target = ActiveProject();
    if (!target || !target->table)
        return;
    const QString path = Modal::getOpenFileName(this, QStringLiteral("请选择工程文件"), FileOpenActionBeforeExecute(),
                                                ProjectFilter);
    if (path.isEmpty())
        return;
    const ProjectFile::BusyScope busy(target);
    TformImportFromProject dialog(this);
    if (!dialog.OpenSourceProject(path) || Modal::exec(&dialog) != QDialog::Accepted)
        return;
    // The project may have gone while the dialog was open.
    if (ActiveProject() != target)
        return;
    QList<double> keys;
    for (const NodeRec *rec : dialog.GetCheckedItems(false))
        keys.append(rec->Pt);
    if (keys.isEmpty())
        return;

    // The dialog keeps a source open on another page from closing meanwhile.
    TTable source;
    source.SetDatabaseName(dialog.SourceFolder());
    source.SetTableName(dialog.SourceTableName());
    source.SetIndexFieldNames(QStringLiteral("Pt"));
    source.SetReadOnly(true);
    WorksheetImportResult result;
    try {
        source.Open();
        result = ImportWorksheets(target, source, dialog.SourcePassword(), keys);
    } catch (const std::exception &e) {
        result.skipped.append(QString::fromUtf8(e.what()));
    }
    source.Close();
    if (target->table->Filtered())
        target->table->SetFiltered(false);
    ShowStatusProgress(0, QStringLiteral("导入工程工作表完成。"));
    QString text = QStringLiteral("导入工程工作表完成。");
    if (!result.skipped.isEmpty())
        text += QStringLiteral("有%1个工作表没有导入。").arg(result.skipped.size());
    if (!result.sketchesLeft.isEmpty())
        text += QStringLiteral("有%1个工作表的草图没有导入。").arg(result.sketchesLeft.size());
    if (!result.skipped.isEmpty() || !result.sketchesLeft.isEmpty())
        ShowMessageBox(QStringLiteral("警告"), text, mkWarning, mbOK,
                       (result.skipped + result.sketchesLeft).join(u'\n'));
}

void TformMain::FileCloseActionExecute() {
    if (ProjectFile *project = ActiveProject(); project && centerController)
        centerController->CloseProject(project);
    if (!contentForm || contentForm->PageCount() == 0)
        SetProjectActionsEnabled(false);
}

void TformMain::FileSaveActionExecut() {
    ProjectFile *project = ActiveProject();
    if (!project)
        return;
    int result = -1;
    try {
        result = project->Save(false);
    } catch (const std::exception &e) {
        ProjectFile::ShowSaveFailure(e);
    }
    ReportProjectSaved(project, result);
}

// The status bar tells what the save did: the project written, or nothing
// to write (the worksheets' own saves said so on the way). A failed save
// (result -1 when it threw) leaves the failure's text.
void TformMain::ReportProjectSaved(ProjectFile *project, int result) {
    if (!centerController || !centerController->Projects().contains(project))
        return;
    // A read-only project saved under another name is read-only no more.
    FrontProjectChanged();
    if (result == 1)
        ShowStatusProgress(0, QStringLiteral("已保存工程“%1”。").arg(ProjectShortName(project)));
    else if (result == 0 && project->LastSaveOutcome() == ProjectFile::SaveOutcome::NotModified)
        ShowStatusProgress(0, QStringLiteral("工程“%1”没有改动，不需要保存。").arg(ProjectShortName(project)));
}

void TformMain::FileSaveAllActionExecute() {
    if (!centerController)
        return;
    try {
        centerController->SaveAll(false);
    } catch (const std::exception &e) {
        ProjectFile::ShowSaveFailure(e);
    }
}

void TformMain::FileSaveAsActionExecute() {
    ProjectFile *project = ActiveProject();
    if (!project || !centerController)
        return;
    const QString start = project->hasFile ? project->GetFileName() : AppFolder() + ProjectsFolderName + u'/';
    const QString path =
        Modal::getSaveFileName(this, QStringLiteral("工程另存为"), start, ProjectFilter, QStringLiteral("kpj"), true);
    if (path.isEmpty())
        return;

    // Its own file: the project is saved there as it is.
    if (project->hasFile && IsSameFile(path, project->GetFileName())) {
        project->SetModified(true);
        int result = -1;
        try {
            result = project->Save(false);
        } catch (const std::exception &e) {
            ProjectFile::ShowSaveFailure(e);
        }
        ReportProjectSaved(project, result);
        return;
    }
    // The archive of another open project, or a working copy, is never replaced.
    if (centerController->ProjectUsing(path, project)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("文件“%1”属于另一个打开的工程，请指定其他文件名。").arg(path),
                       mkError, mbOK);
        return;
    }

    // The whole project is written to the new file (replacing what was
    // there in one step); the file it came from is not touched.
    const QString oldFileName = project->GetFileName();
    const bool oldHasFile = project->hasFile;
    project->SetFileName(path);
    project->hasFile = true;
    project->SetModified(true);
    int written = 0;
    try {
        written = project->Save(false);
    } catch (const std::exception &e) {
        ProjectFile::ShowSaveFailure(e);
    }
    if (written != 1) {
        project->SetFileName(oldFileName);
        project->hasFile = oldHasFile;
        project->SetModified(true);
        return;
    }
    // Named on its page as a project opened from the file is.
    project->ApplyPageCaption();
    ReportProjectSaved(project, written);
    // A crash from now on is recovered onto the new file.
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (!project->recoveryKey.isEmpty() &&
            reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + project->recoveryKey, false))
            reg.WriteString(QStringLiteral("FileName"), path);
    } catch (const ERegistryException &) {
        // the entry keeps its working copy; recovery still asks for a file
    }
}

// --- Project settings ------------------------------------------------------------------

void TformMain::mnuProjectPasswordClick() {
    ProjectFile *project = ActiveProject();
    if (!project)
        return;
    const QString stored = project->GetSysProperty(QStringLiteral("Password"));
    QString current;
    if (!stored.isEmpty()) {
        TPasswordDlg check;
        if (Modal::exec(&check) != QDialog::Accepted)
            return;
        current = check.Password->text();
        if (!ProjectPassword::Matches(stored, current)) {
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("你输入的密码不正确"), mkError, mbOK);
            return;
        }
    }
    TformProjectPassword form(this);
    form.SetCurrentPassword(current);
    if (Modal::exec(&form) != QDialog::Accepted)
        return;
    project->SetSysProperty(QStringLiteral("Password"), ProjectPassword::Hash(form.edtPassword->text()));
    try {
        project->WriteProperties(false);
    } catch (const std::exception &e) {
        // The password stays set; it is written with the project's next save.
        project->SetModified(true);
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("工程密码没有写入工程文件，将在下次保存工程时写入。"),
                       mkError, mbOK, QString::fromUtf8(e.what()));
    }
}

void TformMain::ProjectPropertyActionExecute() {
    if (ProjectFile *project = ActiveProject())
        TformProjectPropertySet::Execute(project, this);
}

void TformMain::mnuDropDownListClick() { TformDropDownListSet::Execute(this); }
