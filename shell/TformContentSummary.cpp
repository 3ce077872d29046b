// TformContent: the summaries written into a summary worksheet from the
// worksheets of the templates that follow its own, and the tables of
// contents of a folder.
//
// A summary reads the tree and the worksheets first and only then writes
// into the summary's open window, so the message loop that a question or
// the status bar runs never meets a half-walked tree; the window is held
// weakly and the project is kept busy meanwhile.

#include "TformContent.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "IWorksheetFactory.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformMain.h"
#include "Utility.h"
#include "WaitCursor.h"

#include <QPointer>
#include <QTreeWidget>

namespace {

// The editing window (kind 1) of a worksheet, none when it is not open so.
IDocumentWindow *EditingWindow(const ProjectFile *project, double pt) {
    CenterController *controller = ProgramGlobals::centerController();
    IEditWindow *window = controller ? controller->FindDocumentWindow(project->GetFileName(), pt) : nullptr;
    IDocumentWindow *document = window ? window->AsDocument() : nullptr;
    return document && document->GetDocKind() == 1 && document->GetDocCell() ? document : nullptr;
}

// The keys of a template node's worksheets that are not in the recycle bin.
QList<double> LiveWorksheets(const QTreeWidgetItem *templateNode) {
    QList<double> keys;
    for (int i = 0; i < templateNode->childCount(); ++i)
        if (const NodeRec *rec = GetNodeRec(templateNode->child(i)); rec && rec->Type == ntWorksheet && !rec->Deleted)
            keys.append(rec->Pt);
    return keys;
}

QTreeWidgetItem *NextSibling(const QTreeWidgetItem *node) {
    QTreeWidgetItem *parent = node->parent();
    if (!parent)
        return nullptr;
    return parent->child(parent->indexOfChild(const_cast<QTreeWidgetItem *>(node)) + 1);
}

bool NoteIs(TCell *cell, int s, int c, int r, const QString &value) {
    return GetCellNoteValue(cell, s, c, r, QStringLiteral("SummaryCol")).compare(value, Qt::CaseInsensitive) == 0;
}

// The data rows of a sub-division summary: the name and count columns of
// the first row that carries both notes, and its sheet.
struct SummaryArea {
    int sheet = -1, nameCol = 0, countCol = 0, firstRow = 0;
    bool IsDataRow(TCell *cell, int s, int r) const {
        return NoteIs(cell, s, nameCol, r, QStringLiteral("name")) && NoteIs(cell, s, countCol, r, QStringLiteral("count"));
    }
};

SummaryArea FindSummaryArea(TCell *cell) {
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 0; c < cell->GetCols(s); ++c)
            for (int r = 0; r < cell->GetRows(s); ++r) {
                if (!NoteIs(cell, s, c, r, QStringLiteral("name")))
                    continue;
                for (int c2 = c; c2 < cell->GetCols(s); ++c2)
                    if (NoteIs(cell, s, c2, r, QStringLiteral("count")))
                        return {s, c, c2, r};
            }
    return {};
}

// The first read-only cell holding one of the sub-item summary's heading texts.
bool FindSubItemHeading(TCell *cell, int &sheet, int &col, int &row) {
    const QStringList headings{QStringLiteral("检验批部位、区段"), QStringLiteral("检验批部位（区段）"),
                               QStringLiteral("检验批部份、区段")};
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 0; c < cell->GetCols(s); ++c)
            for (int r = 0; r < cell->GetRows(s); ++r) {
                if (!IsCellReadOnly(cell, s, c, r))
                    continue;
                const QString text = cell->GetCellString(c, r, s);
                for (const QString &heading : headings)
                    if (text.compare(heading, Qt::CaseInsensitive) == 0) {
                        sheet = s;
                        col = c;
                        row = r;
                        return true;
                    }
            }
    return false;
}

// The last column of the merged range holding (c, r) of sheet s, read from
// the workbook: the control's current sheet, selection, scroll and an edit
// being typed stay as they are.
int MergeLastCol(TCell *cell, int s, int c, int r) {
    const Sheet *sheet = cell->workbook().sheet(s);
    return sheet ? sheet->mergeRange(c, r).c2 : c;
}

// The text right of the merged range holding (c, r) of sheet s.
QString RightOfMerge(TCell *cell, int s, int c, int r) {
    return cell->GetCellString(MergeLastCol(cell, s, c, r) + 1, r, s);
}

