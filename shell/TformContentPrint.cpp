// TformContent: printing, print preview and overlay printing from the
// project tree. Sources are never written: a workbook prepared for printing
// is saved only as a copy in a private temporary folder that goes with the
// command, and a workbook that does not open is never printed.

#include "TformContent.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "CllCodec.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "IWorksheetFactory.h"
#include "KeyText.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "PrintMargins.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ScratchFolder.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TformMain.h"
#include "Utility.h"
#include "WaitCursor.h"
#include "WorkbookPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>

namespace {

constexpr int White = 0xFFFFFF;

// The binding line of the global print settings: its width, 0 when off.
struct Binding {
    bool on = true;
    int width = 150;
};

Binding ReadBinding() {
    const TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("GlobalPrintSetup");
    Binding binding;
    binding.on = ini.ReadBool(section, QStringLiteral("留装订线"), true);
    binding.width = binding.on ? ini.ReadInteger(section, QStringLiteral("装订宽度"), 150) : 0;
    return binding;
}

// Fills every cell bound to a project property (note "Type" set, not
// "Locked") with the property's value, "" when the project has none.
void FillBoundCells(TCell &cell, const ProjectFile *project) {
    for (int s = 0; s < cell.GetTotalSheets(); ++s)
        for (int c = 1; c <= cell.GetCols(s); ++c)
            for (int r = 1; r <= cell.GetRows(s); ++r) {
                const QString name = GetCellTypeAttr(&cell, s, c, r);
                if (!name.isEmpty() && !IsCellLocked(&cell, s, c, r))
                    cell.SetCellString(c, r, s, project->GetProperty(name));
            }
}

// Opens the library template of key originPt: "lib/<FileName>.cll", or the
// record's stored content when that file is missing (written into folder
// first), with the library's password and then without. False when the
// template is not in the library or does not open.
bool OpenTemplate(TCell &cell, double originPt, const QString &folder) {
    TTable library;
    library.SetDatabaseName(AppFolder() + LibFolderName);
    library.SetTableName(SysTemplateTable);
    library.SetIndexFieldNames(QStringLiteral("Pt"));
    try {
        library.Open();
    } catch (const std::exception &) {
        return false;
    }
    if (!library.FindKey({originPt}))
        return false;
    QString source;
    if (TField *name = library.FindField(QStringLiteral("FileName")); name && !name->AsString().isEmpty())
        source = AppFolder() + LibFolderName + u'/' + name->AsString() + QStringLiteral(".cll");
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        auto *field = dynamic_cast<TBlobField *>(library.FindField(QStringLiteral("content")));
        const QByteArray content = field ? field->AsBytes() : QByteArray();
        if (content.isEmpty() || folder.isEmpty())
            return false;
        source = QDir(folder).filePath(RandomLetters(8) + QStringLiteral(".cll"));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return cell.OpenFile(source, GetDocumentPassword()) > 0 || cell.OpenFile(source, QString()) > 0;
}

// The open window of a node when it edits a worksheet (kind 1).
IDocumentWindow *EditingDocument(IEditWindow *window) {
    IDocumentWindow *document = window ? window->AsDocument() : nullptr;
    return document && document->GetDocKind() == 1 && document->GetDocCell() ? document : nullptr;
}

// Writes a workbook without a password to path in a command's private
// folder. The copy goes with the folder, so it is written plainly, without
// the flush to disk that a file the user keeps is given.
bool WritePrivateCopy(const Workbook &book, const QString &path) {
    const QByteArray bytes = CllCodec::encode(book, QString());
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// Opens in cell a copy of what an editing window shows now, unsaved edits
// included, through a file in folder; the window itself is untouched.
bool OpenWindowCopy(TCell &cell, IDocumentWindow *document, const QString &folder) {
    const QString copy = QDir(folder).filePath(RandomLetters(8) + QStringLiteral(".cll"));
    return WritePrivateCopy(document->GetDocCell()->workbook(), copy) &&
           cell.OpenFile(copy, QString()) > 0;
}

// A private folder for one command's copies, deleted with the object.
std::unique_ptr<ScratchFolder> PrivateFolder() {
    auto folder = std::make_unique<ScratchFolder>(QStringLiteral("print-"));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

void NotOpened(const QString &what) {
    ShowMessageBox(QStringLiteral("错误"), what + QStringLiteral("不能打开，没有打印。"), mkError, mbOK);
}

void NoPrivateFolder() {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能建立打印用的临时文件夹。"), mkError, mbOK,
                   GetTempFolder());
}

} // namespace

// --- Worksheet files -------------------------------------------------------------------------------

// The worksheet workbook of a project record, found by key with the table's
// filter off; empty when the record is missing or names no file, or (with
// the reason in *refusal) names one outside the working folder.
QString TformContent::WorksheetFile(ProjectFile *project, double pt, QString *refusal) {
    TTable *table = project->table.get();
    if (!table)
        return {};
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->SetFilter(QString());
    if (!table->FindKey({pt}))
        return {};
    const QString name = table->FieldByName(QStringLiteral("FileName"))->AsString();
    return name.isEmpty() ? QString() : WorkbookPath::In(project->GetWorkFolder(), name, refusal);
}

// Opens a worksheet of the project from its file with the project's
// worksheet password; false when it is not found or does not open.
bool TformContent::OpenWorksheet(TCell &cell, ProjectFile *project, double pt) {
    const QString file = WorksheetFile(project, pt);
    return !file.isEmpty() && QFileInfo::exists(file) && cell.OpenFile(file, project->GetWorksheetPassword()) > 0;
}

// --- Print ---------------------------------------------------------------------------------------

void TformContent::mnuPrintClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    if (!project || !rec)
        return;
    const NodeRec node = *rec;
    if (RunInWindow(project, node.Pt, &IDocumentWindow::docPrintActionExecute))
        return;
    if (node.Type == ntWorksheet)
        PrintWorksheet(project, node.Pt);
    else if (node.Type == ntFolder || node.Type == ntTemplate)
        BatchPrint(project, node.Pt);
}

