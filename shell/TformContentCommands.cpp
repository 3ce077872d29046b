// TformContent: the project tree's popup menu and its worksheet commands —
// adding worksheets (from a template, copying a reference worksheet, from
// the reference contents), editing, cloning, renaming, the recycle bin and
// saving or closing a worksheet's window.

#include "TformContent.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "KeyText.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ReplaceFile.h"
#include "SketchFiles.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TParams.h"
#include "TQuery.h"
#include "TTable.h"
#include "TformMain.h"
#include "TformSelectDoc.h"
#include "Utility.h"
#include "WorkbookAdoption.h"
#include "WorkbookPath.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QTreeWidget>

namespace {

// The system message box "操作终止。" of a failed insertion.
void OperationStopped(QWidget *parent) {
    // Shows an error-icon box with an OK button, no detail text, and this window as its parent.
    Modal::messageBox(parent, QStringLiteral("操作终止。"), QString(), MB_OK | MB_ICONERROR);
}

// A record of the project table found by key, with filtering off.
bool LocateKey(TTable *table, double pt) {
    // Opens a closed table first, because FindKey needs an active table.
    if (!table->Active())
        table->Open();
    // Clears any filter left by FilterOnKey before the search, so a filter on another key cannot
    // hide the record.
    table->SetFiltered(false);
    table->SetFilter(QString());
    return table->FindKey({pt});
}

// The table filtered on one key; true when exactly one record matches.
bool FilterOnKey(TTable *table, double pt) {
    // Opens a closed table first. The filter stays on when this returns, so every caller must
    // later call ClearFilter, whether the match succeeded or not.
    if (!table->Active())
        table->Open();
    table->SetFilter(QStringLiteral("pt=") + KeyText::FromDouble(pt));
    table->SetFiltered(true);
    table->Refresh();
    table->First();
    // False both when no record has the key and when two or more share it, so a duplicated key
    // counts as not found.
    return table->RecordCount() == 1;
}

void ClearFilter(TTable *table) {
    // Leaves a closed table alone, because there is no filter to drop.
    if (!table->Active())
        return;
    table->SetFilter(QString());
    table->SetFiltered(false);
}

// The open project whose tree table is table, or none.
ProjectFile *ProjectOwning(const TTable *table) {
    CenterController *controller = ProgramGlobals::centerController();
    if (!controller || !table)
        return nullptr;
    // Walks the projects from index 0 until GetProject returns null, comparing each project's
    // table pointer with table.
    for (int i = 0; ProjectFile *project = controller->GetProject(i); ++i)
        if (project->table.get() == table)
            return project;
    return nullptr;
}

} // namespace

// --- Menu rules -----------------------------------------------------------------------------

