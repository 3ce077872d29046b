// TformContent: the template library commands of the project tree's popup
// menu — editing a template or a custom copy of it in the template editor,
// deleting a custom template, renaming a template, and the template
// exchange archives (".kwm").

#include "TformContent.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "EIniFileException.h"
#include "EProjectError.h"
#include "EvaluationHook.h"
#include "ExchangeArchive.h"
#include "KeyText.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "ShellServices.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TField.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TemplateLibrary.h"
#include "TformMain.h"
#include "Utility.h"
#include "WriteFailure.h"
#include "WorkbookAdoption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

using TemplateLibrary::NewKey;
using TemplateLibrary::NewTemplate;

namespace {

const QString TemplateEditor = QStringLiteral("quillon.exe");
const QString TemplateFilter = QStringLiteral("模板文件(*.kwm)|*.kwm|所有文件(*.*)|*.*");

// The project record of a key, found with the table's filter off.
bool FindUnfiltered(TTable *table, double pt) {
    // Opens the table if it is closed and clears any filter, so a record hidden by an earlier
    // filter can still be found; callers read fields right after a true result, relying on the
    // found record being current.
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->SetFilter(QString());
    return table->FindKey({pt});
}

// The guard every command runs before LocateTemplateRecord or other code dereferences
// GetNodeRec(node).
bool IsTemplateNode(const QTreeWidgetItem *node) {
    const NodeRec *rec = GetNodeRec(node);
    return rec && rec->Type == ntTemplate;
}

// Makes the project record of a template node current; false after the
// message when there is none.
bool LocateTemplateRecord(TTable *table, const QTreeWidgetItem *node) {
    // Precondition: node has already passed IsTemplateNode, so its NodeRec is not null.
    if (FindUnfiltered(table, GetNodeRec(node)->Pt))
        return true;
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("无法定位记录到：") + node->text(0), mkError, mbOK);
    return false;
}

// Unlike the other message helpers, this one is parented to the calling widget and goes through
// Modal::messageBox.
void NodeNotFound(QWidget *parent) {
    Modal::messageBox(parent, QStringLiteral("没有定位到节点。"), QString(), MB_OK | MB_ICONSTOP);
}

void TemplateMissing() {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板库中无法找到此模板的记录！"), mkError, mbOK,
                   QStringLiteral("此模板如果是一个自定义的模板，可能已经被删除，如果不是自定义的模板，请重新安装程序再试。"));
}

void WorkbookMissing(const QString &file) {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板的工作表文件不存在或者不能读取。"), mkError, mbOK, file);
}

void NoRoomForTemplate() {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("这里已经没有可以插入新模板的位置。"), mkError, mbOK);
}

void LibraryNotWritten(const QString &error) {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板库写入失败，模板库没有改变。"), mkError, mbOK, error);
}

// The exception text is decoded as UTF-8 for the message boxes' detail line.
QString ErrorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The proposed title of a copy: the part after the last "_" + "（副本）".
QString CopyTitle(const QString &title) { return title.mid(title.lastIndexOf(u'_') + 1) + QStringLiteral("（副本）"); }

// The workbook file name of the library record the table is currently on; an empty name means the
// record has no file in the library folder.
QString WorkbookName(TTable *library) { return library->FieldByName(QStringLiteral("FileName"))->AsString(); }

// The workbook of the library record the table stands on: its file in the
// library folder, else the stored workbook; empty when neither is there.
QByteArray LibraryWorkbook(TTable *library) {
    // The file is opened only when the record names one; otherwise, or when the open fails, the
    // "content" blob is tried. The dynamic_cast yields null when that field is missing or is not a
    // blob, which gives the empty result callers treat as a missing workbook.
    QFile file(TemplateLibrary::WorkbookPath(WorkbookName(library)));
    if (!WorkbookName(library).isEmpty() && file.open(QIODevice::ReadOnly))
        return file.readAll();
    if (auto *content = dynamic_cast<TBlobField *>(library->FindField(QStringLiteral("content"))))
        return content->AsBytes();
    return {};
}

