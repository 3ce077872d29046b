#pragma once
// One SQLite connection owned by one object, set up for the table layer's
// durability rules: rollback journal (no WAL file beside a table), full
// synchronous commits, a wait when another process holds the lock.

#include <QString>

struct sqlite3;

class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens an existing file (never creates it). readOnly opens without write
    // access. Throws EDatabaseError naming the file when it is missing, is not
    // an SQLite file or cannot be opened.
    void OpenFile(const QString &path, bool readOnly);
    // An in-memory database: the base on which queries attach table files,
    // and where a new table is made before it is written as a file.
    void OpenMemory();
    // An in-memory database holding a copy of a file's bytes; what is
    // written to it stays in memory.
    void OpenImage(const QByteArray &image, bool readOnly);
    void Close();

    bool IsOpen() const { return db_ != nullptr; }
    sqlite3 *Handle() const { return db_; }

    // Runs statements without results; throws with context.
    void Exec(const QString &sql, const QString &context);

    // Sets the rollback journal and full synchronous commits on a schema
    // ("main" or an attached one), leaving WAL mode when a file was in it.
    void SetDurable(const QString &schema, const QString &path);

    // Removes a journal that a crash left beside a table and that SQLite did
    // not roll back because it holds nothing to restore (an empty or
    // unfinished one). It is removed only while no other connection uses
    // the file, so a journal of a write under way elsewhere is never touched.
    void RemoveStaleJournal(const QString &path);

    // Raises the error for an SQLite result code, in words that name the
    // table file and what was being done.
    [[noreturn]] static void Fail(int extendedCode, const QString &sqliteMessage, const QString &context);

private:
    sqlite3 *db_ = nullptr;
};
