#pragma once
// Record filters in the program's syntax: comparisons of a field with a
// constant, joined by and, or, not and parentheses:
//   fpt=3203.5    Pt=12 or fpt=12    Deleted=true    not (Type=0)
//   Title='a*'    Title = "x"        [Some Field] <> null    Pt is not null
// Operators = <> != < > <= >=; constants are numbers, quoted texts,
// true/false and null. Field names are matched without regard to case.
// A text compared with = or <> and ending in "*" matches by its start,
// unless partial comparison is switched off. Comparisons with a null field
// are false, as in SQL.

#include "DataSetTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TableFilter {
public:
    struct Field {
        QString name;
        TFieldType type;
    };

    // Parses text against the dataset's fields. Throws EDatabaseError with
    // the filter text, what is wrong and where, on a syntax error, an
    // unknown field or a constant that does not fit its field.
    static TableFilter Parse(const QString &text, const QList<Field> &fields, TFilterOptions options);

    TableFilter();
    ~TableFilter();
    TableFilter(TableFilter &&) noexcept;
    TableFilter &operator=(TableFilter &&) noexcept;

    // SQL condition for a table cursor; columnSql gives the SQL of a field
    // (by index); the constants are appended to binds in order of use.
    QString Sql(const std::function<QString(int)> &columnSql, QVariantList &binds) const;

    // Whether a record passes; value gives a field's value (in-memory form).
    bool Matches(const std::function<QVariant(int)> &value) const;

    bool IsEmpty() const { return root_ == nullptr; }

    struct Node;

private:
    std::unique_ptr<Node> root_;
};
