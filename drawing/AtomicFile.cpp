/*
 * Passes path, bytes and error straight to ReplaceFile::Write.
 */
#include "AtomicFile.h"

#include "ReplaceFile.h"

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error) {
    return ReplaceFile::Write(path, bytes, error);
}
