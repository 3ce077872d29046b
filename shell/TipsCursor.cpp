/*
 * Moves the tips table's cursor for the status bar and the tips window. Each function does nothing
 * on a null, closed or empty table.
 */
#include "TipsCursor.h"

#include "TTable.h"

#include <QRandomGenerator>

namespace TipsCursor {

bool GotoRandomTip(TTable *tips, int tipsCount) {
    if (!tips || !tips->Active() || tips->IsEmpty())
        return false;
    // With tipsCount 5, bounded(5) gives 0 to 4, so the key is 1 to 5.
    const int key = tipsCount > 0 ? 1 + int(QRandomGenerator::global()->bounded(quint32(tipsCount))) : 1;
    try {
        if (tips->FindKey({key}))
            return true;
    } catch (const std::exception &) {
        // a table without the key field: fall back to a record by position
    }
    // Fallback by position: with three records, SetRecNo gets 1, 2 or 3.
    const int count = tips->RecordCount();
    if (count <= 0)
        return false;
    tips->SetRecNo(1 + int(QRandomGenerator::global()->bounded(quint32(count))));
    return true;
}

void GotoNextTip(TTable *tips) {
    if (!tips || !tips->Active() || tips->IsEmpty())
        return;
    tips->Next();
    // Next from the last record sets Eof, so the cursor wraps to the first.
    if (tips->Eof())
        tips->First();
}

void GotoPriorTip(TTable *tips) {
    if (!tips || !tips->Active() || tips->IsEmpty())
        return;
    tips->Prior();
    if (tips->Bof())
        tips->Last();
}

} // namespace TipsCursor
