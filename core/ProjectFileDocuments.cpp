// ProjectFile: windows on worksheet and outside-file nodes, renaming, the
// recycle bin and deleting.

#include "ProjectFile.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "EDatabaseError.h"
#include "IDocumentWindow.h"
#include "IMainWindow.h"
#include "IOLEDocWindow.h"
#include "IWorksheetFactory.h"
#include "ProgramGlobals.h"
#include "SketchFiles.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

// Freezes painting of the main window for the lifetime of the object.
class PaintingFrozen {
public:
    PaintingFrozen() : main_(ProgramGlobals::formMain()) {
        if (main_)
            main_->FreezePainting(true);
    }
    ~PaintingFrozen() {
        if (main_)
            main_->FreezePainting(false);
    }
    PaintingFrozen(const PaintingFrozen &) = delete;
    PaintingFrozen &operator=(const PaintingFrozen &) = delete;

private:
    IMainWindow *main_;
};

} // namespace

bool ProjectFile::LocateRecord(double pt) {
    if (!ActivateTables())
        return false;
    if (table->Filtered())
        table->SetFiltered(false);
    table->DisableControls();
    const bool found = table->FindKey({pt});
    table->EnableControls();
    return found;
}

bool ProjectFile::CloseWindowsOn(const QList<double> &keys) {
    const QList<IEditWindow *> windows = documents;
    for (IEditWindow *window : windows)
        if (documents.contains(window) && keys.contains(window->GetPt()) && !window->CloseWindow())
            return false;
    return true;
}

QTreeWidgetItem *ProjectFile::NodeAfterQuestions(QTreeWidgetItem *node, double pt) const {
    // The questions let events run; the project's own tree is asked again.
    return treeView ? FindNodeByKey(treeView, pt) : node;
}

IEditWindow *ProjectFile::OpenDocument(double pt, QTreeWidgetItem *, int type) {
    if (CenterController *controller = ProgramGlobals::centerController()) {
        if (IEditWindow *open = controller->FindDocumentWindow(fileName, pt)) {
            if (IDocumentWindow *document = open->AsDocument())
                document->ShowDocumentWindow();
            else
                open->ShowWindow();
            return open;
        }
    }
    IWorksheetFactory *factory = ProgramGlobals::worksheets();
    if (!factory)
        return nullptr;
    IEditWindow *window = nullptr;
    {
        PaintingFrozen frozen;
        if (type == ntWorksheet) {
            IDocumentWindow *document = factory->CreateDocument(tabSheet, 1, pt, this);
            if (!document)
                return nullptr;
            document->SetDocKind(1);
            // A workbook that cannot be read opens no window (the window
            // has said why).
            if (!document->LoadDocument()) {
                document->DestroyWindow();
                return nullptr;
            }
            document->ShowDocumentWindow();
            if (QAction *excel = document->GetDocExportExcelAction())
                excel->setEnabled(true);
            window = document;
        } else if (type >= ntOutsideFirst && type <= ntOutsideLast) {
            IOLEDocWindow *outside = factory->CreateOLEDoc(qApp);
            if (!outside)
                return nullptr;
            outside->SetProjectFile(this);
            outside->OpenLinkedDocument(table.get(), pt);
            outside->ShowWindow();
            window = outside;
        } else {
            return nullptr;
        }
    }
    documents.append(window);
    window->SetIndexInProject(int(documents.size()) - 1);
    return window;
}

void ProjectFile::OpenSelectedDocument() {
    if (!treeView)
        return;
    QTreeWidgetItem *node = treeView->currentItem();
    const NodeRec *rec = GetNodeRec(node);
    if (rec && (rec->Type == ntWorksheet || rec->Type >= ntOutsideFirst))
        OpenDocument(rec->Pt, node, rec->Type);
}

void ProjectFile::RemoveDocument(int index) {
    if (index < 0 || index >= documents.size())
        return;
    documents.removeAt(index);
    for (int i = index; i < documents.size(); ++i)
        if (documents.at(i))
            documents.at(i)->SetIndexInProject(i);
}

void ProjectFile::RenameDocument(double pt, const QString &title) {
    if (!LocateRecord(pt))
        return;
    table->Edit();
    table->FieldByName(QStringLiteral("Title"))->SetAsString(title);
    table->Post();
    SetModified(true);
    // An open window shows the new title.
    for (IEditWindow *window : std::as_const(documents))
        if (window && window->GetPt() == pt)
            window->Retitle(title);
}

