// TformContent: outside files in the project tree — bringing a file in
// (linked or embedded), editing an outside file's properties and exporting
// an embedded file.

#include "TformContent.h"

#include "CllCodec.h"
#include "DbTreeView.h"
#include "EDatabaseError.h"
#include "FileBytes.h"
#include "IEditWindow.h"
#include "IWorksheetFactory.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ReplaceFile.h"
#include "TBlobField.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

const QString LinkFailed = QStringLiteral("发生错误，未能正确引入工作表,请与软件供应商联系。");

// Makes table stand on record pt, with its filter off; false when there is
// no such record.
bool LocateOutsideRecord(TTable *table, double pt) {
    if (!table->Active())
        table->Open();
    if (table->Filtered())
        table->SetFiltered(false);
    return table->FindKey({pt});
}

// The node type of an outside file: 50 + link type + 2 × file kind.
int OutsideType(const IWorksheetFactory::LinkDocChoice &choice) {
    return ntOutsideFirst + choice.linkType + 2 * choice.fileType;
}

// What LinkResource is to hold for the choice: the file's bytes
// (embedded) or its absolute path (linked, as GB18030 text). An embedded
// file larger than MaxEmbeddedFile is refused with its name and size before
// anything is read; one that cannot be read is reported (with the reason).
// Both give false.
bool ReadResource(const IWorksheetFactory::LinkDocChoice &choice, QByteArray &resource, QString &path) {
    path = QFileInfo(choice.file).absoluteFilePath();
    if (choice.linkType == 0)
        return true;
    const QFileInfo info(path);
    if (info.isFile() && info.size() > TformContent::MaxEmbeddedFile) {
        ShowMessageBox(QStringLiteral("错误"),
                       QStringLiteral("文件“%1”有 %2，大于 %3 MB，不能嵌入工程。可以用链接的方式引入它。")
                           .arg(info.fileName(), CllCodec::sizeText(info.size()))
                           .arg(TformContent::MaxEmbeddedFile >> 20),
                       mkError, mbOK, path);
        return false;
    }
    QString why;
    if (FileBytes::Read(path, TformContent::MaxEmbeddedFile, resource, &why))
        return true;
    ShowMessageBox(QStringLiteral("错误"), LinkFailed, mkError, mbOK, why);
    return false;
}

// "引入文档" with the choice preset, and the resource of the confirmed
// choice; false when cancelled or the file cannot be read.
bool AskForOutsideFile(IWorksheetFactory *factory, IWorksheetFactory::LinkDocChoice &choice, QByteArray &resource,
                       QString &path) {
    return factory->ExecLinkDoc(choice) == 1 && ReadResource(choice, resource, path);
}

// Writes type, title and LinkResource into record pt. False (the edit
// cancelled) when the record is missing or the table refuses the post.
bool StoreOutsideRecord(TTable *table, double pt, int type, const QString &title, bool embedded,
                        const QByteArray &bytes, const QString &path) {
    try {
        if (!LocateOutsideRecord(table, pt))
            return false;
        table->Edit();
        table->FieldByName(QStringLiteral("Type"))->SetAsInteger(type);
        table->FieldByName(QStringLiteral("Title"))->SetAsString(title);
        auto *resource = static_cast<TBlobField *>(table->FieldByName(QStringLiteral("LinkResource")));
        if (embedded)
            resource->SetAsBytes(bytes);
        else
            resource->SetAsString(path);
        table->Post();
        return true;
    } catch (const EDatabaseError &) {
        if (table->State() == dsEdit || table->State() == dsInsert)
            table->Cancel();
        return false;
    }
}

// Removes record pt when it is there (a step that added it failed).
void RemoveRecord(TTable *table, double pt) {
    try {
        if (table->FindKey({pt}))
            table->Delete();
    } catch (const EDatabaseError &) {
        // The step's own failure is what the clerk reads; a record left here
        // names a file that is not there and shows as missing.
    }
}

// The file name the export proposes: the title, with the kind's extension
// appended unless the title ends in it (in any case); kind 3 none.
QString ExportProposal(const QString &title, int fileKind, QString &filter) {
    static const struct {
        const char16_t *filter;
        const char16_t *ext;
    } kinds[] = {
        {u"word文档(*.doc)|*.doc|所有文件(*.*)|*.*", u"doc"},
        {u"Excel文档(*.xls)|*.xls|所有文件(*.*)|*.*", u"xls"},
        {u"纯文本文件(*.txt)|*.txt|所有文件(*.*)|*.*", u"txt"},
    };
    if (fileKind < 0 || fileKind > 2) {
        filter = QStringLiteral("所有文件(*.*)|*.*");
        return title;
    }
    filter = QString::fromUtf16(kinds[fileKind].filter);
    const QString ext = QString::fromUtf16(kinds[fileKind].ext);
    return QFileInfo(title).suffix().toLower() == ext ? title : title + u'.' + ext;
}

} // namespace

