// ProjectFile: naming a worksheet to the clerk by its title and its place
// in the project's tree, read from the tree table.

#include "ProjectFile.h"

#include "EDatabaseError.h"
#include "KeyText.h"
#include "TField.h"
#include "TTable.h"
#include "WorkbookPath.h"

#include <QFileInfo>
#include <QSet>

#include <functional>

namespace {

// A read-only object of its own on the tree table, so no cursor or filter of
// the project's two table objects moves.
struct TreeReader {
    TTable table;
    bool open = false;
    TreeReader(const QString &folder, const QString &name) {
        if (folder.isEmpty() || name.isEmpty())
            return;
        table.SetDatabaseName(folder);
        table.SetTableName(name);
        table.SetReadOnly(true);
        table.SetIndexFieldNames(QStringLiteral("Pt"));
        try {
            table.Open();
            open = true;
        } catch (const EDatabaseError &) {
            // Left closed: the lookups below answer "nothing found" and the
            // caller keeps its own wording.
        }
    }
    QString Text(const char *field) { return table.FieldByName(QString::fromLatin1(field))->AsString(); }
    double Number(const char *field) { return table.FieldByName(QString::fromLatin1(field))->AsFloat(); }
};

constexpr int MaxDepth = 64; // a parent loop in the table ends here

// Keys of the worksheet records whose file name pick takes. They only name
// worksheets in a message: a table that cannot be read gives those read so far.
QList<double> WorksheetKeysWhere(const QString &folder, const QString &tableName,
                                 const std::function<bool(const QString &fileName)> &pick) {
    TreeReader reader(folder, tableName);
    QList<double> keys;
    try {
        TField *file = reader.open ? reader.table.FindField(QStringLiteral("FileName")) : nullptr;
        for (reader.table.First(); file && !reader.table.Eof(); reader.table.Next())
            if (reader.Number("Type") == double(ntWorksheet) && pick(file->AsString()))
                keys.append(reader.Number("Pt"));
    } catch (const EDatabaseError &) {
        // Only names for a message: those read so far are given.
    }
    return keys;
}

} // namespace

double ProjectFile::WorksheetOfFile(const QString &entryName) const {
    TreeReader reader(workFolder, table ? table->TableName() : QString());
    if (!reader.open)
        return 0;
    const QString base = QFileInfo(QString(entryName).replace(u'\\', u'/')).completeBaseName();
    if (base.isEmpty() || !entryName.endsWith(QStringLiteral(".cll"), Qt::CaseInsensitive))
        return 0;
    try {
        TField *file = reader.table.FindField(QStringLiteral("FileName"));
        if (!file)
            return 0;
        for (reader.table.First(); !reader.table.Eof(); reader.table.Next())
            if (reader.Number("Type") == double(ntWorksheet) && file->AsString().compare(base, Qt::CaseInsensitive) == 0)
                return reader.Number("Pt");
    } catch (const EDatabaseError &) {
        // An unreadable table names no worksheet; the entry keeps its file name.
    }
    return 0;
}

QString ProjectFile::WorksheetTitle(double pt) const {
    TreeReader reader(workFolder, table ? table->TableName() : QString());
    try {
        return reader.open && reader.table.FindKey({pt}) ? reader.Text("Title") : QString();
    } catch (const EDatabaseError &) {
        return QString();
    }
}

QString ProjectFile::WorksheetPlace(double pt) const {
    TreeReader reader(workFolder, table ? table->TableName() : QString());
    if (!reader.open)
        return QString();
    try {
        if (!reader.table.FindKey({pt}))
            return QString();
        const QString title = reader.Text("Title");
        const double parent = reader.Number("Fpt");
        // The folders and the template above it, from the root down.
        QStringList path;
        for (double at = parent; at != 0 && path.size() < MaxDepth && reader.table.FindKey({at});
             at = reader.Number("Fpt"))
            path.prepend(reader.Text("Title"));
        QString place = path.join(QStringLiteral(" > "));
        // Among worksheets of the same title under one template, its rank.
        reader.table.SetFilter(QStringLiteral("fpt=") + KeyText::FromDouble(parent));
        reader.table.SetFiltered(true);
        int rank = 0, alike = 0;
        TField *deleted = reader.table.FindField(QStringLiteral("Deleted"));
        for (reader.table.First(); !reader.table.Eof(); reader.table.Next()) {
            const double key = reader.Number("Pt");
            if (reader.Number("Type") != double(ntWorksheet) || reader.Text("Title") != title ||
                (key != pt && deleted && deleted->AsBoolean()))
                continue;
            ++alike;
            if (key <= pt)
                ++rank;
        }
        if (alike > 1)
            place += QStringLiteral("，同名的第%1张").arg(rank);
        return place;
    } catch (const EDatabaseError &) {
        return QString();
    }
}

QStringList ProjectFile::WorksheetsWithoutWorkbook() const {
    return NamedWorksheets(WorksheetKeysWhere(workFolder, table ? table->TableName() : QString(),
                                              [this](const QString &name) {
                                                  const QString path = WorkbookPath::In(workFolder, name);
                                                  return path.isEmpty() || !QFileInfo::exists(path);
                                              }));
}

QStringList ProjectFile::WorksheetsWithForeignWorkbook() const {
    // A record without a name leads nowhere; its worksheet reports the
    // workbook missing when it is opened.
    return NamedWorksheets(WorksheetKeysWhere(workFolder, table ? table->TableName() : QString(),
                                              [](const QString &name) {
                                                  return !name.isEmpty() && !WorkbookPath::Refusal(name).isEmpty();
                                              }));
}

QStringList ProjectFile::WorksheetsSharingWorkbook(int named, int *count) const {
    // Records are read in key order: the first to name a file owns it.
    QSet<QString> owned;
    const QList<double> keys =
        WorksheetKeysWhere(workFolder, table ? table->TableName() : QString(), [&owned](const QString &name) {
            if (name.isEmpty())
                return false;
            if (owned.contains(name))
                return true;
            owned.insert(name);
            return false;
        });
    if (count)
        *count = int(keys.size());
    return NamedWorksheets(keys.mid(0, named));
}

double ProjectFile::EarlierOwnerOfWorkbook(double pt, const QString &fileName) const {
    if (fileName.isEmpty())
        return 0;
    const QList<double> keys = WorksheetKeysWhere(workFolder, table ? table->TableName() : QString(),
                                                  [&fileName](const QString &name) { return name == fileName; });
    return !keys.isEmpty() && keys.first() < pt ? keys.first() : 0;
}

QStringList ProjectFile::NamedWorksheets(const QList<double> &keys) const {
    QStringList named;
    for (const double pt : keys)
        named.append(NamedWorksheet(pt));
    return named;
}

QString ProjectFile::NamedWorksheet(double pt) const {
    const QString place = WorksheetPlace(pt);
    return QStringLiteral("“%1”").arg(WorksheetTitle(pt)) + (place.isEmpty() ? QString() : u'（' + place + u'）');
}
