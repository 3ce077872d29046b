#pragma once
// A block of records fetched from SQLite, kept in the stored form: numbers
// as they are, texts and blobs as bytes in one buffer. A value becomes a
// QVariant only when a field is read, so walking a table costs little more
// than stepping the statement.

#include "DataSetTypes.h"

#include <QVariant>

#include <vector>

struct sqlite3_stmt;
class SqliteStatement;

class RowBlock {
public:
    // Empties the block for rows of the given number of columns; layout
    // maps a field to its column (-1: not read into this block).
    void Reset(int columns, const std::vector<int> &layout = {});
    // The block column holding a field, or -1.
    int ColumnOf(int field) const { return field >= 0 && size_t(field) < layout_.size() ? layout_[size_t(field)] : -1; }

    // Appends the current row of stmt: block column c from statement column
    // c, and the row id from statement column rowidColumn (-1: none).
    void AppendRow(sqlite3_stmt *stmt, int rowidColumn);

    int Rows() const { return int(rowids_.size()); }
    int Columns() const { return columns_; }
    qint64 Rowid(int row) const { return rowids_[size_t(row)]; }
    bool IsNull(int row, int column) const;

    // The value converted to the in-memory form of the field type.
    QVariant Value(int row, int column, TFieldType type) const;
    // The value exactly as stored, for binding it back into a statement.
    QVariant StoredValue(int row, int column) const;

    // Reverses the order of the rows (a block fetched backwards).
    void Reverse();
    void Swap(RowBlock &other) noexcept;

private:
    enum Kind : quint8 { Null, Integer, Real, Text, Blob };
    struct Cell {
        Kind kind;
        union {
            qint64 i;
            double d;
            struct {
                quint32 offset;
                quint32 length;
            } bytes;
        };
    };

    int columns_ = 0;
    std::vector<int> layout_;
    std::vector<Cell> cells_;
    std::vector<qint64> rowids_;
    std::vector<char> arena_; // keeps its capacity from window to window
};
