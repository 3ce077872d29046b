#include "TTable.h"

#include "EDatabaseError.h"
#include "FieldCodec.h"
#include "RowBlock.h"
#include "SqliteConnection.h"
#include "SqliteStatement.h"
#include "TField.h"
#include "TableFiles.h"
#include "TableSchema.h"

#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

namespace {

constexpr int FirstWindow = 32;
constexpr int LargestWindow = 1024;
constexpr int SeekWindow = 16;

// One column of the cursor's order: a field, or SQLite's row id which ends
// every order so that equal keys still have a fixed sequence.
struct OrderColumn {
    QString sql;
    bool ascending = true;
    bool noCase = false;
    int field = -1; // -1: the row id
};

} // namespace

struct TTable::Impl {
    // Settings.
    QString databaseName;
    QString tableName;
    QString indexFieldNames;
    QString indexName;
    bool readOnly = false;
    TTableType tableType = ttDefault;
    TFieldDefs fieldDefs;
    TIndexDefs indexDefs;

    // Open state.
    QString path;
    bool writable = false;
    SqliteConnection db;
    QHash<QString, std::shared_ptr<SqliteStatement>> statements;
    QVector<TFieldType> types;
    QStringList columnSql; // quoted column name per field
    QVector<int> blockColumn; // per field: column in the window, -1 when read lazily
    QString selectList;
    int rowidColumn = 0;
    QList<OrderColumn> order; // index fields, then the row id
    int keyColumns = 0;      // leading order columns that are index fields
    bool unique = false;     // the index fields alone identify a record
    QString filterSql;
    QVariantList filterBinds;

    // Cursor.
    RowBlock window;
    int pos = -1;
    bool atStart = false; // the window begins with the first record of the set
    bool atEnd = false;   // the window ends with the last record of the set
    int nextWindow = FirstWindow;
    int recNo = 0;  // 0: not known
    int count = -1; // -1: not known

    mutable qint64 lazyRowid = 0;
    mutable bool lazyValid = false;
    mutable QHash<int, QVariant> lazyValues;

    QString Context(const QString &what) const { return QStringLiteral("%1 table %2").arg(what, path); }

    SqliteStatement &Statement(const QString &sql) {
        auto it = statements.find(sql);
        if (it == statements.end())
            it = statements.insert(sql, std::make_shared<SqliteStatement>(db.Handle(), sql, Context(QStringLiteral("reading"))));
        return **it;
    }

    // Position values of a record: its order column values as stored, the
    // row id last.
    QVariantList PositionIn(const RowBlock &block, int row) const {
        QVariantList values;
        for (const OrderColumn &column : order) {
            if (column.field < 0)
                values.append(qlonglong(block.Rowid(row)));
            else
                values.append(block.StoredValue(row, blockColumn[column.field]));
        }
        return values;
    }

    QVariantList CurrentPosition() const { return PositionIn(window, pos); }

    QString ColumnCompare(const OrderColumn &column) const {
        return column.noCase ? column.sql + QStringLiteral(" COLLATE NOCASE") : column.sql;
    }

    QString Equal(const OrderColumn &column, const QVariant &value, QVariantList &binds) const {
        if (value.isNull())
            return column.sql + QStringLiteral(" IS NULL");
        binds.append(value);
        return ColumnCompare(column) + QStringLiteral(" = ?");
    }

    // The condition that a record lies beyond value in column, moving in the
    // given direction. SQLite sorts null first, so a null is below all.
    QString Beyond(const OrderColumn &column, const QVariant &value, bool forward, QVariantList &binds) const {
        const bool greater = column.ascending == forward;
        if (value.isNull())
            return greater ? column.sql + QStringLiteral(" IS NOT NULL") : QString();
        binds.append(value);
        if (greater)
            return ColumnCompare(column) + QStringLiteral(" > ?");
        return QStringLiteral("(%1 < ? OR %2 IS NULL)").arg(ColumnCompare(column), column.sql);
    }

