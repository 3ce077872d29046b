// Fuzz target: a tree table file opened through the table layer, walked in
// two orders, and built into a tree as the navigator builds it.

#include "FuzzSupport.h"

#include "DbTreeView.h"
#include "EDatabaseError.h"
#include "TField.h"
#include "TTable.h"

#include <QFile>
#include <QTreeWidget>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString folder = FuzzFolder();
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + '/' + name);
    {
        QFile f(folder + QStringLiteral("/tree.DB"));
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            FuzzFail("cannot write the input file");
    }
    TTable table;
    table.SetDatabaseName(folder);
    table.SetTableName(QStringLiteral("tree.DB"));
    try {
        table.Open();
        // Stand on a record inside the first window, then order by a field
        // not read yet: the cursor keeps its record.
        table.First();
        table.Next();
        table.Next();
        if (table.FindField(QStringLiteral("Fpt")))
            table.SetIndexFieldNames(QStringLiteral("Fpt"));
        for (int i = 0; i < 3 && !table.Eof(); ++i)
            table.Next();
        table.SetIndexFieldNames(QString());
    } catch (const EDatabaseError &) {
        return 0;
    }
    for (const quint8 mode : {quint8(0), quint8(1)}) {
        QTreeWidget tree;
        try {
            BuildTreeFromTable(&tree, &table, nullptr, QStringLiteral("Title"), mode);
        } catch (const EDatabaseError &) {
            return 0;
        }
        FreeTreeData(&tree);
    }
    return 0;
}
