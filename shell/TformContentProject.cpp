// TformContent: the new-project wizard and opening a project file, with
// the password check.

#include "TformContent.h"

#include "CenterController.h"
#include "EKARException.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ProjectPassword.h"
#include "PropertyDefinitions.h"
#include "RecoveryEntries.h"
#include "TValueListEditor.h"
#include "TframeProjProp.h"
#include "TPasswordDlg.h"
#include "TformMain.h"
#include "TformProjectProperty.h"
#include "TformProjectSubItems.h"
#include "Utility.h"
#include "WriteFailure.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr int BackResult = 3; // "上一步(&P)" of the property page

QStringList BuiltInProperties() {
    return {QStringLiteral("工程名称"), QStringLiteral("建设单位"), QStringLiteral("施工单位"), QStringLiteral("备注")};
}

// The project whose working copy path is, open here or in a running copy of
// the program (by its file, or its name before its first save); empty when
// the file is no such working copy.
QString WorkingCopyOwner(const CenterController *controller, const QString &path) {
    for (const ProjectFile *project : controller->Projects())
        if (IsSameFile(path, project->tempFileName))
            return project->DisplayName();
    for (const RecoveryEntry &entry : RecoveryEntries::ReadAll())
        if (IsSameFile(path, entry.tempFileName) && RecoveryEntries::IsLive(entry.key))
            return entry.fileName.isEmpty() ? entry.projectName : entry.fileName;
    return QString();
}

} // namespace

bool TformContent::NewProject() {
    CenterController *controller = ProgramGlobals::centerController();
    if (!controller)
        return false;
    TformProjectSubItems subItems;
    TformProjectProperty properties;
    // The built-in properties every project has come first, unless the
    // settings define them among the others.
    const PropertyDefinitions definitions;
    for (const QString &name : BuiltInProperties())
        if (!definitions.IsDefined(name))
            properties.frmProjProp->vlstedtProjectProp->AppendRow(name, QString());
    properties.LoadPropertyDefinitions();
    for (;;) {
        if (Modal::exec(&subItems) != 1)
            return false;
        const int result = Modal::exec(&properties);
        if (result == 1)
            break;
        if (result != BackResult)
            return false;
    }

    if (PageControl1->count() == 0 && !isVisible())
        main_->DockNavigator();
    if (main_->panelLeft->isHidden() || main_->panelLeft->width() == 0) {
        main_->ShowContentAction->setChecked(true);
        main_->ShowContentActionExecute();
    }

    QTreeWidget *tree = nullptr;
    QWidget *page = CreatePage(&tree);
    tree->hide();
    InsertPage(page, 1);
    SetCurrentPage(PageControl1->count() - 1);

    auto project = std::make_unique<ProjectFile>(page, tree);
    project->properties.append(properties.PropertyLines());
    try {
        project->CreateNew();
    } catch (const std::exception &e) {
        project.reset();
        DiscardPage(page);
        ShowMessageBox(QStringLiteral("错误"), WithWriteFailureCause(QStringLiteral("不能建立新工程。"), e), mkError, mbOK,
                       QString::fromUtf8(e.what()));
        return false;
    }
    project->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
    ProjectFile *created = controller->AddProject(std::move(project));
    main_->ProjectPropertyAction->setEnabled(true);

    subItems.StoreCheckStatus(created);
    try {
        created->WriteProperties(false);
    } catch (const std::exception &e) {
        // The choice stays in the new project, which is modified; its save writes it.
        ShowMessageBox(QStringLiteral("错误"), WithWriteFailureCause(QStringLiteral("不能保存专业选择。"), e), mkError, mbOK,
                       QString::fromUtf8(e.what()));
    }
    LoadCheckStatus();
    created->RefreshTree();
    return true;
}

