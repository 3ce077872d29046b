/*
 * Converts field values between any incoming value, the single in-memory form of each field type,
 * and what SQLite stores or hands back. Coerce sends a value, by field type, to a converter that
 * throws EDatabaseError on a bad value. The From* readers turn stored integers, reals, texts and
 * blobs back into the in-memory form and give null instead of throwing. Dates and times move
 * between forms either as a serial day count or as ISO text, and texts held as byte arrays are
 * decoded as GB18030. ToStorage gives the form a value takes on disk.
 */
#include "FieldCodec.h"

#include "EDatabaseError.h"
#include "Gb18030.h"
#include "KeyText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>

namespace FieldCodec {

namespace {

// Day 0 of the serial day count used for dates held as numbers; the local static is built once, on
// first use.
const QDateTime &DelphiEpoch() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

// Whole and fractional days from day 0, counted through milliseconds: noon of day 1 gives 1.5, and
// moments before day 0 give negative counts.
double ToSerial(const QDateTime &dt) {
    return double(DelphiEpoch().msecsTo(dt)) / 86400000.0;
}

// Rounds to the nearest millisecond, so floating error in a day fraction cannot drop the result a
// millisecond short of the intended time.
QDateTime FromSerial(double days) {
    return DelphiEpoch().addMSecs(qint64(std::llround(days * 86400000.0)));
}

// Long values are cut to 40 characters plus an ellipsis so the message stays readable; it never
// returns, so callers need no return after calling it.
[[noreturn]] void Invalid(const QVariant &value, TFieldType type, const QString &field) {
    QString shown = value.toString();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                             .arg(shown, TypeName(type), field));
}

// Only integer and floating metatypes count here; bool, strings and dates are handled separately
// by each converter.
bool IsNumeric(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool IsFloating(const QVariant &v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Byte arrays are taken as GB18030 text; anything else goes through QVariant's own string
// conversion.
QString TextOf(const QVariant &v) {
    if (v.typeId() == QMetaType::QByteArray)
        return Gb18030::decode(v.toByteArray());
    return v.toString();
}

// Date-time texts as we store them ("2024-05-01T08:30:00.000") and as people
// write them ("2024-05-01 08:30:00", "2024-05-01").
QDateTime ParseDateTime(const QString &text) {
    // The space between date and time is replaced by the ISO 'T', so "2024-05-01 08:30:00" parses
    // as "2024-05-01T08:30:00".
    QString t = text.trimmed();
    if (t.size() > 10 && t.at(10) == u' ')
        t[10] = u'T';
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // A bare date falls back to midnight of that day.
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    // Texts with a Z or an offset parse as UTC or offset times; they are moved to local time so
    // that every parsed date-time ends up in local time.
    if (dt.isValid() && dt.timeSpec() != Qt::LocalTime)
        dt = dt.toLocalTime();
    return dt;
}

// ISO is tried first, then an hour without a leading zero, with or without seconds, so both "8:30"
// and "8:30:15" parse.
QTime ParseTime(const QString &text) {
    const QString t = text.trimmed();
    QTime time = QTime::fromString(t, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("H:mm"));
    return time;
}

// Numbers pass through as double, true and false become 1 and 0, and dates become day counts; text
// is parsed by KeyText, and blank text gives null.
QVariant ToFloat(const QVariant &v, const QString &field) {
    if (IsNumeric(v))
        return v.toDouble();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::QDateTime:
        return ToSerial(v.toDateTime());
    case QMetaType::QDate:
        return ToSerial(QDateTime(v.toDate(), QTime(0, 0)));
    default:
        break;
    }
    const QString text = TextOf(v).trimmed();
    if (text.isEmpty())
        return QVariant();
    if (const auto number = KeyText::ToDouble(text))
        return *number;
    Invalid(v, ftFloat, field);
}

QVariant ToInteger(const QVariant &v, TFieldType type, const QString &field) {
    qint64 result = 0;
    if (IsFloating(v)) {
        const double d = v.toDouble();
        // NaN, infinities and magnitudes beyond 9.2e18, just under the qint64 limit, would
        // overflow the cast and are rejected.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            Invalid(v, type, field);
        // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
        result = qint64(std::nearbyint(d)); // round half to even, as the original's Round
    } else if (IsNumeric(v)) {
        bool ok = false;
        result = v.toLongLong(&ok);
        if (!ok)
            Invalid(v, type, field);
    } else if (v.typeId() == QMetaType::Bool) {
        result = v.toBool() ? 1 : 0;
    } else {
        // Text must be a plain integer: "3.0" fails toLongLong and is rejected rather than
        // rounded.
        const QString text = TextOf(v).trimmed();
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        result = text.toLongLong(&ok);
        if (!ok)
            Invalid(v, type, field);
    }
    // Smallint admits -32768 to 32767 and integer the 32-bit range, while autoinc is not checked
    // here; 40000 for a smallint field throws "Value 40000 is out of range".
    const qint64 low = type == ftSmallint ? -32768 : std::numeric_limits<qint32>::min();
    const qint64 high = type == ftSmallint ? 32767 : std::numeric_limits<qint32>::max();
    if (type != ftAutoInc && (result < low || result > high))
        throw EDatabaseError(QStringLiteral("Value %1 is out of range for field '%2'").arg(result).arg(field));
    // The result is qlonglong for all three integer types, which is the single in-memory integer
    // form.
    return qlonglong(result);
}

// A number is true when it is nonzero, so 0.5 gives true; text is trimmed, lower-cased and matched
// against the two word lists, and anything else throws.
QVariant ToBoolean(const QVariant &v, const QString &field) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (IsNumeric(v))
        return v.toDouble() != 0;
    const QString text = TextOf(v).trimmed().toLower();
    if (text.isEmpty())
        return QVariant();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("yes"),
                                    QStringLiteral("y"), QStringLiteral("1")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("no"),
                                   QStringLiteral("n"), QStringLiteral("0")};
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    Invalid(v, ftBoolean, field);
}

