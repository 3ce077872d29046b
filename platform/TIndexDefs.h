#pragma once
// Index definitions of a table: the primary key and secondary indexes.

#include "DataSetTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class TIndexDef {
public:
    TIndexDef() = default;
    TIndexDef(const QString &name, const QString &fields, TIndexOptions options)
        : name_(name), fields_(fields), options_(options) {}

    // The primary index may have an empty name; secondary ones need one.
    QString Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    // Field names separated by ";" ("TemplateId;Sheet").
    QString Fields() const { return fields_; }
    void SetFields(const QString &fields) { fields_ = fields; }
    QStringList FieldList() const;
    TIndexOptions Options() const { return options_; }
    void SetOptions(TIndexOptions options) { options_ = options; }

private:
    QString name_;
    QString fields_;
    TIndexOptions options_;
};

class TIndexDefs {
public:
    void Clear() { defs_.clear(); }
    TIndexDef &Add(const QString &name, const QString &fields, TIndexOptions options);
    TIndexDef &AddIndexDef();

    int Count() const { return int(defs_.size()); }
    const TIndexDef &Items(int index) const { return defs_.at(index); }
    TIndexDef &Items(int index) { return defs_[index]; }
    const TIndexDef &operator[](int index) const { return defs_.at(index); }
    // The index of that name (any case), or null.
    const TIndexDef *Find(const QString &name) const;
    // The primary index, or null.
    const TIndexDef *Primary() const;
    // An index whose leading fields are the given ones (any case), the
    // primary one preferred; null when none is.
    const TIndexDef *FindIndexForFields(const QStringList &fields) const;

private:
    QList<TIndexDef> defs_;
};

// Splits "a;b" (blanks around names ignored) into field names.
QStringList SplitFieldNames(const QString &fields);
