#pragma once
// Field definitions of a table: what CreateTable makes, and what an open
// table reports of itself.

#include "DataSetTypes.h"

#include <QList>
#include <QString>

class TFieldDef {
public:
    TFieldDef() = default;
    TFieldDef(const QString &name, TFieldType type, int size, bool required)
        : name_(name), type_(type), size_(size), required_(required) {}

    QString Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    TFieldType DataType() const { return type_; }
    void SetDataType(TFieldType type) { type_ = type; }
    // Declared length of a string field; 0 for the other types.
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }

private:
    QString name_;
    TFieldType type_ = ftUnknown;
    int size_ = 0;
    bool required_ = false;
};

class TFieldDefs {
public:
    void Clear() { defs_.clear(); }
    // Appends a definition; names are matched without regard to case, so a
    // second field of the same name is refused when the table is created.
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    TFieldDef &AddFieldDef();

    int Count() const { return int(defs_.size()); }
    const TFieldDef &Items(int index) const { return defs_.at(index); }
    TFieldDef &Items(int index) { return defs_[index]; }
    const TFieldDef &operator[](int index) const { return defs_.at(index); }
    // Index of the definition with that name (any case), or -1.
    int IndexOf(const QString &name) const;
    const TFieldDef *Find(const QString &name) const;

private:
    QList<TFieldDef> defs_;
};
