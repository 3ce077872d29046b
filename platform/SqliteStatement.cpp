/*
 * Wraps one prepared SQLite statement: the constructor compiles the SQL and reports failures, Bind
 * and BindAll attach values after converting them with FieldCodec::ToStorage, Step advances the
 * statement and reports any result other than a row or done through SqliteConnection::Fail, and
 * Reset rewinds it. The object owns its statement handle and finalizes it on destruction or on
 * move-assignment; a moved-from object holds a null handle. Each Reset also adds the statement's
 * virtual-machine step count to one process-wide counter that tests can read.
 */
#include "SqliteStatement.h"

#include "EDatabaseError.h"
#include "FieldCodec.h"
#include "SqliteConnection.h"

#include <sqlite3.h>

#include <atomic>

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql, const QString &context) : db_(db) {
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        const int code = sqlite3_extended_errcode(db);
        // The statement pointer may already be null here; sqlite3_finalize accepts null without
        // effect.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        // The low byte of an extended code is the primary result code, so a plain SQL error, or
        // any failure without context, is reported as an invalid statement. Other codes, such as
        // busy or corrupt, go to SqliteConnection::Fail with the context.
        if ((code & 0xFF) == SQLITE_ERROR || context.isEmpty())
            throw EDatabaseError(context.isEmpty() ? QStringLiteral("Invalid statement: %1").arg(message)
                                                   : QStringLiteral("Invalid statement while %1: %2").arg(context, message));
        SqliteConnection::Fail(code, message, context);
    }
}

// A moved-from object holds a null statement, which sqlite3_finalize ignores, so the handle is
// finalized only once.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept {
    if (this != &other) {
        // The statement this object held is finalized before the other one's is taken over.
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

void SqliteStatement::Bind(int index, const QVariant &value) {
    // The value is converted to its stored form first, so the switch below sees that converted
    // type and not the caller's.
    const QVariant v = FieldCodec::ToStorage(value);
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local QByteArray is
            // destroyed when this block ends.
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Every other type is bound as UTF-8 text with an explicit byte length.
        default: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("Cannot bind a value: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

// values[i] goes to parameter first + i; with first = 1, three values bind parameters 1, 2 and 3.
void SqliteStatement::BindAll(const QVariantList &values, int first) {
    for (int i = 0; i < values.size(); ++i)
        Bind(first + i, values.at(i));
}

bool SqliteStatement::Step(const QString &context) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The code and message are read before sqlite3_reset so the reset cannot replace them.
    const int code = sqlite3_extended_errcode(db_);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    SqliteConnection::Fail(code, message, context);
}

namespace {
std::atomic<qint64> stepsDone{0};
}

void SqliteStatement::Reset() {
    if (stmt_) {
        // With a reset flag of 1, sqlite3_stmt_status returns the counter and then sets it to
        // zero, so each step is added to the total only once. Relaxed ordering is enough for a
        // count that is only summed and read.
        stepsDone.fetch_add(sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_VM_STEP, 1), std::memory_order_relaxed);
        sqlite3_reset(stmt_);
    }
}

qint64 SqliteStatement::StepsForTests() { return stepsDone.load(std::memory_order_relaxed); }