// Starts the template editor beside the program on a workbook, passed as
// it stands as its one argument.
void StartTemplateEditor(const QString &workbook) {
    // The editor is looked up by its file name joined straight onto the program folder path; the
    // message is shown only when the start fails.
    if (!ShellServices::StartProgram(AppFolder::path() + TemplateEditor, {workbook}))
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("没有找到模板编辑器，请确定程序目录内存在quillon.exe文件。"),
                       mkError, mbOK);
}

// The largest key among the records below pt; pt itself when it has none.
double LastChildKey(TTable *table, double pt) {
    // Filtering on fpt lists only the direct children of pt. For example, children 12.1 and 12.3
    // under 12 give 12.3, and no children give 12. The filter is cleared before returning so later
    // lookups see every record again.
    table->SetFilter(QStringLiteral("fpt=") + KeyText::FromDouble(pt));
    table->SetFiltered(true);
    table->Refresh();
    double last = pt;
    for (table->First(); !table->Eof(); table->Next())
        last = std::max(last, table->FieldByName(QStringLiteral("Pt"))->AsFloat());
    table->SetFiltered(false);
    table->SetFilter(QString());
    return last;
}

// Where a rebuilt tree places a child of key among parent's children (those
// keyed above the parent first, then those below it, each in key order).
int ChildIndexFor(QTreeWidgetItem *parent, double parentKey, double key) {
    // The pair compares false before true, so siblings keyed at or above parentKey rank before
    // those below it. With parent 10 and children 12, 15, 3, a key of 13 gets index 1 and a key of
    // 5 gets index 3.
    const auto rank = [parentKey](double pt) { return std::pair(pt < parentKey, pt); };
    // Children without a NodeRec never stop the scan. An equal rank does not stop it either, so a
    // new key lands after any sibling with the same key.
    int at = 0;
    for (; at < parent->childCount(); ++at)
        if (const NodeRec *sibling = GetNodeRec(parent->child(at)); sibling && rank(sibling->Pt) > rank(key))
            break;
    return at;
}

bool HasChildRecords(TTable *table, double pt) {
    // Counts every record whose fpt is pt, recycled worksheets included, because the filter does
    // not look at Deleted.
    table->SetFilter(QStringLiteral("fpt=") + KeyText::FromDouble(pt));
    table->SetFiltered(true);
    table->Refresh();
    table->First();
    const bool any = !table->IsEmpty();
    table->SetFiltered(false);
    table->SetFilter(QString());
    return any;
}

// Sets the keys of a new template from its library key: the pattern table
// must not hold it either; the project record takes it where it is free
// there, else the key projectKey gives. False after the message when there
// is no room.
bool PlaceKeys(const NewKey &libraryKey, TTable *project, const std::function<NewKey()> &projectKey,
               NewTemplate &added) {
    // The library key is refused when the library gives no key or when the pattern table already
    // uses it; either way the message is shown and nothing is written.
    if (libraryKey.status != NewKey::Ok ||
        PtExists(TemplateLibrary::OpenTable(ProjectTableTemplate).get(), libraryKey.value)) {
        NoRoomForTemplate();
        return false;
    }
    added.libraryKey = libraryKey.value;
    added.projectKey = libraryKey.value;
    // In the common case both keys are equal. projectKey is called only when the project table
    // already holds the library key.
    if (!PtExists(project, libraryKey.value))
        return true;
    const NewKey own = projectKey();
    if (own.status != NewKey::Ok) {
        NoRoomForTemplate();
        return false;
    }
    added.projectKey = own.value;
    return true;
}

// A template node for a project record, inserted as the index-th child of
// parent (top level without one) and selected.
void InsertTemplateNode(QTreeWidget *tree, QTreeWidgetItem *parent, int index, const NewTemplate &added) {
    // Every field of the node is taken from added, so its Pt matches the record AddLibraryTemplate
    // has just written.
    auto *node = new QTreeWidgetItem(QStringList{added.title});
    auto *rec = new NodeRec;
    rec->Pt = added.projectKey;
    rec->Fpt = added.projectParent;
    rec->OriginPt = added.libraryKey;
    rec->Jj = true;
    rec->Type = ntTemplate;
    rec->Deleted = false;
    SetNodeRec(node, rec);
    SetNodeImage(node, 4);
    // A null parent puts the node at the top level.
    if (parent)
        parent->insertChild(index, node);
    else
        tree->insertTopLevelItem(index, node);
    // Makes the new node current, so the next popup command acts on it.
    tree->setCurrentItem(node);
}

