#pragma once
// The layout of a table file: one SQLite database holding the records in a
// table named "data", with the field types in the column declarations, the
// primary key and secondary indexes as SQLite indexes, and a counter table
// and trigger for each auto-increment field.

#include "TFieldDefs.h"
#include "TIndexDefs.h"

#include <QString>
#include <QStringList>

struct sqlite3;

namespace TableSchema {

// Name of the records' table inside every table file.
inline const QString DataTable = QStringLiteral("data");

// Quotes an SQL identifier ("a""b").
QString QuoteIdent(const QString &name);

// An INSERT into table (written as SQL) of the columns (quoted), one "?"
// for each value; the defaults alone when there are no columns.
QString InsertSql(const QString &table, const QStringList &columns);

// Reads the field and index definitions of the table in schema ("main" or an
// attached name). Throws EDatabaseError naming path when the file is not a
// table file of this program or is damaged.
void Read(sqlite3 *db, const QString &schema, const QString &path, TFieldDefs &fields, TIndexDefs &indexes);

// Creates the table file path from definitions. The file is built under a
// temporary name beside it and moved in place when complete; an existing
// file is never replaced. Throws EDatabaseError on bad definitions (no
// fields, a repeated name, an index on an unknown field, two primary
// indexes, a secondary index without a name) or when the file exists.
void Create(const QString &path, const TFieldDefs &fields, const TIndexDefs &indexes);

} // namespace TableSchema