// What a summary takes from an inspection worksheet: its place (the text
// right of its first cell "检验批部位") and the two verdicts its ticked
// check boxes give (合格 / 不合格, 同意 / 不同意): 1 passed, 0 failed, -1
// none ticked.
struct Lot {
    QString place;
    int check = -1, accept = -1;
};

Lot ReadLot(TCell *cell) {
    Lot lot;
    bool placeFound = false;
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 0; c < cell->GetCols(s); ++c)
            for (int r = 0; r < cell->GetRows(s); ++r) {
                if (!placeFound &&
                    cell->GetCellString(c, r, s).compare(QStringLiteral("检验批部位"), Qt::CaseInsensitive) == 0) {
                    lot.place = RightOfMerge(cell, s, c, r);
                    placeFound = true;
                }
                if (cell->GetCellType(c, r, s) != 4 || cell->GetCellString(c, r, s) != QLatin1String("1"))
                    continue;
                const QString caption = RightOfMerge(cell, s, c, r).trimmed();
                if (caption == QStringLiteral("合格") || caption == QStringLiteral("不合格"))
                    lot.check = caption == QStringLiteral("合格") ? (lot.check == 0 ? 0 : 1) : 0;
                else if (caption == QStringLiteral("同意") || caption == QStringLiteral("不同意"))
                    lot.accept = caption == QStringLiteral("同意") ? (lot.accept == 0 ? 0 : 1) : 0;
            }
    return lot;
}

// The lot of a worksheet: from its open window (unsaved edits count), else
// from its file (opened with open); an empty lot when it cannot be read.
using OpenFunction = bool (*)(TCell &, ProjectFile *, double);
Lot ReadLot(ProjectFile *project, double pt, OpenFunction open) {
    if (IDocumentWindow *document = EditingWindow(project, pt))
        return ReadLot(document->GetDocCell());
    TCell workbook;
    return open(workbook, project, pt) ? ReadLot(&workbook) : Lot();
}

// The verdict texts of the summaries' drop-down columns.
QString CheckText(int verdict) {
    return verdict == 1 ? QStringLiteral("符合要求") : verdict == 0 ? QStringLiteral("不符合要求") : QString();
}
QString AcceptText(int verdict) {
    return verdict == 1 ? QStringLiteral("合格") : verdict == 0 ? QStringLiteral("不合格") : QString();
}

// The verdict of several lots: failed when one failed, passed when all
// passed, else none.
int Combined(const QList<int> &verdicts) {
    if (verdicts.contains(0))
        return 0;
    return !verdicts.isEmpty() && !verdicts.contains(-1) ? 1 : -1;
}

// The columns of a summary's two verdict headings ("...检查评定..." and
// "...验收结论" or "...验收意见") in the rows from..to of sheet s; -1 for
// a heading not found.
struct VerdictColumns {
    int check = -1, accept = -1;
};

VerdictColumns FindVerdictColumns(TCell *cell, int s, int fromRow, int toRow) {
    VerdictColumns found;
    for (int r = std::max(fromRow, 0); r <= toRow && r < cell->GetRows(s); ++r)
        for (int c = 0; c < cell->GetCols(s); ++c) {
            if (!IsCellReadOnly(cell, s, c, r))
                continue;
            const QString text = cell->GetCellString(c, r, s);
            if (found.check < 0 && text.contains(QStringLiteral("检查评定")))
                found.check = c;
            else if (found.accept < 0 &&
                     (text.contains(QStringLiteral("验收结论")) || text.contains(QStringLiteral("验收意见"))))
                found.accept = c;
        }
    return found;
}

void WriteVerdicts(TCell *cell, int s, int row, const VerdictColumns &columns, int check, int accept) {
    if (columns.check >= 0)
        cell->S(columns.check, row, s, CheckText(check));
    if (columns.accept >= 0)
        cell->S(columns.accept, row, s, AcceptText(accept));
}

// The number of lots in the value cell right of each label "检验批数" that
// is followed by a cell the clerk may fill.
void WriteLotCount(TCell *cell, int count) {
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 0; c < cell->GetCols(s); ++c)
            for (int r = 0; r < cell->GetRows(s); ++r) {
                if (cell->GetCellString(c, r, s) != QStringLiteral("检验批数") || !IsCellReadOnly(cell, s, c, r))
                    continue;
                const int value = MergeLastCol(cell, s, c, r) + 1;
                if (value < cell->GetCols(s) && !IsCellReadOnly(cell, s, value, r))
                    cell->S(value, r, s, QString::number(count));
            }
}

