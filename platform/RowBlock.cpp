/*
 * Holds rows fetched from a SQLite statement in their stored form. Reset sets the column count and
 * the field-to-column layout. AppendRow copies each column of the statement's current row into a
 * fixed-size Cell; text and blob bytes go into one shared arena and are referred to by offset and
 * length. Cells are stored row by row, so cell (row, column) is at index row × columns + column.
 * Value converts a cell through FieldCodec for a field type, StoredValue returns it unconverted,
 * and Reverse and Swap reorder or exchange whole blocks.
 */
#include "RowBlock.h"

#include "EDatabaseError.h"
#include "FieldCodec.h"

#include <sqlite3.h>

#include <algorithm>

// Clearing keeps each vector's capacity, so refilling the block reuses its memory.
void RowBlock::Reset(int columns, const std::vector<int> &layout) {
    columns_ = columns;
    layout_ = layout;
    cells_.clear();
    rowids_.clear();
    arena_.clear();
}

void RowBlock::AppendRow(sqlite3_stmt *stmt, int rowidColumn) {
    for (int c = 0; c < columns_; ++c) {
        Cell cell;
        const int type = sqlite3_column_type(stmt, c);
        switch (type) {
        case SQLITE_INTEGER:
            cell.kind = Integer;
            cell.i = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT:
            cell.kind = Real;
            cell.d = sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The bytes are copied at once, because SQLite's column pointers stay valid only until
            // the statement moves on.
            const void *data = type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(stmt, c))
                                                   : sqlite3_column_blob(stmt, c);
            const size_t length = size_t(sqlite3_column_bytes(stmt, c));
            // Offsets and lengths are 32-bit, so an arena that would grow past 0xFFFFFFFF bytes
            // raises EDatabaseError.
            if (arena_.size() + length > size_t(0xFFFFFFFFu))
                throw EDatabaseError(QStringLiteral("A record is too large to read"));
            cell.kind = type == SQLITE_TEXT ? Text : Blob;
            cell.bytes.offset = quint32(arena_.size());
            cell.bytes.length = quint32(length);
            const char *bytes = static_cast<const char *>(data);
            arena_.insert(arena_.end(), bytes, bytes + length);
            break;
        }
        default:
            cell.kind = Null;
            cell.i = 0;
            break;
        }
        cells_.push_back(cell);
    }
    // Without a rowid column, a row's index in the block serves as its id: 0, 1, 2 for three rows.
    rowids_.push_back(rowidColumn >= 0 ? sqlite3_column_int64(stmt, rowidColumn) : qint64(rowids_.size()));
}

bool RowBlock::IsNull(int row, int column) const {
    // There is no bounds check; row and column must lie within Rows() and Columns().
    return cells_[size_t(row) * size_t(columns_) + size_t(column)].kind == Null;
}

QVariant RowBlock::Value(int row, int column, TFieldType type) const {
    const Cell &cell = cells_[size_t(row) * size_t(columns_) + size_t(column)];
    switch (cell.kind) {
    case Integer:
        return FieldCodec::FromInteger(cell.i, type);
    case Real:
        return FieldCodec::FromReal(cell.d, type);
    case Text:
        return FieldCodec::FromText(arena_.data() + cell.bytes.offset, int(cell.bytes.length), type);
    case Blob:
        return FieldCodec::FromBlob(arena_.data() + cell.bytes.offset, int(cell.bytes.length), type);
    case Null:
        break;
    }
    return QVariant();
}

QVariant RowBlock::StoredValue(int row, int column) const {
    const Cell &cell = cells_[size_t(row) * size_t(columns_) + size_t(column)];
    switch (cell.kind) {
    case Integer:
        return qlonglong(cell.i);
    case Real:
        return cell.d;
    case Text:
        // Text is read as UTF-8, with no field-type conversion.
        return QString::fromUtf8(arena_.data() + cell.bytes.offset, int(cell.bytes.length));
    case Blob:
        return QByteArray(arena_.data() + cell.bytes.offset, int(cell.bytes.length));
    case Null:
        break;
    }
    return QVariant();
}

void RowBlock::Reverse() {
    const size_t rows = rowids_.size();
    // An empty block starts b at 0, so the loop does not run. With 5 rows, pairs (0,4) and (1,3)
    // swap and row 2 stays. The arena needs no change, because cells refer to it by offset.
    for (size_t a = 0, b = rows ? rows - 1 : 0; a < b; ++a, --b) {
        std::swap_ranges(cells_.begin() + ptrdiff_t(a * size_t(columns_)),
                         cells_.begin() + ptrdiff_t((a + 1) * size_t(columns_)),
                         cells_.begin() + ptrdiff_t(b * size_t(columns_)));
        std::swap(rowids_[a], rowids_[b]);
    }
}

void RowBlock::Swap(RowBlock &other) noexcept {
    std::swap(columns_, other.columns_);
    layout_.swap(other.layout_);
    cells_.swap(other.cells_);
    rowids_.swap(other.rowids_);
    arena_.swap(other.arena_);
}