// Every input first becomes a QDateTime and is then cut down to the field's type. A QTime is
// placed on day 0, numbers are read as day counts, and text is tried as a date-time first and, for
// time fields only, then as a bare time.
QVariant ToDateKind(const QVariant &v, TFieldType type, const QString &field) {
    QDateTime dt;
    QTime timeOnly;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        dt = v.toDateTime();
        break;
    case QMetaType::QDate:
        dt = QDateTime(v.toDate(), QTime(0, 0));
        break;
    case QMetaType::QTime:
        timeOnly = v.toTime();
        dt = QDateTime(DelphiEpoch().date(), timeOnly);
        break;
    default:
        if (IsNumeric(v)) {
            dt = FromSerial(v.toDouble());
        } else {
            const QString text = TextOf(v).trimmed();
            if (text.isEmpty())
                return QVariant();
            dt = ParseDateTime(text);
            // "8:30" is not a date-time, so only a time field accepts it; a date or date-time
            // field throws.
            if (!dt.isValid() && type == ftTime) {
                timeOnly = ParseTime(text);
                if (timeOnly.isValid())
                    dt = QDateTime(DelphiEpoch().date(), timeOnly);
            }
        }
    }
    if (!dt.isValid())
        Invalid(v, type, field);
    // A date field drops the time part, so day count 1.75 gives day 1.
    if (type == ftDate)
        return dt.date();
    if (type == ftTime)
        return dt.time();
    return dt;
}

// Milliseconds appear only when they are nonzero: 08:30:00, but 08:30:00.250.
QString TimeText(const QTime &t) {
    return t.msec() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : t.toString(QStringLiteral("HH:mm:ss"));
}

// A stored number read as a date or time (a day count); null when it is
// no date at all.
QVariant StoredSerial(double days, TFieldType type) {
    // Counts that are not finite or exceed three million days read as no date and are never
    // converted.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QVariant();
    // Goes through ToDateKind's numeric path; the catch turns an invalid date into null, so that
    // reading stored data does not throw.
    try {
        return ToDateKind(days, type, QString());
    } catch (const EDatabaseError &) {
        return QVariant();
    }
}

} // namespace