int IndexOf(QTreeWidget *tree, QTreeWidgetItem *node) {
    // Used as the insert index, so a new template takes the selected node's place and the selected
    // node moves down one.
    return node->parent() ? node->parent()->indexOfChild(node) : tree->indexOfTopLevelItem(node);
}

// The folder of the file dialogs: "LastTemplateDir", by default the
// default template folder.
QString TemplateFolder() {
    const TIniFile settings(AppFolder::settingsFile());
    // The fallback is itself a setting: the default template folder, else the "模板表" folder under
    // the program folder.
    const QString standard = settings.ReadString(QStringLiteral("SysProperty"), QStringLiteral("默认模板表目录"),
                                                 AppFolder() + QStringLiteral("模板表"));
    return settings.ReadString(QStringLiteral("SysProperty"), QStringLiteral("LastTemplateDir"), standard);
}

void RememberTemplateFolder(const QString &file) {
    try {
        // Stores the chosen file's folder with a trailing "/".
        TIniFile(AppFolder::settingsFile())
            .WriteString(QStringLiteral("SysProperty"), QStringLiteral("LastTemplateDir"),
                         QFileInfo(file).absolutePath() + u'/');
    } catch (const EIniFileException &) {
        // the dialog starts in the old folder next time
    }
}

} // namespace

bool TformContent::AddLibraryTemplate(ProjectFile *project, const NewTemplate &added, QTreeWidgetItem *parent,
                                      int index) {
    // The library is written first. The tree gets its node only after that succeeds, so the tree
    // never shows a template the library lacks.
    QString error;
    if (!TemplateLibrary::Add(project->table.get(), added, &error)) {
        LibraryNotWritten(error);
        return false;
    }
    InsertTemplateNode(project->treeView, parent, index, added);
    // With alphabetical sorting on, the tree is re-sorted, which can move the node away from
    // index. main_ is used without a null check.
    if (main_->IsAlphaSortDown())
        SortTree(project->treeView);
    project->SetModified(true);
    // Refreshes the shared library table, when it is open, so it sees the new record.
    if (TTable *shared = GetLibraryTable(); shared && shared->Active())
        shared->Refresh();
    return true;
}

// --- Edit, delete and rename ----------------------------------------------------------------

