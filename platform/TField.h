#pragma once
// One field of the current record of a dataset, read and written by name or
// position in the typed forms the program uses.

#include "DataSetTypes.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TDataSet;

// A field belongs to its dataset and lives from the dataset's Open to its
// Close. Reading gives the current record's value (the edited value while
// the dataset is in edit or insert state); writing needs edit or insert
// state (or key state in a table's SetKey). Reading a null value gives "",
// 0, false or an invalid date-time; IsNull tells it apart. An empty text
// written to a string or memo field stores null, as the original tables did.
class TField {
public:
    TField(TDataSet *dataSet, int index, const QString &name, TFieldType type, int size, bool required);
    virtual ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return dataSet_; }
    QString FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    bool Required() const { return required_; }
    int Index() const { return index_; }
    int FieldNo() const { return index_ + 1; }
    bool IsBlob() const { return type_ == ftBlob || type_ == ftMemo; }

    bool IsNull() const;
    // The value in its in-memory form (see FieldCodec), null when empty.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &value) { SetValue(value); }

    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);

    // Makes the field null.
    void Clear();

private:
    TDataSet *dataSet_;
    int index_;
    QString name_;
    TFieldType type_;
    int size_;
    bool required_;
};