bool ProjectFile::MoveToRecycleBin(QTreeWidgetItem *node) {
    const NodeRec *rec = GetNodeRec(node);
    if (!rec)
        return false;
    const double pt = rec->Pt;
    // With the bin hidden the worksheet leaves the tree: its window closes
    // first, with its save question, while record and node are still there.
    if (!ShowRecycledDocs && !CloseWindowsOn({pt}))
        return false;
    if (!LocateRecord(pt))
        return false;
    table->Edit();
    table->FieldByName(QStringLiteral("Deleted"))->SetAsBoolean(true);
    table->Post();
    if (QTreeWidgetItem *current = NodeAfterQuestions(node, pt)) {
        SetNodeImage(current, 6);
        if (ShowRecycledDocs)
            GetNodeRec(current)->Deleted = true;
        else
            DeleteNode(current);
    }
    SetModified(true);
    return true;
}

bool ProjectFile::DeleteDocument(QTreeWidgetItem *node) {
    const NodeRec *rec = GetNodeRec(node);
    if (!rec)
        return false;
    const double pt = rec->Pt;
    if (!CloseWindowsOn({pt}) || !LocateRecord(pt))
        return false;
    table->Delete();
    // Its drawings go with it: a key set free must not bring them back to
    // the next worksheet that gets it.
    SketchFiles::Remove(workFolder, pt);
    DeleteNode(NodeAfterQuestions(node, pt));
    SetModified(true);
    return true;
}

void ProjectFile::RestoreSelectedDocument() {
    QTreeWidgetItem *node = treeView ? treeView->currentItem() : nullptr;
    NodeRec *rec = GetNodeRec(node);
    if (!rec || !LocateRecord(rec->Pt))
        return;
    rec->Deleted = false;
    table->Edit();
    table->FieldByName(QStringLiteral("Deleted"))->SetAsBoolean(false);
    table->Post();
    // The worksheet comes back with its verdict.
    rec->Jj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
    SetNodeImage(node, ImageIndexFor(rec->Type, rec->Jj, false));
    SetModified(true);
}

int ProjectFile::EmptyRecycleBin() {
    if (table->TableName().isEmpty())
        return -1;
    // Windows on recycled worksheets close first, with their save question;
    // a cancel leaves the bin as it is.
    QList<double> recycledKeys;
    try {
        for (IEditWindow *window : std::as_const(documents))
            if (LocateRecord(window->GetPt()) && table->FieldByName(QStringLiteral("Deleted"))->AsBoolean())
                recycledKeys.append(window->GetPt());
    } catch (const std::exception &) {
        return -1;
    }
    if (!CloseWindowsOn(recycledKeys))
        return EmptyRecycleBinCancelled;
    table->Close();
    try {
        table->Open();
        table->FlushBuffers();
        table->SetFilter(QStringLiteral("Deleted=true"));
        table->SetFiltered(true);
        const int n = table->RecordCount();
        QList<double> deletedKeys;
        if (n > 0) {
            table->StartTransaction();
            try {
                // A delete moves on to the next recycled record: one walk
                // of the table, where going back to the first each time
                // would read past the records before it again and again.
                table->First();
                while (!table->IsEmpty()) {
                    deletedKeys.append(table->FieldByName(QStringLiteral("Pt"))->AsFloat());
                    table->Delete();
                    if (table->Eof())
                        table->First();
                }
                table->Commit();
            } catch (...) {
                table->Rollback();
                throw;
            }
        }
        SketchFiles::Remove(workFolder, deletedKeys);
        table->Close();
        table->Open();
        table->SetFiltered(false);
        table->SetFilter(QString());

        QList<QTreeWidgetItem *> recycled;
        std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *node) {
            const NodeRec *rec = GetNodeRec(node);
            if (rec && rec->Deleted) {
                recycled.append(node);
                return; // its subtree goes with it
            }
            for (int i = 0; i < node->childCount(); ++i)
                collect(node->child(i));
        };
        if (treeView)
            for (int i = 0; i < treeView->topLevelItemCount(); ++i)
                collect(treeView->topLevelItem(i));
        for (QTreeWidgetItem *node : std::as_const(recycled))
            DeleteNode(node);
        SetModified(true);
        return n;
    } catch (const std::exception &) {
        return -1;
    }
}