    // Records after (or at, when inclusive) a position in the order, moving
    // forward or backward; columns limits the comparison to that many
    // leading order columns (-1: as many as identify a record).
    QString Position(bool forward, bool inclusive, const QVariantList &values, int columns, QVariantList &binds) const {
        int n = columns;
        if (n < 0) {
            n = int(order.size());
            if (unique) {
                bool keysSet = true;
                for (int i = 0; i < keyColumns; ++i)
                    keysSet = keysSet && !values.at(i).isNull();
                if (keysSet)
                    n = keyColumns;
            }
        }
        QStringList terms;
        // A range on the leading column lets SQLite seek in its index.
        if (forward && n > 1 && order.at(0).ascending && !values.at(0).isNull()) {
            binds.append(values.at(0));
            terms.append(ColumnCompare(order.at(0)) + QStringLiteral(" >= ?"));
        }
        QStringList alternatives;
        for (int i = 0; i < n; ++i) {
            QStringList parts;
            QVariantList partBinds;
            for (int j = 0; j < i; ++j)
                parts.append(Equal(order.at(j), values.at(j), partBinds));
            const QString beyond = Beyond(order.at(i), values.at(i), forward, partBinds);
            if (beyond.isEmpty())
                continue;
            parts.append(beyond);
            alternatives.append(u'(' + parts.join(QStringLiteral(" AND ")) + u')');
            binds.append(partBinds);
        }
        if (inclusive) {
            QStringList parts;
            for (int j = 0; j < n; ++j)
                parts.append(Equal(order.at(j), values.at(j), binds));
            alternatives.append(u'(' + parts.join(QStringLiteral(" AND ")) + u')');
        }
        if (alternatives.isEmpty())
            return QStringLiteral("0");
        terms.append(u'(' + alternatives.join(QStringLiteral(" OR ")) + u')');
        return terms.join(QStringLiteral(" AND "));
    }

    QString OrderBy(bool forward) const {
        QStringList parts;
        for (const OrderColumn &column : order)
            parts.append(ColumnCompare(column) + ((column.ascending == forward) ? QStringLiteral(" ASC")
                                                                                 : QStringLiteral(" DESC")));
        return parts.join(QStringLiteral(", "));
    }

