#pragma once
// The sketch files of one folder by worksheet key, from a single listing.
// Work that visits many worksheets of a folder (an import, emptying the
// recycle bin) asks it instead of listing the folder per worksheet, which
// would cost the square of the project's size.

#include <QHash>
#include <QString>
#include <QStringList>

class SketchIndex {
public:
    explicit SketchIndex(const QString &folder);

    QString Folder() const { return folder_; }
    // The cell parts of the sketch files of key pt, sorted.
    QStringList CellPartsOf(double pt) const;
    // The files of key pt changed since the listing: these are its parts now.
    void Set(double pt, QStringList parts);

private:
    QString folder_;
    QHash<QString, QStringList> parts_; // by the key's text
};
