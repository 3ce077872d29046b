#include "SiblingKeys.h"

#include "DbTreeView.h"
#include "TField.h"
#include "TTable.h"

#include <QList>

#include <stdexcept>

namespace {

// Moves the record of key from to key to; raises when it is missing.
void Rekey(TTable *table, double from, double to) {
    if (!table->FindKey({from}))
        throw std::runtime_error("record not found");
    table->Edit();
    table->FieldByName(QStringLiteral("pt"))->SetAsFloat(to);
    table->Post();
}

// Sets the parent key of the records of keys.
void Reparent(TTable *table, const QList<double> &keys, double fpt) {
    for (double key : keys) {
        if (!table->FindKey({key}))
            throw std::runtime_error("record not found");
        table->Edit();
        table->FieldByName(QStringLiteral("fpt"))->SetAsFloat(fpt);
        table->Post();
    }
}

} // namespace

bool ExchangeSiblingKeys(TTable *table, double a, double b, const std::function<void()> &midway) {
    if (!table || a == b)
        return false;
    // Work under way on the table (an import's transaction) is left alone.
    if (table->Active() && table->InTransaction())
        return false;
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->SetFilter(QString());
    double spare = -1;
    while (PtExists(table, spare))
        spare -= 1;
    QList<double> childrenOfA, childrenOfB;
    for (table->First(); !table->Eof(); table->Next()) {
        const double fpt = table->FieldByName(QStringLiteral("fpt"))->AsFloat();
        const double pt = table->FieldByName(QStringLiteral("pt"))->AsFloat();
        if (fpt == a)
            childrenOfA.append(pt);
        else if (fpt == b)
            childrenOfB.append(pt);
    }
    // Only a transaction begun here is rolled back here: one that another
    // piece of work holds open (an import) stays its own.
    bool started = false;
    try {
        table->StartTransaction();
        started = true;
        Rekey(table, a, spare);
        if (midway)
            midway();
        Rekey(table, b, a);
        Rekey(table, spare, b);
        Reparent(table, childrenOfA, b);
        Reparent(table, childrenOfB, a);
        table->Commit();
    } catch (const std::exception &) {
        if (!started)
            return false;
        try {
            table->Cancel();
        } catch (const std::exception &) {
            // The rollback below drops the pending edit as well.
        }
        if (table->InTransaction())
            table->Rollback();
        table->Refresh();
        return false;
    }
    return true;
}