QString TypeName(TFieldType type) {
    switch (type) {
    case ftString: return QStringLiteral("String");
    case ftSmallint: return QStringLiteral("SmallInt");
    case ftInteger: return QStringLiteral("Integer");
    case ftBoolean: return QStringLiteral("Boolean");
    case ftFloat: return QStringLiteral("Float");
    case ftDate: return QStringLiteral("Date");
    case ftTime: return QStringLiteral("Time");
    case ftDateTime: return QStringLiteral("DateTime");
    case ftBlob: return QStringLiteral("Blob");
    case ftMemo: return QStringLiteral("Memo");
    case ftAutoInc: return QStringLiteral("AutoInc");
    // ftUnknown, and any value outside the enum, fall through to "Unknown".
    case ftUnknown: break;
    }
    return QStringLiteral("Unknown");
}

// A size of 0 or less gives a bare VARCHAR. For every type but ftUnknown, FromDeclType reads the
// text back as the same type; VARCHAR(30), for example, reads back as ftString with size 30.
QString DeclType(TFieldType type, int size) {
    switch (type) {
    case ftString: return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("VARCHAR");
    case ftSmallint: return QStringLiteral("SMALLINT");
    case ftInteger: return QStringLiteral("INTEGER");
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftFloat: return QStringLiteral("DOUBLE");
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: return QStringLiteral("TIMESTAMP");
    case ftBlob: return QStringLiteral("BLOB");
    case ftMemo: return QStringLiteral("TEXT");
    case ftAutoInc: return QStringLiteral("AUTOINC");
    case ftUnknown: break;
    }
    return QString();
}

// The size is set to 0 first, so it is defined on every path; only a sized CHAR or VARCHAR changes
// it.
TFieldType FromDeclType(const QString &decl, int *size) {
    if (size)
        *size = 0;
    const QString d = decl.trimmed().toUpper();
    // After upper-casing, this matches "VARCHAR(30)", "char (8)" and "CHARACTER(8)".
    static const QRegularExpression sized(QStringLiteral("^(?:VAR)?CHAR(?:ACTER)?\\s*\\(\\s*(\\d+)\\s*\\)$"));
    if (const auto m = sized.match(d); m.hasMatch()) {
        if (size)
            *size = m.captured(1).toInt();
        return ftString;
    }
    if (d == u"VARCHAR" || d == u"CHAR")
        return ftString;
    if (d == u"SMALLINT")
        return ftSmallint;
    if (d == u"INTEGER" || d == u"INT")
        return ftInteger;
    if (d == u"BOOLEAN")
        return ftBoolean;
    if (d == u"DOUBLE" || d == u"REAL" || d == u"FLOAT")
        return ftFloat;
    if (d == u"DATE")
        return ftDate;
    if (d == u"TIME")
        return ftTime;
    if (d == u"TIMESTAMP" || d == u"DATETIME")
        return ftDateTime;
    // An empty declaration counts as BLOB, as SQLite treats a column with no declared type.
    if (d == u"BLOB" || d.isEmpty())
        return ftBlob;
    if (d == u"TEXT")
        return ftMemo;
    if (d == u"AUTOINC")
        return ftAutoInc;
    // SQLite's affinity rules for declarations written elsewhere.
    if (d.contains(u"INT"))
        return ftInteger;
    // Order matters: INT is tested first, so "BIGINT" is an integer. "NVARCHAR(10)", which the
    // sized pattern misses, becomes a memo, and anything left, such as NUMERIC, reads as float.
    if (d.contains(u"CHAR") || d.contains(u"CLOB") || d.contains(u"TEXT"))
        return ftMemo;
    if (d.contains(u"BLOB"))
        return ftBlob;
    return ftFloat;
}

bool IsLazy(TFieldType type) { return type == ftBlob || type == ftMemo; }