    // Reads up to limit records into out, in cursor order (reversed for a
    // backward read, so out is always in forward order).
    enum class From { Start, After, AtOrAfter };
    void Fetch(RowBlock &out, bool forward, From from, const QVariantList &position, int limit,
               const QString &extraWhere = QString(), const QVariantList &extraBinds = {}, int offset = 0) {
        QVariantList binds;
        QStringList where;
        if (!filterSql.isEmpty()) {
            where.append(filterSql);
            binds.append(filterBinds);
        }
        if (from != From::Start)
            where.append(Position(forward, from == From::AtOrAfter, position, -1, binds));
        if (!extraWhere.isEmpty()) {
            where.append(extraWhere);
            binds.append(extraBinds);
        }
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList, TableSchema::QuoteIdent(TableSchema::DataTable));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        sql += QStringLiteral(" ORDER BY ") + OrderBy(forward) + QStringLiteral(" LIMIT ?");
        binds.append(limit);
        if (offset > 0) {
            sql += QStringLiteral(" OFFSET ?");
            binds.append(offset);
        }
        SqliteStatement &stmt = Statement(sql);
        stmt.BindAll(binds);
        out.Reset(int(blockColumnCount()));
        const QString context = Context(QStringLiteral("reading"));
        while (stmt.Step(context))
            out.AppendRow(stmt.Handle(), rowidColumn);
        stmt.Reset();
        if (!forward)
            out.Reverse();
    }

    int blockColumnCount() const { return rowidColumn; }

    qint64 Count(const QString &extraWhere, const QVariantList &extraBinds) {
        QVariantList binds;
        QStringList where;
        if (!filterSql.isEmpty()) {
            where.append(filterSql);
            binds.append(filterBinds);
        }
        if (!extraWhere.isEmpty()) {
            where.append(extraWhere);
            binds.append(extraBinds);
        }
        QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(TableSchema::QuoteIdent(TableSchema::DataTable));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        SqliteStatement &stmt = Statement(sql);
        stmt.BindAll(binds);
        qint64 n = 0;
        if (stmt.Step(Context(QStringLiteral("counting records of"))))
            n = sqlite3_column_int64(stmt.Handle(), 0);
        stmt.Reset();
        return n;
    }

    void Forget() {
        count = -1;
        recNo = 0;
        lazyValid = false;
        lazyValues.clear();
    }

    void Take(RowBlock &block, int position, bool start, bool end) {
        window.Swap(block);
        pos = window.Rows() > 0 ? position : -1;
        atStart = start;
        atEnd = end;
        lazyValid = false;
        lazyValues.clear();
    }

    bool First() {
        RowBlock block;
        Fetch(block, true, From::Start, {}, FirstWindow);
        const bool end = block.Rows() < FirstWindow;
        Take(block, 0, true, end);
        nextWindow = FirstWindow * 2;
        recNo = pos >= 0 ? 1 : 0;
        return pos >= 0;
    }

    bool Last() {
        RowBlock block;
        Fetch(block, false, From::Start, {}, FirstWindow);
        const int rows = block.Rows();
        Take(block, rows - 1, rows < FirstWindow, true);
        nextWindow = FirstWindow * 2;
        recNo = (pos >= 0 && atStart) ? rows : 0;
        return pos >= 0;
    }

    bool Step(bool forward) {
        if (pos < 0)
            return false;
        if (forward && pos + 1 < window.Rows()) {
            ++pos;
        } else if (!forward && pos > 0) {
            --pos;
        } else {
            if (forward ? atEnd : atStart)
                return false;
            RowBlock block;
            const int limit = nextWindow;
            Fetch(block, forward, From::After, CurrentPosition(), limit);
            const int rows = block.Rows();
            if (rows == 0) {
                (forward ? atEnd : atStart) = true;
                return false;
            }
            if (forward)
                Take(block, 0, false, rows < limit);
            else
                Take(block, rows - 1, rows < limit, false);
            nextWindow = qMin(LargestWindow, nextWindow * 2);
        }
        lazyValid = false;
        lazyValues.clear();
        if (recNo > 0)
            recNo += forward ? 1 : -1;
        return true;
    }

    // Makes the record with that row id current when the filter keeps it.
    bool Seek(qint64 rowid) {
        RowBlock block;
        Fetch(block, true, From::Start, {}, 1, QStringLiteral("rowid = ?"), {qlonglong(rowid)});
        if (block.Rows() == 0)
            return false;
        Take(block, 0, false, false);
        nextWindow = SeekWindow;
        recNo = 0;
        return true;
    }

    // Makes the first record at or after a position current.
    bool Near(const QVariantList &position) {
        RowBlock block;
        Fetch(block, true, From::AtOrAfter, position, SeekWindow);
        if (block.Rows() == 0)
            return false;
        const bool end = block.Rows() < SeekWindow;
        Take(block, 0, false, end);
        nextWindow = SeekWindow * 2;
        recNo = 0;
        return true;
    }

    // Finds the first record in order meeting a condition.
    bool Find(const QString &where, const QVariantList &binds) {
        RowBlock block;
        Fetch(block, true, From::Start, {}, 1, where, binds);
        if (block.Rows() == 0)
            return false;
        Take(block, 0, false, false);
        nextWindow = SeekWindow;
        recNo = 0;
        return true;
    }

    // The position of a record by row id, whatever the filter says.
    std::optional<QVariantList> PositionOf(qint64 rowid) {
        const QString saved = filterSql;
        const QVariantList savedBinds = filterBinds;
        filterSql.clear();
        filterBinds.clear();
        RowBlock block;
        try {
            Fetch(block, true, From::Start, {}, 1, QStringLiteral("rowid = ?"), {qlonglong(rowid)});
        } catch (...) {
            filterSql = saved;
            filterBinds = savedBinds;
            throw;
        }
        filterSql = saved;
        filterBinds = savedBinds;
        if (block.Rows() == 0)
            return std::nullopt;
        return PositionIn(block, 0);
    }

    // After a change: the record with that row id, or the one after its old
    // place, or the last one.
    bool Resettle(qint64 rowid, const QVariantList &oldPosition) {
        if (Seek(rowid))
            return true;
        if (!oldPosition.isEmpty() && Near(oldPosition))
            return true;
        return Last();
    }

    void Execute(const QString &sql, const QVariantList &binds, const QString &what) {
        SqliteStatement &stmt = Statement(sql);
        stmt.BindAll(binds);
        stmt.Step(Context(what));
        stmt.Reset();
    }

    void ResolveOrder(const TDataSet &dataSet) {
        order.clear();
        keyColumns = 0;
        unique = false;
        QStringList fields;
        TIndexOptions options;
        const TIndexDef *def = nullptr;
        if (!indexName.isEmpty()) {
            def = indexDefs.Find(indexName);
            if (!def)
                throw EDatabaseError(QStringLiteral("Index '%1' not found in table %2").arg(indexName, path));
            fields = def->FieldList();
        } else if (!indexFieldNames.isEmpty()) {
            fields = SplitFieldNames(indexFieldNames);
            def = indexDefs.FindIndexForFields(fields);
        } else {
            def = indexDefs.Primary();
            if (def)
                fields = def->FieldList();
        }
        if (def) {
            options = def->Options();
            unique = (options & (ixPrimary | ixUnique)) && def->FieldList().size() == fields.size();
        }
        for (const QString &name : fields) {
            TField *field = dataSet.FindField(name);
            if (!field)
                throw EDatabaseError(QStringLiteral("Field '%1' of the index not found in table %2").arg(name, path));
            if (FieldCodec::IsLazy(field->DataType()))
                throw EDatabaseError(QStringLiteral("Field '%1' of table %2 cannot be indexed").arg(name, path));
            OrderColumn column;
            column.field = field->Index();
            column.sql = columnSql.at(field->Index());
            column.ascending = !(options & ixDescending);
            column.noCase = bool(options & ixCaseInsensitive);
            order.append(column);
        }
        keyColumns = int(order.size());
        OrderColumn rowid;
        rowid.sql = QStringLiteral("rowid");
        order.append(rowid);
    }
};

