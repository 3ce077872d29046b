/*
 * TQuery runs a statement translated by SqlTranslator on a fresh in-memory SQLite connection with
 * the table files attached. At Open it reads every result row into memory, and navigation,
 * filtering, bookmarks and Locate then work on that row vector. With RequestLive set and a live
 * form available, the first column carries each row's rowid and columns taken straight from the
 * first file keep their origin names, so posts and deletions can be written back to that one file.
 * Without cached updates each post or deletion opens its own connection and writes at once; with
 * cached updates, changes are marked on the rows, and deletions are collected and written in one
 * transaction by ApplyUpdates. Each row keeps its current values and the stored values it was read
 * with, and the stored values become the conflict conditions of UPDATE and DELETE.
 */
#include "TQuery.h"

#include "EDatabaseError.h"
#include "FieldCodec.h"
#include "RowBlock.h"
#include "SqlTranslator.h"
#include "SqliteConnection.h"
#include "SqliteStatement.h"
#include "TField.h"
#include "TableFiles.h"
#include "TableSchema.h"

#include <sqlite3.h>

#include <vector>

namespace {

// An Inserted row has no rowid until it is written; a Modified row carries in changed the fields
// to write.
enum class RowStatus { Unmodified, Modified, Inserted };

struct Row {
    QVector<QVariant> values;
    QVector<QVariant> stored; // values as stored when read (or last written), to detect others' changes
    QBitArray changed;        // fields changed since read (cached updates)
    // The row's rowid in the live file; 0 when the query is not live or the row has not yet been
    // inserted.
    qint64 rowid = 0;
    // Unique within this query object and used as the bookmark id, so a bookmark survives the
    // position shifts caused by inserting or deleting other rows; rows from a refresh or reopen
    // get new serials.
    qint64 serial = 0;
    RowStatus status = RowStatus::Unmodified;
};

// The first file becomes "t1", the second "t2"; every write targets "t1", because the live file is
// the statement's first file.
QString SchemaOf(int fileIndex) { return QStringLiteral("t%1").arg(fileIndex + 1); }

// Opens an in-memory engine with the files attached as t1, t2 ...; each must
// be a table file. Writing statements get the durable journal settings.
void Attach(SqliteConnection &db, const QStringList &files, bool writing) {
    // Each call opens a new connection, so nothing is kept between statements.
    db.OpenMemory();
    for (int i = 0; i < files.size(); ++i) {
        const QString schema = SchemaOf(i);
        const QString context = QStringLiteral("opening table file %1").arg(files.at(i));
        {
            SqliteStatement attach(db.Handle(), QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(schema), context);
            attach.Bind(1, files.at(i));
            attach.Step(context);
        }
        SqliteStatement check(db.Handle(),
                              QStringLiteral("SELECT 1 FROM \"%1\".sqlite_master WHERE type = 'table' AND name = ?").arg(schema),
                              context);
        // Attaching succeeds for any file SQLite accepts, so the presence of the program's data
        // table is what marks a table file.
        check.Bind(1, TableSchema::DataTable);
        if (!check.Step(context))
            throw EDatabaseError(QStringLiteral("%1 is not a table file of this program").arg(files.at(i)));
        check.Reset();
        if (writing)
            db.SetDurable(schema, files.at(i));
    }
}

// SQLite gives null for a column with no declared type, table or origin, such as an expression;
// that becomes an empty string, which later code reads as "none".
QString ColumnString(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

} // namespace

struct TQuery::Impl {
    QString databaseName;
    TSqlStrings sql;
    TParams params;
    bool requestLive = false;
    bool cachedUpdates = false;
    TUpdateMode updateMode = upWhereAll;
    int rowsAffected = 0;

    // Open state.
    std::vector<Row> rows;
    std::vector<Row> deleted; // cached deletions
    int pos = -1;
    qint64 nextSerial = 1;
    QVector<TFieldType> types;
    QStringList origins; // per field: the live table's column, or empty
    QString liveFile;    // the live table's file, or empty
    // Null means every row is visible; it is taken from ActiveFilter when the filter changes and
    // cleared at open and close.
    const TableFilter *filter = nullptr;

