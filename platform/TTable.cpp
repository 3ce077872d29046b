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

#include <optional>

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
    std::optional<QByteArray> image; // a file's bytes in place of the file
    TTableType tableType = ttDefault;
    TFieldDefs fieldDefs;
    TIndexDefs indexDefs;

    // Open state.
    QString path;
    bool writable = false;
    bool inTransaction = false;
    SqliteConnection db;
    QHash<QString, std::shared_ptr<SqliteStatement>> statements;
    QVector<TFieldType> types;
    QStringList columnSql; // quoted column name per field
    // The window holds the fields read so far (and the order fields): a
    // caller that reads four fields of thirteen makes the cursor copy four.
    QBitArray wanted;
    std::vector<int> layout; // per field: column in a fetched block, -1 when not fetched
    QString selectList;
    int rowidColumn = 0;
    QList<OrderColumn> order; // index fields, then the row id
    int keyColumns = 0;      // leading order columns that are index fields
    bool unique = false;     // the index fields alone identify a record
    QString filterSql;
    QVariantList filterBinds;

    // Cursor.
    RowBlock window;
    RowBlock spare;
    QHash<quint64, QString> fetchSql; // statement texts by shape
    QString orderForward, orderBackward;
    bool firstWindow = false; // the window was read by First
    qint64 firstWindowVersion = 0;
    int pos = -1;
    bool atStart = false; // the window begins with the first record of the set
    bool atEnd = false;   // the window ends with the last record of the set
    int nextWindow = FirstWindow;
    int recNo = 0;  // 0: not known
    int count = -1; // -1: not known
    qint64 countVersion = 0;

    mutable qint64 lazyRowid = 0;
    mutable bool lazyValid = false;
    mutable QHash<int, QVariant> lazyValues;

    QString Context(const QString &what) const { return QStringLiteral("%1 table %2").arg(what, path); }

    // A prepared statement, kept for the table's life. Shapes are few (a
    // filter's values are bound, not written); a program that makes very
    // many different ones only costs a fresh prepare now and then.
    SqliteStatement &Statement(const QString &sql) {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            if (statements.size() >= 256)
                statements.clear();
            it = statements.insert(sql, std::make_shared<SqliteStatement>(db.Handle(), sql, Context(QStringLiteral("reading"))));
        }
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
                values.append(block.StoredValue(row, block.ColumnOf(column.field)));
        }
        return values;
    }

    QVariantList CurrentPosition() const { return PositionIn(window, pos); }

    // Whether the window was read with every field of the current order.
    bool WindowHoldsOrder() const {
        for (const OrderColumn &column : order) {
            if (column.field >= 0 && window.ColumnOf(column.field) < 0)
                return false;
        }
        return true;
    }

    // Writes SQL text (when text is given: the first time a statement of
    // this shape is built) and collects the values to bind, in text order.
    struct SqlOut {
        QString *text;
        QVariantList &binds;
        void Add(const QString &s) const {
            if (text)
                text->append(s);
        }
        void Add(const char *s) const {
            if (text)
                text->append(QLatin1String(s));
        }
        void Bind(const QVariant &value) const { binds.append(value); }
    };

    void Column(const SqlOut &out, const OrderColumn &column) const {
        out.Add(column.sql);
        if (column.noCase)
            out.Add(" COLLATE NOCASE");
    }

    void Equal(const SqlOut &out, const OrderColumn &column, const QVariant &value) const {
        if (value.isNull()) {
            out.Add(column.sql);
            out.Add(" IS NULL");
            return;
        }
        Column(out, column);
        out.Add(" = ?");
        out.Bind(value);
    }

    // Whether a record can lie beyond value in column, moving in the given
    // direction. SQLite sorts null first, so nothing lies below a null.
    static bool HasBeyond(const OrderColumn &column, const QVariant &value, bool forward) {
        return !(value.isNull() && column.ascending != forward);
    }

    void Beyond(const SqlOut &out, const OrderColumn &column, const QVariant &value, bool forward) const {
        const bool greater = column.ascending == forward;
        if (value.isNull()) {
            out.Add(column.sql);
            out.Add(" IS NOT NULL");
        } else if (greater) {
            Column(out, column);
            out.Add(" > ?");
            out.Bind(value);
        } else {
            out.Add("(");
            Column(out, column);
            out.Add(" < ? OR ");
            out.Add(column.sql);
            out.Add(" IS NULL)");
            out.Bind(value);
        }
    }

    // How many leading order columns identify a record at a position: the
    // keys of a unique index when none is null, else all with the row id.
    int IdentifyingColumns(const QVariantList &values) const {
        if (unique) {
            bool keysSet = true;
            for (int i = 0; i < keyColumns; ++i)
                keysSet = keysSet && !values.at(i).isNull();
            if (keysSet)
                return keyColumns;
        }
        return int(order.size());
    }

    // Records after (or at, when inclusive) a position in the order, moving
    // forward or backward, compared on the first n order columns.
    void Position(const SqlOut &out, bool forward, bool inclusive, const QVariantList &values, int n) const {
        QList<int> alternatives;
        for (int i = 0; i < n; ++i) {
            if (HasBeyond(order.at(i), values.at(i), forward))
                alternatives.append(i);
        }
        if (alternatives.isEmpty() && !inclusive) {
            out.Add("0");
            return;
        }
        // A range on the leading column lets SQLite seek in its index.
        if (forward && n >= 1 && order.at(0).ascending && !values.at(0).isNull()) {
            Column(out, order.at(0));
            out.Add(" >= ? AND ");
            out.Bind(values.at(0));
        }
        out.Add("(");
        bool first = true;
        for (const int i : alternatives) {
            out.Add(first ? "(" : " OR (");
            first = false;
            for (int j = 0; j < i; ++j) {
                Equal(out, order.at(j), values.at(j));
                out.Add(" AND ");
            }
            Beyond(out, order.at(i), values.at(i), forward);
            out.Add(")");
        }
        if (inclusive) {
            out.Add(first ? "(" : " OR (");
            for (int j = 0; j < n; ++j) {
                if (j > 0)
                    out.Add(" AND ");
                Equal(out, order.at(j), values.at(j));
            }
            out.Add(")");
        }
        out.Add(")");
    }

    QString PositionSql(bool forward, bool inclusive, const QVariantList &values, int n, QVariantList &binds) const {
        QString text;
        Position(SqlOut{&text, binds}, forward, inclusive, values, n);
        return text;
    }

    QString OrderBy(bool forward) const {
        QStringList parts;
        for (const OrderColumn &column : order) {
            QString part = column.sql;
            if (column.noCase)
                part += QStringLiteral(" COLLATE NOCASE");
            parts.append(part + ((column.ascending == forward) ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
        }
        return parts.join(QStringLiteral(", "));
    }

    static quint64 NullMask(const QVariantList &values, int n) {
        quint64 mask = 0;
        for (int i = 0; i < n; ++i) {
            if (values.at(i).isNull())
                mask |= quint64(1) << i;
        }
        return mask;
    }

    // Reads up to limit records into out, in cursor order (reversed for a
    // backward read, so out is always in forward order). Besides the filter
    // and the position, the records may be limited to one row id (Rowid),
    // to leading key values (Key) or by a condition of the caller (Custom).
    // Statement texts are kept by shape, so a repeated read only binds.
    enum class From { Start, After, AtOrAfter };
    enum class Extra { None, Rowid, Key, Custom };
    void Fetch(RowBlock &block, bool forward, From from, const QVariantList &position, int limit,
               Extra extra = Extra::None, const QVariantList &extraValues = {}, int offset = 0,
               bool useFilter = true, const QString &custom = QString(), const QVariantList &customBinds = {}) {
        const int n = from == From::Start ? 0 : IdentifyingColumns(position);
        bool cacheable = extra != Extra::Custom && order.size() <= 24 && extraValues.size() <= 24;
        quint64 shape = 0;
        if (cacheable) {
            shape = quint64(forward) | quint64(from) << 1 | quint64(extra) << 3 | quint64(offset > 0) << 5 |
                    quint64(useFilter) << 6 | quint64(n) << 7 | quint64(extraValues.size()) << 12 |
                    NullMask(position, n) << 17 | NullMask(extraValues, int(extraValues.size())) << 41;
        }
        const auto cached = cacheable ? fetchSql.constFind(shape) : fetchSql.cend();
        QString built;
        QVariantList binds;
        const SqlOut out{cached == fetchSql.cend() ? &built : nullptr, binds};
        out.Add("SELECT ");
        out.Add(selectList);
        out.Add(" FROM \"data\"");
        bool where = false;
        auto and_ = [&] {
            out.Add(where ? " AND " : " WHERE ");
            where = true;
        };
        if (useFilter && !filterSql.isEmpty()) {
            and_();
            out.Add(filterSql);
            binds.append(filterBinds);
        }
        if (from != From::Start) {
            and_();
            Position(out, forward, from == From::AtOrAfter, position, n);
        }
        switch (extra) {
        case Extra::None:
            break;
        case Extra::Rowid:
            and_();
            out.Add("rowid = ?");
            out.Bind(extraValues.at(0));
            break;
        case Extra::Key:
            for (int k = 0; k < extraValues.size(); ++k) {
                and_();
                Equal(out, order.at(k), extraValues.at(k));
            }
            break;
        case Extra::Custom:
            and_();
            out.Add(custom);
            binds.append(customBinds);
            break;
        }
        out.Add(" ORDER BY ");
        out.Add(forward ? orderForward : orderBackward);
        out.Add(" LIMIT ?");
        out.Bind(limit);
        if (offset > 0) {
            out.Add(" OFFSET ?");
            out.Bind(offset);
        }
        if (cached == fetchSql.cend() && cacheable)
            fetchSql.insert(shape, built);
        SqliteStatement &stmt = Statement(cached != fetchSql.cend() ? *cached : built);
        stmt.BindAll(binds);
        block.Reset(rowidColumn, layout);
        const QString context = Context(QStringLiteral("reading"));
        while (stmt.Step(context))
            block.AppendRow(stmt.Handle(), rowidColumn);
        stmt.Reset();
        if (!forward)
            block.Reverse();
    }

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
        firstWindow = false;
        lazyValid = false;
        lazyValues.clear();
    }

    // The data version SQLite keeps for the file: it changes when another
    // connection (another table object, a query, another process) commits.
    qint64 DataVersion() {
        SqliteStatement &stmt = Statement(QStringLiteral("PRAGMA data_version"));
        qint64 version = 0;
        if (stmt.Step(Context(QStringLiteral("reading"))))
            version = sqlite3_column_int64(stmt.Handle(), 0);
        stmt.Reset();
        return version;
    }

    // Makes the fetched spare block the window (the old window becomes the
    // spare, keeping its memory for the next read).
    void Take(int position, bool start, bool end) {
        window.Swap(spare);
        pos = window.Rows() > 0 ? position : -1;
        atStart = start;
        atEnd = end;
        firstWindow = false;
        lazyValid = false;
        lazyValues.clear();
    }

    bool First() {
        // The window read by the last First still holds the first records
        // when nobody has written the file since: a filter set just before
        // (which moves to the first record) and the caller's own First then
        // read the table once.
        if (firstWindow && DataVersion() == firstWindowVersion) {
            pos = window.Rows() > 0 ? 0 : -1;
            nextWindow = FirstWindow * 2;
            recNo = pos >= 0 ? 1 : 0;
            lazyValid = false;
            lazyValues.clear();
            return pos >= 0;
        }
        const qint64 version = DataVersion();
        Fetch(spare, true, From::Start, {}, FirstWindow);
        const bool end = spare.Rows() < FirstWindow;
        Take(0, true, end);
        firstWindow = true;
        firstWindowVersion = version;
        nextWindow = FirstWindow * 2;
        recNo = pos >= 0 ? 1 : 0;
        return pos >= 0;
    }

    bool Last() {
        Fetch(spare, false, From::Start, {}, FirstWindow);
        const int rows = spare.Rows();
        Take(rows - 1, rows < FirstWindow, true);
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
            const int limit = nextWindow;
            Fetch(spare, forward, From::After, CurrentPosition(), limit);
            const int rows = spare.Rows();
            if (rows == 0) {
                (forward ? atEnd : atStart) = true;
                return false;
            }
            if (forward)
                Take(0, false, rows < limit);
            else
                Take(rows - 1, rows < limit, false);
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
        Fetch(spare, true, From::Start, {}, 1, Extra::Rowid, {qlonglong(rowid)});
        if (spare.Rows() == 0)
            return false;
        Take(0, false, false);
        nextWindow = SeekWindow;
        recNo = 0;
        return true;
    }

    // Makes the first record at or after a position current.
    bool Near(const QVariantList &position) {
        Fetch(spare, true, From::AtOrAfter, position, SeekWindow);
        if (spare.Rows() == 0)
            return false;
        const bool end = spare.Rows() < SeekWindow;
        Take(0, false, end);
        nextWindow = SeekWindow * 2;
        recNo = 0;
        return true;
    }

    // Finds the first record in order with the leading key values (Key) or
    // meeting the caller's condition (Custom).
    bool Find(Extra extra, const QVariantList &values, const QString &custom = QString(),
              const QVariantList &customBinds = {}) {
        Fetch(spare, true, From::Start, {}, 1, extra, values, 0, true, custom, customBinds);
        if (spare.Rows() == 0)
            return false;
        Take(0, false, false);
        nextWindow = SeekWindow;
        recNo = 0;
        return true;
    }

    // The position of a record by row id, whatever the filter says.
    std::optional<QVariantList> PositionOf(qint64 rowid) {
        RowBlock block;
        Fetch(block, true, From::Start, {}, 1, Extra::Rowid, {qlonglong(rowid)}, 0, false);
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

    // Builds the select list of the wanted fields; order fields are always
    // wanted, blobs and memos never (they are read per record).
    void BuildSelect() {
        QStringList select;
        layout.assign(size_t(types.size()), -1);
        for (int i = 0; i < types.size(); ++i) {
            if (!FieldCodec::IsLazy(types.at(i)) && wanted.testBit(i)) {
                layout[size_t(i)] = int(select.size());
                select.append(columnSql.at(i));
            }
        }
        rowidColumn = int(select.size());
        select.append(QStringLiteral("rowid"));
        selectList = select.join(QStringLiteral(", "));
        fetchSql.clear();
    }

    // A field read for the first time joins the fetched fields, and the
    // window is read again with it, keeping the current record.
    void Learn(int field) {
        wanted.setBit(field);
        BuildSelect();
        if (pos < 0)
            return;
        const int rows = window.Rows();
        Fetch(spare, true, From::AtOrAfter, PositionIn(window, 0), rows);
        bool same = spare.Rows() == rows;
        for (int r = 0; same && r < rows; ++r)
            same = spare.Rowid(r) == window.Rowid(r);
        if (!same)
            return; // changed meanwhile: this read goes to the record directly
        const bool start = atStart, end = atEnd, first = firstWindow;
        const int keep = pos;
        Take(keep, start, end);
        firstWindow = first;
    }

    // Values of some fields of one record, read by row id.
    QVector<QVariant> ReadRecord(qint64 rowid, const QList<int> &fields) {
        QVector<QVariant> values(fields.size());
        if (fields.isEmpty())
            return values;
        QStringList columns;
        for (const int field : fields)
            columns.append(columnSql.at(field));
        SqliteStatement &stmt = Statement(QStringLiteral("SELECT %1 FROM \"data\" WHERE rowid = ?").arg(columns.join(u", ")));
        stmt.Bind(1, qlonglong(rowid));
        RowBlock block;
        block.Reset(int(fields.size()));
        if (stmt.Step(Context(QStringLiteral("reading"))))
            block.AppendRow(stmt.Handle(), -1);
        stmt.Reset();
        if (block.Rows() == 1) {
            for (int k = 0; k < fields.size(); ++k)
                values[k] = block.Value(0, k, types.at(fields.at(k)));
        }
        return values;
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
        orderForward = OrderBy(true);
        orderBackward = OrderBy(false);
        for (const OrderColumn &column : order) {
            if (column.field >= 0)
                wanted.setBit(column.field);
        }
        BuildSelect();
        firstWindow = false;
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

void TTable::SetIndexFieldNames(const QString &fields) { ChangeOrder(fields, QString()); }

QString TTable::IndexName() const { return d->indexName; }

void TTable::SetIndexName(const QString &name) { ChangeOrder(QString(), name); }

// Orders by fields or by the named index (one of them is empty). An open
// table reads in the new order at once; when the order cannot be resolved,
// the old one stays and the error is raised.
void TTable::ChangeOrder(const QString &fields, const QString &name) {
    if (fields == d->indexFieldNames && name == d->indexName)
        return;
    const QString oldFields = d->indexFieldNames;
    const QString oldName = d->indexName;
    d->indexFieldNames = fields;
    d->indexName = name;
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

void TTable::SetImage(const QByteArray &bytes) {
    CheckInactive(QStringLiteral("the table image"));
    d->image = bytes;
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

void TTable::StartTransaction() {
    CheckActive();
    if (d->inTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already under way on table %1").arg(d->path));
    if (!d->writable)
        throw EDatabaseError(QStringLiteral("Table %1 is read-only").arg(d->path));
    CheckBrowseMode();
    d->db.Exec(QStringLiteral("BEGIN IMMEDIATE"), d->Context(QStringLiteral("starting a transaction on")));
    d->inTransaction = true;
}

void TTable::Commit() {
    if (!d->inTransaction)
        throw EDatabaseError(QStringLiteral("No transaction is under way on table %1").arg(d->path));
    CheckBrowseMode();
    try {
        d->db.Exec(QStringLiteral("COMMIT"), d->Context(QStringLiteral("committing changes to")));
    } catch (...) {
        Rollback();
        throw;
    }
    d->inTransaction = false;
}

void TTable::Rollback() {
    if (!d->inTransaction)
        return;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    sqlite3_exec(d->db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    d->inTransaction = false;
    if (Active())
        Refresh();
}

bool TTable::InTransaction() const { return d->inTransaction; }

void TTable::InternalOpen() {
    if (d->image) {
        d->path = QStringLiteral("(memory)");
        d->writable = !d->readOnly;
    } else {
        if (d->tableName.isEmpty())
            throw EDatabaseError(QStringLiteral("No table name given"));
        d->path = TableFiles::Resolve(d->databaseName, d->tableName);
        if (d->path.isEmpty())
            throw EDatabaseError(QStringLiteral("Table file not found: %1")
                                     .arg(TableFiles::PathFor(d->databaseName, d->tableName)));
        const QFileInfo info(d->path);
        d->writable = !d->readOnly && info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    }
    try {
        if (d->image)
            d->db.OpenImage(*d->image, !d->writable);
        else
            d->db.OpenFile(d->path, !d->writable);
        TableSchema::Read(d->db.Handle(), QStringLiteral("main"), d->path, d->fieldDefs, d->indexDefs);
        if (d->writable && !d->image) {
            d->db.SetDurable(QStringLiteral("main"), d->path);
            d->db.RemoveStaleJournal(d->path);
        }
        d->types.clear();
        d->columnSql.clear();
        for (int i = 0; i < d->fieldDefs.Count(); ++i) {
            const TFieldDef &def = d->fieldDefs.Items(i);
            AddField(def.Name(), def.DataType(), def.Size(), def.Required());
            d->types.append(def.DataType());
            d->columnSql.append(TableSchema::QuoteIdent(def.Name()));
        }
        d->wanted = QBitArray(d->fieldDefs.Count(), false);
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
    if (d->inTransaction) {
        sqlite3_exec(d->db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        d->inTransaction = false;
    }
    d->fetchSql.clear();
    d->spare.Reset(0);
    d->statements.clear();
    if (d->writable && !d->image)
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
    const TFieldType type = d->types.at(field);
    int column = d->window.ColumnOf(field);
    if (column < 0 && !FieldCodec::IsLazy(type) && !d->wanted.testBit(field)) {
        d->Learn(field);
        column = d->window.ColumnOf(field);
    }
    if (column >= 0)
        return d->window.Value(d->pos, column, type);
    // Blobs and memos, and a field the window could not be read again with:
    // read from the record itself, once per record.
    const qint64 rowid = d->window.Rowid(d->pos);
    if (!d->lazyValid || d->lazyRowid != rowid) {
        d->lazyValues.clear();
        d->lazyRowid = rowid;
        d->lazyValid = true;
    }
    if (const auto it = d->lazyValues.constFind(field); it != d->lazyValues.cend())
        return *it;
    const QVariant value = d->ReadRecord(rowid, {field}).at(0);
    d->lazyValues.insert(field, value);
    return value;
}

QVector<QVariant> TTable::InternalRecord() const {
    QVector<QVariant> values(FieldCount());
    if (d->pos < 0)
        return values;
    QList<int> missing;
    for (int i = 0; i < FieldCount(); ++i) {
        if (FieldCodec::IsLazy(d->types.at(i)))
            continue;
        const int column = d->window.ColumnOf(i);
        if (column >= 0)
            values[i] = d->window.Value(d->pos, column, d->types.at(i));
        else
            missing.append(i);
    }
    const QVector<QVariant> read = d->ReadRecord(d->window.Rowid(d->pos), missing);
    for (int k = 0; k < missing.size(); ++k)
        values[missing.at(k)] = read.at(k);
    return values;
}

bool TTable::InternalIsLazy(int field) const { return FieldCodec::IsLazy(d->types.value(field, ftBlob)); }

int TTable::InternalRecordCount() {
    // Counted anew when another connection has written the file since.
    const qint64 version = d->DataVersion();
    if (d->count < 0 || version != d->countVersion) {
        d->count = int(d->Count(QString(), {}));
        d->countVersion = version;
    }
    return d->count;
}

int TTable::InternalRecNo() {
    if (d->pos < 0)
        return 0;
    if (d->recNo <= 0) {
        QVariantList binds;
        const QString where = d->PositionSql(false, true, d->CurrentPosition(), int(d->order.size()), binds);
        d->recNo = int(d->Count(where, binds));
    }
    return d->recNo;
}

bool TTable::InternalSetRecNo(int recNo) {
    d->Fetch(d->spare, true, Impl::From::Start, {}, SeekWindow, Impl::Extra::None, {}, recNo - 1);
    if (d->spare.Rows() == 0)
        return false;
    const bool end = d->spare.Rows() < SeekWindow;
    d->Take(0, recNo == 1, end);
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
        d->Execute(TableSchema::InsertSql(table, columns), binds, QStringLiteral("adding a record to"));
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

// Reads again, keeping the current record, or the one after its place in
// the order when it is gone or filtered out. The window may have been read in
// another order (ChangeOrder refreshes), so the position key comes from the
// record itself; only a record deleted meanwhile falls back to the window,
// and only when the window holds every order field.
void TTable::InternalRefresh() {
    d->Forget();
    if (d->pos < 0) {
        d->First();
        return;
    }
    const qint64 rowid = d->window.Rowid(d->pos);
    std::optional<QVariantList> position = d->PositionOf(rowid);
    if (!position && d->WindowHoldsOrder())
        position = d->CurrentPosition();
    d->Resettle(rowid, position ? *position : QVariantList());
}

void TTable::InternalFilterChanged() {
    d->filterSql.clear();
    d->filterBinds.clear();
    if (const TableFilter *filter = ActiveFilter())
        d->filterSql = filter->Sql([this](int field) { return d->columnSql.at(field); }, d->filterBinds);
    d->fetchSql.clear();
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
    return d->Find(Impl::Extra::Custom, {}, where.join(QStringLiteral(" AND ")), binds);
}

// Key values as stored, converted to the types of the leading index fields;
// caller names the search in the errors.
QVariantList TTable::StoredKey(const QVariantList &keyValues, const QString &caller) {
    CheckActive();
    CheckBrowseMode();
    if (d->keyColumns == 0)
        throw EDatabaseError(QStringLiteral("Table %1 has no index to search by key").arg(d->path));
    if (keyValues.isEmpty() || keyValues.size() > d->keyColumns)
        throw EDatabaseError(QStringLiteral("%1 got %2 values for an index of %3 fields")
                                 .arg(caller).arg(keyValues.size()).arg(d->keyColumns));
    QVariantList values;
    for (int i = 0; i < keyValues.size(); ++i) {
        TField *field = Fields(d->order.at(i).field);
        values.append(FieldCodec::ToStorage(FieldCodec::Coerce(keyValues.at(i), field->DataType(), field->FieldName())));
    }
    return values;
}

bool TTable::FindKey(const QVariantList &keyValues) {
    const QVariantList values = StoredKey(keyValues, QStringLiteral("FindKey"));
    if (!d->Find(Impl::Extra::Key, values))
        return false;
    SetPositionFlags(false, false);
    DataEvent(nullptr);
    return true;
}

void TTable::FindNearest(const QVariantList &keyValues) {
    const QVariantList position = StoredKey(keyValues, QStringLiteral("FindNearest"));
    QVariantList binds;
    const QString where = d->PositionSql(true, true, position, int(keyValues.size()), binds);
    if (d->Find(Impl::Extra::Custom, {}, where, binds)) {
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

// Leaves SetKey mode with the values assigned to the leading index fields
// (up to the first one left unassigned); caller names the search in the error.
QVariantList TTable::TakeAssignedKey(const QString &caller) {
    CheckActive();
    if (State() != dsSetKey)
        throw EDatabaseError(QStringLiteral("%1 needs SetKey first").arg(caller));
    QVariantList values;
    for (int i = 0; i < d->keyColumns; ++i) {
        const int field = d->order.at(i).field;
        if (!KeyAssigned().testBit(field))
            break;
        values.append(KeyBuffer().at(field));
    }
    SetState(dsBrowse);
    return values;
}

bool TTable::GotoKey() { return FindKey(TakeAssignedKey(QStringLiteral("GotoKey"))); }

void TTable::GotoNearest() { FindNearest(TakeAssignedKey(QStringLiteral("GotoNearest"))); }

int TTable::IndexFieldCount() const { return Active() ? d->keyColumns : 0; }

TField *TTable::IndexFields(int index) const {
    if (!Active() || index < 0 || index >= d->keyColumns)
        throw EDatabaseError(QStringLiteral("Index field %1 out of range").arg(index));
    return Fields(d->order.at(index).field);
}
