// Printing library templates without a window.

#include "Utility.h"

#include "KeyText.h"
#include "LibraryTemplateFile.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"

#include <memory>

namespace {

// Opens a library table on the template library.
std::unique_ptr<TTable> openLibrary() {
    auto table = std::make_unique<TTable>();
    table->SetDatabaseName(AppFolder() + LibFolderName);
    table->SetTableName(SysTemplateTable);
    table->SetIndexFieldNames(QStringLiteral("Pt"));
    table->Open();
    return table;
}

// Prints the workbook of the library record the table stands on (its file
// in "lib", else the stored workbook); nothing when it does not open.
void printTemplate(TTable &table) {
    TCell cell;
    if (OpenLibraryTemplate(table, cell) <= 0)
        return;
    cell.PrintSetScale(0.85);
    cell.SetPropertyValue(TCell::PropRdonlyCellColor, 0xFFFFFF);
    cell.SetPrintTitle(table.FieldByName(QStringLiteral("Title"))->AsString());
    cell.PrintSheet(0, 0);
    cell.closefile();
}

// Library records share the tree tables' types, where a template is 2;
// type 0 is taken as a template too.
bool isTemplate(int type) { return type == 0 || type == 2; }

void printNode(double pt, bool includeSubfolders, int depth) {
    if (depth > 64) // a loop of folders in a damaged library
        return;
    std::unique_ptr<TTable> table = openLibrary();
    if (!table->FindKey({pt}))
        return;
    if (isTemplate(table->FieldByName(QStringLiteral("type"))->AsInteger())) {
        printTemplate(*table);
        return;
    }
    std::unique_ptr<TTable> children = openLibrary();
    children->SetFilter(QStringLiteral("Fpt=") + KeyText::FromDouble(pt));
    children->SetFiltered(true);
    QList<QPair<double, int>> found;
    for (children->First(); !children->Eof(); children->Next())
        found.append({children->FieldByName(QStringLiteral("Pt"))->AsFloat(),
                      children->FieldByName(QStringLiteral("type"))->AsInteger()});
    children.reset();
    table.reset();
    for (const auto &[childPt, type] : found) {
        if (includeSubfolders || isTemplate(type))
            printNode(childPt, includeSubfolders, depth + 1);
    }
}

} // namespace

void PrintLibraryTemplate(double pt, bool includeSubfolders) { printNode(pt, includeSubfolders, 0); }