void TformContent::projectPopupPopup() {
    // Every item of the node rules is hidden first; separators between item
    // groups and "清除所有已删除工作表(&X)..." always stay.
    const QList<QAction *> ruled{MenuItemAddDoc,      mnuRefCellAddDoc,   mnuQuickAddDoc,     mnuPreviewTemplate,
                                 mnuLinkDoc,          mnuLinkedDocProperty, mnuExportEmbededDoc, mnuEditDoc,
                                 N3,                  mnuGenerateSummary, mnuClone,           mnuSaveDoc,
                                 mnuCloseDoc,         mnuExportCell,      mnuImportCell,      mnuExportAsExcel,
                                 mniRenameTemplate,   mnuRename,          mnuPrint,           mnuTaoda,
                                 mnuPrintPreview,     mnuEditTemplate,    mnuExportTemplate,  N5,
                                 mniSetTips,          mnuImportTemplate,  mnuGenContentList,  mnuGenTotalContentList,
                                 mnuDeleteDoc,        mnuRestoreFromTrash, mnuDeleteTemplate, mniRepairTemplate};
    // Each command first goes back to hidden, so no item stays visible from the node this menu
    // last opened on.
    for (QAction *item : ruled)
        item->setVisible(false);
    // Only a worksheet node sets a default action again, below.
    projectPopup->setDefaultAction(nullptr);

    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    // Moving needs a node that is not top-level, alphabetical sorting turned off, and a worksheet
    // or outside-type node. Under an alphabetical sort the order comes from the titles, so manual
    // moves are hidden.
    const bool movable = node && node->parent() && !main_->IsAlphaSortDown() && rec &&
                         (rec->Type == ntWorksheet || rec->Type >= ntOutsideFirst);
    for (QAction *item : {N4, mnuMoveUp, mnuMoveDown})
        item->setVisible(movable);
    // With no record, only the separator and the move items decided above can be visible.
    if (!rec)
        return;

    const auto show = [](std::initializer_list<QAction *> items) {
        for (QAction *item : items)
            item->setVisible(true);
    };
    switch (rec->Type) {
    case ntWorksheet: {
        show({mnuEditDoc, mnuClone, mnuExportCell, mnuImportCell, mnuRename, mnuPrint, mnuTaoda, mnuPrintPreview,
              mnuDeleteDoc});
        // Makes editing the action a double-click or Enter on the node runs.
        projectPopup->setDefaultAction(mnuEditDoc);
        const QString parentTitle = node->parent() ? node->parent()->text(0) : QString();
        // The summary item is decided by the parent node's title text alone, not by any field of
        // the record.
        if (parentTitle.contains(QStringLiteral("统表1")) || parentTitle.contains(QStringLiteral("统表2")) ||
            (parentTitle.contains(QStringLiteral("优质工程_")) &&
             (parentTitle.contains(QStringLiteral("分项工程质量验收记录")) ||
              parentTitle.contains(QStringLiteral("分部工程质量验收记录")))))
            mnuGenerateSummary->setVisible(true);
        const ProjectFile *project = ActiveProject();
        CenterController *controller = ProgramGlobals::centerController();
        // Looks for a window already open on this project's file at this node's key.
        IEditWindow *window =
            project && controller ? controller->FindDocumentWindow(project->GetFileName(), rec->Pt) : nullptr;
        IDocumentWindow *document = window ? window->AsDocument() : nullptr;
        // Saving and closing are offered only for an open window of document kind 1.
        const bool editing = document && document->GetDocKind() == 1;
        mnuSaveDoc->setVisible(editing);
        mnuCloseDoc->setVisible(editing);
        break;
    }
    case ntFolder:
        show({mnuPrint, mnuImportTemplate, mnuGenContentList, mnuGenTotalContentList});
        break;
    case ntTemplate:
        show({MenuItemAddDoc, mnuRefCellAddDoc, mnuQuickAddDoc, mnuImportCell, mniRenameTemplate, mnuPrint,
              mnuPrintPreview, mnuEditTemplate, mnuExportTemplate, mnuImportTemplate, mnuDeleteTemplate});
        break;
    case ntOutsideFolder:
        show({mnuLinkDoc});
        break;
    default:
        // Outside types are the values from ntOutsideFirst up. Among them, only odd values from 51
        // up also get the embedded-export item, so 51 and 53 get it but 52 does not.
        if (rec->Type >= ntOutsideFirst) {
            show({mnuLinkedDocProperty, mnuDeleteDoc});
            if (rec->Type >= 51 && rec->Type % 2 == 1)
                mnuExportEmbededDoc->setVisible(true);
        }
        break;
    }
    // Applies to every node type, so any record marked deleted can be restored.
    mnuRestoreFromTrash->setVisible(rec->Deleted);
}

// --- Adding worksheets ----------------------------------------------------------------------

IDocumentWindow *TformContent::ActionNewDocExecute() {
    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    ProjectFile *project = ActiveProject();
    // Only a template node can add a worksheet. rec->OriginPt is passed as the library key, while
    // the node itself is passed as the template node in the project tree.
    if (!rec || !project || rec->Type != ntTemplate)
        return nullptr;
    return AddDocFromTemplateFile(project->table.get(), project->treeView, node, rec->OriginPt, 0, 0, QString());
}

IDocumentWindow *TformContent::AddDocFromTemplate(TTable *table, QTreeWidget *tree, double templatePt, int a, int b) {
    // Treats the tree's current item as the template node.
    return AddDocFromTemplateFile(table, tree, tree ? tree->currentItem() : nullptr, templatePt, a, b, QString());
}