void TformContent::mnuEditTemplateClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidgetItem *source = SelectedNode();
    if (!project || !IsTemplateNode(source))
        return;
    // Keeps the project busy for the whole command, across its message boxes and dialogs.
    const ProjectFile::BusyScope busy(project);
    TTable *table = project->table.get();
    if (!LocateTemplateRecord(table, source))
        return;
    // All record fields are read while LocateTemplateRecord's record is current, before any dialog
    // runs.
    const double projectKey = GetNodeRec(source)->Pt;
    const double libraryKey = table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    const double projectParent = table->FieldByName(QStringLiteral("Fpt"))->AsFloat();
    const bool jj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();

    const int answer = ShowMessageBox(
        QStringLiteral("确认"),
        QStringLiteral("是否创建一个当前模板的副本进行编辑？\r\n提示：编辑完模板后请将自定义模板导出，否则重新安装软件后该模板将会丢失。"),
        mkQuestion, mbYes | mbNo | mbCancel);
    // Cancel, or closing the box, ends the command. Yes makes a copy; No edits the library
    // workbook itself.
    if (answer != mrYes && answer != mrNo)
        return;

    QString workbook;
    try {
        std::unique_ptr<TTable> library = TemplateLibrary::OpenTable(SysTemplateTable);
        // The record is looked up by the project record's OriginPt, its key in the library.
        if (!library->FindKey({libraryKey})) {
            TemplateMissing();
            return;
        }
        if (answer == mrNo) {
            // The path is passed on without checking that the file exists.
            workbook = TemplateLibrary::WorkbookPath(WorkbookName(library.get()));
        } else {
            NewTemplate copy;
            copy.title = CopyTitle(source->text(0));
            // Cancelling the name dialog ends the command with nothing written.
            if (!InputQueryDlg(QStringLiteral("模板名称"), QStringLiteral("请输入模板名称"), copy.title))
                return;
            // The copy keeps the source's library parent, project parent, type, jj flag, workbook
            // and tips.
            copy.libraryParent = library->FieldByName(QStringLiteral("Fpt"))->AsFloat();
            copy.projectParent = projectParent;
            copy.libraryType = qint16(library->FieldByName(QStringLiteral("Type"))->AsInteger());
            copy.jj = jj;
            copy.fileNameEverywhere = true;
            copy.workbook = LibraryWorkbook(library.get());
            if (auto *tips = dynamic_cast<TBlobField *>(library->FindField(QStringLiteral("tips"))))
                copy.tips = tips->AsBytes();
            // A missing workbook stops the command before any key is taken.
            if (copy.workbook.isEmpty()) {
                WorkbookMissing(TemplateLibrary::WorkbookPath(WorkbookName(library.get())));
                return;
            }
            // KeyBefore places the copy just before the source, both in the library and, when its
            // key is taken there, in the project table.
            if (!PlaceKeys(TemplateLibrary::KeyBefore(library.get(), libraryKey), table,
                           [&] { return TemplateLibrary::KeyBefore(table, projectKey); }, copy))
                return;
            // The library table handle is released before AddLibraryTemplate writes the library.
            library.reset();
            copy.baseName = ::FreshWorkbookName(TemplateLibrary::Folder());
            // The copy's node takes the source's index among its siblings, so it appears just
            // above the source.
            if (!AddLibraryTemplate(project, copy, source->parent(), IndexOf(project->treeView, source)))
                return;
            workbook = TemplateLibrary::WorkbookPath(copy.baseName);
        }
    } catch (const std::exception &e) {
        LibraryNotWritten(ErrorText(e));
        return;
    }
    // The editor starts only after every step before it has succeeded; a failure to write anything
    // returns earlier.
    StartTemplateEditor(workbook);
}

void TformContent::mnuDeleteTemplateClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidgetItem *node = SelectedNode();
    if (!project || !IsTemplateNode(node))
        return;
    const ProjectFile::BusyScope busy(project);
    TTable *table = project->table.get();
    if (!LocateTemplateRecord(table, node))
        return;
    const double projectKey = GetNodeRec(node)->Pt;
    const double libraryKey = table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    // Only custom library keys can be deleted, and the hook's templates are refused as well.
    if (!TemplateLibrary::IsCustomKey(libraryKey) || EvaluationHook::IsEvaluationTemplate(libraryKey)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不是自定义的模板，不能删除。"), mkError, mbOK);
        return;
    }
    // Its worksheets, recycled ones too, would be left without their parent.
    if (HasChildRecords(table, projectKey)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板下还有工作表（包括回收站中的工作表），不能删除模板。"),
                       mkError, mbOK);
        return;
    }
    try {
        // Checks that the library record exists before asking, so the user is not asked to confirm
        // a deletion that cannot be done.
        if (!TemplateLibrary::OpenTable(SysTemplateTable)->FindKey({libraryKey})) {
            TemplateMissing();
            return;
        }
    } catch (const std::exception &e) {
        LibraryNotWritten(ErrorText(e));
        return;
    }
    if (ShowMessageBox(QStringLiteral("警告"), QStringLiteral("是否删除模板？删除后将不能恢复。"), mkWarning,
                       mbYes | mbNo) != mrYes)
        return;

    QString error;
    // The library record goes first, then the project record, then the tree node. When the project
    // record cannot be deleted, the message is shown and the node is kept. When the project record
    // is not found, only the node is removed.
    if (!TemplateLibrary::Remove(libraryKey, &error)) {
        LibraryNotWritten(error);
        return;
    }
    if (TTable *shared = GetLibraryTable(); shared && shared->Active())
        shared->Refresh();
    try {
        if (FindUnfiltered(table, projectKey))
            table->Delete();
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("工程中的模板记录没有删除。"), mkError, mbOK, ErrorText(e));
        return;
    }
    DeleteNode(node);
    project->SetModified(true);
    ShowMessageBox(QStringLiteral("成功"), QStringLiteral("成功删除模板"), mkInformation, mbOK);
}

