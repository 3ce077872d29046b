/*
 * Builds and reads the SQLite layout of table files. Create checks the definitions with Validate,
 * runs the statements from CreateStatements inside one transaction on an in-memory database, and
 * only then passes that database to TableFiles::WriteDatabase for the target path. Read goes the
 * other way: it confirms that a "data" table exists in the given schema, then rebuilds the field
 * definitions from table_info and the index definitions from index_list and index_xinfo.
 * QuoteIdent quotes every identifier put into SQL text, and InsertSql builds a parameterised
 * insert from a table and a column list.
 */
#include "TableSchema.h"

#include "EDatabaseError.h"
#include "FieldCodec.h"
#include "SqliteConnection.h"
#include "SqliteStatement.h"
#include "TableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace TableSchema {

namespace {

constexpr int ApplicationId = 0x50414C56; // "PALV"
constexpr int FormatVersion = 1;

// A null column gives a null QString. The length comes from sqlite3_column_bytes, which is called
// after sqlite3_column_text so that it counts the UTF-8 form just fetched.
QString ColumnText(sqlite3_stmt *stmt, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

// For field Title with ixCaseInsensitive and ixDescending this gives "Title" COLLATE NOCASE DESC.
// The same options are applied to every column of an index.
QString IndexColumnSql(const QString &field, TIndexOptions options) {
    QString sql = QuoteIdent(field);
    if (options & ixCaseInsensitive)
        sql += QStringLiteral(" COLLATE NOCASE");
    if (options & ixDescending)
        sql += QStringLiteral(" DESC");
    return sql;
}

// Field and index names are compared in lower case, so "Pt" and "pt" clash. A field without a name
// is reported by its 1-based position. The primary index may be unnamed, but every secondary index
// needs a distinct name.
void Validate(const QString &path, const TFieldDefs &fields, const TIndexDefs &indexes) {
    if (fields.Count() == 0)
        throw EDatabaseError(QStringLiteral("Cannot create table %1: no fields are defined").arg(path));
    QSet<QString> names;
    for (int i = 0; i < fields.Count(); ++i) {
        const TFieldDef &def = fields.Items(i);
        if (def.Name().trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("Cannot create table %1: field %2 has no name").arg(path).arg(i + 1));
        if (def.DataType() == ftUnknown)
            throw EDatabaseError(QStringLiteral("Cannot create table %1: field '%2' has no type").arg(path, def.Name()));
        if (names.contains(def.Name().toLower()))
            throw EDatabaseError(QStringLiteral("Cannot create table %1: duplicate field name '%2'").arg(path, def.Name()));
        names.insert(def.Name().toLower());
    }
    bool hasPrimary = false;
    QSet<QString> indexNames;
    for (int i = 0; i < indexes.Count(); ++i) {
        const TIndexDef &def = indexes.Items(i);
        if (def.FieldList().isEmpty())
            throw EDatabaseError(QStringLiteral("Cannot create table %1: index '%2' has no fields").arg(path, def.Name()));
        for (const QString &field : def.FieldList()) {
            const TFieldDef *fieldDef = fields.Find(field);
            if (!fieldDef)
                throw EDatabaseError(QStringLiteral("Cannot create table %1: index '%2' names unknown field '%3'")
                                         .arg(path, def.Name(), field));
            // Types that FieldCodec reports as lazy are refused as index keys, whichever index
            // names them.
            if (FieldCodec::IsLazy(fieldDef->DataType()))
                throw EDatabaseError(QStringLiteral("Cannot create table %1: %2 field '%3' cannot be indexed")
                                         .arg(path, FieldCodec::TypeName(fieldDef->DataType()), field));
        }
        if (def.Options() & ixPrimary) {
            if (hasPrimary)
                throw EDatabaseError(QStringLiteral("Cannot create table %1: more than one primary index").arg(path));
            hasPrimary = true;
        } else {
            if (def.Name().trimmed().isEmpty())
                throw EDatabaseError(QStringLiteral("Cannot create table %1: a secondary index needs a name").arg(path));
            if (indexNames.contains(def.Name().toLower()))
                throw EDatabaseError(QStringLiteral("Cannot create table %1: duplicate index name '%2'").arg(path, def.Name()));
            indexNames.insert(def.Name().toLower());
        }
    }
}

QStringList CreateStatements(const TFieldDefs &fields, const TIndexDefs &indexes) {
    QStringList columns;
    for (int i = 0; i < fields.Count(); ++i) {
        const TFieldDef &def = fields.Items(i);
        QString column = QuoteIdent(def.Name()) + u' ' + FieldCodec::DeclType(def.DataType(), def.Size());
        // An auto-increment value is filled in by the trigger after the row
        // is stored, so its column must take a null for that moment.
        if (def.Required() && def.DataType() != ftAutoInc)
            column += QStringLiteral(" NOT NULL");
        columns.append(column);
    }
    if (const TIndexDef *primary = indexes.Primary()) {
        QStringList keyColumns;
        for (const QString &field : primary->FieldList())
            keyColumns.append(IndexColumnSql(fields.Find(field)->Name(), primary->Options()));
        columns.append(QStringLiteral("PRIMARY KEY (%1)").arg(keyColumns.join(u", ")));
    }
    QStringList statements;
    statements.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdent(DataTable), columns.join(u", ")));
    for (int i = 0; i < indexes.Count(); ++i) {
        const TIndexDef &def = indexes.Items(i);
        if (def.Options() & ixPrimary)
            continue;
        QStringList keyColumns;
        for (const QString &field : def.FieldList())
            keyColumns.append(IndexColumnSql(fields.Find(field)->Name(), def.Options()));
        statements.append(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                              .arg((def.Options() & ixUnique) ? QStringLiteral("UNIQUE ") : QString(),
                                   QuoteIdent(def.Name()), QuoteIdent(DataTable), keyColumns.join(u", ")));
    }
    // Makes sure palven_autoinc is created only once, before the first INSERT into it.
    bool counterTable = false;
    for (int i = 0; i < fields.Count(); ++i) {
        const TFieldDef &def = fields.Items(i);
        if (def.DataType() != ftAutoInc)
            continue;
        if (!counterTable) {
            statements.append(QStringLiteral("CREATE TABLE palven_autoinc (field TEXT PRIMARY KEY, next INTEGER NOT NULL)"));
            counterTable = true;
        }
        // Trace: the counter starts at 1. An insert with a null value stores 1, and next becomes
        // max(1, 1 + 1) = 2. An explicit value of 10 is kept as 10, and next becomes 11.
        const QString name = QuoteIdent(def.Name());
        // Builds an SQL string literal of the field name: O'Brien becomes 'O''Brien'.
        QString literal = def.Name();
        literal.replace(u'\'', QStringLiteral("''"));
        literal = u'\'' + literal + u'\'';
        statements.append(QStringLiteral("INSERT INTO palven_autoinc VALUES (%1, 1)").arg(literal));
        // Numbers are never reused, also after the highest record is deleted;
        // a value given explicitly moves the counter past it.
        statements.append(QStringLiteral(
            "CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN "
            "UPDATE %2 SET %3 = (SELECT next FROM palven_autoinc WHERE field = %4) "
            "WHERE rowid = NEW.rowid AND NEW.%3 IS NULL; "
            "UPDATE palven_autoinc SET next = max(next, (SELECT %3 FROM %2 WHERE rowid = NEW.rowid) + 1) "
            "WHERE field = %4; END")
                              .arg(QuoteIdent(QStringLiteral("palven_autoinc_") + def.Name()),
                                   QuoteIdent(DataTable), name, literal));
    }
    statements.append(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId));
    statements.append(QStringLiteral("PRAGMA user_version = %1").arg(FormatVersion));
    return statements;
}

} // namespace