TTable::TTable(QObject *parent) : TDataSet(parent), d(std::make_unique<Impl>()) {}

TTable::~TTable() { Close(); }

QString TTable::DatabaseName() const { return d->databaseName; }

void TTable::SetDatabaseName(const QString &folder) {
    if (folder == d->databaseName)
        return;
    CheckInactive(QStringLiteral("the folder"));
    d->databaseName = folder;
}

QString TTable::TableName() const { return d->tableName; }

void TTable::SetTableName(const QString &name) {
    if (name == d->tableName)
        return;
    CheckInactive(QStringLiteral("the table name"));
    d->tableName = name;
}

TTableType TTable::TableType() const { return d->tableType; }

void TTable::SetTableType(TTableType type) { d->tableType = type; }

QString TTable::IndexFieldNames() const { return d->indexFieldNames; }

void TTable::SetIndexFieldNames(const QString &fields) {
    if (fields == d->indexFieldNames && d->indexName.isEmpty())
        return;
    const QString oldFields = d->indexFieldNames;
    const QString oldName = d->indexName;
    d->indexFieldNames = fields;
    d->indexName.clear();
    if (Active()) {
        CheckBrowseMode();
        try {
            d->ResolveOrder(*this);
        } catch (...) {
            d->indexFieldNames = oldFields;
            d->indexName = oldName;
            d->ResolveOrder(*this);
            throw;
        }
        Refresh();
    }
}

