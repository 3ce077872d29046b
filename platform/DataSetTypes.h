#pragma once
// Enumerations and small value types shared by the table layer's classes.

#include <QFlags>
#include <QtGlobal>

// Kinds of field the program's tables use.
enum TFieldType {
    ftUnknown,
    ftString,   // text of a declared size
    ftSmallint, // 16-bit integer
    ftInteger,  // 32-bit integer
    ftBoolean,
    ftFloat,    // double
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,     // bytes
    ftMemo,     // long text
    ftAutoInc   // integer the table assigns on insert
};

// What a dataset is doing at the moment.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

enum TIndexOption { ixPrimary = 0x1, ixUnique = 0x2, ixDescending = 0x4, ixCaseInsensitive = 0x8 };
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// How a live query finds the stored row of a cached change: by the row alone,
// or also by the original values of the changed (or all) columns, so that a
// row changed meanwhile by someone else is not overwritten.
enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

// Accepted for the program's calls; every table is stored the same way.
enum TTableType { ttDefault, ttParadox };

// A remembered record of a dataset. Valid until the record is deleted.
struct TBookmark {
    qint64 id = 0;
    bool valid = false;

    bool IsValid() const { return valid; }
    bool operator==(const TBookmark &other) const = default;
};