    bool Visible(int index) const {
        if (!filter)
            return true;
        const Row &row = rows[size_t(index)];
        return filter->Matches([&row](int field) { return row.values.at(field); });
    }

    // Both scans clamp their start (to 0 here, to the last row in PriorVisible), so callers may
    // pass -1 or the row count; both return -1 when no visible row remains.
    int NextVisible(int from) const {
        for (int i = qMax(0, from); i < int(rows.size()); ++i)
            if (Visible(i))
                return i;
        return -1;
    }

    int PriorVisible(int from) const {
        for (int i = qMin(from, int(rows.size()) - 1); i >= 0; --i)
            if (Visible(i))
                return i;
        return -1;
    }

    // The statement is translated again at every open, execution and refresh, so changes to the
    // folder or the text take effect.
    SqlTranslator::Result Translate() const {
        return SqlTranslator::Translate(sql.Text(), databaseName);
    }

    // Placeholders are bound in the order of translated.params and looked up by name, so a name
    // used twice is bound twice from the same TParam; a missing or unbound parameter raises before
    // anything runs.
    void Bind(SqliteStatement &stmt, const SqlTranslator::Result &translated) const {
        for (int i = 0; i < translated.params.size(); ++i) {
            const TParam *param = params.FindParam(translated.params.at(i));
            if (!param || !param->Bound())
                throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(translated.params.at(i)));
            stmt.Bind(i + 1, param->Value());
        }
    }

    // Conditions that the stored row still holds the values it was read with.
    QString Unchanged(const Row &row, const QBitArray &changed, QVariantList &binds) const {
        // Key-only mode adds no conditions, so the rowid alone picks the row.
        if (updateMode == upWhereKeyOnly)
            return QString();
        QStringList parts;
        for (int i = 0; i < origins.size(); ++i) {
            if (origins.at(i).isEmpty())
                continue;
            if (updateMode == upWhereChanged && !changed.testBit(i))
                continue;
            // IS rather than = lets a stored null match null. The binds follow the caller's binds,
            // in the order of the placeholders, and the result begins with " AND " so it can
            // follow "WHERE rowid = ?".
            parts.append(TableSchema::QuoteIdent(origins.at(i)) + QStringLiteral(" IS ?"));
            binds.append(row.stored.value(i));
        }
        return parts.isEmpty() ? QString() : QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND "));
    }

    int Run(SqliteConnection &db, const QString &text, const QVariantList &binds, const QString &what) {
        SqliteStatement stmt(db.Handle(), text);
        stmt.BindAll(binds);
        stmt.Step(QStringLiteral("%1 table %2").arg(what, liveFile));
        // The number of rows the statement touched; callers take 0 to mean that another user
        // changed or removed the row.
        return sqlite3_changes(db.Handle());
    }

    // SET covers only the changed fields, which InternalPost has already limited to fields with a
    // live column. The rowid is bound after the SET values and before Unchanged's binds, matching
    // the placeholder order.
    void WriteUpdate(SqliteConnection &db, Row &row, const QVector<QVariant> &values, const QBitArray &changed) {
        QStringList sets;
        QVariantList binds;
        for (int i = 0; i < values.size(); ++i) {
            if (!changed.testBit(i))
                continue;
            sets.append(TableSchema::QuoteIdent(origins.at(i)) + QStringLiteral(" = ?"));
            binds.append(values.at(i));
        }
        // With nothing changed no statement runs, so there is no conflict check either.
        if (sets.isEmpty())
            return;
        binds.append(qlonglong(row.rowid));
        const QString where = Unchanged(row, changed, binds);
        const int n = Run(db, QStringLiteral("UPDATE \"t1\".\"data\" SET %1 WHERE rowid = ?%2").arg(sets.join(u", "), where),
                          binds, QStringLiteral("changing a record of"));
        if (n == 0)
            throw EDatabaseError(QStringLiteral("The record was changed or deleted by another user in table %1").arg(liveFile));
        // After a successful write, stored takes the written values in storage form, so the next
        // write compares against them.
        for (int i = 0; i < values.size(); ++i) {
            if (changed.testBit(i))
                row.stored[i] = FieldCodec::ToStorage(values.at(i));
        }
    }