IDocumentWindow *TformContent::AddDocFromTemplateFile(TTable *table, QTreeWidget *tree, QTreeWidgetItem *templateNode,
                                                      double templatePt, int, int, const QString &sourceName) {
    ProjectFile *project = ProjectOwning(table);
    const NodeRec *templateRec = GetNodeRec(templateNode);
    // The template node must belong to the given tree and the table must belong to an open
    // project. Otherwise nothing is asked or created.
    if (!project || !tree || !templateRec || templateNode->treeWidget() != tree)
        return nullptr;
    // The template's key in the project table, as opposed to templatePt, which keys the template
    // library.
    const double templateKey = templateRec->Pt;

    TTable *library = GetLibraryTable();
    if (library && !library->Active())
        library->Open();
    // Drops the library's filter so that FindKey searches every template.
    if (library) {
        library->SetFiltered(false);
        library->SetFilter(QString());
    }
    if (!library || !library->FindKey({templatePt})) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板库中无法找到此模板的记录！"), mkError, mbOK,
                       QStringLiteral("此模板如果是一个自定义的模板，可能已经被删除，如果不是自定义的模板，请重新安装程序再试。"));
        return nullptr;
    }
    const QString libraryTitle = library->FieldByName(QStringLiteral("Title"))->AsString();
    const QString libraryFile = library->FieldByName(QStringLiteral("FileName"))->AsString();
    // The suggested title is the text after the last underscore, for example "A_B_C" gives "C".
    // With no underscore, lastIndexOf returns -1 and mid(0) keeps the whole title.
    QString title = libraryTitle.mid(libraryTitle.lastIndexOf(u'_') + 1);
    // Cancelling the name dialog returns before any file or record exists.
    if (!InputQueryDlg(QStringLiteral("工作表名称"), QStringLiteral("请输入工作表的名称"), title))
        return nullptr;
    // Makes the template node current again once the dialog has closed.
    tree->setCurrentItem(templateNode);

    // The workbook first; nothing is added when it cannot be made.
    const QString source = sourceName.isEmpty() ? libraryFile : sourceName;
    const QString folder = project->GetWorkFolder();
    const QString sourceFile = AppFolder() + LibFolderName + u'/' + source + QStringLiteral(".cll");
    const QString newName = FreshWorkbookName(folder);
    const QString newFile = folder + u'/' + newName + QStringLiteral(".cll");
    // Checked before any copy, so a missing template file leaves the work folder untouched.
    if (source.isEmpty() || !QFileInfo::exists(sourceFile)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板的工作表文件不存在，不能增加工作表。"), mkError, mbOK,
                       sourceFile);
        return nullptr;
    }
    // A copy that fails (a full disk) says why: the template is there.
    if (QString why; !ReplaceFile::Copy(sourceFile, newFile, &why)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能增加工作表。\n") + why, mkError, mbOK, sourceFile);
        return nullptr;
    }
    // Each failure after the copy calls this, so a worksheet that never got a record leaves no
    // workbook file behind.
    const auto dropCopy = [&] { QFile::remove(newFile); };

    // The template's own record must be current before insertion. If it cannot be located, nothing
    // is inserted.
    if (!LocateKey(table, templateKey)) {
        dropCopy();
        ShowMessageBox(QString(),
                       QStringLiteral("错误：没有定位到纪录") + KeyText::FromDouble(templateKey) +
                           QStringLiteral("，请与软件供应商联系。"),
                       mkError, mbOK);
        return nullptr;
    }
    bool asChild = true;
    // When the template already has children, the last child is made current and asChild is false,
    // so the new node is placed relative to that last child.
    if (templateNode->childCount() > 0) {
        tree->setCurrentItem(templateNode->child(templateNode->childCount() - 1));
        asChild = false;
    }
    double newPt = -1.0;
    QTreeWidgetItem *node =
        InsertNodeRecord(tree, table, asChild, QStringLiteral("Title"), title, newPt, ntWorksheet, templatePt);
    if (!node) {
        dropCopy();
        OperationStopped(this);
        return nullptr;
    }
    // Re-sorting keeps an alphabetical tree in order after the new title is added.
    if (main_->IsAlphaSortDown())
        SortTree(tree);
    // Finds the new record again before writing its workbook name into it.
    if (!LocateKey(table, newPt)) {
        dropCopy();
        OperationStopped(this);
        return nullptr;
    }
    table->Edit();
    // Stores only the base name. The folder and the ".cll" extension are added back when the file
    // is used.
    table->FieldByName(QStringLiteral("FileName"))->SetAsString(newName);
    table->Post();
    project->SetModified(true);
    // Opens the new worksheet at once. Evaluation marks are installed only when the window is a
    // document window.
    IEditWindow *window = project->OpenDocument(newPt, node, ntWorksheet);
    IDocumentWindow *document = window ? window->AsDocument() : nullptr;
    if (document)
        document->InstallEvaluationMarks();
    return document;
}