// Used for schema, table, column, index and trigger names. Doubling the inner quotes keeps a name
// with spaces or quotes a single identifier.
QString QuoteIdent(const QString &name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Both outputs are cleared first, so a throw part way through leaves them holding only what was
// read up to that point.
void Read(sqlite3 *db, const QString &schema, const QString &path, TFieldDefs &fields, TIndexDefs &indexes) {
    fields.Clear();
    indexes.Clear();
    const QString context = QStringLiteral("reading the layout of table %1").arg(path);
    const QString s = QuoteIdent(schema);
    {
        SqliteStatement exists(db, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(s),
                               context);
        exists.Bind(1, DataTable);
        if (!exists.Step(context))
            throw EDatabaseError(QStringLiteral("%1 is not a table file of this program").arg(path));
    }
    QStringList primaryColumns;
    {
        SqliteStatement info(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(s, QuoteIdent(DataTable)));
        QList<QPair<int, QString>> keyParts;
        while (info.Step(context)) {
            const QString name = ColumnText(info.Handle(), 1);
            int size = 0;
            const TFieldType type = FieldCodec::FromDeclType(ColumnText(info.Handle(), 2), &size);
            // Auto-increment columns are declared without NOT NULL (see CreateStatements), so
            // their required flag is restored from the type.
            const bool required = sqlite3_column_int(info.Handle(), 3) != 0 || type == ftAutoInc;
            fields.Add(name, type, size, required);
            // Column 5 of table_info is the column's 1-based position in the primary key, or 0 for
            // a column outside it. For a key (b, a), b has 1 and a has 2, and the sort below
            // restores that order.
            if (const int pk = sqlite3_column_int(info.Handle(), 5); pk > 0)
                keyParts.append({pk, name});
        }
        std::sort(keyParts.begin(), keyParts.end());
        for (const auto &part : keyParts)
            primaryColumns.append(part.second);
    }
    // In index_list the origin is "c" for CREATE INDEX, "u" for a UNIQUE constraint and "pk" for
    // the primary key.
    struct Listed { QString name; bool unique; QString origin; };
    QList<Listed> listed;
    {
        SqliteStatement list(db, QStringLiteral("PRAGMA %1.index_list(%2)").arg(s, QuoteIdent(DataTable)));
        while (list.Step(context))
            listed.append({ColumnText(list.Handle(), 1), sqlite3_column_int(list.Handle(), 2) != 0,
                           ColumnText(list.Handle(), 3)});
    }
    bool primaryListed = false;
    for (const Listed &index : listed) {
        if (index.origin == u"u")
            continue; // UNIQUE column constraints are not indexes of the table's own
        SqliteStatement info(db, QStringLiteral("PRAGMA %1.index_xinfo(%2)").arg(s, QuoteIdent(index.name)));
        QStringList columns;
        TIndexOptions options;
        while (info.Step(context)) {
            // In index_xinfo, column 5 is the key flag, column 3 the descending flag and column 4
            // the collation. The options are taken from the first key column only, because
            // CreateStatements gives every column of an index the same options.
            if (sqlite3_column_int(info.Handle(), 5) == 0)
                continue; // the rowid SQLite appends
            columns.append(ColumnText(info.Handle(), 2));
            if (columns.size() == 1) {
                if (sqlite3_column_int(info.Handle(), 3))
                    options |= ixDescending;
                if (ColumnText(info.Handle(), 4).compare(u"NOCASE", Qt::CaseInsensitive) == 0)
                    options |= ixCaseInsensitive;
            }
        }
        if (index.unique)
            options |= ixUnique;
        if (index.origin == u"pk") {
            options |= ixPrimary;
            primaryListed = true;
            // The columns are joined with ";" to form the index's field list.
            indexes.Add(QString(), columns.join(u';'), options);
        } else {
            indexes.Add(index.name, columns.join(u';'), options);
        }
    }
    // A single INTEGER PRIMARY KEY column becomes the row id and has no entry in index_list, so
    // the key is rebuilt from the table_info order instead.
    if (!primaryListed && !primaryColumns.isEmpty()) // an INTEGER key that is SQLite's row id
        indexes.Add(QString(), primaryColumns.join(u';'), ixPrimary | ixUnique);
}

// Columns must already be quoted. Table "data" with columns "a" and "b" gives INSERT INTO "data"
// ("a", "b") VALUES (?, ?).
QString InsertSql(const QString &table, const QStringList &columns) {
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

void Create(const QString &path, const TFieldDefs &fields, const TIndexDefs &indexes) {
    // Validation runs before any file system check, so bad definitions are reported even when the
    // path is also unusable.
    Validate(path, fields, indexes);
    if (QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("Cannot create table %1: the file already exists").arg(path));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw EDatabaseError(QStringLiteral("Cannot create table %1: the folder does not exist").arg(path));
    // Made in memory and written whole as a new file.
    SqliteConnection db;
    db.OpenMemory();
    const QString context = QStringLiteral("creating table %1").arg(path);
    // Nothing reaches path unless every statement succeeds, because WriteDatabase runs only after
    // COMMIT.
    db.Exec(QStringLiteral("BEGIN"), context);
    for (const QString &statement : CreateStatements(fields, indexes))
        db.Exec(statement, context);
    db.Exec(QStringLiteral("COMMIT"), context);
    QString why;
    if (!TableFiles::WriteDatabase(db.Handle(), path, &why))
        throw EDatabaseError(QStringLiteral("Cannot create table %1: %2").arg(path, why));
}

} // namespace TableSchema