bool TformContent::OpenProject(const QString &path) {
    CenterController *controller = ProgramGlobals::centerController();
    if (!controller)
        return false;
    if (const int open = controller->IndexOfProject(path); open >= 0) {
        SetCurrentPage(open);
        LoadCheckStatus();
        return true;
    }
    if (!QFileInfo(path).isFile()) {
        ShowMessageBox(QString(), QStringLiteral("严重错误：没有找到项目文件！"), mkError, mbOK, path);
        return false;
    }
    // Opened as a project of its own, a working copy would be written by
    // two projects and deleted under one of them when the other closes.
    if (const QString owner = WorkingCopyOwner(controller, path); !owner.isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"),
                       QStringLiteral("文件“%1”是打开的工程“%2”的工作副本，不能作为工程打开。").arg(path, owner), mkError,
                       mbOK);
        return false;
    }

    QTreeWidget *tree = nullptr;
    QWidget *page = CreatePage(&tree);
    auto project = std::make_unique<ProjectFile>(page, tree);
    // Nothing of a closed project's clean-up runs for a refused one: it has
    // no working folder, working copy or recovery entry yet.
    const auto refuse = [&] {
        project.reset();
        DiscardPage(page);
        return false;
    };
    project->SetFileName(path);
    try {
        project->ReadProperties();
    } catch (const EKARException &e) {
        ProjectFile::ReportUnreadable(path, QString::fromUtf8(e.what()));
        return refuse();
    }

    const QString stored = project->GetSysProperty(QStringLiteral("Password"));
    QString rehashed;
    if (!stored.isEmpty()) {
        TPasswordDlg dialog(this);
        if (Modal::exec(&dialog) != QDialog::Accepted)
            return refuse();
        const QString typed = dialog.Password->text();
        if (!ProjectPassword::Matches(stored, typed)) {
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("你输入的工程密码错误，不能打开工程。"), mkError, mbOK);
            return refuse();
        }
        // A password an older copy stored as plain text is kept as a hash
        // from the next write of the lists on.
        if (!ProjectPassword::IsHashed(stored))
            rehashed = ProjectPassword::Hash(typed);
    }

    const QString version = project->GetSysProperty(QStringLiteral("version"));
    if (version.isEmpty() || version == QLatin1String("0") || version == QLatin1String("1")) {
        // A project of the first format opens once it has been converted,
        // in place or into a new file.
        if (Modal::messageBox(this, QStringLiteral("工程文件格式需要进行转换后才能使用，现在进行格式转换吗？"), QString(),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
            return refuse();
        int replace =
            Modal::messageBox(this, QStringLiteral("新文件是否覆盖原文件？"), QString(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (replace != IDYES && replace != IDNO)
            return refuse();
        // A damaged file is replaced only when the clerk agrees.
        if (replace == IDYES && ProjectFile::IsIncompleteArchive(path)) {
            const int answer = ShowMessageBox(
                QStringLiteral("警告"),
                QStringLiteral("工程文件“%1”不完整或已损坏，转换只能取出其中能读出的内容。转换后的工程会替换这个文件。\n\n"
                               "是否另存为其他文件？选“否”将替换原来的文件。")
                    .arg(path),
                mkWarning, mbYes | mbNo | mbCancel);
            if (answer == mrYes)
                replace = IDNO;
            else if (answer != mrNo)
                return refuse();
        }
        QString target = path;
        if (replace == IDNO) {
            target = Modal::getSaveFileName(this, QStringLiteral("选择一个新的工程文件名"), QFileInfo(path).absolutePath(),
                                            QStringLiteral("岚衡资料工程文件(*.kpj)|*.kpj|所有文件(*.*)|*.*"),
                                            QStringLiteral("kpj"), true);
            if (target.isEmpty())
                return refuse();
            // The file of a project open on another page is that project's.
            if (controller->IndexOfProject(target) >= 0) {
                ShowMessageBox(QStringLiteral("错误"), QStringLiteral("这个文件的工程已经打开，不能用作转换后的文件。"), mkError,
                               mbOK, target);
                return refuse();
            }
        }
        if (!project->ConvertFromVersion1(target))
            return refuse();
    }

    InsertPage(page, 1);
    bool opened = false;
    try {
        opened = project->Open();
    } catch (const EKARException &e) {
        // A file that could not be written (a full disk) is no unreadable
        // project. After a conversion into a new file, that file is the one
        // opened.
        if (e.Cause().isEmpty())
            ProjectFile::ReportUnreadable(project->GetFileName(), QString::fromUtf8(e.what()));
        else
            ShowMessageBox(QString(), WithWriteFailureCause(QStringLiteral("打开工程失败。"), e), mkError, mbOK,
                           QString::fromUtf8(e.what()));
        opened = false;
    } catch (const std::exception &e) {
        ShowMessageBox(QString(), WithWriteFailureCause(QStringLiteral("打开工程失败。"), e), mkError, mbOK,
                       QString::fromUtf8(e.what()));
        opened = false;
    }
    if (!opened)
        return refuse();

    if (!rehashed.isEmpty())
        project->SetSysProperty(QStringLiteral("Password"), rehashed);
    ProjectFile *added = controller->AddProject(std::move(project));
    main_->ProjectPropertyAction->setEnabled(true);
    SetCurrentPage(PageControl1->indexOf(page));
    LoadCheckStatus();
    added->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(BoxMask()));
    added->RefreshTree();
    return true;
}
