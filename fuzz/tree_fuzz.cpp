// Fuzz target: a tree table file opened through the table layer, walked in
// two orders, and built into a tree as the navigator builds it. The file's
// bytes are opened in memory: what the tree builder writes back stays there,
// and nothing is written to a disk or synced.

#include "FuzzSupport.h"

#include "DbTreeView.h"
#include "EDatabaseError.h"
#include "TField.h"
#include "TTable.h"

#include <QTreeWidget>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TTable table;
    table.SetImage(FuzzBytes(data, size));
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
    // One tree for the whole run; recycled records shown or not as a bit of
    // the file's header the table reader leaves alone (reserved, byte 72)
    // says.
    static QTreeWidget *tree = new QTreeWidget;
    const quint8 mode = size > 72 ? data[72] & 1 : 0;
    try {
        BuildTreeFromTable(tree, &table, nullptr, QStringLiteral("Title"), mode);
    } catch (const EDatabaseError &) {
    }
    FreeTreeData(tree);
    tree->clear();
    return 0;
}