QString TTable::IndexName() const { return d->indexName; }

void TTable::SetIndexName(const QString &name) {
    if (name == d->indexName && d->indexFieldNames.isEmpty())
        return;
    const QString oldFields = d->indexFieldNames;
    const QString oldName = d->indexName;
    d->indexName = name;
    d->indexFieldNames.clear();
    if (Active()) {
        CheckBrowseMode();
        try {
            d->ResolveOrder(*this);
        } catch (...) {
            d->indexFieldNames = oldFields;
            d->indexName = oldName;
            d->ResolveOrder(*this);
            throw;
        }
        Refresh();
    }
}

bool TTable::ReadOnly() const { return d->readOnly; }

void TTable::SetReadOnly(bool readOnly) {
    if (readOnly == d->readOnly)
        return;
    CheckInactive(QStringLiteral("the read-only setting"));
    d->readOnly = readOnly;
}

bool TTable::Exists() const { return !TableFiles::Resolve(d->databaseName, d->tableName).isEmpty(); }

QString TTable::TablePath() const { return TableFiles::PathFor(d->databaseName, d->tableName); }

TFieldDefs &TTable::FieldDefs() { return d->fieldDefs; }

TIndexDefs &TTable::IndexDefs() { return d->indexDefs; }

void TTable::CreateTable() {
    CheckInactive(QStringLiteral("the table file"));
    if (d->tableName.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot create a table without a table name"));
    const QString existing = TableFiles::Resolve(d->databaseName, d->tableName);
    if (!existing.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot create table %1: the file already exists").arg(existing));
    QString name = d->tableName;
    name.replace(u'\\', u'/');
    if (name.contains(u'/'))
        throw EDatabaseError(QStringLiteral("Table name %1 must not contain a folder").arg(d->tableName));
    TableSchema::Create(TableFiles::NormalizeFolder(d->databaseName) + u'/' + name, d->fieldDefs, d->indexDefs);
}

void TTable::FlushBuffers() {}

void TTable::InternalOpen() {
    if (d->tableName.isEmpty())
        throw EDatabaseError(QStringLiteral("No table name given"));
    d->path = TableFiles::Resolve(d->databaseName, d->tableName);
    if (d->path.isEmpty())
        throw EDatabaseError(QStringLiteral("Table file not found: %1")
                                 .arg(TableFiles::PathFor(d->databaseName, d->tableName)));
    const QFileInfo info(d->path);
    d->writable = !d->readOnly && info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    try {
        d->db.OpenFile(d->path, !d->writable);
        TableSchema::Read(d->db.Handle(), QStringLiteral("main"), d->path, d->fieldDefs, d->indexDefs);
        if (d->writable) {
            d->db.SetDurable(QStringLiteral("main"), d->path);
            d->db.RemoveStaleJournal(d->path);
        }
        d->types.clear();
        d->columnSql.clear();
        d->blockColumn.clear();
        QStringList select;
        for (int i = 0; i < d->fieldDefs.Count(); ++i) {
            const TFieldDef &def = d->fieldDefs.Items(i);
            AddField(def.Name(), def.DataType(), def.Size(), def.Required());
            d->types.append(def.DataType());
            d->columnSql.append(TableSchema::QuoteIdent(def.Name()));
            if (FieldCodec::IsLazy(def.DataType())) {
                d->blockColumn.append(-1);
            } else {
                d->blockColumn.append(int(select.size()));
                select.append(d->columnSql.last());
            }
        }
        d->rowidColumn = int(select.size());
        select.append(QStringLiteral("rowid"));
        d->selectList = select.join(QStringLiteral(", "));
        d->ResolveOrder(*this);
        d->filterSql.clear();
        d->filterBinds.clear();
        d->pos = -1;
        d->Forget();
    } catch (...) {
        ClearFields();
        d->statements.clear();
        d->db.Close();
        throw;
    }
}

void TTable::InternalClose() {
    d->statements.clear();
    if (d->writable)
        d->db.RemoveStaleJournal(d->path);
    d->db.Close();
    d->window.Reset(0);
    d->pos = -1;
    d->Forget();
    d->filterSql.clear();
    d->filterBinds.clear();
}

bool TTable::InternalFirst() { return d->First(); }

bool TTable::InternalLast() { return d->Last(); }

bool TTable::InternalNext() { return d->Step(true); }

bool TTable::InternalPrior() { return d->Step(false); }

bool TTable::InternalHasRecord() const { return d->pos >= 0; }

QVariant TTable::InternalValue(int field) const {
    if (d->pos < 0)
        return QVariant();
    const int column = d->blockColumn.at(field);
    if (column >= 0)
        return d->window.Value(d->pos, column, d->types.at(field));
    const qint64 rowid = d->window.Rowid(d->pos);
    if (!d->lazyValid || d->lazyRowid != rowid) {
        d->lazyValues.clear();
        d->lazyRowid = rowid;
        d->lazyValid = true;
    }
    if (const auto it = d->lazyValues.constFind(field); it != d->lazyValues.cend())
        return *it;
    SqliteStatement &stmt = d->Statement(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                             .arg(d->columnSql.at(field), TableSchema::QuoteIdent(TableSchema::DataTable)));
    stmt.Bind(1, qlonglong(rowid));
    QVariant value;
    if (stmt.Step(d->Context(QStringLiteral("reading")))) {
        sqlite3_stmt *h = stmt.Handle();
        const TFieldType type = d->types.at(field);
        switch (sqlite3_column_type(h, 0)) {
        case SQLITE_TEXT:
            value = FieldCodec::FromText(reinterpret_cast<const char *>(sqlite3_column_text(h, 0)),
                                         sqlite3_column_bytes(h, 0), type);
            break;
        case SQLITE_BLOB:
            value = FieldCodec::FromBlob(sqlite3_column_blob(h, 0), sqlite3_column_bytes(h, 0), type);
            break;
        case SQLITE_INTEGER:
            value = FieldCodec::FromInteger(sqlite3_column_int64(h, 0), type);
            break;
        case SQLITE_FLOAT:
            value = FieldCodec::FromReal(sqlite3_column_double(h, 0), type);
            break;
        default:
            break;
        }
    }
    stmt.Reset();
    d->lazyValues.insert(field, value);
    return value;
}

bool TTable::InternalIsLazy(int field) const { return d->blockColumn.value(field, -1) < 0; }

int TTable::InternalRecordCount() {
    if (d->count < 0)
        d->count = int(d->Count(QString(), {}));
    return d->count;
}

int TTable::InternalRecNo() {
    if (d->pos < 0)
        return 0;
    if (d->recNo <= 0) {
        QVariantList binds;
        const QString where = d->Position(false, true, d->CurrentPosition(), int(d->order.size()), binds);
        d->recNo = int(d->Count(where, binds));
    }
    return d->recNo;
}

bool TTable::InternalSetRecNo(int recNo) {
    RowBlock block;
    d->Fetch(block, true, Impl::From::Start, {}, SeekWindow, QString(), {}, recNo - 1);
    if (block.Rows() == 0)
        return false;
    const bool end = block.Rows() < SeekWindow;
    d->Take(block, 0, recNo == 1, end);
    d->nextWindow = SeekWindow * 2;
    d->recNo = recNo;
    return true;
}

bool TTable::InternalCanModify() const { return d->writable; }

void TTable::InternalPost(bool inserting, InsertMode, const QVector<QVariant> &values, const QBitArray &changed) {
    const QString table = TableSchema::QuoteIdent(TableSchema::DataTable);
    QVariantList binds;
    QStringList columns;
    qint64 rowid = 0;
    const QVariantList oldPosition = (!inserting && d->pos >= 0) ? d->CurrentPosition() : QVariantList();
    if (inserting) {
        for (int i = 0; i < values.size(); ++i) {
            if (!values.at(i).isNull()) {
                columns.append(d->columnSql.at(i));
                binds.append(values.at(i));
            }
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, columns.join(QStringLiteral(", ")),
                                           QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        d->Execute(sql, binds, QStringLiteral("adding a record to"));
        rowid = sqlite3_last_insert_rowid(d->db.Handle());
    } else {
        if (d->pos < 0)
            throw EDatabaseError(QStringLiteral("No current record to post in table %1").arg(d->path));
        rowid = d->window.Rowid(d->pos);
        for (int i = 0; i < values.size(); ++i) {
            if (changed.testBit(i)) {
                columns.append(d->columnSql.at(i) + QStringLiteral(" = ?"));
                binds.append(values.at(i));
            }
        }
        if (!columns.isEmpty()) {
            binds.append(qlonglong(rowid));
            d->Execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, columns.join(QStringLiteral(", "))),
                       binds, QStringLiteral("changing a record of"));
        }
    }
    d->Forget();
    // Settle on the stored record; when the filter hides it now, on the one
    // after its place in the order.
    const std::optional<QVariantList> position = d->PositionOf(rowid);
    d->Resettle(rowid, position ? *position : oldPosition);
}

bool TTable::InternalDelete() {
    const QVariantList position = d->CurrentPosition();
    const qint64 rowid = d->window.Rowid(d->pos);
    d->Execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(TableSchema::QuoteIdent(TableSchema::DataTable)),
               {qlonglong(rowid)}, QStringLiteral("deleting a record of"));
    d->Forget();
    if (d->Near(position))
        return true;
    d->Last();
    return false;
}