// Appends a page to the summary window (a copy of its template's sheet) and
// makes it current; false when no page was added.
bool AppendPage(const QPointer<QWidget> &alive, IDocumentWindow *target, TCell *cell) {
    const int before = cell->GetTotalSheets();
    target->mnuAppendSheetClick(nullptr);
    if (!alive || cell->GetTotalSheets() <= before)
        return false;
    cell->SetCurSheet(cell->GetTotalSheets() - 1);
    return true;
}

void MarkWritten(IDocumentWindow *target, TCell *cell) {
    target->SetDocModified(true);
    cell->SetModified(1);
}

} // namespace

// --- Summaries ---------------------------------------------------------------------------------------

void TformContent::mnuGenerateSummaryClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidget *tree = ActiveTree();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    if (!project || !tree || !rec || rec->Type != ntWorksheet || !SelectedNode()->parent())
        return;
    const double pt = rec->Pt;
    IDocumentWindow *target = EditingWindow(project, pt);
    if (!target) {
        mnuEditDocClick();
        target = EditingWindow(project, pt);
    }
    QTreeWidgetItem *node = FindNodeByKey(tree, pt);
    if (!target || !node || !node->parent())
        return;
    const QString title = node->parent()->text(0);
    if (title.contains(QStringLiteral("统表1")) || title.contains(QStringLiteral("分部工程质量验收记录")))
        SummarizeSubDivisions(target, target->GetDocCell(), node,
                              title.contains(QStringLiteral("分部工程 质量验收记录")));
    else if (title.contains(QStringLiteral("统表2")) || title.contains(QStringLiteral("分项  工程质量验收记录")))
        SummarizeSubItems(target, target->GetDocCell(), node, title.contains(QStringLiteral("分项工程 质量验收记录")));
}

void TformContent::SummarizeSubDivisions(IDocumentWindow *target, TCell *cell, QTreeWidgetItem *node, bool flag) {
    const SummaryArea area = FindSummaryArea(cell);
    if (area.sheet < 0)
        return;
    const NodeRec *rec = GetNodeRec(node);
    QTreeWidgetItem *templateNode = node->parent();
    if (!rec || !templateNode)
        return;

    // The rows to write, read from the tree before anything is written.
    QTreeWidgetItem *next = NextSibling(templateNode);
    const bool yixing = TIniFile(AppFolder::settingsFile()).ReadString(QStringLiteral("SysProperty"),
                                                                        QStringLiteral("地区"), QString()) ==
                        QStringLiteral("宜兴");
    if (rec->Pt > 380 && rec->Pt < 520 && yixing)
        next = templateNode->parent() ? templateNode->parent()->child(0) : nullptr;
    struct Row {
        QString name;
        int count, check, accept;
    };
    QList<Row> rows;
    ProjectFile *project = target->GetProjectFile() ? target->GetProjectFile() : ActiveProject();
    if (!project)
        return;
    // Reading the lots moves the project's table: no other command meanwhile.
    ProjectFile::BusyScope busy(project);
    for (; next; next = NextSibling(next)) {
        const QString title = next->text(0);
        if (!flag && title.contains(QStringLiteral("统表1")))
            break;
        if (flag && title.contains(QStringLiteral("优质工程_")) && title.contains(QStringLiteral("分部工程质量验收记录")))
            break;
        if (title.contains(QStringLiteral("统表")) || title.contains(QStringLiteral("优质工程")))
            continue;
        const QList<double> worksheets = LiveWorksheets(next);
        if (worksheets.isEmpty())
            continue;
        const int cut = int(title.indexOf(QStringLiteral("检验批")));
        QString name = cut >= 0 ? title.left(cut) : QString();
        if (const int underscore = int(name.lastIndexOf(u'_')); underscore >= 0)
            name = name.mid(underscore + 1);
        rows.append({name, int(worksheets.size()), -1, -1});
        // The sub-item's verdicts are those of its lots together.
        QList<int> checks, accepts;
        for (const double pt : worksheets) {
            const Lot lot = ReadLot(project, pt, &TformContent::OpenWorksheet);
            checks.append(lot.check);
            accepts.append(lot.accept);
        }
        rows.last().check = Combined(checks);
        rows.last().accept = Combined(accepts);
    }

    const QPointer<QWidget> alive = target->GetWindow();
    if (!alive)
        return;
    const VerdictColumns verdicts = FindVerdictColumns(cell, area.sheet, area.firstRow - 3, area.firstRow - 1);
    int sheet = area.sheet, row = area.firstRow;
    for (const Row &entry : rows) {
        if (!area.IsDataRow(cell, sheet, row)) {
            // The page is full: the next page, appended when this is the last.
            if (sheet == cell->GetTotalSheets() - 1) {
                if (!AppendPage(alive, target, cell))
                    break;
                sheet = cell->GetTotalSheets() - 1;
            } else {
                cell->SetCurSheet(++sheet);
            }
            row = area.firstRow;
            // A page laid out otherwise takes nothing.
            if (!area.IsDataRow(cell, sheet, row))
                break;
        }
        cell->S(area.nameCol, row, sheet, entry.name);
        cell->S(area.countCol, row, sheet, QString::number(entry.count));
        WriteVerdicts(cell, sheet, row, verdicts, entry.check, entry.accept);
        ++row;
        MarkWritten(target, cell);
    }
    if (alive)
        cell->ReDraw();
}

