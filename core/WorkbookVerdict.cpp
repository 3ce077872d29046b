#include "WorkbookVerdict.h"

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

} // namespace WorkbookVerdict