void TTable::InternalRefresh() {
    d->Forget();
    if (d->pos < 0) {
        d->First();
        return;
    }
    const qint64 rowid = d->window.Rowid(d->pos);
    const QVariantList position = d->CurrentPosition();
    d->Resettle(rowid, position);
}

void TTable::InternalFilterChanged() {
    d->filterSql.clear();
    d->filterBinds.clear();
    if (const TableFilter *filter = ActiveFilter())
        d->filterSql = filter->Sql([this](int field) { return d->columnSql.at(field); }, d->filterBinds);
    d->Forget();
}

TBookmark TTable::InternalBookmark() const { return TBookmark{d->window.Rowid(d->pos), true}; }

bool TTable::InternalGotoBookmark(const TBookmark &bookmark) { return d->Seek(bookmark.id); }

bool TTable::InternalBookmarkValid(const TBookmark &bookmark) const {
    return const_cast<Impl &>(*d).Count(QStringLiteral("rowid = ?"), {qlonglong(bookmark.id)}) > 0;
}

bool TTable::InternalLocate(const QList<int> &fields, const QVariantList &values, TLocateOptions options) {
    QStringList where;
    QVariantList binds;
    for (int i = 0; i < fields.size(); ++i) {
        const int field = fields.at(i);
        const QString column = d->columnSql.at(field);
        const QVariant &value = values.at(i);
        if (value.isNull()) {
            where.append(column + QStringLiteral(" IS NULL"));
            continue;
        }
        const bool text = d->types.at(field) == ftString || d->types.at(field) == ftMemo;
        const QString collate = (text && (options & loCaseInsensitive)) ? QStringLiteral(" COLLATE NOCASE") : QString();
        if (text && (options & loPartialKey)) {
            binds.append(qlonglong(value.toString().size()));
            binds.append(value);
            where.append(QStringLiteral("substr(%1, 1, ?) = ?%2").arg(column, collate));
        } else {
            binds.append(value);
            where.append(QStringLiteral("%1 = ?%2").arg(column, collate));
        }
    }
    return d->Find(where.join(QStringLiteral(" AND ")), binds);
}

