#pragma once
// Values of table fields: the one in-memory form of each field type, the
// conversions between them, and the SQLite storage of each type.

#include "DataSetTypes.h"

#include <QString>
#include <QVariant>

namespace FieldCodec {

// In memory a field value is a null QVariant or: QString (string, memo),
// qlonglong (smallint, integer, autoinc), bool, double (float), QDate, QTime,
// QDateTime or QByteArray (blob). On disk: TEXT in UTF-8, INTEGER, INTEGER 0/1,
// REAL, ISO 8601 TEXT ("2024-05-01T08:30:00.000") and BLOB.

// Readable name of a field type ("Float", "String" ...), for messages.
QString TypeName(TFieldType type);

// Declared SQL type of a column that stores the type; the declaration also
// tells the type back when the table is opened (see FromDeclType).
QString DeclType(TFieldType type, int size);

// The field type a column declaration stands for, and its size (string
// length, else 0). Declarations we did not write map by SQLite's affinity.
TFieldType FromDeclType(const QString &decl, int *size);

// Blob and memo values are read only when asked for.
bool IsLazy(TFieldType type);

// Converts any value to the in-memory form of the type. An empty text gives
// null for every type but string and memo. Throws EDatabaseError naming the
// field when the value does not convert ("'abc' is not a valid Float value
// for field 'Pt'"), or lies outside a smallint's or integer's range.
QVariant Coerce(const QVariant &value, TFieldType type, const QString &fieldName);

// The text of a value in its in-memory form: "" for null, the shortest key
// text for floats, "True"/"False", "yyyy-MM-dd HH:mm:ss" for date-times,
// GB18030-decoded bytes for blobs.
QString ToText(const QVariant &value);

// The in-memory form of a stored value. A stored value that does not fit
// the field's type (text in a float column written by hand) reads as null.
QVariant FromInteger(qint64 value, TFieldType type);
QVariant FromReal(double value, TFieldType type);
QVariant FromText(const char *utf8, int length, TFieldType type);
QVariant FromBlob(const void *data, int length, TFieldType type);

// The value in the form SQLite stores: date and time values become ISO text,
// booleans integers; others stay as they are.
QVariant ToStorage(const QVariant &value);

} // namespace FieldCodec