void TformContent::mnuQuickAddDocClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidget *tree = ActiveTree();
    if (!project || !tree)
        return;
    TformSelectDoc dialog;
    dialog.LoadWorksheetTree(project);
    // Remembers the template node before the dialog, because ActionNewDocExecute acts on the
    // selected node and the selection may change while the dialog is open.
    QTreeWidgetItem *templateNode = tree->currentItem();
    if (Modal::exec(&dialog) != QDialog::Accepted)
        return;
    const NodeRec *reference = dialog.SelectedNodeRec();
    if (!reference)
        return;
    // Copies the key now, because the dialog's record is not used after this point.
    const double referencePt = reference->Pt;
    tree->setCurrentItem(templateNode);
    IDocumentWindow *added = ActionNewDocExecute();
    if (!added)
        return;

    TTable *table = project->table.get();
    // The reference workbook is read only when exactly one record carries its key. The filter is
    // dropped either way.
    if (FilterOnKey(table, referencePt)) {
        const QString file =
            WorkbookPath::In(project->GetWorkFolder(), table->FieldByName(QStringLiteral("FileName"))->AsString());
        if (!file.isEmpty())
            CopyReferenceValues(added, file, project->GetWorksheetPassword());
    }
    ClearFilter(table);
}

// Copies into the target's read-only label cells' neighbours the values
// that follow the same labels in the reference workbook, for the labels
// named in the settings section "参照名称列表".
void TformContent::CopyReferenceValues(IDocumentWindow *target, const QString &referenceFile, const QString &password) {
    // A target with no cell, or a reference file that does not open (OpenFile returns 0 or less),
    // copies nothing and leaves the target unmodified.
    TCell *cell = target->GetDocCell();
    if (!cell)
        return;
    TCell reference;
    if (reference.OpenFile(referenceFile, password) <= 0)
        return;
    QStringList names;
    TIniFile(AppFolder::settingsFile()).ReadSection(QStringLiteral("参照名称列表"), names);
    // A set of the section's key names, so each cell's label is matched with one lookup.
    const QSet<QString> labels(names.cbegin(), names.cend());
    bool anyCopied = false;

    for (int t = 0; t < cell->GetTotalSheets(); ++t)
        for (int c = 1; c <= cell->GetCols(t); ++c)
            for (int r = 1; r <= cell->GetRows(t); ++r) {
                const QString text = cell->GetCellString(c, r, t);
                if (text.isEmpty())
                    continue;
                const QString label = StripLineBreaks(text);
                // A label counts only when its text, with line breaks removed, is in the list and
                // its cell is read-only in the target.
                if (!labels.contains(label) || !IsCellReadOnly(cell, t, c, r))
                    continue;
                int lc1, lr1, lc2, lr2;
                // The value goes right of the label's merged range, on the range's first row. For
                // example, a label merged over columns 2–3 and rows 4–5 gets its value in column
                // 4, row 4.
                cell->GetMergeRange(c, r, lc1, lr1, lc2, lr2);
                bool copied = false;
                // Stops at the first reference cell with the same label. Its value is read from
                // the column right of that cell's merged range, on its first row.
                for (int s = 0; s < reference.GetTotalSheets() && !copied; ++s)
                    for (int rc = 1; rc <= reference.GetCols(s) && !copied; ++rc)
                        for (int rr = 1; rr <= reference.GetRows(s) && !copied; ++rr) {
                            const QString other = reference.GetCellString(rc, rr, s);
                            if (other.isEmpty() || StripLineBreaks(other) != label)
                                continue;
                            int c1, r1, c2, r2;
                            reference.GetMergeRange(rc, rr, c1, r1, c2, r2);
                            cell->SetCellString(lc2 + 1, lr1, t, reference.GetCellString(c2 + 1, r1, s));
                            copied = true;
                            anyCopied = true;
                        }
            }
    // Closes the reference workbook only after every label has been matched.
    reference.closefile();
    // The copied values are changes like any other: the window asks about
    // them on closing and saves them.
    if (anyCopied)
        target->SetDocModified(true);
}