// A template is renamed by the tree's general rename command.
void TformContent::mniRenameTemplateClick() { mnuRenameClick(); }

// --- Exchange archives ------------------------------------------------------------------------

void TformContent::mnuExportTemplateClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    if (!project || !rec || rec->Type != ntTemplate)
        return;
    const ProjectFile::BusyScope busy(project);

    // Everything is looked up before the user chooses a file.
    if (!FindUnfiltered(project->table.get(), rec->Pt)) {
        NodeNotFound(this);
        return;
    }
    // The archive stores the project parent, the library key and the node title. Import compares
    // the first two with the target folder to put the template back at its old key.
    const ExchangeProperty property{rec->Fpt, project->table->FieldByName(QStringLiteral("OriginPt"))->AsFloat(),
                                    node->text(0)};
    QByteArray workbook;
    try {
        std::unique_ptr<TTable> library = TemplateLibrary::OpenTable(SysTemplateTable);
        if (!library->FindKey({property.origin})) {
            TemplateMissing();
            return;
        }
        workbook = LibraryWorkbook(library.get());
        if (workbook.isEmpty()) {
            WorkbookMissing(TemplateLibrary::WorkbookPath(WorkbookName(library.get())));
            return;
        }
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能读取模板库。"), mkError, mbOK, ErrorText(e));
        return;
    }

    // The suggested file is the node title plus ".kwm" in the remembered template folder.
    QString file = Modal::getSaveFileName(this, QString(),
                                          QDir(TemplateFolder()).filePath(node->text(0) + QStringLiteral(".kwm")),
                                          TemplateFilter, QStringLiteral("kwm"), false);
    if (file.isEmpty())
        return;
    // The folder is remembered even when the user later declines to overwrite a file.
    RememberTemplateFolder(file);
    // The suffix is compared case-insensitively, so "a.KWM" is kept as it is and "a.txt" becomes
    // "a.txt.kwm".
    if (QFileInfo(file).suffix().toLower() != QStringLiteral("kwm"))
        file += QStringLiteral(".kwm");
    if (QFileInfo::exists(file) &&
        ShowMessageBox(QStringLiteral("确认"),
                       QStringLiteral("文件“%1”已经存在，是否替换？").arg(QDir::toNativeSeparators(file)), mkWarning,
                       mbYes | mbNo) != mrYes)
        return;
    try {
        // Any write failure is reported with its cause, and no success message follows.
        ExchangeArchive::Write(file, ExchangeArchive::TemplateEntry, workbook, property);
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("错误"), WithWriteFailureCause(QStringLiteral("模板没有导出。"), e), mkError, mbOK,
                       QDir::toNativeSeparators(file) + u'\n' + ErrorText(e));
        return;
    }
    ShowMessageBox(QStringLiteral("成功"), QStringLiteral("成功导出模板。"), mkInformation, mbOK);
}