void TformContent::PrintWorksheet(ProjectFile *project, double pt) {
    QString refusal;
    if (WorksheetFile(project, pt, &refusal).isEmpty()) {
        if (!refusal.isEmpty())
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("工作表文件不能打开，没有打印。\n") + refusal, mkError,
                           mbOK);
        else
            Modal::messageBox(this, QStringLiteral("没有定位到工作表节点。"), QString(), MB_OK | MB_ICONSTOP);
        return;
    }
    ProjectFile::BusyScope busy(project);
    TCell cell;
    if (!OpenWorksheet(cell, project, pt)) {
        NotOpened(QStringLiteral("工作表文件"));
        return;
    }
    FillBoundCells(cell, project);
    cell.SetPrintTitle(NodeTitle(project, pt));
    cell.PrintSheet(0, 0);
    cell.closefile();
}

void TformContent::BatchPrint(ProjectFile *project, double pt) {
    IWorksheetFactory *factory = ProgramGlobals::worksheets();
    if (!factory || !project->table)
        return;
    IWorksheetFactory::PrintSelection selection;
    const int result = factory->ExecPrintSelect(project->table.get(), pt, true, selection);
    ClearTableFilter(project->table.get());
    if (result != 1)
        return;

    ProjectFile::BusyScope busy(project);
    const QPointer<TformMain> main = main_;
    const std::unique_ptr<ScratchFolder> folder = PrivateFolder();
    if (!folder) {
        NoPrivateFolder();
        return;
    }
    WaitCursor wait;
    PrintMargins margins;
    // Each gathered workbook: its copy, its number of sheets and its title.
    struct Gathered {
        QString copy;
        int sheets;
        QString title;
    };
    QList<Gathered> gathered;
    QStringList skipped;
    const QList<NodeRec> entries = selection.checked;
    const int n = int(entries.size());
    for (int k = 0; k < n; ++k) {
        const NodeRec &entry = entries.at(k);
        const int percent = k * 100 / n;
        if (main)
            main->ShowStatusProgress(percent,
                                     QStringLiteral("正在生成打印内容...") + QString::number(percent) + u'%');
        TCell work;
        bool opened = false;
        if (entry.Type == ntWorksheet) {
            if (IDocumentWindow *document = EditingDocument(OpenWindowOf(project, entry.Pt)))
                opened = OpenWindowCopy(work, document, folder->path());
            else
                opened = OpenWorksheet(work, project, entry.Pt);
            if (opened)
                FillBoundCells(work, project);
        } else if (entry.Type == ntTemplate && !selection.exceptTemplate) {
            opened = OpenTemplate(work, entry.OriginPt, folder->path());
        } else {
            continue;
        }
        if (!opened) {
            skipped.append(NodeTitle(project, entry.Pt));
            continue;
        }
        work.SetRdonlyCellColor(White);
        margins.Take({work.PrintGetMargin(0), work.PrintGetMargin(1), work.PrintGetMargin(2), work.PrintGetMargin(3)});
        work.PrintSetAlign(0, 0);
        const QString copy = QDir(folder->path()).filePath(QString::number(k + 1) + QStringLiteral(".cll"));
        if (!WritePrivateCopy(work.workbook(), copy)) {
            skipped.append(NodeTitle(project, entry.Pt));
            continue;
        }
        gathered.append({copy, work.GetTotalSheets(), NodeTitle(project, entry.Pt)});
        work.closefile();
    }
    ClearTableFilter(project->table.get());

    if (gathered.isEmpty()) {
        if (main)
            main->ShowStatusProgress(0, QStringLiteral("就绪"));
        ShowMessageBox(QStringLiteral("信息"), QStringLiteral("没有可以打印的工作表。"), mkInformation, mbOK,
                       skipped.join(u'\n'));
        return;
    }
    if (const Binding binding = ReadBinding(); binding.on)
        margins.Bind(binding.width);

    // A workbook holds a limited number of sheets: the gathered sheets go in
    // order into as many jobs as they need, a workbook split between two
    // jobs where one is full.
    struct Piece {
        int workbook, first, count;
    };
    const int capacity = Workbook::MaxSheets - 1; // a job's workbook keeps one sheet of its own until the end
    QList<QList<Piece>> jobs(1);
    int room = capacity;
    for (int i = 0; i < gathered.size(); ++i)
        for (int first = 0; first < gathered.at(i).sheets;) {
            if (room == 0) {
                jobs.append(QList<Piece>());
                room = capacity;
            }
            const int count = std::min(room, gathered.at(i).sheets - first);
            jobs.last().append(Piece{i, first, count});
            first += count;
            room -= count;
        }

    // What is not on paper, by title, each once and in order.
    QStringList unprinted;
    const auto notPrinted = [&unprinted](const QString &title) {
        if (!unprinted.contains(title))
            unprinted.append(title);
    };
    if (main)
        main->ShowStatusProgress(100, QStringLiteral("正在等待打印机打印完成"));
    for (const QList<Piece> &job : std::as_const(jobs)) {
        TCell combined;
        QList<int> inJob;
        for (const Piece &piece : job) {
            const Gathered &g = gathered.at(piece.workbook);
            if (combined.AppendSheetFromFile(g.copy, piece.first, piece.count) != piece.count)
                notPrinted(g.title);
            if (!inJob.contains(piece.workbook))
                inJob.append(piece.workbook);
        }
        // The combined workbook's own first sheet is not printed.
        combined.DeleteSheet(0, 1);
        combined.SetRdonlyCellColor(White);
        FillBoundCells(combined, project);
        combined.PrintSetPrintCopies(selection.copies > 0 ? selection.copies : 1);
        combined.PrintSetSheetOpt(3);
        combined.PrintSetAlign(0, 0);
        combined.PrintSetPaper(9);
        combined.PrintSetMargin(margins.top(), margins.left(), margins.bottom(), margins.right());
        combined.PrintSetAlign(1, 0);
        combined.PrintPageBreak(1);
        combined.SetPrintTitle(NodeTitle(project, pt));
        if (combined.PrintSheet(0, 0) <= 0)
            for (int i : std::as_const(inJob))
                notPrinted(gathered.at(i).title);
    }
    if (main)
        main->ShowStatusProgress(0, QStringLiteral("就绪"));
    if (!skipped.isEmpty())
        ShowMessageBox(QStringLiteral("警告"), QStringLiteral("以下工作表不能打开，没有打印。"), mkWarning, mbOK,
                       skipped.join(u'\n'));
    if (!unprinted.isEmpty())
        ShowMessageBox(QStringLiteral("警告"), QStringLiteral("打印没有完成，以下工作表没有全部打印。"), mkWarning, mbOK,
                       unprinted.join(u'\n'));
}

