#pragma once
// Turns the program's local SQL, which names tables by file name
// ("select * from remark.db where type=1", "CellSample.db a"), into SQLite
// SQL over attached table files, with named parameters.

#include <QString>
#include <QStringList>

namespace SqlTranslator {

enum class Kind { Select, Insert, Update, Delete };

struct Result {
    Kind kind = Kind::Select;
    // The statement with every table as "t<i>"."data" and every parameter
    // as ?<n>.
    QString sql;
    // For a select from one table without join, grouping, distinct or set
    // operation: the same with the row id as an extra first column
    // ("palven_rowid"), so that rows can be written back. Empty otherwise.
    QString liveSql;
    // The table files named, matched without regard to case in the folder;
    // file i is attached as schema "t<i+1>".
    QStringList files;
    // Parameter names in order of first use; ?n stands for params[n-1].
    QStringList params;
};

// Name of the hidden row id column of Result::liveSql.
inline const QString RowidColumn = QStringLiteral("palven_rowid");

// Parameter names (":name", first spelling, any case equal) in order of
// first use; texts, quoted names and comments are skipped.
QStringList ParameterNames(const QString &sql);

// Translates one select, insert, update or delete. Throws EDatabaseError on
// an empty text, another kind of statement, more than one statement, a "?"
// parameter, a table name with a folder in it, or a table file that is not
// in the folder (the message names the file).
Result Translate(const QString &sql, const QString &folder);

} // namespace SqlTranslator