void TformContent::mnuLinkDocClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidgetItem *folder = SelectedNode();
    const NodeRec *folderRec = GetNodeRec(folder);
    IWorksheetFactory *factory = ProgramGlobals::worksheets();
    if (!project || !project->treeView || !project->table || !folderRec || folderRec->Type != ntOutsideFolder ||
        !factory)
        return;
    // The dialog and the messages let events run: the project stays open.
    const ProjectFile::BusyScope busy(project);
    const double folderPt = folderRec->Pt;
    IWorksheetFactory::LinkDocChoice choice;
    QByteArray bytes;
    QString path;
    if (!AskForOutsideFile(factory, choice, bytes, path))
        return;

    QTreeWidget *tree = project->treeView;
    folder = FindNodeByKey(tree, folderPt);
    if (!folder)
        return;
    tree->setCurrentItem(folder);
    const int type = OutsideType(choice);
    double newPt = 0;
    QTreeWidgetItem *node = nullptr;
    try {
        node = InsertNodeRecord(tree, project->table.get(), true, QStringLiteral("Title"), choice.name, newPt, type, -1.0);
    } catch (const EDatabaseError &) {
        node = nullptr;
    }
    if (!node || !StoreOutsideRecord(project->table.get(), newPt, type, choice.name, choice.linkType == 1, bytes, path)) {
        // Neither a node without record nor a record without its file stays.
        const QString detail = LastErrorText();
        if (node) {
            RemoveRecord(project->table.get(), newPt);
            DeleteNode(node);
            tree->setCurrentItem(FindNodeByKey(tree, folderPt));
        }
        ShowMessageBox(QStringLiteral("错误"), LinkFailed, mkError, mbOK, detail);
        return;
    }
    project->SetModified(true);
}

void TformContent::mnuLinkedDocPropertyClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    IWorksheetFactory *factory = ProgramGlobals::worksheets();
    if (!project || !project->treeView || !project->table || !rec || rec->Type < ntOutsideFirst ||
        rec->Type > ntOutsideLast || !factory)
        return;
    const ProjectFile::BusyScope busy(project);
    const double pt = rec->Pt;
    TTable *table = project->table.get();
    if (!LocateOutsideRecord(table, pt))
        return;

    const int oldType = table->FieldByName(QStringLiteral("Type"))->AsInteger();
    IWorksheetFactory::LinkDocChoice choice;
    choice.name = table->FieldByName(QStringLiteral("Title"))->AsString();
    choice.fileType = (oldType - ntOutsideFirst) / 2;
    choice.linkType = oldType % 2;
    // An embedded file is asked for again; a linked one shows its path.
    if (choice.linkType == 0)
        choice.file = table->FieldByName(QStringLiteral("LinkResource"))->AsString();
    QByteArray bytes;
    QString path;
    if (!AskForOutsideFile(factory, choice, bytes, path))
        return;

    const int type = OutsideType(choice);
    // Whether the record keeps the document it holds: an open window of it
    // then only takes the new name.
    bool sameDocument = false;
    if (type == oldType) {
        try {
            sameDocument = LocateOutsideRecord(table, pt) &&
                           (choice.linkType == 1 ? static_cast<TBlobField *>(table->FieldByName(QStringLiteral("LinkResource")))
                                                           ->AsBytes() == bytes
                                                 : table->FieldByName(QStringLiteral("LinkResource"))->AsString() == path);
        } catch (const EDatabaseError &) {
            // Not known to be the same: an open window closes.
        }
    }
    if (!StoreOutsideRecord(table, pt, type, choice.name, choice.linkType == 1, bytes, path)) {
        ShowMessageBox(QStringLiteral("错误"), LinkFailed, mkError, mbOK, LastErrorText());
        return;
    }
    if (QTreeWidgetItem *node = FindNodeByKey(project->treeView, pt)) {
        node->setText(0, choice.name);
        SetNodeImage(node, 7 + choice.fileType);
        if (NodeRec *nodeRec = GetNodeRec(node))
            nodeRec->Type = qint16(type);
    }
    project->SetModified(true);
    // A window that shows what the record no longer holds is closed (opened
    // again, it shows the new file). Nothing is written from these windows.
    QList<IEditWindow *> windows;
    for (IEditWindow *window : std::as_const(project->documents))
        if (window && window->GetPt() == pt)
            windows.append(window);
    for (IEditWindow *window : std::as_const(windows)) {
        if (sameDocument)
            window->Retitle(choice.name);
        else
            window->CloseWindow();
    }
}

void TformContent::mnuExportEmbededDocClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    if (!project || !project->table || !rec || rec->Type < ntOutsideFirst || rec->Type > ntOutsideLast ||
        rec->Type % 2 == 0)
        return;
    const ProjectFile::BusyScope busy(project);
    TTable *table = project->table.get();
    if (!LocateOutsideRecord(table, rec->Pt))
        return;
    const int type = table->FieldByName(QStringLiteral("Type"))->AsInteger();
    const QString title = table->FieldByName(QStringLiteral("Title"))->AsString();
    const QByteArray bytes = static_cast<TBlobField *>(table->FieldByName(QStringLiteral("LinkResource")))->AsBytes();

    QString filter;
    const QString proposal = ExportProposal(title, (type - ntOutsideFirst) / 2, filter);
    const QString file = Modal::getSaveFileName(this, QStringLiteral("导出文档"), proposal, filter);
    if (file.isEmpty())
        return;
    QString why;
    if (!ReplaceFile::Write(file, bytes, &why)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("文件导出失败。") + u'\n' + why, mkError, mbOK, file);
        return;
    }
    ShowMessageBox(QString(), QStringLiteral("成功导出文件。"), mkInformation, mbOK);
}