// Null and invalid inputs stay null for every type; otherwise the field type chooses the
// converter.
QVariant Coerce(const QVariant &value, TFieldType type, const QString &fieldName) {
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    case ftFloat:
        return ToFloat(value, fieldName);
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
        return ToInteger(value, type, fieldName);
    case ftBoolean:
        return ToBoolean(value, fieldName);
    case ftDate:
    case ftTime:
    case ftDateTime:
        return ToDateKind(value, type, fieldName);
    // A blob keeps bytes as they are; any other value is stored as its ToText text encoded in
    // GB18030.
    case ftBlob:
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray();
        return Gb18030::encode(ToText(value));
    case ftString:
    case ftMemo:
    case ftUnknown:
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        if (IsFloating(value))
            return KeyText::FromDouble(value.toDouble());
        return ToText(value);
    }
    // Reached only for a type value outside the enum.
    return QVariant();
}

// Date-times join date and time with a space, unlike the 'T' that ToStorage writes, so display
// text and stored text differ.
QString ToText(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return KeyText::FromDouble(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return TimeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + TimeText(dt.time());
    }
    case QMetaType::QByteArray:
        return Gb18030::decode(value.toByteArray());
    default:
        return value.toString();
    }
}

// A stored integer is read by the field's type: a date kind treats it as a day count, a blob holds
// its decimal digits, and integer fields keep the number.
QVariant FromInteger(qint64 value, TFieldType type) {
    switch (type) {
    case ftFloat: return double(value);
    case ftBoolean: return value != 0;
    case ftString:
    case ftMemo: return QString::number(value);
    case ftDate:
    case ftTime:
    case ftDateTime: return StoredSerial(double(value), type);
    case ftBlob: return QByteArray::number(value);
    default: return qlonglong(value);
    }
}

// Integer field types round to the nearest integer and give null beyond the qint64 range; in a
// blob column a real becomes its KeyText digits in UTF-8.
QVariant FromReal(double value, TFieldType type) {
    switch (type) {
    case ftFloat:
    case ftUnknown: return value;
    case ftBoolean: return value != 0;
    case ftString:
    case ftMemo: return KeyText::FromDouble(value);
    case ftDate:
    case ftTime:
    case ftDateTime:
        return StoredSerial(value, type);
    case ftBlob: return KeyText::FromDouble(value).toUtf8();
    default:
        if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
            return QVariant();
        return qlonglong(std::nearbyint(value));
    }
}

// Float, integer and boolean columns parse the text through Coerce, and any rejected text becomes
// null instead of an error; "abc" in a float column, for example, reads as null.
QVariant FromText(const char *utf8, int length, TFieldType type) {
    switch (type) {
    case ftString:
    case ftMemo:
    case ftUnknown:
        return QString::fromUtf8(utf8, length);
    case ftBlob:
        return QByteArray(utf8, length);
    case ftDateTime: {
        const QDateTime dt = ParseDateTime(QString::fromUtf8(utf8, length));
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    // A date column also accepts a full date-time text and keeps only its date.
    case ftDate: {
        const QDateTime dt = ParseDateTime(QString::fromUtf8(utf8, length));
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    // Time columns accept only time texts such as "08:30:00.000"; a full date-time text reads as
    // null.
    case ftTime: {
        const QTime t = ParseTime(QString::fromUtf8(utf8, length));
        return t.isValid() ? QVariant(t) : QVariant();
    }
    default:
        try {
            return Coerce(QString::fromUtf8(utf8, length), type, QString());
        } catch (const EDatabaseError &) {
            return QVariant();
        }
    }
}

// Bytes in a column of another type are read as UTF-8 text, so a blob in a float column parses as
// a number.
QVariant FromBlob(const void *data, int length, TFieldType type) {
    const char *bytes = static_cast<const char *>(data);
    if (type == ftBlob || type == ftUnknown)
        return QByteArray(bytes, length);
    return FromText(bytes, length, type);
}

// Date-times are written with the 'T' and always with milliseconds, the form ParseDateTime reads
// back; times here always carry milliseconds, unlike ToText.
QVariant ToStorage(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return qlonglong(value.toBool() ? 1 : 0);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    default:
        return value;
    }
}

} // namespace FieldCodec