void TformContent::mnuRefCellAddDocClick() {
    IDocumentWindow *document = ActionNewDocExecute();
    // Only a newly added document of kind 1 gets values. A cancelled or failed add does nothing
    // more.
    if (!document || document->GetDocKind() != 1)
        return;
    TCell *cell = document->GetDocCell();
    CenterController *controller = ProgramGlobals::centerController();
    if (!cell || !controller)
        return;
    // Name and value lines held by the controller. A label is filled only when a line with that
    // name exists.
    const QStringList &contents = controller->cellRefContents;
    const int s = cell->GetCurSheet();
    for (int c = 1; c <= cell->GetCols(s); ++c)
        for (int r = 1; r <= cell->GetRows(s); ++r) {
            int c1, r1, c2, r2;
            cell->GetMergeRange(c, r, c1, r1, c2, r2);
            // Each merged range is handled once, from its top-left cell, and only when that cell
            // is read-only.
            if (c1 != c || r1 != r || !IsCellReadOnly(cell, s, c, r))
                continue;
            const QString name = StripLineBreaks(cell->GetCellString(c, r, s));
            if (name.isEmpty() || NameValueLines::IndexOf(contents, name) < 0)
                continue;
            // The value goes into the column right of the merged range, on row r. For example, a
            // label over columns 2–3 of row 5 fills column 4 of row 5. Only the current sheet is
            // scanned.
            cell->SetCellString(c2 + 1, r, s, NameValueLines::Value(contents, name));
        }
    // Marked modified even when no label matched.
    document->SetDocModified(true);
}

void TformContent::mnuEditDocClick() {
    if (ProjectFile *project = ActiveProject())
        project->OpenSelectedDocument();
}

// --- Clone and rename ---------------------------------------------------------------------------

