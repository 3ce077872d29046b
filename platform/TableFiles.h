#pragma once
// Table files on disk: finding a table by its file name without regard to
// case, copying one (never over an existing file) and deleting one.

#include <QString>

struct sqlite3;

namespace TableFiles {

// A folder as the program writes it ("...\lib\", "/tmp/x/") in the form the
// layer uses: "/" separators, absolute, without a trailing separator. The
// program's Windows-born paths use "\" as separator, so every "\" becomes "/".
QString NormalizeFolder(const QString &folder);

// The path of an existing file named name in folder, matched exactly first
// and else without regard to case ("vivo.db" finds "vivo.DB"); empty when
// there is none. A name holding a path separator finds nothing.
QString Resolve(const QString &folder, const QString &name);

// Where a table of that name lives: the existing file when Resolve finds one,
// else folder + "/" + name.
QString PathFor(const QString &folder, const QString &name);

// Copies a table file to target, which must not exist: the copy is written
// through the file routine and put in place only when complete, so the
// target is never half-written and an existing target is never replaced.
// A table is copied through SQLite, so the copy is consistent even when a
// crash left a journal beside the source; other files are copied byte for
// byte. False, with the reason in *error, when the source is missing, the
// target exists or the copy failed (nothing is then left at target).
bool CopyTableFile(const QString &source, const QString &target, QString *error = nullptr);

// Deletes a table file together with a journal a crash may have left beside
// it. False when the file did not exist or could not be removed.
bool DeleteTableFile(const QString &path);

// Writes the database open as db as a new file target, through the file
// routine (never over an existing file). False with the reason in *error.
bool WriteDatabase(sqlite3 *db, const QString &target, QString *error = nullptr);

} // namespace TableFiles