    qint64 WriteInsert(SqliteConnection &db, const QVector<QVariant> &values) {
        QStringList columns;
        QVariantList binds;
        for (int i = 0; i < values.size(); ++i) {
            // Null values and fields without a live column are left out, so the column's default
            // or auto-increment number applies; Reread fetches them afterwards.
            if (origins.at(i).isEmpty() || values.at(i).isNull())
                continue;
            columns.append(TableSchema::QuoteIdent(origins.at(i)));
            binds.append(values.at(i));
        }
        Run(db, TableSchema::InsertSql(QStringLiteral("\"t1\".\"data\""), columns), binds,
            QStringLiteral("adding a record to"));
        return sqlite3_last_insert_rowid(db.Handle());
    }

    void WriteDelete(SqliteConnection &db, const Row &row) {
        QVariantList binds{qlonglong(row.rowid)};
        // A deletion changes no field: "where changed" compares none of them.
        const QString where = Unchanged(row, QBitArray(origins.size(), updateMode == upWhereAll), binds);
        const int n = Run(db, QStringLiteral("DELETE FROM \"t1\".\"data\" WHERE rowid = ?%1").arg(where), binds,
                          QStringLiteral("deleting a record of"));
        if (n == 0)
            throw EDatabaseError(QStringLiteral("The record was changed or deleted by another user in table %1").arg(liveFile));
    }

    // Reads a stored row's values back (auto-increment numbers, defaults).
    void Reread(SqliteConnection &db, Row &row) {
        QStringList columns;
        QList<int> fields;
        for (int i = 0; i < origins.size(); ++i) {
            if (!origins.at(i).isEmpty()) {
                columns.append(TableSchema::QuoteIdent(origins.at(i)));
                fields.append(i);
            }
        }
        if (columns.isEmpty())
            return;
        SqliteStatement stmt(db.Handle(), QStringLiteral("SELECT %1 FROM \"t1\".\"data\" WHERE rowid = ?").arg(columns.join(u", ")));
        stmt.Bind(1, qlonglong(row.rowid));
        RowBlock block;
        block.Reset(int(columns.size()));
        if (stmt.Step(QStringLiteral("reading table %1").arg(liveFile)))
            block.AppendRow(stmt.Handle(), -1);
        stmt.Reset();
        // A row that is no longer found keeps the values as they were posted.
        if (block.Rows() == 0)
            return;
        for (int k = 0; k < fields.size(); ++k) {
            row.values[fields.at(k)] = block.Value(0, k, types.at(fields.at(k)));
            row.stored[fields.at(k)] = block.StoredValue(0, k);
        }
    }

    // Attaches only the live file, as "t1", with the writing journal settings.
    void OpenLive(SqliteConnection &db) { Attach(db, {liveFile}, true); }
};

TQuery::TQuery(QObject *parent) : TDataSet(parent), d(std::make_unique<Impl>()) {
    // Each change of the SQL text closes the query and rebuilds the parameter list, keeping the
    // values of names that remain.
    d->sql.SetOnChange([this] {
        Close();
        try {
            d->params.Rebuild(SqlTranslator::ParameterNames(d->sql.Text()));
        } catch (const EDatabaseError &) {
            // An unfinished text (an open quote) names no parameters yet; the
            // error shows when the statement is run.
        }
    });
}

TQuery::~TQuery() { Close(); }

QString TQuery::DatabaseName() const { return d->databaseName; }

void TQuery::SetDatabaseName(const QString &folder) {
    if (folder == d->databaseName)
        return;
    CheckInactive(QStringLiteral("the folder"));
    d->databaseName = folder;
}

TSqlStrings &TQuery::SQL() { return d->sql; }

TParams &TQuery::Params() { return d->params; }