bool TTable::FindKey(const QVariantList &keyValues) {
    CheckActive();
    CheckBrowseMode();
    if (d->keyColumns == 0)
        throw EDatabaseError(QStringLiteral("Table %1 has no index to search by key").arg(d->path));
    if (keyValues.isEmpty() || keyValues.size() > d->keyColumns)
        throw EDatabaseError(QStringLiteral("FindKey got %1 values for an index of %2 fields")
                                 .arg(keyValues.size()).arg(d->keyColumns));
    QStringList where;
    QVariantList binds;
    for (int i = 0; i < keyValues.size(); ++i) {
        const OrderColumn &column = d->order.at(i);
        TField *field = Fields(column.field);
        const QVariant value = FieldCodec::Coerce(keyValues.at(i), field->DataType(), field->FieldName());
        where.append(d->Equal(column, FieldCodec::ToStorage(value), binds));
    }
    if (!d->Find(where.join(QStringLiteral(" AND ")), binds))
        return false;
    SetPositionFlags(false, false);
    DataEvent(nullptr);
    return true;
}

void TTable::FindNearest(const QVariantList &keyValues) {
    CheckActive();
    CheckBrowseMode();
    if (d->keyColumns == 0)
        throw EDatabaseError(QStringLiteral("Table %1 has no index to search by key").arg(d->path));
    if (keyValues.isEmpty() || keyValues.size() > d->keyColumns)
        throw EDatabaseError(QStringLiteral("FindNearest got %1 values for an index of %2 fields")
                                 .arg(keyValues.size()).arg(d->keyColumns));
    QVariantList position;
    for (int i = 0; i < keyValues.size(); ++i) {
        TField *field = Fields(d->order.at(i).field);
        position.append(FieldCodec::ToStorage(FieldCodec::Coerce(keyValues.at(i), field->DataType(), field->FieldName())));
    }
    QVariantList binds;
    const QString where = d->Position(true, true, position, int(keyValues.size()), binds);
    if (d->Find(where, binds)) {
        SetPositionFlags(false, false);
    } else {
        const bool has = d->Last();
        SetPositionFlags(!has, true);
    }
    DataEvent(nullptr);
}

