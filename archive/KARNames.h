#pragma once
// Entry names and paths: the stored form of a file's path, name bytes on
// disk, MS-DOS times, and the checks that keep extraction inside its folder.
// Paths may use "/" or "\" as separators; "X:" drives and "\\server\share"
// names are understood so that names written on other systems read alike.

#include "KARTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>

namespace KAR {

// Base folder made absolute: empty means the current folder; a base holding
// ":" stays as it is; an existing folder becomes its absolute path. The
// result ends with "/".
QString ResolveBaseDir(const QString &base);
// `path` expanded to a full path as if `dir` were the current folder, with
// "." and ".." components resolved.
QString ExpandAgainstDir(const QString &path, const QString &dir);
bool IsAbsolutePath(const QString &path);
// Folder part with a trailing separator, or a bare drive "X:" ("" when there
// is neither), and bare name. A ":" elsewhere is part of a name.
QString ExtractFilePath(const QString &path);
QString ExtractFileName(const QString &path);

// Entry name bytes on disk: UTF-8 when the entry's flag bit 11 says so,
// otherwise GB18030 (the OEM and ANSI code page of the program's systems).
QByteArray EncodeEntryName(const QString &name, quint16 flags);
// Reads name bytes: cut at the first zero byte, every "\" becomes "/".
// Without the flag, bytes that are not GB18030 but valid UTF-8 (as other
// writers on Unix store names) read as UTF-8.
QString DecodeEntryName(const QByteArray &bytes, quint16 flags);

// Reads comment bytes like names, separators kept.
QString DecodeEntryText(const QByteArray &bytes, quint16 flags);

// MS-DOS date (high 16 bits) and time (low 16 bits) of a local date-time.
quint32 DateTimeToDos(const QDateTime &dt);
QDateTime DosToDateTime(quint16 date, quint16 time);

// DosToDateTime for many entries: the system's zone is looked up once (the
// C library looks at the zone file on every conversion), and its offset
// from UTC once for each hour of local time without a change of daylight
// saving time in it.
class DosTimes {
public:
    DosTimes() : zone_(QTimeZone::systemTimeZone()) {}
    QDateTime operator()(quint16 date, quint16 time);

private:
    QTimeZone zone_;
    QHash<quint32, int> hourOffsets_; // date and hour -> seconds east of UTC
};

// name.toCaseFolded(), which keys names compared ignoring case; plain
// ASCII (most names) is folded without the Unicode tables, and a name
// without capitals is shared, not copied.
QString FoldedName(const QString &name);

// A stored name that would leave the base folder on extraction: absolute,
// with a drive or server part, or with a ".." component.
bool IsUnsafeEntryName(const QString &name);

} // namespace KAR

// Stored name of a file or folder path relative to an absolute base folder
// (as ResolveBaseDir gives it), by the store-path mode. Empty when nothing
// of the path is left.
QString MakeStoredName(const QString &path, const QString &resolvedBase, TKARStorePathMode mode);