TParam *TQuery::ParamByName(const QString &name) { return d->params.ParamByName(name); }

int TQuery::ParamCount() const { return d->params.Count(); }

bool TQuery::RequestLive() const { return d->requestLive; }

void TQuery::SetRequestLive(bool live) {
    if (live == d->requestLive)
        return;
    CheckInactive(QStringLiteral("the live setting"));
    d->requestLive = live;
}

bool TQuery::CachedUpdates() const { return d->cachedUpdates; }

void TQuery::SetCachedUpdates(bool cached) {
    if (cached == d->cachedUpdates)
        return;
    // Pending changes can only be written or cancelled while cached updates are on, so switching
    // them off first is refused.
    if (!cached && UpdatesPending())
        throw EDatabaseError(QStringLiteral("Apply or cancel the cached updates first"));
    d->cachedUpdates = cached;
}

TUpdateMode TQuery::UpdateMode() const { return d->updateMode; }

// Can change while the query is open; Unchanged reads the mode at each write.
void TQuery::SetUpdateMode(TUpdateMode mode) { d->updateMode = mode; }

// Only translates, so a malformed statement raises here; nothing is kept for later.
void TQuery::Prepare() { d->Translate(); }

int TQuery::RowsAffected() const { return d->rowsAffected; }

void TQuery::ExecSQL() {
    Close();
    const SqlTranslator::Result translated = d->Translate();
    SqliteConnection db;
    // Only writing statements get the durable journal settings.
    Attach(db, translated.files, translated.kind != SqlTranslator::Kind::Select);
    SqliteStatement stmt(db.Handle(), translated.sql);
    d->Bind(stmt, translated);
    const QString context = translated.files.isEmpty()
                                ? QStringLiteral("running a statement")
                                : QStringLiteral("running a statement on table %1").arg(translated.files.join(u", "));
    // Rows a statement returns are stepped through and discarded.
    while (stmt.Step(context)) {
    }
    // sqlite3_changes counts the rows changed by the last insert, update or delete, so a select
    // reports 0 instead.
    d->rowsAffected = translated.kind == SqlTranslator::Kind::Select ? 0 : sqlite3_changes(db.Handle());
}

