/*
 * Opens a library template in a spreadsheet control: from the template's file in the library
 * folder when that file exists, otherwise from the workbook bytes stored in the record. Stored
 * bytes are written to a temporary file, opened through OpenLibraryWorkbook like a library file,
 * and removed by TemporaryWorkbook on every return after that point, including a failed write.
 */
#include "LibraryTemplateFile.h"

#include "CllCodec.h"
#include "DocumentPassword.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A temporary copy of a stored workbook, deleted with the object.
struct TemporaryWorkbook {
    // Empty when no name was made; the destructor then removes nothing.
    QString path;
    ~TemporaryWorkbook() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

int OpenLibraryWorkbook(TCell &cell, const QString &path) {
    const int result = cell.OpenFile(path, GetDocumentPassword());
    return result > 0 ? result : cell.OpenFile(path, QString());
}

int OpenLibraryTemplate(TTable &record, TCell &cell) {
    if (TField *name = record.FindField(QStringLiteral("FileName")); name && !name->AsString().isEmpty()) {
        const QString path = AppFolder() + LibFolderName + u'/' + name->AsString() + QStringLiteral(".cll");
        if (QFileInfo::exists(path))
            return OpenLibraryWorkbook(cell, path);
    }
    QByteArray content;
    if (auto *field = dynamic_cast<TBlobField *>(record.FindField(QStringLiteral("content"))))
        content = field->AsBytes();
    if (content.isEmpty())
        return CllCodec::NotFound;
    // Declared before the QFile, so the QFile is destroyed (and the file closed) before the
    // temporary is removed, as locals are destroyed in reverse order.
    TemporaryWorkbook temporary{MakeTempFileName(QStringLiteral("cll"))};
    QFile file(temporary.path);
    // A short write counts as a failure; the partly written temporary is still removed on return.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return CllCodec::WriteError;
    // Closed before the open, so the control reads the whole written content.
    file.close();
    const int result = OpenLibraryWorkbook(cell, temporary.path);
    cell.closefile();
    return result;
}