void TTable::SetKey() {
    CheckActive();
    CheckBrowseMode();
    SetState(dsSetKey);
}

namespace {

QVariantList AssignedKey(const QVector<QVariant> &buffer, const QBitArray &assigned, const QList<int> &indexFields) {
    QVariantList values;
    for (const int field : indexFields) {
        if (!assigned.testBit(field))
            break;
        values.append(buffer.at(field));
    }
    return values;
}

} // namespace

bool TTable::GotoKey() {
    CheckActive();
    if (State() != dsSetKey)
        throw EDatabaseError(QStringLiteral("GotoKey needs SetKey first"));
    QList<int> indexFields;
    for (int i = 0; i < d->keyColumns; ++i)
        indexFields.append(d->order.at(i).field);
    const QVariantList values = AssignedKey(KeyBuffer(), KeyAssigned(), indexFields);
    SetState(dsBrowse);
    return FindKey(values);
}

void TTable::GotoNearest() {
    CheckActive();
    if (State() != dsSetKey)
        throw EDatabaseError(QStringLiteral("GotoNearest needs SetKey first"));
    QList<int> indexFields;
    for (int i = 0; i < d->keyColumns; ++i)
        indexFields.append(d->order.at(i).field);
    const QVariantList values = AssignedKey(KeyBuffer(), KeyAssigned(), indexFields);
    SetState(dsBrowse);
    FindNearest(values);
}

int TTable::IndexFieldCount() const { return Active() ? d->keyColumns : 0; }

TField *TTable::IndexFields(int index) const {
    if (!Active() || index < 0 || index >= d->keyColumns)
        throw EDatabaseError(QStringLiteral("Index field %1 out of range").arg(index));
    return Fields(d->order.at(index).field);
}