void TQuery::InternalOpen() {
    const SqlTranslator::Result translated = d->Translate();
    if (translated.kind != SqlTranslator::Kind::Select)
        throw EDatabaseError(QStringLiteral("Open needs a select statement; use ExecSQL for insert, update and delete"));
    // Live only when requested and when the translator produced a live form; otherwise
    // InternalCanModify reports false, because liveFile stays empty.
    const bool live = d->requestLive && !translated.liveSql.isEmpty();
    SqliteConnection db;
    // Reading needs no durable settings; writes later open their own connections with them.
    Attach(db, translated.files, false);
    SqliteStatement stmt(db.Handle(), live ? translated.liveSql : translated.sql);
    d->Bind(stmt, translated);
    sqlite3_stmt *h = stmt.Handle();
    const int columns = sqlite3_column_count(h);
    // In the live form, column 0 holds the rowid and the fields start at column 1.
    const int first = live ? 1 : 0;

    struct Meta {
        QString name, decl, origin;
        bool fromLive = false;
    };
    QList<Meta> meta;
    for (int c = first; c < columns; ++c) {
        Meta m;
        m.name = ColumnString(sqlite3_column_name(h, c));
        m.decl = ColumnString(sqlite3_column_decltype(h, c));
        const QString table = ColumnString(sqlite3_column_table_name(h, c));
        const QString schema = ColumnString(sqlite3_column_database_name(h, c));
        m.origin = ColumnString(sqlite3_column_origin_name(h, c));
        // A column is writable only when it comes straight from t1's data table; expressions such
        // as "a+1" and columns from other files get no origin.
        m.fromLive = live && schema == u"t1" && table == TableSchema::DataTable && !m.origin.isEmpty();
        meta.append(m);
    }
    RowBlock block;
    block.Reset(columns);
    const QString context = QStringLiteral("reading table %1").arg(translated.files.join(u", "));
    while (stmt.Step(context))
        block.AppendRow(h, -1);
    stmt.Reset();

    d->types.clear();
    d->origins.clear();
    d->liveFile = live ? translated.files.value(0) : QString();
    bool anyLive = false;
    try {
        for (int k = 0; k < meta.size(); ++k) {
            const int c = first + k;
            int size = 0;
            TFieldType type = ftUnknown;
            // A declared type decides the field's type and size. A column without one takes its
            // type from its first non-null value (integer, float, blob, otherwise string), and a
            // column that is all null becomes a string.
            if (!meta.at(k).decl.isEmpty()) {
                type = FieldCodec::FromDeclType(meta.at(k).decl, &size);
            } else {
                type = ftString;
                for (int r = 0; r < block.Rows(); ++r) {
                    const QVariant v = block.StoredValue(r, c);
                    if (v.isNull())
                        continue;
                    type = v.typeId() == QMetaType::LongLong ? ftInteger
                           : v.typeId() == QMetaType::Double ? ftFloat
                           : v.typeId() == QMetaType::QByteArray ? ftBlob
                                                                 : ftString;
                    break;
                }
            }
            QString name = meta.at(k).name;
            // Repeated column names get a numeric suffix: a second "Name" becomes "Name_1" and a
            // third "Name_2".
            for (int n = 1; FindField(name); ++n)
                name = meta.at(k).name + QStringLiteral("_%1").arg(n);
            AddField(name, type, size, false);
            d->types.append(type);
            d->origins.append(meta.at(k).fromLive ? meta.at(k).origin : QString());
            anyLive = anyLive || meta.at(k).fromLive;
        }
    } catch (...) {
        // Fields added so far are removed, so a failed open leaves no half-built field list.
        ClearFields();
        throw;
    }
    // A live form with no writable column is treated as not live.
    if (!anyLive)
        d->liveFile.clear();

    d->rows.clear();
    d->deleted.clear();
    d->rows.reserve(size_t(block.Rows()));
    for (int r = 0; r < block.Rows(); ++r) {
        Row row;
        row.values.resize(meta.size());
        row.stored.resize(meta.size());
        for (int k = 0; k < meta.size(); ++k) {
            row.values[k] = block.Value(r, first + k, d->types.at(k));
            row.stored[k] = block.StoredValue(r, first + k);
        }
        row.rowid = live ? block.StoredValue(r, 0).toLongLong() : 0;
        row.serial = d->nextSerial++;
        d->rows.push_back(std::move(row));
    }
    // Open leaves no current row and no filter.
    d->pos = -1;
    d->filter = nullptr;
}

void TQuery::InternalClose() {
    d->rows.clear();
    d->deleted.clear();
    d->pos = -1;
    d->types.clear();
    d->origins.clear();
    d->liveFile.clear();
    d->filter = nullptr;
}

bool TQuery::InternalFirst() {
    d->pos = d->NextVisible(0);
    return d->pos >= 0;
}

bool TQuery::InternalLast() {
    d->pos = d->PriorVisible(int(d->rows.size()) - 1);
    return d->pos >= 0;
}

bool TQuery::InternalNext() {
    if (d->pos < 0)
        return false;
    // At either end the cursor stays on the current row and the move reports false.
    const int next = d->NextVisible(d->pos + 1);
    if (next < 0)
        return false;
    d->pos = next;
    return true;
}

bool TQuery::InternalPrior() {
    if (d->pos < 0)
        return false;
    const int prior = d->PriorVisible(d->pos - 1);
    if (prior < 0)
        return false;
    d->pos = prior;
    return true;
}

bool TQuery::InternalHasRecord() const { return d->pos >= 0; }

QVariant TQuery::InternalValue(int field) const {
    // With no current row, every field reads as null.
    if (d->pos < 0)
        return QVariant();
    return d->rows[size_t(d->pos)].values.at(field);
}

int TQuery::InternalRecordCount() {
    if (!d->filter)
        return int(d->rows.size());
    // With a filter, counting scans every row at each call.
    int n = 0;
    for (int i = 0; i < int(d->rows.size()); ++i)
        n += d->Visible(i) ? 1 : 0;
    return n;
}

