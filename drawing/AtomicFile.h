#pragma once
// Writes a whole drawing or picture file through the program's file routine
// (ReplaceFile), so a failed write leaves the old file as it was.

#include <QByteArray>
#include <QString>

class AtomicFile {
public:
    // False with the reason when any byte could not be written; the target
    // is then untouched.
    static bool write(const QString &path, const QByteArray &bytes, QString *error);
};
