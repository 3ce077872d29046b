#pragma once
// A file of the working folder read whole into memory (a workbook or a
// sketch that travels on): refused above a size the caller names before
// anything is read, and read completely or not at all. A read that fails
// half way never passes for the file's content.

#include <QByteArray>
#include <QString>

namespace FileBytes {

// The bytes of the regular file at path. False, with a Chinese reason that
// names the file in *why, when it is missing, no regular file (a folder in
// its place), larger than limit, or cannot be read to its end.
bool Read(const QString &path, qint64 limit, QByteArray &bytes, QString *why);

} // namespace FileBytes