void TformContent::mnuImportTemplateClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidget *tree = ActiveTree();
    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    // A template node offers replace or insert-before; a folder node adds the template as a child
    // of the folder.
    if (!project || !rec || (rec->Type != ntTemplate && rec->Type != ntFolder))
        return;
    const ProjectFile::BusyScope busy(project);
    const QString file = Modal::getOpenFileName(this, QString(), TemplateFolder(), TemplateFilter);
    if (file.isEmpty())
        return;
    RememberTemplateFolder(file);
    // Makes the node the command started on current again after the file dialog.
    tree->setCurrentItem(node);

    // The archive's workbook must open as a library workbook.
    QByteArray workbook;
    ExchangeProperty property;
    QString detail;
    bool read = false;
    // A project error shows its own message and stops. Any other exception keeps only its text:
    // read stays false, so the "非法文件格式" message below shows it as the detail.
    try {
        read = ExchangeArchive::Read(file, ExchangeArchive::TemplateEntry, workbook, property);
    } catch (const EProjectError &e) {
        ShowMessageBox(QStringLiteral("警告"), e.Message(), mkWarning, mbOK, file);
        return;
    } catch (const std::exception &e) {
        detail = ErrorText(e);
    }
    if (!read || !TemplateLibrary::IsWorkbook(workbook)) {
        ShowMessageBox(QStringLiteral("警告"), QStringLiteral("非法文件格式"), mkWarning, mbOK, detail);
        return;
    }

    TTable *table = project->table.get();
    try {
        std::unique_ptr<TTable> library = TemplateLibrary::OpenTable(SysTemplateTable);
        NewTemplate added;
        added.title = property.title;
        // The imported record is always made a template of library type ntTemplate with jj set,
        // whatever the archive held.
        added.libraryType = ntTemplate;
        added.jj = true;
        added.workbook = workbook;
        if (rec->Type == ntTemplate) {
            const int answer = ShowMessageBox(
                QStringLiteral("警告确认"), QStringLiteral("是否替换当前模板？如果选\"否\"则插入到当前模板前一个位置。"),
                mkWarning, mbYes | mbNo | mbCancel);
            if (answer != mrYes && answer != mrNo)
                return;
            if (!FindUnfiltered(table, rec->Pt)) {
                NodeNotFound(this);
                return;
            }
            const double libraryKey = table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
            // Replacing needs the library record to name a workbook file; inserting does not.
            if (!library->FindKey({libraryKey}) || (answer == mrYes && WorkbookName(library.get()).isEmpty())) {
                TemplateMissing();
                return;
            }
            if (answer == mrYes) {
                QString error;
                // Replace overwrites the library record's title and workbook in place and keeps
                // its key. The project tree and project record are left unchanged and the project
                // is not marked modified.
                if (!TemplateLibrary::Replace(library.get(), property.title, workbook, &error)) {
                    LibraryNotWritten(error);
                    return;
                }
                if (TTable *shared = GetLibraryTable(); shared && shared->Active())
                    shared->Refresh();
                ShowMessageBox(QStringLiteral("信息"), QStringLiteral("成功导入工作表模板."), mkInformation, mbOK);
                return;
            }
            // Before the selected template.
            added.libraryParent = library->FieldByName(QStringLiteral("Fpt"))->AsFloat();
            added.projectParent = table->FieldByName(QStringLiteral("Fpt"))->AsFloat();
            const double projectKey = rec->Pt;
            if (!PlaceKeys(TemplateLibrary::KeyBefore(library.get(), libraryKey), table,
                           [&] { return TemplateLibrary::KeyBefore(table, projectKey); }, added))
                return;
            library.reset();
            added.baseName = ::FreshWorkbookName(TemplateLibrary::Folder());
            // Its node takes the selected node's index, just above it. Failures have already been
            // reported inside AddLibraryTemplate, so the result is not needed.
            AddLibraryTemplate(project, added, node->parent(), IndexOf(tree, node));
            return;
        }
        // The first template of the selected folder.
        const double folderKey = rec->Pt;
        // The folder's key must exist both in the library and in the project table.
        if (!library->FindKey({folderKey})) {
            TemplateMissing();
            return;
        }
        if (!FindUnfiltered(table, folderKey)) {
            NodeNotFound(this);
            return;
        }
        added.libraryParent = folderKey;
        added.projectParent = folderKey;
        // Back in its place when it was exported from this folder and its
        // key is free; else at the folder's end.
        NewKey libraryKey;
        // For example, a template exported from folder 30 with library key 30.4 comes back as 30.4
        // when imported into folder 30 and 30.4 is free. Otherwise it goes after the library
        // folder's last child.
        if (property.parent == folderKey && property.origin > folderKey && !PtExists(library.get(), property.origin))
            libraryKey = {NewKey::Ok, property.origin};
        else
            libraryKey = TemplateLibrary::KeyAfter(library.get(), LastChildKey(library.get(), folderKey));
        if (!PlaceKeys(libraryKey, table,
                       [&] { return TemplateLibrary::KeyAfter(table, LastChildKey(table, folderKey)); }, added))
            return;
        library.reset();
        added.baseName = ::FreshWorkbookName(TemplateLibrary::Folder());
        // The node's index follows the order the tree is built in, using the project key that was
        // chosen.
        AddLibraryTemplate(project, added, node, ChildIndexFor(node, folderKey, added.projectKey));
    } catch (const std::exception &e) {
        // Any library or table exception ends the import with the library-write message.
        LibraryNotWritten(ErrorText(e));
    }
}