int TQuery::InternalRecNo() {
    if (d->pos < 0)
        return 0;
    // Counts the visible rows up to the current one: with rows 0 to 4 and row 1 filtered out,
    // current row 3 gives 3.
    int n = 0;
    for (int i = 0; i <= d->pos; ++i)
        n += d->Visible(i) ? 1 : 0;
    return n;
}

bool TQuery::InternalSetRecNo(int recNo) {
    int n = 0;
    for (int i = 0; i < int(d->rows.size()); ++i) {
        // recNo counts from 1; 0 or a number beyond the visible count returns false and leaves the
        // position unchanged.
        if (d->Visible(i) && ++n == recNo) {
            d->pos = i;
            return true;
        }
    }
    return false;
}

bool TQuery::InternalCanModify() const { return !d->liveFile.isEmpty(); }

void TQuery::InternalPost(bool inserting, InsertMode mode, const QVector<QVariant> &values, const QBitArray &changed) {
    for (int i = 0; i < values.size(); ++i) {
        // A changed field with no live column (an expression or a column of another file) is
        // refused before anything is written.
        if (d->origins.at(i).isEmpty() && changed.testBit(i))
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(Fields(i)->FieldName()));
    }
    if (inserting) {
        Row row;
        row.values = values;
        row.stored.resize(values.size());
        row.serial = d->nextSerial++;
        row.status = RowStatus::Inserted;
        row.changed = changed;
        // Without cached updates the row is written at once and becomes Unmodified; with them it
        // stays Inserted, with no rowid, until ApplyUpdates.
        if (!d->cachedUpdates) {
            SqliteConnection db;
            d->OpenLive(db);
            row.rowid = d->WriteInsert(db, values);
            // Brings in auto-increment numbers and defaults, along with the stored values used for
            // later conflict checks.
            d->Reread(db, row);
            row.status = RowStatus::Unmodified;
            row.changed = QBitArray();
        }
        // Insert mode with a current row puts the new row before it; otherwise the row goes at the
        // end. Either way it becomes the current row.
        const int at = (mode == InsertMode::Insert && d->pos >= 0) ? d->pos : int(d->rows.size());
        d->rows.insert(d->rows.begin() + at, std::move(row));
        d->pos = at;
    } else {
        Row &row = d->rows[size_t(d->pos)];
        if (!d->cachedUpdates) {
            SqliteConnection db;
            d->OpenLive(db);
            d->WriteUpdate(db, row, values, changed);
            // The values are replaced only after WriteUpdate succeeds, so a conflict leaves the
            // row as it was.
            row.values = values;
        } else {
            // The first change of a row starts an empty change set, and later posts add their
            // bits, so every field changed since the read is written. An Inserted row stays
            // Inserted and is written whole at apply.
            if (row.status == RowStatus::Unmodified) {
                row.changed = QBitArray(values.size(), false);
                row.status = RowStatus::Modified;
            }
            row.changed |= changed;
            row.values = values;
        }
    }
    // When the posted row no longer passes the filter, the cursor moves to the next visible row,
    // then to the previous one, and to -1 when there is none.
    if (!d->Visible(d->pos)) {
        const int next = d->NextVisible(d->pos + 1);
        d->pos = next >= 0 ? next : d->PriorVisible(d->pos - 1);
    }
}

bool TQuery::InternalDelete() {
    const int at = d->pos;
    Row &row = d->rows[size_t(at)];
    if (!d->cachedUpdates) {
        SqliteConnection db;
        d->OpenLive(db);
        d->WriteDelete(db, row);
    } else if (row.status != RowStatus::Inserted) {
        d->deleted.push_back(row);
    }
    d->rows.erase(d->rows.begin() + at);
    // After the erase, the following row sits at the same index; the method returns false when
    // only a previous row, or none, is left.
    const int next = d->NextVisible(at);
    if (next >= 0) {
        d->pos = next;
        return true;
    }
    d->pos = d->PriorVisible(at - 1);
    return false;
}