void TformContent::mnuCloneClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidget *tree = ActiveTree();
    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    if (!project || !rec)
        return;
    // The suggested title is the source node's own text.
    QString title = node->text(0);
    if (!InputQueryDlg(QStringLiteral("输入标题"), QStringLiteral("请输入新的工作表的标题："), title))
        return;

    TTable *table = project->table.get();
    // The source record must be the only one with its key. A miss clears the filter before
    // reporting.
    if (!FilterOnKey(table, rec->Pt)) {
        ClearFilter(table);
        ShowMessageBox(QStringLiteral("克隆错误"), QStringLiteral("找不到源内容。"), mkError, mbOK,
                       QStringLiteral("Pt=") + KeyText::FromDouble(rec->Pt));
        return;
    }
    // The workbook name, origin key and Jj flag are read while the filter is on, because the
    // clone's record is given the same origin and flag.
    const QString sourceName = table->FieldByName(QStringLiteral("FileName"))->AsString();
    const double originPt = table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    const bool jj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
    ClearFilter(table);

    // The workbook as last saved; the clone is made only when it copies.
    const QString folder = project->GetWorkFolder();
    QString why;
    const QString sourceFile = WorkbookPath::In(folder, sourceName, &why);
    const QString newName = FreshWorkbookName(folder);
    const QString newFile = folder + u'/' + newName + QStringLiteral(".cll");
    // Copies the workbook file as last saved, so edits still unsaved in an open window are not
    // cloned.
    if (sourceFile.isEmpty() || !ReplaceFile::Copy(sourceFile, newFile, &why)) {
        ShowMessageBox(QStringLiteral("克隆错误"), QStringLiteral("源工作表的文件不存在或者不能复制。\n") + why, mkError,
                       mbOK, sourceFile);
        return;
    }
    // The clone's drawings are its own copies of the source's.
    SketchFiles::Staged sketches(folder);
    // The drawings are staged before any record exists. A failure here removes the workbook copy
    // and adds nothing.
    if (!sketches.AddFilesOf(folder, rec->Pt)) {
        QFile::remove(newFile);
        ShowMessageBox(QStringLiteral("克隆错误"), SketchFiles::CopyFailed, mkError, mbOK, sketches.Error());
        return;
    }

    double newPt = 0;
    // The clone is the workbook as last saved, with the verdict saved with it.
    QTreeWidgetItem *clone =
        InsertNodeRecord(tree, table, false, QStringLiteral("Title"), title, newPt, ntWorksheet, originPt, jj);
    // The new record must be found alone by its key before it gets the workbook name. Otherwise
    // the copied file is removed.
    if (clone && FilterOnKey(table, newPt)) {
        table->Edit();
        table->FieldByName(QStringLiteral("FileName"))->SetAsString(newName);
        table->Post();
        project->SetModified(true);
        tree->setCurrentItem(clone);
        // Drawings are placed under the new key only after the record is written. A failure to
        // place them keeps the clone and reports the error.
        if (!sketches.Place(newPt))
            ShowMessageBox(QStringLiteral("克隆错误"), SketchFiles::CopyFailed, mkError, mbOK, sketches.Error());
    } else {
        QFile::remove(newFile);
        Modal::messageBox(this, QStringLiteral("没有定位到节点。"), QString(), MB_OK | MB_ICONERROR);
    }
    ClearFilter(table);
}

bool TformContent::docNameEditing(QTreeWidgetItem *node) const {
    const NodeRec *rec = GetNodeRec(node);
    // Only worksheet and template nodes may be renamed. Both the menu command and the edit handler
    // check this.
    return rec && (rec->Type == ntWorksheet || rec->Type == ntTemplate);
}

void TformContent::mnuRenameClick() {
    QTreeWidget *tree = ActiveTree();
    QTreeWidgetItem *node = SelectedNode();
    if (!tree || !docNameEditing(node))
        return;
    // Makes the node editable only when a rename starts, then opens the in-place editor on column
    // 0.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    tree->editItem(node, 0);
}

void TformContent::docNameEdited(QTreeWidgetItem *node, const QString &text) {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(node);
    if (!project || !rec || !docNameEditing(node))
        return;
    // Sets the text only when it differs from what the node already shows.
    if (node->text(0) != text)
        node->setText(0, text);
    project->RenameDocument(rec->Pt, text);
    if (main_->IsAlphaSortDown())
        SortTree(project->treeView);
    // A template's title is also renamed in the library, keyed by its origin key rather than its
    // key in the project.
    if (rec->Type == ntTemplate)
        RenameTemplateInLibrary(rec->OriginPt, text);
}

// The library's two tables of the region in use take the new title of a
// template; the title reaches them as a bound parameter, so any text is
// stored as typed.
void TformContent::RenameTemplateInLibrary(double originPt, const QString &title) {
    TQuery query;
    query.SetDatabaseName(AppFolder() + LibFolderName);
    // A failure in the first table is reported and the loop still updates the second. The two
    // tables are not changed together.
    for (const QString &table : {ProjectTableTemplate, SysTemplateTable}) {
        query.SQL().SetText(QStringLiteral("update ") + table + QStringLiteral(" set Title=:title where Pt=:pt"));
        query.ParamByName(QStringLiteral("title"))->SetAsString(title);
        query.ParamByName(QStringLiteral("pt"))->SetAsFloat(originPt);
        try {
            query.ExecSQL();
        } catch (const std::exception &e) {
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板库中的模板名称没有修改。"), mkError, mbOK,
                           QString::fromUtf8(e.what()));
        }
    }
    // Refreshes an open library table so that it shows the new title.
    if (TTable *library = GetLibraryTable(); library && library->Active())
        library->Refresh();
}

