#pragma once
// A prepared SQLite statement owned by one object, with binding of the
// table layer's values.

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
public:
    SqliteStatement() = default;
    // Prepares sql; a failure raises EDatabaseError, worded with context
    // ("opening table /x/a.DB") when the file is damaged or locked.
    SqliteStatement(sqlite3 *db, const QString &sql, const QString &context = QString());
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool IsValid() const { return stmt_ != nullptr; }
    sqlite3_stmt *Handle() const { return stmt_; }

    // Binds a value (1-based index) in its stored form (FieldCodec::ToStorage).
    void Bind(int index, const QVariant &value);
    void BindAll(const QVariantList &values, int first = 1);

    // Steps once: true while a row is ready, false when done. Throws on error
    // with context naming what was done ("reading table '...'").
    bool Step(const QString &context);
    // Ends the statement's read so no lock stays behind; bindings are kept.
    void Reset();

    // The virtual-machine steps of every statement reset so far in this
    // process: what tests count to see that a walk does not read the whole
    // table at every record.
    static qint64 StepsForTests();

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};