void TQuery::InternalRefresh() {
    if (UpdatesPending())
        throw EDatabaseError(QStringLiteral("Apply or cancel the cached updates first"));
    const int oldPos = d->pos;
    const qint64 rowid = oldPos >= 0 ? d->rows[size_t(oldPos)].rowid : 0;
    // Whether the query is live comes from liveFile, not from RequestLive, so the refreshed rows
    // keep the writability they had at open.
    const bool keyed = !d->liveFile.isEmpty();
    const TableFilter *filter = d->filter;
    // The fields stay: the statement is the same, so are its columns.
    std::vector<Row> before;
    before.swap(d->rows);
    const QVector<TFieldType> types = d->types;
    try {
        const QString liveFile = d->liveFile;
        const SqlTranslator::Result translated = d->Translate();
        const bool live = !liveFile.isEmpty();
        SqliteConnection db;
        Attach(db, translated.files, false);
        SqliteStatement stmt(db.Handle(), live ? translated.liveSql : translated.sql);
        d->Bind(stmt, translated);
        const int columns = sqlite3_column_count(stmt.Handle());
        const int first = live ? 1 : 0;
        // Columns changed since open would no longer line up with the kept fields, so this raises
        // instead.
        if (columns - first != types.size())
            throw EDatabaseError(QStringLiteral("The query's columns changed; close and open it"));
        RowBlock block;
        block.Reset(columns);
        while (stmt.Step(QStringLiteral("reading table %1").arg(translated.files.join(u", "))))
            block.AppendRow(stmt.Handle(), -1);
        stmt.Reset();
        for (int r = 0; r < block.Rows(); ++r) {
            Row row;
            row.values.resize(types.size());
            row.stored.resize(types.size());
            for (int k = 0; k < types.size(); ++k) {
                row.values[k] = block.Value(r, first + k, types.at(k));
                row.stored[k] = block.StoredValue(r, first + k);
            }
            row.rowid = live ? block.StoredValue(r, 0).toLongLong() : 0;
            row.serial = d->nextSerial++;
            d->rows.push_back(std::move(row));
        }
    } catch (...) {
        // On any failure the old rows are put back unchanged.
        d->rows.swap(before);
        throw;
    }
    d->filter = filter;
    d->pos = -1;
    // The old row is found by rowid when the query is live. Otherwise the cursor takes the same
    // index or the next visible row after it, then the last visible row, then the first. For
    // example, an unkeyed position 5 with 3 rows left lands on the last visible row.
    if (keyed && oldPos >= 0) {
        for (int i = 0; i < int(d->rows.size()); ++i) {
            if (d->rows[size_t(i)].rowid == rowid && d->Visible(i))
                d->pos = i;
        }
    }
    if (d->pos < 0 && oldPos >= 0) {
        d->pos = d->NextVisible(qMin(oldPos, int(d->rows.size())));
        if (d->pos < 0)
            d->pos = d->PriorVisible(int(d->rows.size()) - 1);
    }
    if (d->pos < 0)
        d->pos = d->NextVisible(0);
}

void TQuery::InternalFilterChanged() { d->filter = ActiveFilter(); }

// Needs a current row, since it indexes the row at pos.
TBookmark TQuery::InternalBookmark() const { return TBookmark{d->rows[size_t(d->pos)].serial, true}; }

bool TQuery::InternalGotoBookmark(const TBookmark &bookmark) {
    for (int i = 0; i < int(d->rows.size()); ++i) {
        // A row hidden by the filter is not reached; bookmarks made before a refresh or reopen
        // find nothing, because rows get new serials.
        if (d->rows[size_t(i)].serial == bookmark.id && d->Visible(i)) {
            d->pos = i;
            return true;
        }
    }
    return false;
}

bool TQuery::InternalBookmarkValid(const TBookmark &bookmark) const {
    for (int i = 0; i < int(d->rows.size()); ++i) {
        if (d->rows[size_t(i)].serial == bookmark.id)
            return d->Visible(i);
    }
    return false;
}