// --- Preview ---------------------------------------------------------------------------------------

void TformContent::mnuPrintPreviewClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    if (!project || !rec)
        return;
    const NodeRec node = *rec;
    if (RunInWindow(project, node.Pt, &IDocumentWindow::docPrintPreviewExecute))
        return;
    if (node.Type != ntWorksheet && node.Type != ntTemplate)
        return;
    ProjectFile::BusyScope busy(project);
    const std::unique_ptr<ScratchFolder> folder = PrivateFolder();
    if (!folder) {
        NoPrivateFolder();
        return;
    }
    TCell cell;
    if (node.Type == ntTemplate) {
        if (!OpenTemplate(cell, node.OriginPt, folder->path())) {
            NotOpened(QStringLiteral("模板文件"));
            return;
        }
    } else {
        const bool found = !WorksheetFile(project, node.Pt).isEmpty();
        const bool opened = found && OpenWorksheet(cell, project, node.Pt);
        ClearTableFilter(project->table.get());
        if (!opened) {
            if (found)
                NotOpened(QStringLiteral("工作表文件"));
            return;
        }
    }
    cell.PrintSetSheetOpt(3);
    cell.SetRdonlyCellColor(White);
    cell.SetPrintTitle(NodeTitle(project, node.Pt));
    cell.PrintPreview(1, 0);
    cell.closefile();
}

