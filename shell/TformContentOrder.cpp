// TformContent: the order of worksheets and outside files among their
// siblings ("向上移动", "向下移动").

#include "TformContent.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "KeyText.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "RecentDocItem.h"
#include "RegistryKeys.h"
#include "SiblingKeys.h"
#include "SketchFiles.h"
#include "TCell.h"
#include "TRegistry.h"
#include "TTable.h"
#include "TformMain.h"
#include "Utility.h"

#include <QApplication>
#include <QTreeWidget>

namespace {

// Worksheets and outside files are ordered by hand; templates and folders
// keep the keys by which the library knows them.
bool IsMovable(const NodeRec *rec) { return rec && (rec->Type == ntWorksheet || rec->Type >= ntOutsideFirst); }

// The recent-worksheet entries of a project, stored and listed, follow an
// exchange of the keys a and b.
void RekeyRecentDocuments(const QString &projectFile, double a, double b) {
    // Maps a to b and b to a and keeps any other key; for example, with a=3 and b=5, 3 becomes 5,
    // 5 becomes 3 and 4 stays 4.
    const auto swapped = [a, b](double pt) { return pt == a ? b : pt == b ? a : pt; };
    if (CenterController *controller = ProgramGlobals::centerController())
        for (RecentDocItem *item : controller->recentDocs)
            if (item && item->projectFile == projectFile)
                item->pt = swapped(item->pt);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // The in-memory list is already rekeyed when the stored list cannot be opened.
    if (!reg.OpenKeyReadOnly(RegistryKeys::RecentDocuments()))
        return;
    QStringList names;
    reg.GetKeyNames(names);
    reg.CloseKey();
    // The same reg object opens each subkey in turn after the parent key is closed.
    for (const QString &name : names) {
        if (!reg.OpenKey(RegistryKeys::RecentDocuments() + u'\\' + name, false))
            continue;
        const std::optional<double> pt = KeyText::ToDouble(reg.ReadString(QStringLiteral("pt")));
        // An entry whose pt does not parse, or whose key is neither a nor b, is left as it is.
        if (pt && (*pt == a || *pt == b) && reg.ReadString(QStringLiteral("project")) == projectFile)
            reg.WriteString(QStringLiteral("pt"), KeyText::FromDouble(swapped(*pt)));
        reg.CloseKey();
    }
}

} // namespace

// Gives true when the focus is on the project tree itself, or inside the active document window
// when that window shows the selected node's worksheet of this project and its cell is visible and
// not being edited; gives false otherwise, including when nothing has focus.
bool TformContent::MoveKeysApply() const {
    QWidget *focus = QApplication::focusWidget();
    QTreeWidget *tree = ActiveTree();
    if (!focus || !tree)
        return false;
    if (focus == tree)
        return true;
    // The worksheet a click on its node brought forward keeps the keys.
    const NodeRec *rec = GetNodeRec(tree->currentItem());
    IEditWindow *active = main_ ? main_->ActiveEditWindow() : nullptr;
    IDocumentWindow *document = active ? active->AsDocument() : nullptr;
    if (!rec || !document || document->GetProjectFile() != ActiveProject() || document->GetPt() != rec->Pt)
        return false;
    QWidget *window = document->GetWindow();
    const TCell *cell = document->GetDocCell();
    return window && (focus == window || window->isAncestorOf(focus)) && cell && cell->isVisible() &&
           !cell->isEditing();
}

void TformContent::mnuMoveUpClick() { MoveSibling(false); }

void TformContent::mnuMoveDownClick() { MoveSibling(true); }

void TformContent::MoveSibling(bool down) {
    ProjectFile *project = ActiveProject();
    QTreeWidget *tree = ActiveTree();
    QTreeWidgetItem *node = SelectedNode();
    NodeRec *rec = GetNodeRec(node);
    // Top-level nodes and alphabetical sorting leave the order unchanged.
    if (!project || !tree || !IsMovable(rec) || !node->parent() || main_->IsAlphaSortDown())
        return;
    QTreeWidgetItem *parent = node->parent();
    const int from = parent->indexOfChild(node);
    const int to = down ? from + 1 : from - 1;
    // The first child moving up gives -1 and the last moving down gives childCount, so both
    // return.
    if (to < 0 || to >= parent->childCount())
        return;
    QTreeWidgetItem *other = parent->child(to);
    NodeRec *otherRec = GetNodeRec(other);
    // The neighbour must be movable too, so a worksheet never takes a template's or folder's key.
    if (!IsMovable(otherRec))
        return;

    const double a = rec->Pt, b = otherRec->Pt;
    ProjectFile::BusyScope busy(project);
    // Open windows are found by the old keys, before anything is exchanged.
    IEditWindow *windowA = OpenWindowOf(project, a);
    IEditWindow *windowB = OpenWindowOf(project, b);
    // The sketch files are named after the keys: they change places too.
    // A sketch file that could not be put back is named in the message,
    // with where it is.
    const QString folder = project->GetWorkFolder();
    const QString unchanged = QStringLiteral("工作表的位置没有改变。");
    QString why;
    QStringList strays;
    // The sketch files are exchanged first; on failure, the keys and the table are still
    // untouched.
    if (!SketchFiles::Exchange(folder, a, b, &why, &strays)) {
        ShowMessageBox(QStringLiteral("错误"), (QStringList{unchanged} + strays).join(u'\n'), mkError, mbOK, why);
        return;
    }
    if (!ExchangeSiblingKeys(project->table.get(), a, b)) {
        // Exchanging the same pair again puts the sketch files back where they were.
        if (SketchFiles::Exchange(folder, a, b, &why, &strays)) {
            ShowMessageBox(QStringLiteral("错误"), unchanged, mkError, mbOK);
            return;
        }
        const QString text = QStringLiteral("工作表的位置没有改变，但草图没能换回原处：工作表“%1”的草图现在在“%2”名下，"
                                            "“%2”的草图在“%1”名下。")
                                 .arg(node->text(0), other->text(0));
        ShowMessageBox(QStringLiteral("错误"), (QStringList{text} + strays).join(u'\n'), mkError, mbOK, why);
        return;
    }
    // Both tables are reread so that they show the exchanged keys.
    project->table->Refresh();
    if (project->lookupTable && project->lookupTable->Active())
        project->lookupTable->Refresh();
    if (windowA)
        windowA->SetPt(b);
    if (windowB)
        windowB->SetPt(a);
    RekeyRecentDocuments(project->GetFileName(), a, b);

    // The node records and their children's Fpt follow the exchanged keys, keeping the tree in
    // step with the table.
    rec->Pt = b;
    otherRec->Pt = a;
    for (int i = 0; i < node->childCount(); ++i)
        if (NodeRec *child = GetNodeRec(node->child(i)))
            child->Fpt = b;
    for (int i = 0; i < other->childCount(); ++i)
        if (NodeRec *child = GetNodeRec(other->child(i)))
            child->Fpt = a;
    // Taking out and reinserting an item can collapse it, so its expanded state is saved and
    // restored. For example, with from=2 moving down to 3, after takeChild(2) the neighbour sits
    // at 2, and inserting at 3 places the node after it.
    const bool expanded = node->isExpanded();
    parent->takeChild(from);
    parent->insertChild(to, node);
    node->setExpanded(expanded);
    tree->setCurrentItem(node);
    project->SetModified(true);
}
