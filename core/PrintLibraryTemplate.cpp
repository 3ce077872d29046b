// Printing library templates without a window.

#include "Utility.h"

#include "DocumentPassword.h"
#include "KeyText.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"

#include <QFile>
#include <QFileInfo>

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

// A temporary copy of a template's workbook that is deleted with the object.
struct TemporaryWorkbook {
    QString path;
    ~TemporaryWorkbook() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// Prints the workbook of the library record the table stands on: its stored
// content, or else its file in "lib". Templates are the library's own, so
// they open with the built-in password (an unprotected one with none).
void printTemplate(TTable &table) {
    QByteArray content;
    if (auto *field = dynamic_cast<TBlobField *>(table.FindField(QStringLiteral("content"))))
        content = field->AsBytes();
    TemporaryWorkbook temporary;
    QString source;
    if (!content.isEmpty()) {
        temporary.path = MakeTempFileName(QStringLiteral("cll"));
        QFile file(temporary.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return;
        file.close();
        source = temporary.path;
    } else if (TField *name = table.FindField(QStringLiteral("FileName")); name && !name->AsString().isEmpty()) {
        source = AppFolder() + LibFolderName + u'/' + name->AsString() + QStringLiteral(".cll");
    }
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    TCell cell;
    if (cell.OpenFile(source, GetDocumentPassword()) <= 0 && cell.OpenFile(source, QString()) <= 0)
        return;
    cell.PrintSetScale(0.85);
    cell.SetPropertyValue(TCell::PropRdonlyCellColor, 0xFFFFFF);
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