// --- Recycle bin ------------------------------------------------------------------------------------

void TformContent::mnuDeleteDocClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    // Only worksheet and outside-type nodes can be deleted.
    if (!project || !rec || !(rec->Type == ntWorksheet || rec->Type >= ntOutsideFirst))
        return;
    // A record already in the recycle bin is removed for good once confirmed. "No" and "Cancel"
    // both leave it unchanged.
    if (rec->Deleted) {
        const QString detail =
            QStringLiteral("工作表已经被放在回收站中，本次操作会永久删除工作表，并且无法恢复。如果不确信删除此工作表会造成什么"
                           "后果，建议不必永久删除。可以使用查看菜单中的\"显示回收站中的工作表来隐藏该工作表。\"");
        if (ShowMessageBox(QStringLiteral("警告"), QStringLiteral("确实要永久删除工作表？"), mkWarning,
                           mbYes | mbNo | mbCancel, detail) == mrYes)
            project->DeleteDocument(node);
        return;
    }
    const QString detail = QStringLiteral("工作表放入回收站并不是最终删除工作表，可以通过“查看”菜单->"
                                          "显示回收站中的文件来查看被移入回收站中的文件。");
    // A record not yet deleted only moves to the recycle bin, and only when the answer is "Yes".
    if (ShowMessageBox(QStringLiteral("警告"), QStringLiteral("确实要把工作表放入回收站？"), mkWarning,
                       mbYes | mbNo | mbCancel, detail) == mrYes)
        project->MoveToRecycleBin(node);
}

void TformContent::mnuRestoreFromTrashClick() {
    if (ProjectFile *project = ActiveProject())
        project->RestoreSelectedDocument();
}

void TformContent::mnuClearDeletedDocClick() {
    ProjectFile *project = ActiveProject();
    if (!project)
        return;
    if (ShowMessageBox(QStringLiteral("警告"),
                       QStringLiteral("是否清除本工程中所有已经删除的工作表？工作表清除后将无法恢复。"), mkWarning,
                       mbYes | mbNo | mbCancel) != mrYes)
        return;
    // The count of removed worksheets, or a negative code.
    const int n = project->EmptyRecycleBin();
    // The cancelled code is tested first, so it never reaches the error report below.
    if (n == ProjectFile::EmptyRecycleBinCancelled)
        return; // a worksheet window stayed open: nothing was removed
    if (n < 0)
        ShowMessageBox(QStringLiteral("警告"), QStringLiteral("清除已删除的工作表发生错误。"), mkWarning, mbOK);
    else if (n == 0)
        ShowMessageBox(QStringLiteral("信息"), QStringLiteral("没有已删除的工作表被清除。"), mkInformation, mbOK);
    else
        ShowMessageBox(QStringLiteral("信息"),
                       QStringLiteral("成功清除") + QString::number(n) + QStringLiteral("个已经删除的工作表。"),
                       mkInformation, mbOK);
}

// --- Save and close a worksheet's window ----------------------------------------------------------------

void TformContent::mnuSaveDocClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    CenterController *controller = ProgramGlobals::centerController();
    if (!project || !rec || !controller)
        return;
    // Saves only an open window of document kind 1, the same window the popup menu offers saving
    // for.
    if (IEditWindow *window = controller->FindDocumentWindow(project->GetFileName(), rec->Pt))
        if (IDocumentWindow *document = window->AsDocument(); document && document->GetDocKind() == 1)
            document->SaveDocument(false);
}

void TformContent::mnuCloseDocClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    CenterController *controller = ProgramGlobals::centerController();
    if (!project || !rec || !controller)
        return;
    // Closes any window found for the node, with no check of its kind.
    if (IEditWindow *window = controller->FindDocumentWindow(project->GetFileName(), rec->Pt))
        window->CloseWindow();
}
