/*
 * A TField stores no value of its own. Every read asks the owning dataset for the value at the
 * field's position. Every write first converts the value to the field's declared type through
 * FieldCodec and then hands it to the dataset. The typed readers coerce the current value again to
 * the form they were asked for, so a field can be read in a type other than its declared one.
 */
#include "TField.h"

#include "FieldCodec.h"
#include "TDataSet.h"

TField::TField(TDataSet *dataSet, int index, const QString &name, TFieldType type, int size, bool required)
    : dataSet_(dataSet), index_(index), name_(name), type_(type), size_(size), required_(required) {}

TField::~TField() = default;

bool TField::IsNull() const { return Value().isNull(); }

QVariant TField::Value() const { return dataSet_->GetFieldValue(index_); }

void TField::SetValue(const QVariant &value) {
    // Coercion comes before the emptiness tests, so they look at the converted value; an empty
    // string or memo is then stored as null.
    QVariant v = FieldCodec::Coerce(value, type_, name_);
    if ((type_ == ftString || type_ == ftMemo) && v.toString().isEmpty())
        v = QVariant();
    // An empty byte array written to a blob field is stored as null too, so IsNull reports true
    // afterwards.
    if (type_ == ftBlob && v.toByteArray().isEmpty())
        v = QVariant();
    dataSet_->SetFieldValue(index_, v);
}

QString TField::AsString() const { return FieldCodec::ToText(Value()); }

void TField::SetAsString(const QString &value) { SetValue(value); }

int TField::AsInteger() const { return int(FieldCodec::Coerce(Value(), ftInteger, name_).toLongLong()); }

void TField::SetAsInteger(int value) { SetValue(qlonglong(value)); }

// Coerces through the auto-increment type and keeps the full 64 bits, which AsInteger cuts to int.
qint64 TField::AsLargeInt() const { return FieldCodec::Coerce(Value(), ftAutoInc, name_).toLongLong(); }

void TField::SetAsLargeInt(qint64 value) { SetValue(qlonglong(value)); }

double TField::AsFloat() const {
    const QVariant v = Value();
    // A value already held as a double is returned directly, without passing through the codec.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    return FieldCodec::Coerce(v, ftFloat, name_).toDouble();
}

void TField::SetAsFloat(double value) { SetValue(value); }

bool TField::AsBoolean() const { return FieldCodec::Coerce(Value(), ftBoolean, name_).toBool(); }

void TField::SetAsBoolean(bool value) { SetValue(value); }

QDateTime TField::AsDateTime() const { return FieldCodec::Coerce(Value(), ftDateTime, name_).toDateTime(); }

void TField::SetAsDateTime(const QDateTime &value) { SetValue(value); }

// Skips SetValue's coercion and writes null straight to the dataset.
void TField::Clear() { dataSet_->SetFieldValue(index_, QVariant()); }