// Finds the first visible row matching every given field. Null matches only null; strings compare
// with the requested case rule, and by prefix with loPartialKey, so "Ab" finds "Abc"; floats
// compare as numbers, so 1 finds 1.0; other types use QVariant equality.
bool TQuery::InternalLocate(const QList<int> &fields, const QVariantList &values, TLocateOptions options) {
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < int(d->rows.size()); ++i) {
        if (!d->Visible(i))
            continue;
        const Row &row = d->rows[size_t(i)];
        bool match = true;
        for (int k = 0; k < fields.size() && match; ++k) {
            const QVariant &have = row.values.at(fields.at(k));
            const QVariant &want = values.at(k);
            const TFieldType type = d->types.at(fields.at(k));
            if (want.isNull() || have.isNull()) {
                match = want.isNull() && have.isNull();
            } else if (type == ftString || type == ftMemo) {
                const QString text = have.toString();
                const QString key = want.toString();
                match = (options & loPartialKey) ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
            } else if (type == ftFloat) {
                match = have.toDouble() == want.toDouble();
            } else {
                match = have == want;
            }
        }
        if (match) {
            d->pos = i;
            return true;
        }
    }
    return false;
}

void TQuery::ApplyUpdates() {
    if (!Active())
        return;
    // Browse mode is checked first, so an unposted edit cannot be left out of the write.
    CheckBrowseMode();
    if (!UpdatesPending())
        return;
    SqliteConnection db;
    d->OpenLive(db);
    const QString context = QStringLiteral("writing the changes to table %1").arg(d->liveFile);
    std::vector<qint64> newRowids(d->rows.size(), 0);
    // WriteUpdate moves stored forward as it goes, so a snapshot is kept and restored on rollback,
    // and a later retry compares against what is still on disk.
    std::vector<QVector<QVariant>> storedBefore;
    for (const Row &row : d->rows)
        storedBefore.push_back(row.stored);
    // BEGIN IMMEDIATE takes the write lock at the start, and all the deletions, then the updates
    // and inserts in row order, commit or fail together.
    db.Exec(QStringLiteral("BEGIN IMMEDIATE"), context);
    try {
        for (const Row &row : d->deleted)
            d->WriteDelete(db, row);
        for (size_t i = 0; i < d->rows.size(); ++i) {
            Row &row = d->rows[i];
            if (row.status == RowStatus::Modified)
                d->WriteUpdate(db, row, row.values, row.changed);
            else if (row.status == RowStatus::Inserted)
                newRowids[i] = d->WriteInsert(db, row.values);
        }
        db.Exec(QStringLiteral("COMMIT"), context);
    } catch (...) {
        // The rollback's own result is ignored so that the original exception is the one raised.
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < d->rows.size(); ++i)
            d->rows[i].stored = storedBefore[i];
        throw;
    }
    // Only after the commit do inserted rows take their new rowids and reread their values; every
    // row then becomes Unmodified.
    for (size_t i = 0; i < d->rows.size(); ++i) {
        Row &row = d->rows[i];
        if (row.status == RowStatus::Inserted) {
            row.rowid = newRowids[i];
            d->Reread(db, row);
        }
        row.status = RowStatus::Unmodified;
        row.changed = QBitArray();
    }
    d->deleted.clear();
    DataEvent(nullptr);
}

void TQuery::CancelUpdates() {
    if (!Active() || !UpdatesPending())
        return;
    // Discards an unposted edit. Statuses are reset before Close, so nothing reports pending, and
    // the reopen then rereads the rows from the files.
    Cancel();
    d->deleted.clear();
    for (Row &row : d->rows)
        row.status = RowStatus::Unmodified;
    Close();
    Open();
}

bool TQuery::UpdatesPending() const {
    // Pending means a queued deletion, or any row that is not Unmodified.
    if (!d->deleted.empty())
        return true;
    for (const Row &row : d->rows) {
        if (row.status != RowStatus::Unmodified)
            return true;
    }
    return false;
}