// --- Overlay print ----------------------------------------------------------------------------------

void TformContent::mnuTaodaClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    if (!project || !rec)
        return;
    const NodeRec node = *rec;
    IEditWindow *window = OpenWindowOf(project, node.Pt);
    IDocumentWindow *document = EditingDocument(window);
    if (window && !document)
        return;
    if (!document && node.Type != ntWorksheet)
        return;

    ProjectFile::BusyScope busy(project);
    const std::unique_ptr<ScratchFolder> folder = PrivateFolder();
    if (!folder) {
        NoPrivateFolder();
        return;
    }
    TCell cell;
    if (document) {
        if (!OpenWindowCopy(cell, document, folder->path())) {
            NotOpened(QStringLiteral("工作表"));
            return;
        }
    } else {
        const bool found = !WorksheetFile(project, node.Pt).isEmpty();
        const bool opened = found && OpenWorksheet(cell, project, node.Pt);
        ClearTableFilter(project->table.get());
        if (!found) {
            ShowMessageBox(QString(), QStringLiteral("没有定位到节点。"), mkQuestion, mbIgnore | mbCancel);
            return;
        }
        if (!opened) {
            NotOpened(QStringLiteral("工作表文件"));
            return;
        }
    }

    // Only what is filled in is printed, on the pre-printed form.
    for (int s = 0; s < cell.GetTotalSheets(); ++s)
        for (int c = 1; c <= cell.GetCols(s); ++c)
            for (int r = 1; r <= cell.GetRows(s); ++r) {
                QString visible = GetCellNoteValue(&cell, s, c, r, QStringLiteral("PrintVisible"));
                if (visible.isEmpty())
                    visible = IsCellReadOnly(&cell, s, c, r) ? QStringLiteral("1") : QStringLiteral("0");
                if (visible == QLatin1String("1") || visible == QLatin1String("3"))
                    cell.SetCellPrintHide(c, r, s, 1);
                for (int side = 0; side < 4; ++side)
                    cell.SetCellBorder(c, r, s, side, 1);
            }
    cell.PrintSetMargin(cell.PrintGetMargin(1), ReadBinding().width, cell.PrintGetMargin(3), 0);
    cell.PrintSetScale(1.0);
    cell.PrintSetSheetOpt(3);
    cell.SetPrintTitle(NodeTitle(project, node.Pt));
    cell.PrintSheet(0, 0);
    cell.closefile();
}

// --- Helpers -------------------------------------------------------------------------------------------

bool TformContent::RunInWindow(const ProjectFile *project, double pt, void (IDocumentWindow::*action)(QObject *)) {
    IEditWindow *window = OpenWindowOf(project, pt);
    if (!window)
        return false;
    if (IDocumentWindow *document = EditingDocument(window))
        (document->*action)(nullptr);
    return true;
}

IEditWindow *TformContent::OpenWindowOf(const ProjectFile *project, double pt) {
    CenterController *controller = ProgramGlobals::centerController();
    return controller ? controller->FindDocumentWindow(project->GetFileName(), pt) : nullptr;
}

void TformContent::ClearTableFilter(TTable *table) {
    if (!table || !table->Active())
        return;
    table->SetFiltered(false);
    table->SetFilter(QString());
}

QString TformContent::NodeTitle(ProjectFile *project, double pt) const {
    if (project->treeView)
        for (QTreeWidgetItemIterator it(project->treeView); *it; ++it)
            if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == pt)
                return (*it)->text(0);
    return KeyText::FromDouble(pt);
}