void TformContent::SummarizeSubItems(IDocumentWindow *target, TCell *cell, QTreeWidgetItem *node, bool flag) {
    ProjectFile *project = target->GetProjectFile() ? target->GetProjectFile() : ActiveProject();
    QTreeWidgetItem *templateNode = node->parent();
    if (!project || !templateNode)
        return;
    ProjectFile::BusyScope busy(project);
    const QPointer<QWidget> alive = target->GetWindow();

    // The worksheets to list, read from the tree before messages run.
    QList<double> worksheets;
    for (QTreeWidgetItem *next = NextSibling(templateNode); next; next = NextSibling(next)) {
        const QString title = next->text(0);
        if (!flag && title.contains(QStringLiteral("统表2")))
            break;
        if (title.contains(QStringLiteral("统表")))
            continue;
        worksheets.append(LiveWorksheets(next));
    }

    WaitCursor wait;
    const QPointer<TformMain> main = main_;
    if (main)
        main->ShowStatusProgress(0, QStringLiteral("开始汇总"));
    int headingSheet = 0, col = 0, headingRow = 0;
    if (!alive || !FindSubItemHeading(cell, headingSheet, col, headingRow))
        return;

    int sheet = headingSheet, row = headingRow, number = 1;
    const VerdictColumns verdicts = FindVerdictColumns(cell, headingSheet, headingRow, headingRow);
    // Merged ranges are read on the current sheet.
    cell->SetCurSheet(sheet);
    for (const double pt : worksheets) {
        // The lot from the worksheet's open window, else from its file.
        const Lot lot = ReadLot(project, pt, &TformContent::OpenWorksheet);
        // The next row belongs to the table while its merged range in the
        // heading's column is the same; the sheet's end closes the table.
        int c1 = col, r1 = row, c2 = col, r2 = row, n1 = col, nr1 = row + 1, n2 = col, nr2 = row + 1;
        cell->GetMergeRange(col, row, c1, r1, c2, r2);
        cell->GetMergeRange(col, row + 1, n1, nr1, n2, nr2);
        const bool full = c1 != n1 || c2 != n2 || row + 1 >= cell->GetRows(sheet);
        ++row;
        if (full) {
            if (sheet == cell->GetTotalSheets() - 1) {
                if (!AppendPage(alive, target, cell))
                    break;
                sheet = cell->GetTotalSheets() - 1;
                number = 1;
            } else {
                cell->SetCurSheet(++sheet);
            }
            row = headingRow + 1;
        }
        cell->S(col, row, sheet, lot.place);
        WriteVerdicts(cell, sheet, row, verdicts, lot.check, lot.accept);
        int l1 = col - 1, lr1 = row, l2 = col - 1, lr2 = row;
        cell->GetMergeRange(col - 1, row, l1, lr1, l2, lr2);
        cell->S(l1, row, sheet, QString::number(number++));
        cell->ReDraw();
        MarkWritten(target, cell);
    }
    if (alive && !worksheets.isEmpty()) {
        WriteLotCount(cell, int(worksheets.size()));
        MarkWritten(target, cell);
    }
    if (alive)
        cell->ReDraw();
    if (main)
        main->ShowStatusProgress(0, QStringLiteral("汇总结束"));
}

// --- Tables of contents ------------------------------------------------------------------------------

void TformContent::mnuGenContentListClick() {
    if (IWorksheetFactory *factory = ProgramGlobals::worksheets())
        factory->ExecContentList(false);
}

void TformContent::mnuGenTotalContentListClick() {
    if (IWorksheetFactory *factory = ProgramGlobals::worksheets())
        factory->ExecContentList(true);
}
