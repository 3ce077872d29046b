#include "SqliteConnection.h"

#include "EDatabaseError.h"
#include "SqliteStatement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>

namespace {

constexpr int BusyTimeoutMs = 5000;

// Extended codes let Fail tell a unique or primary-key violation from other constraint failures;
// the busy timeout makes a locked file wait up to 5 s before it is reported busy.
void Configure(sqlite3 *db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
}

// Opens the database file at path; on failure raises failure with the path
// (%1) and SQLite's reason (%2).
sqlite3 *OpenPath(const QString &path, int flags, const QString &failure) {
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails; its message is then the more
    // specific one, and the handle is closed either way.
    const int rc = sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw EDatabaseError(failure.arg(path, message));
    }
    Configure(db);
    return db;
}

} // namespace

SqliteConnection::~SqliteConnection() { Close(); }

void SqliteConnection::OpenFile(const QString &path, bool readOnly) {
    Close();
    // A missing path or a folder is reported as not found before SQLite is asked.
    if (!QFileInfo(path).isFile())
        throw EDatabaseError(QStringLiteral("Table file not found: %1").arg(path));
    // NOMUTEX drops SQLite's per-connection locking, so the connection must be used from one
    // thread at a time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    db_ = OpenPath(path, flags, QStringLiteral("Cannot open table file %1: %2"));
}

void SqliteConnection::OpenMemory() {
    Close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw EDatabaseError(QStringLiteral("Cannot start the query engine: %1")
                                 .arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    db_ = db;
    Configure(db_);
}

void SqliteConnection::OpenImage(const QByteArray &image, bool readOnly) {
    OpenMemory();
    const auto size = sqlite3_int64(image.size());
    // The buffer comes from sqlite3_malloc64 because SQLite frees it on close; at least one byte
    // is asked for, so an empty image still gets a buffer.
    auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(qMax<sqlite3_int64>(size, 1))));
    const QString failure = QStringLiteral("Cannot open the table image: %1");
    if (!copy) {
        Close();
        throw EDatabaseError(failure.arg(QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM))));
    }
    std::memcpy(copy, image.constData(), size_t(size));
    // The copy is SQLite's from here on, also when this fails.
    const int rc = sqlite3_deserialize(db_, "main", copy, size, size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE |
                                           (readOnly ? SQLITE_DESERIALIZE_READONLY : SQLITE_DESERIALIZE_RESIZEABLE));
    // A writable image is resizeable and may grow past its starting size; on failure the
    // connection is closed, so no half-loaded database stays open.
    if (rc != SQLITE_OK) {
        Close();
        throw EDatabaseError(failure.arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

void SqliteConnection::Close() {
    if (db_) {
        // Statements are owned elsewhere and finalized before; close_v2 would
        // otherwise keep the file open until they are.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteConnection::Exec(const QString &sql, const QString &context) {
    char *error = nullptr;
    // sqlite3_exec runs each statement in sql in turn and stops at the first error, so earlier
    // statements may already have taken effect.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        // The message is copied into a QString before sqlite3_free releases it.
        sqlite3_free(error);
        Fail(sqlite3_extended_errcode(db_), message, context);
    }
}

void SqliteConnection::SetDurable(const QString &schema, const QString &path) {
    const QString quoted = u'"' + schema + u'"';
    const QString context = QStringLiteral("opening table file %1").arg(path);
    SqliteStatement mode(db_, QStringLiteral("PRAGMA %1.journal_mode").arg(quoted), context);
    QString current;
    if (mode.Step(context))
        current = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(mode.Handle(), 0)));
    mode.Reset();
    // A read-only schema keeps its journal mode as it is; synchronous is set either way.
    if (current.compare(u"delete", Qt::CaseInsensitive) != 0 && !sqlite3_db_readonly(db_, schema.toUtf8().constData()))
        Exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(quoted), context);
    Exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(quoted), context);
}

void SqliteConnection::RemoveStaleJournal(const QString &path) {
    const QString journal = path + QStringLiteral("-journal");
    // Nothing to do without an open handle or without a journal beside path.
    if (!db_ || !QFileInfo::exists(journal))
        return;
    // Reading first rolls back a journal that holds a transaction.
    sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // A journal that the read rolled back is gone by now and needs nothing more.
    if (!QFileInfo::exists(journal))
        return;
    // With no busy wait, BEGIN EXCLUSIVE fails at once while another connection holds the file,
    // and the journal is then kept; the normal wait is restored afterwards.
    sqlite3_busy_timeout(db_, 0);
    if (sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        QFile::remove(journal);
        // The empty transaction is rolled back only to release the exclusive lock.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
}

void SqliteConnection::Fail(int extendedCode, const QString &sqliteMessage, const QString &context) {
    // The low byte of an extended code is its primary code, so SQLITE_BUSY_SNAPSHOT is handled as
    // SQLITE_BUSY.
    const int primary = extendedCode & 0xFF;
    // Specific constraint codes are checked first; other constraint failures, such as a check
    // constraint, reach the general message with SQLite's own text.
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        throw EDatabaseError(QStringLiteral("Key violation while %1 (%2)").arg(context, sqliteMessage));
    case SQLITE_CONSTRAINT_NOTNULL:
        throw EDatabaseError(QStringLiteral("A required field has no value while %1 (%2)").arg(context, sqliteMessage));
    default:
        break;
    }
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EDatabaseError(QStringLiteral("The table is locked by another user while %1").arg(context));
    case SQLITE_READONLY:
        throw EDatabaseError(QStringLiteral("The table is read-only while %1").arg(context));
    case SQLITE_FULL:
        throw EDatabaseError(QStringLiteral("The disk is full while %1").arg(context));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw EDatabaseError(QStringLiteral("The table file is damaged or not a table while %1").arg(context));
    default:
        throw EDatabaseError(QStringLiteral("Error while %1: %2").arg(context, sqliteMessage));
    }
}
