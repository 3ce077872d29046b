#include "WorkbookVerdict.h"

#include "CllCodec.h"
#include "NameValueLines.h"
#include "Workbook.h"

namespace WorkbookVerdict {

bool HasFailedValue(const Workbook &book) {
    for (int s = 0; s < book.sheetCount(); ++s) {
        for (const Cell &cell : book.sheet(s)->cells()) {
            const QString &note = cell.note();
            // A failed verdict is the exact value "false" after some name.
            if (note.size() < 6 || !note.contains(QLatin1String("=false")))
                continue;
            if (NameValueLines::Value(NameValueLines::Split(note), QStringLiteral("qualified")) == QLatin1String("false"))
                return true;
        }
    }
    return false;
}

bool FileQualified(const QString &path, const QStringList &passwords) {
    for (const QString &password : passwords) {
        Workbook book;
        if (CllCodec::load(path, password, book) == CllCodec::Ok)
            return !HasFailedValue(book);
    }
    return true;
}

} // namespace WorkbookVerdict
